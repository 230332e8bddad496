#pragma once
#include "backend/errors.h"
#include "backend/transport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace backend {

class Client;

// The REST error of a reply: its "message" (fallback "HTTP <status>"), status and "code".
RestError restErrorOf(const Reply& r);

// A REST query on one table: filters, order and paging, then one of the operations. A value type; every
// operation copies it, so the builder may go away while the request runs.
//   sb.from("recordings").select("*").eq("user_id", uid).order("recorded_at", Order::Descending).get()
enum class Order { Ascending, Descending };

class Query {
public:
    Query(Client* client, QString table) : client_(client), table_(std::move(table)) {}

    Query& select(const QString& columns);
    Query& eq(const QString& column, const QString& value) { return filter(column, QStringLiteral("eq"), value); }
    Query& neq(const QString& column, const QString& value) { return filter(column, QStringLiteral("neq"), value); }
    Query& gt(const QString& column, const QString& value) { return filter(column, QStringLiteral("gt"), value); }
    Query& gte(const QString& column, const QString& value) { return filter(column, QStringLiteral("gte"), value); }
    Query& lt(const QString& column, const QString& value) { return filter(column, QStringLiteral("lt"), value); }
    Query& lte(const QString& column, const QString& value) { return filter(column, QStringLiteral("lte"), value); }
    Query& like(const QString& column, const QString& pattern) { return filter(column, QStringLiteral("like"), pattern); }
    Query& ilike(const QString& column, const QString& pattern) { return filter(column, QStringLiteral("ilike"), pattern); }
    // is.null, is.true, is.false
    Query& is(const QString& column, const QString& literal) { return filter(column, QStringLiteral("is"), literal); }
    Query& isNull(const QString& column) { return is(column, QStringLiteral("null")); }
    Query& in(const QString& column, const QStringList& values);
    // Any operator of the REST service, value as typed (it is percent-encoded on the wire).
    Query& filter(const QString& column, const QString& op, const QString& value);
    // Several calls make a multi-key order, in call order.
    Query& order(const QString& column, Order direction = Order::Ascending);
    Query& limit(int n);
    Query& offset(int n);
    // Rows from..to inclusive, as a Range header.
    Query& range(int from, int to);
    // For upserts whose conflict target is not the primary key.
    Query& onConflict(const QString& columns);

    // Every matching row.
    [[nodiscard]] QCoro::Task<QJsonArray> get() const;
    // Exactly one row; 0 or several rows fail (status 406).
    [[nodiscard]] QCoro::Task<QJsonObject> single() const;
    // At most one row: limit=1, then the first row or none.
    [[nodiscard]] QCoro::Task<std::optional<QJsonObject>> maybeSingle() const;
    // Inserts an object or an array of objects.
    [[nodiscard]] QCoro::Task<> insert(QJsonValue rows) const;
    // Inserts one object and returns the stored row (Prefer: return=representation).
    [[nodiscard]] QCoro::Task<QJsonObject> insertReturning(QJsonObject row) const;
    // Updates the matching rows; explicit nulls are kept.
    [[nodiscard]] QCoro::Task<> update(QJsonObject values) const;
    [[nodiscard]] QCoro::Task<> upsert(QJsonValue rows) const;
    // "delete" is a keyword.
    [[nodiscard]] QCoro::Task<> delete_() const;

    // The address of the query as it goes on the wire (tests and logs of failures use it).
    [[nodiscard]] QUrl url() const;
    [[nodiscard]] const QString& table() const { return table_; }

private:
    static QCoro::Task<Reply> run(Query q, QByteArray verb, QJsonValue body, QList<QPair<QByteArray, QByteArray>> headers);
    static QCoro::Task<QJsonArray> getImpl(Query q);
    static QCoro::Task<QJsonObject> singleImpl(Query q);
    static QCoro::Task<std::optional<QJsonObject>> maybeSingleImpl(Query q);
    static QCoro::Task<> writeImpl(Query q, QByteArray verb, QJsonValue body, QByteArray prefer);
    static QCoro::Task<QJsonObject> insertReturningImpl(Query q, QJsonObject row);

    Client* client_;
    QString table_;
    QString select_;
    QList<QPair<QString, QString>> params_;  // name, already encoded value
    QStringList order_;
    std::optional<int> limit_;
    std::optional<int> offset_;
    std::optional<QPair<int, int>> range_;
    QString onConflict_;
};

}  // namespace backend
