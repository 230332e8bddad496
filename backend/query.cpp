/*
 * Builds REST request addresses from a Query value and runs them through the Client's request
 * coroutine. The builder methods collect a select list, filters (stored already encoded), order
 * keys, paging and a conflict target, and url() joins them into one query string in a fixed order.
 * Each public operation copies *this into a static coroutine, so the coroutine frame owns its own
 * Query. A failed reply is thrown as a RestError built by restErrorOf, and a reply of the wrong
 * JSON shape is thrown as a RestError as well.
 */
#include "backend/query.h"

#include "backend/client.h"

namespace backend {

namespace {

// Values are percent-encoded whole; PostgREST decodes them before it reads the operator's argument.
QString enc(const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }
// Select lists and orders keep the punctuation of their own grammar readable on the wire.
QString encGrammar(const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v, "*,.()!:")); }

}  // namespace

RestError restErrorOf(const Reply& r) {
    const auto body = r.json();
    const auto obj = body.toObject();
    const QString message = obj.value(QStringLiteral("message")).toString();
    // A body that is not an object reads as an empty object, so its message is empty and a 502
    // reply becomes "HTTP 502". The code is empty when absent, and the whole body is kept.
    return RestError(message.isEmpty() ? QStringLiteral("HTTP %1").arg(r.status) : message, r.status,
                     obj.value(QStringLiteral("code")).toString(), body);
}

Query& Query::select(const QString& columns) {
    select_ = columns;
    return *this;
}

Query& Query::filter(const QString& column, const QString& op, const QString& value) {
    // Only the value is encoded, and the operator and dot stay as typed: eq("user_id", "a b")
    // stores {"user_id", "eq.a%20b"}.
    params_.append({column, op + QLatin1Char('.') + enc(value)});
    return *this;
}

Query& Query::in(const QString& column, const QStringList& values) {
    QStringList quoted;
    // Each value is quoted, with inner quotes escaped, so a comma or parenthesis inside it cannot
    // split the list. {"7", "x,y"} becomes ("7","x,y"), and that whole list is then
    // percent-encoded.
    for (QString v : values) quoted << QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
    params_.append({column, QStringLiteral("in.") + enc(QLatin1Char('(') + quoted.join(QLatin1Char(',')) + QLatin1Char(')'))});
    return *this;
}

Query& Query::order(const QString& column, Order direction) {
    // Entries read "column.asc" or "column.desc", and url() joins them with commas.
    order_ << column + (direction == Order::Ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"));
    return *this;
}

Query& Query::limit(int n) {
    limit_ = n;
    return *this;
}

Query& Query::offset(int n) {
    offset_ = n;
    return *this;
}

Query& Query::range(int from, int to) {
    // Only stored here; run() turns it into headers.
    range_ = QPair<int, int>(from, to);
    return *this;
}

Query& Query::onConflict(const QString& columns) {
    onConflict_ = columns;
    return *this;
}

QUrl Query::url() const {
    QStringList parts;
    if (!select_.isEmpty()) parts << QStringLiteral("select=") + encGrammar(select_);
    // Names are encoded here, while values were encoded when their filter was added.
    for (const auto& [name, value] : params_) parts << enc(name) + QLatin1Char('=') + value;
    if (!order_.isEmpty()) parts << QStringLiteral("order=") + encGrammar(order_.join(QLatin1Char(',')));
    // These are optionals, so offset(0) still writes "offset=0".
    if (offset_) parts << QStringLiteral("offset=%1").arg(*offset_);
    if (limit_) parts << QStringLiteral("limit=%1").arg(*limit_);
    if (!onConflict_.isEmpty()) parts << QStringLiteral("on_conflict=") + encGrammar(onConflict_);
    QString s = client_->restRoot() + QLatin1Char('/') + enc(table_);
    if (!parts.isEmpty()) s += QLatin1Char('?') + parts.join(QLatin1Char('&'));
    // Strict parsing makes a malformed address an invalid QUrl rather than a silently repaired
    // one.
    return QUrl(s, QUrl::StrictMode);
}

// The Query is taken by value so it lives in the coroutine frame. range(0, 9) adds "Range-Unit:
// items" and "Range: 0-9".
QCoro::Task<Reply> Query::run(Query q, QByteArray verb, QJsonValue body, QList<QPair<QByteArray, QByteArray>> headers) {
    if (q.range_) {
        headers.append(QPair<QByteArray, QByteArray>("Range-Unit", "items"));
        headers.append(QPair<QByteArray, QByteArray>("Range", QByteArray::number(q.range_->first) + '-' + QByteArray::number(q.range_->second)));
    }
    co_return co_await q.client_->request(verb, q.url(), body, headers);
}

QCoro::Task<QJsonArray> Query::get() const { return getImpl(*this); }
QCoro::Task<QJsonObject> Query::single() const { return singleImpl(*this); }
QCoro::Task<std::optional<QJsonObject>> Query::maybeSingle() const { return maybeSingleImpl(*this); }

QCoro::Task<QJsonArray> Query::getImpl(Query q) {
    // Without a select list the reads ask for "*". Only this copy changes, not the caller's
    // builder.
    if (q.select_.isEmpty()) q.select_ = QStringLiteral("*");
    const Reply r = co_await run(q, "GET", QJsonValue(), {});
    if (!r.success()) throw restErrorOf(r);
    const auto v = r.json();
    if (!v.isArray()) throw RestError(QStringLiteral("Сервер вернул не список строк"), r.status);
    co_return v.toArray();
}

QCoro::Task<QJsonObject> Query::singleImpl(Query q) {
    if (q.select_.isEmpty()) q.select_ = QStringLiteral("*");
    // This Accept value makes the service answer with one object and refuse zero or several rows
    // with an error status, which restErrorOf then throws.
    QList<QPair<QByteArray, QByteArray>> headers{{"Accept", "application/vnd.pgrst.object+json"}};
    const Reply r = co_await run(q, "GET", QJsonValue(), headers);
    if (!r.success()) throw restErrorOf(r);
    const auto v = r.json();
    if (!v.isObject()) throw RestError(QStringLiteral("Сервер вернул не строку"), r.status);
    co_return v.toObject();
}

QCoro::Task<std::optional<QJsonObject>> Query::maybeSingleImpl(Query q) {
    // Any limit the caller set is replaced by 1. Errors from getImpl pass through unchanged.
    q.limit_ = 1;
    const QJsonArray rows = co_await getImpl(q);
    if (rows.isEmpty()) co_return std::nullopt;
    co_return rows.first().toObject();
}

// On success the reply body is not read; the Prefer value chooses between a plain write and a
// merge.
QCoro::Task<> Query::writeImpl(Query q, QByteArray verb, QJsonValue body, QByteArray prefer) {
    QList<QPair<QByteArray, QByteArray>> headers{{"Prefer", prefer}};
    const Reply r = co_await run(q, verb, body, headers);
    if (!r.success()) throw restErrorOf(r);
}

QCoro::Task<> Query::insert(QJsonValue rows) const { return writeImpl(*this, "POST", rows, "return=minimal"); }
QCoro::Task<> Query::update(QJsonObject values) const { return writeImpl(*this, "PATCH", values, "return=minimal"); }
QCoro::Task<> Query::upsert(QJsonValue rows) const {
    // merge-duplicates turns the POST into an upsert on the conflict target given by onConflict().
    return writeImpl(*this, "POST", rows, "resolution=merge-duplicates,return=minimal");
}
QCoro::Task<> Query::delete_() const { return writeImpl(*this, "DELETE", QJsonValue(), "return=minimal"); }

QCoro::Task<QJsonObject> Query::insertReturning(QJsonObject row) const { return insertReturningImpl(*this, row); }

QCoro::Task<QJsonObject> Query::insertReturningImpl(Query q, QJsonObject row) {
    if (q.select_.isEmpty()) q.select_ = QStringLiteral("*");
    // return=representation, together with the object Accept value, makes the reply the stored row
    // itself rather than an array.
    QList<QPair<QByteArray, QByteArray>> headers{{"Prefer", "return=representation"},
                                                 {"Accept", "application/vnd.pgrst.object+json"}};
    const Reply r = co_await run(q, "POST", row, headers);
    if (!r.success()) throw restErrorOf(r);
    const auto v = r.json();
    if (!v.isObject()) throw RestError(QStringLiteral("Сервер не вернул созданную строку"), r.status);
    co_return v.toObject();
}

}  // namespace backend
