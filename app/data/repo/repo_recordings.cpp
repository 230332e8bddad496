// The repository's operations on recordings and on what the server made of them.
#include "app/data/api/api.h"
#include "app/data/log.h"
#include "app/data/repo/repo.h"
#include "app/data/repo/rows.h"
#include "app/data/storage/local_files.h"
#include "backend/errors.h"
#include "backend/query.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/json.h"
#include "core/launch.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>
#include <algorithm>

namespace app {

namespace {

// The storage bucket that both uploadPhotos and photoUrl use, so a key written by one resolves in
// the other.
const QString kPhotos = QStringLiteral("photos");
// Rows per segments request. A page this long counts as full and makes segmentPages ask for the
// next one.
constexpr int kSegmentPage = 1000;
// Signed photo addresses stay valid for 3600 seconds, one hour.
constexpr int kSignedSeconds = 3600;

// An absent optional becomes JSON null, so the column is cleared rather than left out of the row.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

// The real type of the picture, whatever name its key gets.
QString contentTypeOf(const QString& path) {
    const QMimeType t = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // An image type guessed from the extension is kept; anything else falls back to image/jpeg.
    // For example, "a.png" gives image/png and "a.txt" gives image/jpeg.
    return t.isValid() && t.name().startsWith(QLatin1String("image/")) ? t.name() : QStringLiteral("image/jpeg");
}

QCoro::Task<> updateRecording(QString id, QJsonObject values) {
    // Patches only the columns present in values on the row with this id; the other columns keep
    // their contents.
    co_await Repo::sb().from(QStringLiteral("recordings")).eq(QStringLiteral("id"), id).update(values);
}

QCoro::Task<> writeMarks(QString recordingId, QJsonArray marks) {
    QJsonObject values;
    values.insert(QStringLiteral("marks"), marks);
    // The whole marks array is replaced, so callers pass the complete list, not only the changed
    // marks.
    co_await updateRecording(recordingId, values);
}

}  // namespace

QCoro::Task<QString> Repo::createRecording(std::optional<QString> folderId, QString localAudio, QString mode,
                                           QString source, std::optional<qint64> durationSec, QJsonArray marks,
                                           std::optional<QJsonObject> speakerTimeline, std::optional<QString> createdAt,
                                           std::optional<QString> rowId) {
    QJsonObject row;
    // With a rowId the row is stored under that id; without one the server assigns it, and the
    // returned id is the one actually stored.
    if (rowId) row.insert(QStringLiteral("id"), *rowId);
    row.insert(QStringLiteral("source"), source);
    row.insert(QStringLiteral("mode"), mode);
    row.insert(QStringLiteral("folder_id"), orNull(folderId));
    row.insert(QStringLiteral("marks"), marks);
    if (speakerTimeline) row.insert(QStringLiteral("speaker_timeline"), *speakerTimeline);
    // offsetFromUtc is in seconds. For example, UTC+3 gives 10800 / 60 = 180 minutes.
    row.insert(QStringLiteral("tz_offset_min"), core::now().toLocalTime().offsetFromUtc() / 60);
    row.insert(QStringLiteral("local_audio"), localAudio);
    row.insert(QStringLiteral("duration_sec"), durationSec ? QJsonValue(*durationSec) : QJsonValue(QJsonValue::Null));
    // Every new row starts as "uploading", the status pendingUploads looks for.
    row.insert(QStringLiteral("status"), QStringLiteral("uploading"));
    if (createdAt) row.insert(QStringLiteral("created_at"), *createdAt);
    const QJsonObject stored = co_await sb().from(QStringLiteral("recordings")).insertReturning(row);
    co_return core::json::reqString(stored, QStringLiteral("id"));
}

// A random UUID as text without braces, usable as the rowId of createRecording.
QString Repo::newRowId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

bool Repo::isDuplicateRow(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const backend::HttpError& e) {
        // Only an HttpError with status 409 and code 23505 counts. Any other exception, including
        // other HTTP errors, gives false.
        return e.status() == 409 && e.code() == QLatin1String("23505");
    } catch (...) {
        return false;
    }
}

bool Repo::isRefusal(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const backend::HttpError& e) {
        // Client errors count as refusals, except 408 and 429. So 404 gives true, while 429, any
        // 5xx and non-HTTP failures give false.
        return e.status() >= 400 && e.status() < 500 && e.status() != 408 && e.status() != 429;
    } catch (...) {
        return false;
    }
}

QCoro::Task<> Repo::uploadPhotos(QString recordingId) {
    const auto row = co_await sb()
                         .from(QStringLiteral("recordings"))
                         .select(QStringLiteral("marks"))
                         .eq(QStringLiteral("id"), recordingId)
                         .maybeSingle();
    QJsonArray marks;
    if (row) {
        const QJsonValue v = row->value(QStringLiteral("marks"));
        // A missing or null marks column reads as no marks. A non-array, or any non-object entry,
        // throws before anything is uploaded.
        if (!v.isNull() && !v.isUndefined()) {
            if (!v.isArray()) throw core::Error(QStringLiteral("Отметки записи в неверном виде"));
            for (const auto& m : v.toArray()) {
                if (!m.isObject()) throw core::Error(QStringLiteral("Отметка записи в неверном виде"));
                marks.append(m);
            }
        }
    }
    // Nothing to do also covers a recording row that no longer exists.
    if (marks.isEmpty()) co_return;

    const QString user = uid();
    // If the recordings folder cannot be found this list is empty, isOwnFile then rejects every
    // path, and no photo is uploaded.
    const QStringList own = co_await LocalFiles::ownFolders();
    bool changed = false;
    std::exception_ptr failure;
    int n = 0;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        QJsonObject mark = marks.at(i).toObject();
        if (mark.value(QStringLiteral("type")).toString() != QLatin1String("photo")) continue;
        // n counts every photo mark, uploaded or not, so a key number is the photo's position
        // among the photos. With marks [text, photo with key, photo without key], the third mark
        // is stored as "<user>/<recordingId>/2.jpg".
        ++n;
        const QJsonValue key = mark.value(QStringLiteral("key"));
        // A photo that already has a key is skipped, so a rerun after a failure only sends what is
        // still missing.
        if (!key.isNull() && !key.isUndefined()) continue;
        const QJsonValue pathValue = mark.value(QStringLiteral("path"));
        if (!pathValue.isString() || pathValue.toString().isEmpty()) continue;
        const QString path = pathValue.toString();
        if (!LocalFiles::isOwnFile(path, own)) {
            if (QFileInfo::exists(path)) qCWarning(lcRepoRec) << "not uploading a photo that is not the application's own:" << path;
            continue;
        }
        try {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw core::Error(QStringLiteral("Не удалось прочитать фото: %1").arg(file.errorString()));
            const QByteArray data = file.readAll();
            file.close();
            const QString objectKey = user + QLatin1Char('/') + recordingId + QLatin1Char('/') + QString::number(n) +
                                      QStringLiteral(".jpg");
            co_await sb().storage().upload(kPhotos, objectKey, data, contentTypeOf(path), true);
            mark.insert(QStringLiteral("key"), objectKey);
            // Only the local copy changes here; it reaches the server in one write after the loop.
            marks.replace(i, mark);
            changed = true;
        } catch (...) {
            failure = std::current_exception();
            // The first failed read or upload stops the loop, so later photos wait for the next
            // run.
            break;
        }
    }
    if (failure) {
        // Keep what did arrive, so the photos already stored stay attached; the failure still reaches the caller.
        if (changed) {
            try {
                co_await writeMarks(recordingId, marks);
            } catch (...) {
                qCWarning(lcRepoRec) << "photos stored, but their marks not saved:" << core::errorText(std::current_exception());
            }
        }
        std::rethrow_exception(failure);
    }
    // Without a failure the marks are written only if at least one photo received a key.
    if (changed) co_await writeMarks(recordingId, marks);
}

QCoro::Task<std::optional<QString>> Repo::photoUrl(QString key) {
    try {
        const QUrl url = co_await sb().storage().createSignedUrl(kPhotos, key, kSignedSeconds);
        // A call that returns but gives an empty or invalid address is treated like a failure: no
        // address and no exception.
        if (!url.isValid() || url.isEmpty()) co_return std::nullopt;
        co_return url.toString();
    } catch (...) {
        qCWarning(lcRepoRec) << "no signed address for a photo:" << core::errorText(std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<QList<Recording>> Repo::search(QString text) {
    QJsonObject args;
    args.insert(QStringLiteral("q"), text);
    const QJsonValue reply = co_await sb().rpc(QStringLiteral("search_recordings"), args);
    // A reply that is not an array throws; rows inside it that cannot be read are skipped by
    // readAll, not thrown.
    if (!reply.isArray()) throw core::Error(QStringLiteral("Поиск вернул ответ не в том виде"));
    co_return rows::readAll<Recording>(reply.toArray(), "recordings");
}

QCoro::Task<std::optional<Summary>> Repo::summary(QString recordingId) {
    const auto row = co_await sb()
                         .from(QStringLiteral("summaries"))
                         .select(QStringLiteral("*"))
                         .eq(QStringLiteral("recording_id"), recordingId)
                         .maybeSingle();
    // A recording without a summary row gives none instead of an error.
    if (!row) co_return std::nullopt;
    co_return Summary::fromMap(*row);
}

namespace {

// How many rows an answer holds by its Content-Range ("0-999/3000", "*/0"), read before its body; none without one.
std::optional<int> rowsInRange(const backend::Reply& reply) {
    const QByteArray range = reply.header(QByteArrayLiteral("content-range"));
    const QByteArray span = range.left(range.indexOf('/'));
    if (span == "*") return 0;
    const qsizetype dash = span.indexOf('-');
    bool okFrom = false, okTo = false;
    const int from = span.left(dash).toInt(&okFrom), to = span.mid(dash + 1).toInt(&okTo);
    // With no Content-Range header the range is empty, span stays empty, dash is -1, and the
    // result is none, so the caller judges fullness by the body alone.
    if (dash < 0 || !okFrom || !okTo || to < from) return std::nullopt;
    return to - from + 1;
}

}  // namespace

QCoro::Task<QList<Segment>> Repo::segments(QString recordingId) {
    QList<Segment> out;
    co_await segmentPages(std::move(recordingId), [&out](QList<Segment> page) { out.append(std::move(page)); });
    co_return out;
}

QCoro::Task<> Repo::segmentPages(QString recordingId, std::function<void(QList<Segment>)> onPage) {
    // The lambda refers to the coroutine's own recordingId, which lives as long as this
    // coroutine's frame, for every page requested.
    const auto ask = [&recordingId](int offset) {
        const QUrl url = sb().from(QStringLiteral("segments"))
                             .select(QStringLiteral("*"))
                             .eq(QStringLiteral("recording_id"), recordingId)
                             .order(QStringLiteral("idx"), backend::Order::Ascending)
                             .limit(kSegmentPage)
                             .offset(offset)
                             .url();
        return sb().request("GET", url, QJsonValue(), {});
    };
    // Page after page until one is short. A page whose answer says it is full has the next one asked for before
    // its rows are read, so the server looks for the next rows while these are read here.
    QCoro::Task<backend::Reply> next = ask(0);
    for (int offset = 0;; offset += kSegmentPage) {
        const backend::Reply reply = co_await std::move(next);
        if (!reply.success()) throw backend::restErrorOf(reply);
        const std::optional<int> said = rowsInRange(reply);
        // Only a header range that claims a full page starts the next request early; none or fewer
        // rows wait for the body.
        const bool asked = said && *said >= kSegmentPage;
        if (asked) next = ask(offset + kSegmentPage);
        const QJsonValue body = reply.json();
        if (!body.isArray()) throw backend::RestError(QStringLiteral("Сервер вернул не список строк"), reply.status);
        const QJsonArray page = body.toArray();
        QList<Segment> segments = rows::readAll<Segment>(page, "segments");
        const bool last = page.size() < kSegmentPage;
        // An answer whose range said more than it held: the page asked for ahead is not needed.
        if (last && asked) next = QCoro::Task<backend::Reply>();
        // With no usable header, a full body is the only sign that more rows may follow, so the
        // next page is asked for here.
        if (!last && !asked) next = ask(offset + kSegmentPage);
        // A page whose rows were all unreadable reaches no callback, yet the loop goes on if that
        // page was full.
        if (!segments.isEmpty()) onPage(std::move(segments));
        if (last) break;
    }
}

QCoro::Task<QList<EventItem>> Repo::events(std::optional<QDateTime> earliest) {
    const QJsonArray rows = co_await sb()
                                .from(QStringLiteral("summaries"))
                                .select(QStringLiteral("recording_id,events,recordings!inner(deleted_at,title)"))
                                .isNull(QStringLiteral("recordings.deleted_at"))
                                .get();
    // Each summary's readable events; a summary whose events are not a list is skipped.
    const auto eventsOf = [](const QJsonObject& row) {
        const QString recordingId = core::json::textForm(row.value(QStringLiteral("recording_id")));
        const QJsonObject rec = row.value(QStringLiteral("recordings")).toObject();
        const QJsonValue titleValue = rec.value(QStringLiteral("title"));
        const std::optional<QString> title =
            titleValue.isString() ? std::optional<QString>(titleValue.toString()) : std::nullopt;
        const QJsonArray list = core::json::arrayOr(row, QStringLiteral("events"));
        return rows::readEach(list, "summaries.events", [&](const QJsonObject& ev) {
            return EventItem::fromMap(ev, recordingId, title);
        });
    };
    QList<EventItem> out;
    for (const auto& events : rows::readEach(rows, "summaries", eventsOf))
        for (const auto& item : events)
            if (!earliest || item.date >= *earliest) out << item;
    // A stable sort, so events with equal starts keep the order in which the rows and lists were
    // read.
    std::stable_sort(out.begin(), out.end(),
                     [](const EventItem& a, const EventItem& b) { return a.start() < b.start(); });
    co_return out;
}

QCoro::Task<QList<EventItem>> Repo::upcomingEvents() {
    // From local midnight, so events earlier today still count as upcoming.
    const QDateTime midnight(core::now().toLocalTime().date(), QTime(0, 0));
    co_return co_await events(midnight);
}

QCoro::Task<> Repo::dismissEvent(EventItem event) {
    const auto row = co_await sb()
                         .from(QStringLiteral("summaries"))
                         .select(QStringLiteral("events"))
                         .eq(QStringLiteral("recording_id"), event.recordingId)
                         .maybeSingle();
    // With no summary for the recording there is nothing to remove and nothing is written.
    if (!row) co_return;
    const QJsonValue list = row->value(QStringLiteral("events"));
    if (!list.isNull() && !list.isUndefined() && !list.isArray())
        throw core::Error(QStringLiteral("События записи в неверном виде"));
    // The match is by title and by a stored date that starts with the event's day, so every
    // same-titled event on that day goes, whatever its time.
    const QString day = event.date.date().toString(QStringLiteral("yyyy-MM-dd"));
    QJsonArray kept;
    for (const auto& v : list.toArray()) {
        const QJsonObject e = v.toObject();
        const bool match = v.isObject() && core::json::textForm(e.value(QStringLiteral("title"))) == event.title &&
                           core::json::textForm(e.value(QStringLiteral("date"))).startsWith(day);
        // Entries that are not objects never match and are written back unchanged. A null or
        // missing list is written back as an empty one.
        if (!match) kept.append(v);
    }
    QJsonObject values;
    values.insert(QStringLiteral("events"), kept);
    co_await sb().from(QStringLiteral("summaries")).eq(QStringLiteral("recording_id"), event.recordingId).update(values);
}

QCoro::Task<> Repo::rename(QString id, QString title) {
    QJsonObject values;
    values.insert(QStringLiteral("title"), title);
    co_await updateRecording(id, values);
}

QCoro::Task<> Repo::setFavorite(QString id, bool favorite) {
    QJsonObject values;
    values.insert(QStringLiteral("favorite"), favorite);
    co_await updateRecording(id, values);
}

QCoro::Task<> Repo::setSpeakerNames(QString id, QJsonObject names) {
    QJsonObject values;
    values.insert(QStringLiteral("speaker_names"), names);
    co_await updateRecording(id, values);
}

QCoro::Task<> Repo::delete_(QString id) {
    QJsonObject values;
    // A soft delete: the row stays, and pendingUploads and events leave it out through their
    // deleted_at filters.
    values.insert(QStringLiteral("deleted_at"), core::json::isoUtc(core::now()));
    co_await updateRecording(id, values);
}

QCoro::Task<> Repo::moveToFolder(QString id, std::optional<QString> folderId) {
    QJsonObject values;
    values.insert(QStringLiteral("folder_id"), orNull(folderId));
    // Any folder suggestion is cleared by a manual move, including a move out of every folder.
    values.insert(QStringLiteral("suggested_folder_id"), QJsonValue(QJsonValue::Null));
    co_await updateRecording(id, values);
    if (!folderId) co_return;
    // The folder is looked up in the folders list the repository holds, not fetched. An id missing
    // from it triggers nothing further.
    for (const Folder& f : folders().value()) {
        if (f.id != *folderId) continue;
        if (f.isTutor()) {
            auto learn = [](QString recordingId) -> QCoro::Task<> { co_await Api::spacesLearn(recordingId); };
            // Started without being awaited: the move has already been saved, and a failure to
            // learn is only logged.
            core::launch(learn(id), [](const QString& error) {
                qCInfo(lcRepoRec) << "the tutor shelf did not learn the recording:" << error;
            });
        }
        break;
    }
}

QCoro::Task<QList<Recording>> Repo::pendingUploads() {
    // Recordings still marked "uploading" and not soft-deleted, with unreadable rows skipped.
    const QJsonArray rows = co_await sb()
                                .from(QStringLiteral("recordings"))
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("status"), QStringLiteral("uploading"))
                                .isNull(QStringLiteral("deleted_at"))
                                .get();
    co_return rows::readAll<Recording>(rows, "recordings");
}

QCoro::Task<> Repo::touchActivity() {
    try {
        QJsonObject row;
        row.insert(QStringLiteral("user_id"), uid());
        // Each call inserts a new activity row for the current user.
        co_await sb().from(QStringLiteral("activity")).insert(row);
    } catch (...) {
        // A ping that does not arrive changes nothing the user sees.
        qCDebug(lcRepoRec) << "activity not recorded:" << core::errorText(std::current_exception());
    }
}

}  // namespace app
