#include "app/data/delivery/outbox.h"

#include "app/data/delivery/audio_length.h"
#include "app/data/delivery/uploader.h"
#include "app/data/log.h"
#include "app/data/repo/repo.h"
#include "app/data/storage/local_files.h"
#include "backend/errors.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/json.h"
#include "core/launch.h"
#include "core/lifecycle.h"
#include "core/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QTimer>
#include <climits>
#include <cmath>
#include <memory>

namespace app {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kRescueNewestSecs = 300;
constexpr qint64 kRescueOldestSecs = 2592000;

// What the outbox keeps besides the queue itself, for the whole run.
struct State {
    bool flushing = false;
    // The periodic flush, made at the first start.
    std::unique_ptr<QTimer> timer;
    std::chrono::milliseconds interval = 120s;
    // Whether a return to the front flushes already.
    bool hooked = false;
    // The files recorders write now.
    QSet<QString> activePaths;
};

State& state() {
    static State s;
    return s;
}

QString fileNameOf(const QString& path) {
    // Paths written on Windows use backslashes; the name is the last part either way.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString pathOf(const QJsonObject& e) { return e.value(QStringLiteral("path")).toString(); }

void save(const QList<QJsonObject>& list) {
    QJsonArray a;
    for (const auto& e : list) a.append(e);
    // The whole queue in one value: the store writes its file whole and atomically.
    core::Preferences::instance().set(QString::fromLatin1(Outbox::kKey),
                                      QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
}

void publish(QList<QJsonObject> list) {
    Outbox::items().set(list);
    try {
        save(list);
    } catch (const core::Error& e) {
        // Memory keeps the queue for this run; the next change tries the write again.
        qCWarning(lcOutbox) << "queue not saved:" << e.message();
    }
}

void addEntry(QJsonObject entry) {
    const QString path = pathOf(entry);
    QList<QJsonObject> next;
    for (const auto& e : Outbox::items().value())
        if (pathOf(e) != path) next << e;
    next << entry;
    publish(std::move(next));
}

void removeByPath(const QString& path) {
    QList<QJsonObject> next;
    for (const auto& e : Outbox::items().value())
        if (pathOf(e) != path) next << e;
    publish(std::move(next));
}

// ---- who made which recording file ----

QJsonObject owners() { return core::Preferences::instance().value(QString::fromLatin1(Outbox::kOwnersKey)).toObject(); }

void saveOwners(const QJsonObject& o) {
    try {
        core::Preferences::instance().set(QString::fromLatin1(Outbox::kOwnersKey), o);
    } catch (const core::Error& e) {
        qCWarning(lcOutbox) << "owners of the recording files not saved:" << e.message();
    }
}

void pruneOwners() {
    QJsonObject o = owners();
    bool changed = false;
    for (const QString& path : o.keys()) {
        if (!QFileInfo::exists(path)) {
            o.remove(path);
            changed = true;
        }
    }
    if (changed) saveOwners(o);
}

// ---- load ----

// Reads the stored queue entry by entry: an unreadable entry is left out, the others stay.
std::optional<QList<QJsonObject>> loadStored() {
    const QJsonValue stored = core::Preferences::instance().value(QString::fromLatin1(Outbox::kKey));
    QJsonArray array;
    if (stored.isString()) {
        QJsonParseError err{};
        const auto doc = QJsonDocument::fromJson(stored.toString().toUtf8(), &err);
        if (err.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
        array = doc.array();
    } else if (stored.isArray()) {
        array = stored.toArray();
    } else {
        return std::nullopt;
    }
    QList<QJsonObject> list;
    QSet<QString> seen;
    for (const QJsonValue& v : array) {
        if (!v.isObject()) continue;
        const QJsonObject e = v.toObject();
        const QJsonValue p = e.value(QStringLiteral("path"));
        if (!p.isString() || p.toString().isEmpty()) continue;
        const QString path = p.toString();
        if (seen.contains(path) || !QFileInfo::exists(path)) continue;
        seen.insert(path);
        list << e;
    }
    return list;
}

// ---- rescue ----

QCoro::Task<> rescueOrphans() {
    const QString uid = Repo::signedInUid();
    if (uid.isEmpty()) co_return;
    const QString folder = co_await LocalFiles::dir();
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    const qint64 now = core::now().toSecsSinceEpoch();
    const QJsonObject made = owners();
    QList<QFileInfo> candidates;
    for (const QFileInfo& f : files) {
        if (!f.fileName().startsWith(QLatin1String("rec_"))) continue;
        const qint64 age = now - f.lastModified().toUTC().toSecsSinceEpoch();
        if (age < kRescueNewestSecs || age > kRescueOldestSecs) continue;
        if (state().activePaths.contains(f.filePath())) continue;  // still being written
        const QString owner = made.value(f.filePath()).toString();
        if (!owner.isEmpty() && owner != uid) continue;  // another account's recording
        candidates << f;
    }
    if (candidates.isEmpty()) co_return;

    const QJsonArray rows =
        co_await Repo::sb().from(QStringLiteral("recordings")).select(QStringLiteral("local_audio")).get();
    QSet<QString> known;
    for (const QJsonValue& r : rows) {
        const QJsonValue v = r.toObject().value(QStringLiteral("local_audio"));
        known.insert(v.isString() ? fileNameOf(v.toString()) : QString());
    }
    QSet<QString> queued;
    for (const auto& e : Outbox::items().value()) queued.insert(fileNameOf(pathOf(e)));
    QSet<qint64> knownSizes;
    for (const QFileInfo& f : files)
        if (known.contains(f.fileName())) knownSizes.insert(f.size());

    for (const QFileInfo& f : candidates) {
        if (known.contains(f.fileName()) || queued.contains(f.fileName()) || knownSizes.contains(f.size())) continue;
        QJsonObject entry;
        entry.insert(QStringLiteral("source"), QStringLiteral("desktop"));
        entry.insert(QStringLiteral("path"), f.filePath());
        entry.insert(QStringLiteral("mode"), QStringLiteral("auto"));
        entry.insert(QStringLiteral("at"), core::json::isoUtc(f.lastModified()));
        entry.insert(QStringLiteral("uid"), uid);
        addEntry(entry);
        queued.insert(f.fileName());
    }
}

// A refusal of this one entry (4xx) lets the walk go on; no answer, a time-out or a server fault stops it.
bool stopsTheWalk(std::exception_ptr e) { return !Repo::isRefusal(e); }

// Where the row of an entry that met its own id stands.
enum class Arrived {
    Waiting,  // still waiting for its audio: the file goes to it
    Done,     // its audio was sent (or it was deleted): nothing is left to do
    Unseen,   // not readable here
    Unknown,  // no answer
};

QCoro::Task<Arrived> arrivedRow(QString rowId) {
    std::optional<QJsonObject> row;
    try {
        row = co_await Repo::sb()
                  .from(QStringLiteral("recordings"))
                  .select(QStringLiteral("id, status, audio_path, deleted_at"))
                  .eq(QStringLiteral("id"), rowId)
                  .maybeSingle();
    } catch (...) {
        qCWarning(lcOutbox) << "the row of a queued recording not read:" << core::errorText(std::current_exception());
        co_return Arrived::Unknown;
    }
    if (!row) co_return Arrived::Unseen;
    const bool waiting = row->value(QStringLiteral("status")).toString() == QLatin1String("uploading") &&
                         row->value(QStringLiteral("audio_path")).toString().isEmpty() &&
                         row->value(QStringLiteral("deleted_at")).toString().isEmpty();
    co_return waiting ? Arrived::Waiting : Arrived::Done;
}

std::optional<QString> optText(const QJsonObject& e, const char* key) {
    const QJsonValue v = e.value(QLatin1String(key));
    if (v.isString()) return v.toString();
    return std::nullopt;
}

void queue(std::optional<qint64> durationSec, const std::optional<QString>& folderId, const QString& path,
           const QJsonArray& marks, const QString& mode, const std::optional<QJsonObject>& speakerTimeline,
           const QString& uid, const QString& source = QStringLiteral("desktop"), const QString& rowId = {}) {
    QJsonObject entry;
    entry.insert(QStringLiteral("source"), source);
    if (!rowId.isEmpty()) entry.insert(QStringLiteral("rowId"), rowId);
    entry.insert(QStringLiteral("path"), path);
    entry.insert(QStringLiteral("mode"), mode);
    entry.insert(QStringLiteral("folderId"), folderId ? QJsonValue(*folderId) : QJsonValue());
    entry.insert(QStringLiteral("dur"), durationSec ? QJsonValue(*durationSec) : QJsonValue());
    entry.insert(QStringLiteral("marks"), marks);
    entry.insert(QStringLiteral("timeline"), speakerTimeline ? QJsonValue(*speakerTimeline) : QJsonValue());
    entry.insert(QStringLiteral("at"), core::json::isoUtc(core::now()));
    if (!uid.isEmpty()) entry.insert(QStringLiteral("uid"), uid);
    addEntry(entry);
}

// The stored duration in whole seconds: the entry's value only when it is a number from 0 up to the file's length
// (a queue in the preferences can hold anything), else the file's length; none when neither is usable. A value is
// cast only once it is known to fit.
std::optional<qint64> storedDuration(const QJsonValue& dur, std::optional<qint64> fileSeconds) {
    if (dur.isDouble()) {
        const double d = dur.toDouble();
        const double ceiling = fileSeconds ? double(*fileSeconds) + 1.0 : double(INT_MAX);
        if (std::isfinite(d) && d >= 0 && d < ceiling) return static_cast<qint64>(std::floor(d));
    }
    return fileSeconds;
}

// The stored creation time when it reads as a time, else the file's last modification.
QString storedCreatedAt(const QJsonValue& at, const QString& path) {
    if (at.isString()) {
        try {
            return core::json::isoUtc(core::json::parseIso(at.toString()));
        } catch (...) {
            qCDebug(lcOutbox) << "stored creation time unreadable, the file's is used:" << core::errorText(std::current_exception());
        }
    }
    return core::json::isoUtc(QFileInfo(path).lastModified());
}

void installTriggers() {
    State& s = state();
    if (!s.timer) {
        s.timer = std::make_unique<QTimer>();
        s.timer->setInterval(s.interval);
        QObject::connect(s.timer.get(), &QTimer::timeout, s.timer.get(), [] {
            if (!Outbox::items().value().isEmpty()) core::launch(Outbox::flush());
        });
        s.timer->start();
    }
    if (!s.hooked) {
        s.hooked = true;
        QObject::connect(&core::Lifecycle::instance(), &core::Lifecycle::resumed, &core::Lifecycle::instance(), [] {
            if (!Outbox::items().value().isEmpty()) core::launch(Outbox::flush());
        });
    }
}

}  // namespace

core::Observable<QList<QJsonObject>>& Outbox::items() {
    static core::Observable<QList<QJsonObject>> value;
    return value;
}

bool Outbox::isFlushing() { return state().flushing; }

QList<QJsonObject> Outbox::ownItems() {
    const QString uid = Repo::signedInUid();
    QList<QJsonObject> own;
    if (uid.isEmpty()) return own;
    for (const QJsonObject& e : items().value()) {
        const QString owner = e.value(QStringLiteral("uid")).toString();
        if (owner.isEmpty() || owner == uid) own << e;
    }
    return own;
}

void Outbox::setFlushInterval(std::chrono::milliseconds interval) {
    State& s = state();
    s.interval = interval;
    if (s.timer) s.timer->setInterval(interval);
}

void Outbox::recordingStarted(const QString& path) {
    state().activePaths.insert(path);
    const QString uid = Repo::signedInUid();
    if (uid.isEmpty()) return;
    QJsonObject o = owners();
    o.insert(path, uid);
    saveOwners(o);
}

void Outbox::recordingEnded(const QString& path) {
    state().activePaths.remove(path);
    // The recorder writes with the process's default mode; the finished file is the user's alone.
    LocalFiles::makePrivate(path);
}

bool Outbox::recordingInHand() { return !state().activePaths.isEmpty(); }

void Outbox::keepCopy(QString path, std::optional<QString> folderId, QString mode, QString source, QString rowId,
                      QString uid) {
    queue(std::nullopt, folderId, path, {}, mode, std::nullopt, uid, source, rowId);
}

void Outbox::keep(std::optional<qint64> durationSec, std::optional<QString> folderId, QString path, QJsonArray marks,
                  QString mode, std::optional<QJsonObject> speakerTimeline, QString uid) {
    queue(durationSec, folderId, path, marks, mode, speakerTimeline, uid);
}

QCoro::Task<QString> Outbox::create(std::optional<qint64> durationSec, std::optional<QString> folderId, QString path,
                                    QJsonArray marks, QString mode, std::optional<QJsonObject> speakerTimeline) {
    // Chosen here, so that a retry of an insert that timed out but was carried out meets its row.
    const QString rowId = Repo::newRowId();
    QString id;
    bool created = false;
    try {
        id = co_await Repo::createRecording(folderId, path, mode, QStringLiteral("desktop"), durationSec, marks,
                                            speakerTimeline, std::nullopt, rowId);
        created = true;
    } catch (...) {
        qCWarning(lcOutbox) << "no row for" << fileNameOf(path) << "so it waits in the queue:" << core::errorText(std::current_exception());
    }
    if (!created) {
        // The account the file was started in; for a recording begun before the sign-in was known, the one here.
        QString uid = owners().value(path).toString();
        if (uid.isEmpty()) uid = Repo::signedInUid();
        queue(durationSec, folderId, path, marks, mode, speakerTimeline, uid, QStringLiteral("desktop"), rowId);
        throw OutboxQueued(path);
    }
    // The row exists: from here the uploader and its retries own the recording, never the queue (a second row
    // for the same file would follow).
    core::launch(Repo::uploadAndQueue(id, path));
    co_return id;
}

QCoro::Task<int> Outbox::flush() {
    if (state().flushing || items().value().isEmpty()) co_return 0;
    const QString uid = Repo::signedInUid();
    if (uid.isEmpty()) co_return 0;  // nobody to send it for
    state().flushing = true;
    int count = 0;
    std::exception_ptr failure;
    try {
        const QList<QJsonObject> walk = items().value();
        const QStringList own = co_await LocalFiles::ownFolders();
        for (const QJsonObject& e : walk) {
            const QString path = pathOf(e);
            if (!QFileInfo::exists(path)) {
                removeByPath(path);
                continue;
            }
            // The queue lives in the preferences, where anything can be written: it only ever names files of ours.
            if (!LocalFiles::isOwnFile(path, own)) {
                qCWarning(lcOutbox) << "queued entry dropped: not a file of the application:" << path;
                removeByPath(path);
                continue;
            }
            const QString owner = e.value(QStringLiteral("uid")).toString();
            if (!owner.isEmpty() && owner != uid) continue;  // waits for its own account
            const std::optional<qint64> fileSeconds = co_await audioWholeSeconds(path);
            const std::optional<qint64> dur = storedDuration(e.value(QStringLiteral("dur")), fileSeconds);
            const QJsonValue timeline = e.value(QStringLiteral("timeline"));
            const std::optional<QString> rowId = optText(e, "rowId");
            QString id;
            std::exception_ptr refused;
            try {
                id = co_await Repo::createRecording(
                    optText(e, "folderId"), path, optText(e, "mode").value_or(QStringLiteral("auto")),
                    optText(e, "source").value_or(QStringLiteral("desktop")), dur,
                    e.value(QStringLiteral("marks")).toArray(),
                    timeline.isObject() ? std::optional<QJsonObject>(timeline.toObject()) : std::nullopt,
                    storedCreatedAt(e.value(QStringLiteral("at")), path), rowId);
            } catch (...) {
                refused = std::current_exception();
            }
            if (refused && rowId && Repo::isDuplicateRow(refused)) {
                // An earlier insert that seemed lost was carried out after all: that row is the recording's.
                const Arrived arrived = co_await arrivedRow(*rowId);
                if (arrived == Arrived::Unknown) break;
                if (arrived == Arrived::Unseen) {
                    qCWarning(lcOutbox) << "queued" << fileNameOf(path) << "meets a row it cannot read";
                    continue;
                }
                removeByPath(path);
                if (arrived == Arrived::Waiting) {
                    core::launch(Uploader::start(*rowId, path));
                    ++count;
                }
                continue;
            }
            if (refused) {
                qCWarning(lcOutbox) << "queued" << fileNameOf(path) << "not sent:" << core::errorText(refused);
                if (stopsTheWalk(refused)) break;
                continue;  // kept; the ones behind it still go
            }
            removeByPath(path);
            core::launch(Uploader::start(id, path));
            ++count;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    state().flushing = false;
    if (failure) std::rethrow_exception(failure);
    co_return count;
}

QCoro::Task<> Outbox::start() {
    if (const auto stored = loadStored()) publish(*stored);
    pruneOwners();
    try {
        co_await rescueOrphans();
    } catch (...) {
        // Best effort: the files stay where they are for the next start.
        qCWarning(lcOutbox) << "orphaned recordings not rescued:" << core::errorText(std::current_exception());
    }
    core::launch(flush());
    installTriggers();
}

}  // namespace app
