// REST over in-memory tables: row rules per user, filters, order, paging, embedded joins, representations
// and the remote procedures.
#include "fakes/fake_backend.h"
#include "fakes/fake_backend_internal.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace fakes {

using namespace detail;

namespace detail {

QString textOf(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == double(qint64(d))) return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    if (v.isNull() || v.isUndefined()) return QString();
    return QString::fromUtf8(QJsonDocument(v.isObject() ? QJsonDocument(v.toObject()) : QJsonDocument(v.toArray())).toJson(QJsonDocument::Compact));
}

}  // namespace detail

namespace {

QJsonObject pgError(const QString& code, const QString& message, const QString& details = {}) {
    return QJsonObject{{QStringLiteral("code"), code},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("details"), details.isEmpty() ? QJsonValue() : QJsonValue(details)},
                       {QStringLiteral("hint"), QJsonValue()}};
}

int cmp(const QJsonValue& a, const QString& b) {
    if (a.isDouble()) {
        bool ok = false;
        const double d = b.toDouble(&ok);
        if (ok) return a.toDouble() < d ? -1 : (a.toDouble() > d ? 1 : 0);
    }
    return QString::compare(textOf(a), b);
}

bool likeMatch(const QString& text, QString pattern, bool ci) {
    QString re = QRegularExpression::escape(pattern.replace(QLatin1Char('*'), QLatin1Char('%')));
    re.replace(QStringLiteral("%"), QStringLiteral(".*")).replace(QStringLiteral("_"), QStringLiteral("."));
    QRegularExpression rx(QStringLiteral("^") + re + QStringLiteral("$"),
                          ci ? QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
                             : QRegularExpression::DotMatchesEverythingOption);
    return rx.match(text).hasMatch();
}

// One PostgREST filter "op.value" (with an optional "not." in front) against a value.
bool matchFilter(const QJsonValue& v, QString expr) {
    bool negate = false;
    if (expr.startsWith(QLatin1String("not."))) {
        negate = true;
        expr = expr.mid(4);
    }
    const QString op = expr.section(QLatin1Char('.'), 0, 0);
    const QString arg = expr.section(QLatin1Char('.'), 1);
    const bool isNull = v.isNull() || v.isUndefined();
    bool r = false;
    if (op == QLatin1String("eq")) r = !isNull && textOf(v) == arg;
    else if (op == QLatin1String("neq")) r = !isNull && textOf(v) != arg;
    else if (op == QLatin1String("gt")) r = !isNull && cmp(v, arg) > 0;
    else if (op == QLatin1String("gte")) r = !isNull && cmp(v, arg) >= 0;
    else if (op == QLatin1String("lt")) r = !isNull && cmp(v, arg) < 0;
    else if (op == QLatin1String("lte")) r = !isNull && cmp(v, arg) <= 0;
    else if (op == QLatin1String("like")) r = !isNull && likeMatch(textOf(v), arg, false);
    else if (op == QLatin1String("ilike")) r = !isNull && likeMatch(textOf(v), arg, true);
    else if (op == QLatin1String("is")) {
        if (arg == QLatin1String("null")) r = isNull;
        else if (arg == QLatin1String("true")) r = v.isBool() && v.toBool();
        else if (arg == QLatin1String("false")) r = v.isBool() && !v.toBool();
    } else if (op == QLatin1String("in")) {
        QString list = arg;
        if (list.startsWith(QLatin1Char('('))) list = list.mid(1);
        if (list.endsWith(QLatin1Char(')'))) list.chop(1);
        for (QString item : list.split(QLatin1Char(','))) {
            if (item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"'))) item = item.mid(1, item.size() - 2);
            if (!isNull && textOf(v) == item) r = true;
        }
    }
    return negate ? !r : r;
}

struct Embed {
    QString table;
    bool inner = false;
    QStringList columns;
};

struct Select {
    QStringList columns;  // empty: all
    QList<Embed> embeds;
};

Select parseSelect(const QString& s) {
    Select out;
    int depth = 0;
    QString cur;
    QStringList parts;
    for (const QChar c : s) {
        if (c == QLatin1Char('(')) ++depth;
        if (c == QLatin1Char(')')) --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty()) parts << cur;
    for (QString p : parts) {
        p = p.trimmed();
        const int paren = p.indexOf(QLatin1Char('('));
        if (paren > 0 && p.endsWith(QLatin1Char(')'))) {
            Embed e;
            QString name = p.left(paren);
            if (name.contains(QLatin1Char(':'))) name = name.section(QLatin1Char(':'), 1);
            e.inner = name.endsWith(QLatin1String("!inner"));
            e.table = name.section(QLatin1Char('!'), 0, 0);
            for (const auto& c : p.mid(paren + 1, p.size() - paren - 2).split(QLatin1Char(',')))
                if (c.trimmed() != QLatin1String("*")) e.columns << c.trimmed();
            out.embeds << e;
        } else if (p != QLatin1String("*")) {
            out.columns << p;
        } else {
            out.columns.clear();
            out.columns << QStringLiteral("*");
        }
    }
    if (out.columns.contains(QStringLiteral("*"))) out.columns.clear();
    return out;
}

QJsonObject project(const QJsonObject& row, const QStringList& columns) {
    if (columns.isEmpty()) return row;
    QJsonObject o;
    for (const auto& c : columns) o.insert(c, row.value(c).isUndefined() ? QJsonValue() : row.value(c));
    return o;
}

// The foreign key of an embedded table: recordings -> recording_id.
QString foreignKey(const QString& table) {
    QString singular = table;
    if (singular.endsWith(QLatin1Char('s'))) singular.chop(1);
    return singular + QStringLiteral("_id");
}

QList<QPair<QString, QString>> rawParams(const QByteArray& rawQuery) {
    QList<QPair<QString, QString>> out;
    for (const QByteArray& part : rawQuery.split('&')) {
        if (part.isEmpty()) continue;
        const int eq = part.indexOf('=');
        const QByteArray k = eq < 0 ? part : part.left(eq);
        const QByteArray v = eq < 0 ? QByteArray() : part.mid(eq + 1);
        out.append({QUrl::fromPercentEncoding(QByteArray(k).replace('+', ' ')),
                    QUrl::fromPercentEncoding(QByteArray(v).replace('+', ' '))});
    }
    return out;
}

}  // namespace

// ---- tables ----

bool FakeBackend::visible(const QString& table, const QJsonObject& row, const QString& uid) const {
    if (uid.isEmpty()) return false;
    if (table == QLatin1String("profiles")) return row.value(QStringLiteral("id")).toString() == uid;
    if (table == QLatin1String("summaries") || table == QLatin1String("segments")) {
        const QString rec = row.value(QStringLiteral("recording_id")).toString();
        for (const auto& r : tables_.value(QStringLiteral("recordings")))
            if (r.value(QStringLiteral("id")).toString() == rec) return r.value(QStringLiteral("user_id")).toString() == uid;
        return false;
    }
    return row.value(QStringLiteral("user_id")).toString() == uid;
}

QJsonObject FakeBackend::withDefaults(const QString& table, QJsonObject row, const QString& uid) const {
    if (!row.contains(QStringLiteral("id"))) row.insert(QStringLiteral("id"), uuid());
    if (!row.contains(QStringLiteral("created_at"))) row.insert(QStringLiteral("created_at"), nowIso());
    const bool owned = table != QLatin1String("profiles") && table != QLatin1String("summaries") &&
                       table != QLatin1String("segments");
    if (owned && !uid.isEmpty() && !row.contains(QStringLiteral("user_id"))) row.insert(QStringLiteral("user_id"), uid);
    if (table == QLatin1String("recordings")) {
        if (!row.contains(QStringLiteral("recorded_at"))) row.insert(QStringLiteral("recorded_at"), row.value(QStringLiteral("created_at")));
        for (const char* k : {"deleted_at", "title", "folder_id", "suggested_folder_id", "processed_at", "stage", "error"})
            if (!row.contains(QLatin1String(k))) row.insert(QLatin1String(k), QJsonValue());
        if (!row.contains(QStringLiteral("status"))) row.insert(QStringLiteral("status"), QStringLiteral("uploading"));
        if (!row.contains(QStringLiteral("favorite"))) row.insert(QStringLiteral("favorite"), false);
    }
    return row;
}

void FakeBackend::emitChange(const QString& table, const QString& type, const QJsonObject& record,
                             const QJsonObject& old, bool fromClient) {
    broadcast(table, type, record, old);
    emit changed();
    if (fromClient && onClientChange) onClientChange(table, type, type == QLatin1String("DELETE") ? old : record);
}

QJsonObject FakeBackend::insertRow(const QString& table, QJsonObject row) {
    row = withDefaults(table, row, row.value(QStringLiteral("user_id")).toString());
    tables_[table].append(row);
    emitChange(table, QStringLiteral("INSERT"), row, {}, false);
    return row;
}

bool FakeBackend::updateRow(const QString& table, const QString& id, const QJsonObject& patch) {
    for (auto& r : tables_[table]) {
        if (r.value(QStringLiteral("id")).toString() != id) continue;
        const QJsonObject old = r;
        for (auto it = patch.begin(); it != patch.end(); ++it) r.insert(it.key(), it.value());
        emitChange(table, QStringLiteral("UPDATE"), r, QJsonObject{{QStringLiteral("id"), id}}, false);
        return true;
    }
    return false;
}

bool FakeBackend::deleteRow(const QString& table, const QString& id) {
    auto& list = tables_[table];
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].value(QStringLiteral("id")).toString() != id) continue;
        list.removeAt(i);
        emitChange(table, QStringLiteral("DELETE"), {}, QJsonObject{{QStringLiteral("id"), id}}, false);
        return true;
    }
    return false;
}

QJsonArray FakeBackend::rows(const QString& table) const {
    QJsonArray out;
    for (const auto& r : tables_.value(table)) out.append(r);
    return out;
}

std::optional<QJsonObject> FakeBackend::row(const QString& table, const QString& id) const {
    for (const auto& r : tables_.value(table))
        if (r.value(QStringLiteral("id")).toString() == id) return r;
    return std::nullopt;
}

QJsonArray FakeBackend::searchRecordings(const QString& q, const QString& uid) const {
    QJsonArray out;
    const QString needle = q.trimmed();
    for (const auto& r : tables_.value(QStringLiteral("recordings"))) {
        if (!visible(QStringLiteral("recordings"), r, uid) || !r.value(QStringLiteral("deleted_at")).isNull()) continue;
        bool hit = r.value(QStringLiteral("title")).toString().contains(needle, Qt::CaseInsensitive);
        const QString id = r.value(QStringLiteral("id")).toString();
        for (const auto& s : tables_.value(QStringLiteral("summaries")))
            if (!hit && s.value(QStringLiteral("recording_id")).toString() == id)
                hit = textOf(s).contains(needle, Qt::CaseInsensitive);
        for (const auto& s : tables_.value(QStringLiteral("segments")))
            if (!hit && s.value(QStringLiteral("recording_id")).toString() == id)
                hit = s.value(QStringLiteral("text")).toString().contains(needle, Qt::CaseInsensitive);
        if (hit) out.append(r);
    }
    return out;
}

void FakeBackend::handleRest(Exchange& ex, const QString& sub, const Caller& who) {
    if (who.invalid) return ex.json(401, pgError(QStringLiteral("PGRST301"), QStringLiteral("JWT invalid")));
    if (who.expired) return ex.json(401, pgError(QStringLiteral("PGRST303"), QStringLiteral("JWT expired")));
    const QString uid = who.uid;

    if (sub.startsWith(QLatin1String("rpc/"))) {
        const QString fn = sub.mid(4);
        const QJsonObject args = QJsonDocument::fromJson(ex.body).object();
        if (fn == QLatin1String("search_recordings"))
            return ex.json(200, searchRecordings(args.value(QStringLiteral("q")).toString(), uid));
        return ex.json(404, pgError(QStringLiteral("PGRST202"), QStringLiteral("Could not find the function public.%1").arg(fn)));
    }

    const QString table = sub;
    Select sel;
    QStringList order;
    int offset = 0, limit = -1;
    QString onConflict;
    QList<QPair<QString, QString>> filters;  // column (maybe "embedded.column"), expression
    for (const auto& [k, v] : rawParams(ex.rawQuery)) {
        if (k == QLatin1String("select")) sel = parseSelect(v);
        else if (k == QLatin1String("order")) order = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (k == QLatin1String("offset")) offset = v.toInt();
        else if (k == QLatin1String("limit")) limit = v.toInt();
        else if (k == QLatin1String("on_conflict")) onConflict = v;
        else if (k == QLatin1String("columns")) continue;
        else filters.append({k, v});
    }
    const QByteArray range = ex.header("range");
    if (!range.isEmpty()) {
        const auto parts = range.split('-');
        offset = parts.value(0).toInt();
        if (parts.size() > 1 && !parts[1].isEmpty()) limit = parts[1].toInt() - offset + 1;
    }
    const bool wantObject = ex.header("accept").contains("application/vnd.pgrst.object+json");
    const QByteArray prefer = ex.header("prefer");
    const bool representation = prefer.contains("return=representation");

    // Rows visible to the caller that pass the filters, each with its embedded rows.
    auto select = [&](bool forWrite) {
        QList<int> idx;
        const auto& list = tables_.value(table);
        for (int i = 0; i < list.size(); ++i) {
            const QJsonObject& r = list[i];
            if (!visible(table, r, uid)) continue;
            bool ok = true;
            for (const auto& [col, expr] : filters) {
                if (col.contains(QLatin1Char('.'))) continue;
                if (!matchFilter(r.value(col), expr)) ok = false;
            }
            if (!ok) continue;
            if (!forWrite) {
                for (const auto& e : sel.embeds) {
                    std::optional<QJsonObject> child;
                    const QString fk = r.value(foreignKey(e.table)).toString();
                    for (const auto& c : tables_.value(e.table))
                        if (c.value(QStringLiteral("id")).toString() == fk && visible(e.table, c, uid)) child = c;
                    if (child)
                        for (const auto& [col, expr] : filters)
                            if (col.startsWith(e.table + QLatin1Char('.')) &&
                                !matchFilter(child->value(col.mid(e.table.size() + 1)), expr))
                                child.reset();
                    if (!child && e.inner) ok = false;
                }
            }
            if (ok) idx << i;
        }
        return idx;
    };
    auto shape = [&](const QJsonObject& r) {
        QJsonObject out = project(r, sel.columns);
        for (const auto& e : sel.embeds) {
            const QString fk = r.value(foreignKey(e.table)).toString();
            QJsonValue child;
            for (const auto& c : tables_.value(e.table))
                if (c.value(QStringLiteral("id")).toString() == fk && visible(e.table, c, uid)) child = project(c, e.columns);
            if (child.isObject())
                for (const auto& [col, expr] : filters)
                    if (col.startsWith(e.table + QLatin1Char('.')) &&
                        !matchFilter(child.toObject().value(col.mid(e.table.size() + 1)), expr))
                        child = QJsonValue();
            out.insert(e.table, child);
        }
        return out;
    };
    auto answerRows = [&](int status, QList<QJsonObject> list) {
        if (wantObject) {
            if (list.size() != 1)
                return ex.json(406, pgError(QStringLiteral("PGRST116"),
                                            QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                                            QStringLiteral("The result contains %1 rows").arg(list.size())));
            return ex.json(status, list.first());
        }
        QJsonArray arr;
        for (const auto& o : list) arr.append(o);
        ex.json(status, arr);
    };

    if (ex.method == "GET" || ex.method == "HEAD") {
        QList<QJsonObject> list;
        for (int i : select(false)) list << tables_.value(table)[i];
        std::stable_sort(list.begin(), list.end(), [&order](const QJsonObject& a, const QJsonObject& b) {
            for (const auto& o : order) {
                const QString col = o.section(QLatin1Char('.'), 0, 0);
                const bool desc = o.section(QLatin1Char('.'), 1, 1) == QLatin1String("desc");
                const QJsonValue x = a.value(col), y = b.value(col);
                const bool xn = x.isNull() || x.isUndefined(), yn = y.isNull() || y.isUndefined();
                int c;
                if (xn || yn) c = xn == yn ? 0 : (xn ? 1 : -1);
                else if (x.isDouble() && y.isDouble()) c = x.toDouble() < y.toDouble() ? -1 : (x.toDouble() > y.toDouble() ? 1 : 0);
                else c = QString::compare(textOf(x), textOf(y));
                if (desc) c = -c;
                if (c != 0) return c < 0;
            }
            return false;
        });
        const int total = int(list.size());
        list = list.mid(offset, limit < 0 ? -1 : limit);
        QList<QJsonObject> shaped;
        for (const auto& r : list) shaped << shape(r);
        const QByteArray contentRange = shaped.isEmpty() ? "*/" + QByteArray::number(total)
                                                         : QByteArray::number(offset) + '-' + QByteArray::number(offset + shaped.size() - 1) + '/' + QByteArray::number(total);
        if (wantObject) return answerRows(200, shaped);
        QJsonArray arr;
        for (const auto& o : shaped) arr.append(o);
        return ex.json(200, arr, {{"Content-Range", contentRange}});
    }

    if (uid.isEmpty())
        return ex.json(401, pgError(QStringLiteral("42501"), QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table)));

    if (ex.method == "POST") {
        const auto doc = QJsonDocument::fromJson(ex.body);
        QList<QJsonObject> incoming;
        if (doc.isObject()) incoming << doc.object();
        else if (doc.isArray())
            for (const auto& v : doc.array()) incoming << v.toObject();
        else return ex.json(400, pgError(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json")));
        const bool merge = prefer.contains("resolution=merge-duplicates");
        const QStringList conflictCols = onConflict.isEmpty() ? QStringList{QStringLiteral("id")} : onConflict.split(QLatin1Char(','));
        QList<QJsonObject> written;
        auto& list = tables_[table];
        for (const auto& in : incoming) {
            QJsonObject row = withDefaults(table, in, uid);
            if (!visible(table, row, uid))
                return ex.json(403, pgError(QStringLiteral("42501"), QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table)));
            int existing = -1;
            for (int i = 0; i < list.size(); ++i) {
                bool same = true;
                for (const auto& c : conflictCols)
                    if (!in.contains(c) || textOf(list[i].value(c)) != textOf(in.value(c))) same = false;
                if (same) existing = i;
            }
            if (existing >= 0 && !merge)
                return ex.json(409, pgError(QStringLiteral("23505"), QStringLiteral("duplicate key value violates unique constraint \"%1_pkey\"").arg(table)));
            if (existing >= 0) {
                if (!visible(table, list[existing], uid))
                    return ex.json(403, pgError(QStringLiteral("42501"), QStringLiteral("new row violates row-level security policy")));
                for (auto it = in.begin(); it != in.end(); ++it) list[existing].insert(it.key(), it.value());
                written << list[existing];
                emitChange(table, QStringLiteral("UPDATE"), list[existing], QJsonObject{{QStringLiteral("id"), list[existing].value(QStringLiteral("id"))}}, true);
            } else {
                list.append(row);
                written << row;
                emitChange(table, QStringLiteral("INSERT"), row, {}, true);
            }
        }
        if (!representation) return ex.reply(201);
        QList<QJsonObject> shaped;
        for (const auto& r : written) shaped << project(r, sel.columns);
        if (wantObject && shaped.size() == 1 && doc.isObject()) return ex.json(201, shaped.first());
        return answerRows(201, shaped);
    }

    if (ex.method == "PATCH") {
        const QJsonObject patch = QJsonDocument::fromJson(ex.body).object();
        QList<QJsonObject> written;
        auto& list = tables_[table];
        for (int i : select(true)) {
            for (auto it = patch.begin(); it != patch.end(); ++it) list[i].insert(it.key(), it.value());
            written << list[i];
            emitChange(table, QStringLiteral("UPDATE"), list[i], QJsonObject{{QStringLiteral("id"), list[i].value(QStringLiteral("id"))}}, true);
        }
        if (!representation) return ex.reply(204);
        return answerRows(200, written);
    }

    if (ex.method == "DELETE") {
        auto idx = select(true);
        std::sort(idx.begin(), idx.end(), std::greater<>());
        QList<QJsonObject> removed;
        auto& list = tables_[table];
        for (int i : idx) {
            removed.prepend(list[i]);
            const QJsonValue id = list[i].value(QStringLiteral("id"));
            list.removeAt(i);
            emitChange(table, QStringLiteral("DELETE"), {}, QJsonObject{{QStringLiteral("id"), id}}, true);
        }
        if (!representation) return ex.reply(204);
        return answerRows(200, removed);
    }
    ex.json(405, pgError(QStringLiteral("PGRST105"), QStringLiteral("method not allowed")));
}

}  // namespace fakes
