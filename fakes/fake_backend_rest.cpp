// REST over in-memory tables: row rules per user, filters, order, paging, embedded joins, representations
// and the remote procedures. The query language itself is read by rest_query.
#include "fakes/fake_backend.h"
#include "fakes/fake_backend_internal.h"
#include "fakes/rest_query.h"

#include <QJsonDocument>
#include <algorithm>

namespace fakes {

using namespace detail;
using rest::textOf;

namespace {

// Builds an error body with code, message, details and hint; empty details become null and hint is
// always null.
QJsonObject pgError(const QString& code, const QString& message, const QString& details = {}) {
    return QJsonObject{{QStringLiteral("code"), code},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("details"), details.isEmpty() ? QJsonValue() : QJsonValue(details)},
                       {QStringLiteral("hint"), QJsonValue()}};
}

// The foreign key of an embedded table: recordings -> recording_id.
QString foreignKey(const QString& table) {
    QString singular = table;
    // Only one trailing 's' is dropped, so "recordings" gives "recording_id" and "folder" gives
    // "folder_id".
    if (singular.endsWith(QLatin1Char('s'))) singular.chop(1);
    return singular + QStringLiteral("_id");
}

// What the service's grants keep from users: tables whose rows only the service makes, and columns only the
// service writes.
bool serviceInsertsOnly(const QString& table) {
    // POST to these tables is refused with 403 before any row is read.
    return table == QLatin1String("profiles") || table == QLatin1String("support_messages");
}

// The first column of values that a user may not write in table; empty when there is none.
QString serverOnlyColumn(const QString& table, const QJsonObject& values) {
    // Columns are checked in list order, so a support_messages body holding both "text" and
    // "direction" reports "direction".
    static const QHash<QString, QStringList> columns{
        {QStringLiteral("profiles"), {QStringLiteral("is_admin")}},
        {QStringLiteral("support_messages"), {QStringLiteral("direction"), QStringLiteral("text")}},
    };
    for (const QString& c : columns.value(table))
        if (values.contains(c)) return c;
    return {};
}

QJsonObject permissionDenied(const QString& table) {
    // Code 42501 with this message is used for refused grants, while policyViolated uses the same
    // code for rows that fail the row rules.
    return pgError(QStringLiteral("42501"), QStringLiteral("permission denied for table %1").arg(table));
}

QJsonObject policyViolated(const QString& table) {
    return pgError(QStringLiteral("42501"), QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table));
}

}  // namespace

// ---- tables ----

bool FakeBackend::visible(const QString& table, const QJsonObject& row, const QString& uid) const {
    // An empty uid sees nothing; profiles are owned by their own id, summaries and segments by the
    // user_id of their recording (none when the recording is gone), and all other tables by
    // user_id.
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

// Keys already present are kept even when null; user_id is added only on tables that own it and
// only when uid is non-empty, and recordings get their nullable columns set to explicit nulls.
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
    // The segment cache is reset before listeners run, so a handler reading segments sees the
    // change.
    if (table == QLatin1String("segments")) segmentsByRecording_.reset();
    broadcast(table, type, record, old);
    emit changed();
    // onClientChange fires only for writes that came through REST, and gets the old row for DELETE
    // because the record is empty then.
    if (fromClient && onClientChange) onClientChange(table, type, type == QLatin1String("DELETE") ? old : record);
}

QJsonObject FakeBackend::insertRow(const QString& table, QJsonObject row) {
    // The uid comes from the row's own user_id, so no user_id is added when it is absent, and no
    // visibility check is made.
    row = withDefaults(table, row, row.value(QStringLiteral("user_id")).toString());
    tables_[table].append(row);
    emitChange(table, QStringLiteral("INSERT"), row, {}, false);
    return row;
}

bool FakeBackend::updateRow(const QString& table, const QString& id, const QJsonObject& patch) {
    // tables_[table] creates an empty table when none exists, and only the first row with the id
    // is patched; listeners get just the id as the old row.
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
    // Removes the first row with the id and announces only that id.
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

// Returns the first row whose id matches, or nullopt.
std::optional<QJsonObject> FakeBackend::row(const QString& table, const QString& id) const {
    for (const auto& r : tables_.value(table))
        if (r.value(QStringLiteral("id")).toString() == id) return r;
    return std::nullopt;
}

// Matches exactly one read shape, "?recording_id=eq.r1&order=idx" with no embeds and ascending
// nulls-last order, and returns "r1"; any other query gets nullopt and takes the general path.
// Selected columns and paging may still vary.
std::optional<QString> FakeBackend::segmentsReadOf(const QString& table, const rest::Query& query) {
    if (table != QLatin1String("segments") || !query.select.embeds.isEmpty() || query.filters.size() != 1 ||
        query.order.size() != 1)
        return std::nullopt;
    const rest::Filter& f = query.filters.first();
    const rest::OrderKey& o = query.order.first();
    if (f.column != QLatin1String("recording_id") || f.op != QLatin1String("eq") || f.negated) return std::nullopt;
    if (o.column != QLatin1String("idx") || o.descending || o.nullsFirst) return std::nullopt;
    return f.argument;
}

bool FakeBackend::recordingVisible(const QString& id, const QString& uid) const {
    // Mirrors visible() for segments: the caller must own the recording.
    if (uid.isEmpty()) return false;
    for (const auto& r : tables_.value(QStringLiteral("recordings")))
        if (r.value(QStringLiteral("id")).toString() == id) return r.value(QStringLiteral("user_id")).toString() == uid;
    return false;
}

QList<QJsonObject> FakeBackend::segmentsOf(const QString& recordingId) {
    // The index is built once over all segments, grouped by textOf(recording_id) and sorted by
    // idx, and reused until emitChange resets it; the full scan counts toward rowsExamined_ only
    // when built, and rows with a null or missing recording_id are left out.
    if (!segmentsByRecording_) {
        QHash<QString, QList<QJsonObject>> index;
        const QList<QJsonObject> rows = tables_.value(QStringLiteral("segments"));
        rowsExamined_ += rows.size();
        for (const QJsonObject& r : rows) {
            const QJsonValue rec = r.value(QStringLiteral("recording_id"));
            if (!rec.isNull() && !rec.isUndefined()) index[textOf(rec)] << r;
        }
        rest::Query byIdx;
        byIdx.order << rest::OrderKey{QStringLiteral("idx")};
        for (auto& list : index) byIdx.sort(list);
        segmentsByRecording_ = std::move(index);
    }
    return segmentsByRecording_->value(recordingId);
}

QJsonArray FakeBackend::searchRecordings(const QString& q, const QString& uid) const {
    QJsonArray out;
    const QString needle = q.trimmed();
    for (const auto& r : tables_.value(QStringLiteral("recordings"))) {
        // Only recordings with deleted_at present and null qualify; withDefaults always sets it.
        if (!visible(QStringLiteral("recordings"), r, uid) || !r.value(QStringLiteral("deleted_at")).isNull()) continue;
        // The trimmed needle is matched case-insensitively against the title, then any summary's
        // text, then segment text; an empty needle matches every visible recording.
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
    // Invalid and expired tokens both give 401, each with its own code, before anything else is
    // read.
    if (who.invalid) return ex.json(401, pgError(QStringLiteral("PGRST301"), QStringLiteral("JWT invalid")));
    if (who.expired) return ex.json(401, pgError(QStringLiteral("PGRST303"), QStringLiteral("JWT expired")));
    const QString uid = who.uid;

    if (sub.startsWith(QLatin1String("rpc/"))) {
        // "rpc/search_recordings" gives fn "search_recordings"; a body that is not an object reads
        // as empty args, so q is empty.
        const QString fn = sub.mid(4);
        const QJsonObject args = QJsonDocument::fromJson(ex.body).object();
        if (fn == QLatin1String("search_recordings"))
            return ex.json(200, searchRecordings(args.value(QStringLiteral("q")).toString(), uid));
        return ex.json(404, pgError(QStringLiteral("PGRST202"), QStringLiteral("Could not find the function public.%1").arg(fn)));
    }

    const QString table = sub;
    // Parse errors carry their own HTTP status and code, which are returned as they stand.
    const auto parsed = rest::parseQuery(ex.rawQuery, ex.header("range"));
    if (parsed.error) {
        qCDebug(lcFakeBackend) << "REST: refused" << ex.method << ex.path << parsed.error->code << parsed.error->message;
        return ex.json(parsed.error->status, pgError(parsed.error->code, parsed.error->message));
    }
    const rest::Query& query = parsed.query;
    // An object Accept means exactly one row must result, else 406.
    const bool wantObject = ex.header("accept").contains("application/vnd.pgrst.object+json");
    const QByteArray prefer = ex.header("prefer");
    const bool representation = prefer.contains("return=representation");

    // An embedded row is the one its foreign key names, when the caller may see it.
    const rest::Lookup child = [this, &uid](const rest::Embed& e, const QJsonObject& r) {
        std::optional<QJsonObject> found;
        const QString fk = r.value(foreignKey(e.table)).toString();
        for (const auto& c : tables_.value(e.table))
            if (c.value(QStringLiteral("id")).toString() == fk && visible(e.table, c, uid)) found = c;
        return found;
    };
    // Rows visible to the caller that pass the filters; a read also drops rows whose !inner embed has none.
    auto select = [&](bool forWrite) {
        QList<int> idx;
        const auto& list = tables_.value(table);
        for (int i = 0; i < list.size(); ++i) {
            const QJsonObject& r = list[i];
            if (visible(table, r, uid) && (forWrite ? query.matches(r) : query.matches(r, child))) idx << i;
        }
        return idx;
    };
    auto answerRows = [&](int status, QList<QJsonObject> list) {
        if (wantObject) {
            // With no rows the details read "The result contains 0 rows".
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
        QList<QJsonObject> paged;
        int total = 0;
        if (const std::optional<QString> rec = segmentsReadOf(table, query)) {
            // A recording the caller may not see yields an empty list and total 0, not an error.
            const QList<QJsonObject> ordered = recordingVisible(*rec, uid) ? segmentsOf(*rec) : QList<QJsonObject>();
            total = int(ordered.size());
            paged = query.page(ordered);
            // On this path only the paged rows count toward rowsExamined_, while the general path
            // counts the whole table.
            rowsExamined_ += paged.size();
        } else {
            QList<QJsonObject> list;
            // Read through a const list: indexing a copy that shares the table would copy every row for each one.
            const QList<QJsonObject> rows = tables_.value(table);
            rowsExamined_ += rows.size();
            for (int i : select(false)) list << rows.at(i);
            // Sorting follows filtering, and total is taken before paging so Content-Range reports
            // every match.
            query.sort(list);
            total = int(list.size());
            paged = query.page(list);
        }
        QList<QJsonObject> shaped;
        for (const auto& r : paged) shaped << query.shape(r, child);
        const QByteArray contentRange = shaped.isEmpty() ? "*/" + QByteArray::number(total)
                                                         : QByteArray::number(query.offset) + '-' + QByteArray::number(query.offset + shaped.size() - 1) + '/' + QByteArray::number(total);
        // An object request returns a single row without a Content-Range.
        if (wantObject) return answerRows(200, shaped);
        QJsonArray arr;
        for (const auto& o : shaped) arr.append(o);
        return ex.json(200, arr, {{"Content-Range", contentRange}});
    }

    // Every write needs a signed-in user, so an anon caller is refused with 401.
    if (uid.isEmpty())
        return ex.json(401, pgError(QStringLiteral("42501"), QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table)));

    if (ex.method == "POST") {
        const auto doc = QJsonDocument::fromJson(ex.body);
        QList<QJsonObject> incoming;
        // Array elements that are not objects become empty objects; a body that is neither object
        // nor array gives 400 before the grant checks run.
        if (doc.isObject()) incoming << doc.object();
        else if (doc.isArray())
            for (const auto& v : doc.array()) incoming << v.toObject();
        else return ex.json(400, pgError(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json")));
        if (serviceInsertsOnly(table)) return ex.json(403, permissionDenied(table));
        for (const auto& in : incoming)
            if (!serverOnlyColumn(table, in).isEmpty()) return ex.json(403, permissionDenied(table));
        const bool merge = prefer.contains("resolution=merge-duplicates");
        // Conflict columns default to id; an incoming row lacking any of them never matches, and
        // the last matching row wins.
        const QStringList conflictCols = query.onConflict.isEmpty() ? QStringList{QStringLiteral("id")} : query.onConflict;
        QList<QJsonObject> written;
        auto& list = tables_[table];
        for (const auto& in : incoming) {
            QJsonObject row = withDefaults(table, in, uid);
            // Defaults are applied before this check, so a row naming another user's user_id gives
            // 403; rows earlier in the same body stay written and announced.
            if (!visible(table, row, uid)) return ex.json(403, policyViolated(table));
            int existing = -1;
            // The table grows during the batch, so a later row with an earlier row's id finds that
            // row as existing.
            for (int i = 0; i < list.size(); ++i) {
                bool same = true;
                for (const auto& c : conflictCols)
                    if (!in.contains(c) || textOf(list[i].value(c)) != textOf(in.value(c))) same = false;
                if (same) existing = i;
            }
            if (existing >= 0 && !merge)
                return ex.json(409, pgError(QStringLiteral("23505"), QStringLiteral("duplicate key value violates unique constraint \"%1_pkey\"").arg(table)));
            if (existing >= 0) {
                QJsonObject merged = list[existing];
                for (auto it = in.begin(); it != in.end(); ++it) merged.insert(it.key(), it.value());
                // A merge must keep the row the caller's both before and after.
                if (!visible(table, list[existing], uid) || !visible(table, merged, uid))
                    return ex.json(403, policyViolated(table));
                list[existing] = merged;
                written << list[existing];
                emitChange(table, QStringLiteral("UPDATE"), list[existing], QJsonObject{{QStringLiteral("id"), list[existing].value(QStringLiteral("id"))}}, true);
            } else {
                list.append(row);
                written << row;
                emitChange(table, QStringLiteral("INSERT"), row, {}, true);
            }
        }
        // Without return=representation the reply is an empty 201.
        if (!representation) return ex.reply(201);
        QList<QJsonObject> shaped;
        // Written rows are projected to the selected columns only; embeds are not resolved for
        // writes.
        for (const auto& r : written) shaped << rest::project(r, query.select.columns);
        if (wantObject && shaped.size() == 1 && doc.isObject()) return ex.json(201, shaped.first());
        return answerRows(201, shaped);
    }

    if (ex.method == "PATCH") {
        // A body that is not an object gives an empty patch, which still rewrites and announces
        // each chosen row.
        const QJsonObject patch = QJsonDocument::fromJson(ex.body).object();
        if (!serverOnlyColumn(table, patch).isEmpty()) return ex.json(403, permissionDenied(table));
        const QList<int> chosen = select(true);
        auto& list = tables_[table];
        // The changed rows must stay the caller's (a row handed to another user is refused), all or none.
        QList<QJsonObject> patched;
        // Every patched row is checked before any is stored, so one refusal leaves the table
        // unchanged.
        for (int i : chosen) {
            QJsonObject r = list[i];
            for (auto it = patch.begin(); it != patch.end(); ++it) r.insert(it.key(), it.value());
            if (!visible(table, r, uid)) return ex.json(403, policyViolated(table));
            patched << r;
        }
        QList<QJsonObject> written;
        for (qsizetype n = 0; n < chosen.size(); ++n) {
            const int i = chosen[n];
            list[i] = patched[n];
            written << list[i];
            emitChange(table, QStringLiteral("UPDATE"), list[i], QJsonObject{{QStringLiteral("id"), list[i].value(QStringLiteral("id"))}}, true);
        }
        // Without return=representation the reply is an empty 204, otherwise 200 with the rows.
        if (!representation) return ex.reply(204);
        return answerRows(200, written);
    }

    if (ex.method == "DELETE") {
        // A delete without filters removes every row the caller may see.
        auto idx = select(true);
        // Removing from the highest index down keeps pending indexes valid, and prepending
        // restores table order, so indexes [1,4] remove 4 then 1 and return [row1,row4].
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
    // Methods other than GET, HEAD, POST, PATCH and DELETE get 405.
    ex.json(405, pgError(QStringLiteral("PGRST105"), QStringLiteral("method not allowed")));
}

}  // namespace fakes
