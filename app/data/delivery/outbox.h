#pragma once
// Never lose a finished recording: the outbox turns a recording file into a backend row and starts its upload,
// or, when the row cannot be created, keeps it as a queue entry in the preferences ("outbox_v1") and tries again
// every 120 seconds, when the application returns to the front and on demand. At start it also rescues recording
// files that never reached the service.
#include "core/error.h"
#include "core/observable.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

// The recording was kept on this device and will be sent later.
class OutboxQueued : public core::Error {
public:
    explicit OutboxQueued(QString path)
        : core::Error(QStringLiteral("Нет связи с сервером — запись сохранена и отправится сама")), path(std::move(path)) {}
    QString path;
};

class Outbox {
public:
    Outbox() = delete;

    // The queue entries in order: "source", "path", "mode", "folderId", "dur", "marks", "timeline", "at",
    // "uid", the account the recording belongs to, and "rowId", the id its row is made with (a retry that meets
    // that row delivers the file to it). Every change is published and saved at once.
    static core::Observable<QList<QJsonObject>>& items();

    // Creates the row and hands the file to the uploader; the new id. When the row cannot be created the
    // recording is queued and OutboxQueued is thrown.
    static QCoro::Task<QString> create(std::optional<qint64> durationSec, std::optional<QString> folderId, QString path,
                                       QJsonArray marks, QString mode,
                                       std::optional<QJsonObject> speakerTimeline = std::nullopt);
    // Queues the recording for the account uid without asking the backend: the account that made it has signed
    // out, and its row is created when that account is signed in here again.
    static void keep(std::optional<qint64> durationSec, std::optional<QString> folderId, QString path, QJsonArray marks,
                     QString mode, std::optional<QJsonObject> speakerTimeline, QString uid);
    // Queues an imported copy whose row insert got no answer: the row may exist under rowId or not, and the
    // flush delivers the copy once, to that one row.
    static void keepCopy(QString path, std::optional<QString> folderId, QString mode, QString source, QString rowId,
                         QString uid);
    // The entries of the signed-in account (and those that name none): the only ones a flush sends now.
    static QList<QJsonObject> ownItems();
    // Loads the queue, rescues orphan files, flushes (not waited for) and starts the periodic flush.
    static QCoro::Task<> start();
    // Sends what it can; the number of rows created. 0 at once while another flush runs.
    static QCoro::Task<int> flush();
    [[nodiscard]] static bool isFlushing();

    // A recorder writes this file now: it is not an orphan, and it belongs to the signed-in user.
    static void recordingStarted(const QString& path);
    static void recordingEnded(const QString& path);
    // Whether a recording lies between those two: still written, or stopped and not yet handed over.
    [[nodiscard]] static bool recordingInHand();

    // The period of the automatic flush (120 s); tests shorten it.
    static void setFlushInterval(std::chrono::milliseconds interval);

    static constexpr const char* kKey = "outbox_v1";
    // Recording files and the account each was made in, so a rescue never sends a file into another account.
    static constexpr const char* kOwnersKey = "outbox_owners_v1";
};

}  // namespace app
