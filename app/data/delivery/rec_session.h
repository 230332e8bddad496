#pragma once
// The one application-wide recording of the desktop layout: it owns the current Recorder, the chosen mode and
// shelf, the marks and a level for the meter, notifies twice a second while recording and hands the finished
// file to the outbox. A capture that ends by itself is stopped and handed over as a stop would; at sign-out the
// file is kept in the outbox for the account that made it.
#include "app/data/delivery/recorder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

// How a stop ended, for whoever tells the user: the new recording's id, or the file kept in the outbox, or the
// failure's text; all empty when there was nothing to send.
struct StopOutcome {
    std::optional<QString> id;
    std::optional<QString> queuedPath;
    std::optional<QString> failure;
};

// Runs a stop to its end and sorts its result; never throws.
QCoro::Task<StopOutcome> outcomeOf(QCoro::Task<std::optional<QString>> stopping);

class RecSession : public QObject {
    Q_OBJECT
public:
    // The single instance, created at first use.
    static RecSession& i();

    // True once recording (also when a recording already runs); false when the recorder could not start. A start
    // while another is starting waits for that one and answers its result: there is never a second recorder.
    QCoro::Task<bool> start(QString mode, std::optional<QString> folderId = std::nullopt);
    // The new recording's id, or none (nothing recorded, no file, or a stop already running). Rethrows the
    // outbox's failure, OutboxQueued among them; the session is idle afterwards in every case.
    QCoro::Task<std::optional<QString>> stop();
    // Stops and deletes the file; nothing is sent.
    QCoro::Task<> discard();
    QCoro::Task<> togglePause();
    // "important" or "unclear", at the recorded whole second.
    void mark(const QString& type);

    [[nodiscard]] std::chrono::microseconds elapsed() const;
    [[nodiscard]] bool paused() const;

    [[nodiscard]] Recorder* recorder() const { return recorder_; }
    [[nodiscard]] bool ticking() const { return tick_ != nullptr; }
    [[nodiscard]] const QString& mode() const { return mode_; }
    [[nodiscard]] const std::optional<QString>& folderId() const { return folderId_; }
    [[nodiscard]] const QJsonArray& marks() const { return marks_; }
    [[nodiscard]] double level() const { return level_; }
    [[nodiscard]] bool stopping() const { return stopping_; }
    [[nodiscard]] bool starting() const { return starting_; }
    // From a start's beginning until the recording has been handed over (its row created and its upload begun,
    // or its entry queued): ending the program before then would lose or cut it.
    [[nodiscard]] bool busy() const { return recorder_ != nullptr || starting_ || stopping_; }

    // The user's words for a capture that ended by itself ("disk", "device" or another reason of the host).
    static QString endedNotice(const QString& reason);

    // The meter's level for a host level in dBFS: (L + 55) / 55 within [0.05, 1].
    static double levelFor(double dBFS);

    // The meeting watcher's part in a recording: started with readers of the recorded time and of the paused
    // state, stopped with its speaker timeline (none when nothing was collected). Without one installed nothing
    // is watched.
    struct MeetingWatch {
        std::function<void(std::function<std::chrono::microseconds()>, std::function<bool()>)> start;
        std::function<QCoro::Task<std::optional<QJsonObject>>()> stop;
    };
    static void setMeetingWatch(MeetingWatch watch);

    // The messenger new recorders talk over; none: the engine's (tests give an in-process one).
    static void useMessenger(engine::Messenger* messenger);

signals:
    void changed();
    void startSettled(bool ok);
    // The capture ended by itself and the session stopped it: the notice for the user and how the stop ended.
    void endedByItself(const QString& notice, const app::StopOutcome& outcome);

private:
    RecSession();
    void clear();
    QCoro::Task<std::optional<QJsonObject>> stopWatch();
    // Stops the recording; kept (or when another account than the one that started it is signed in now), the
    // file goes into the outbox for that account without a call to the backend.
    enum class Handover { Send, Keep };
    QCoro::Task<std::optional<QString>> finish(Handover handover);
    QCoro::Task<> endByItself(QString reason);

    QPointer<Recorder> recorder_;
    std::unique_ptr<QTimer> tick_;
    QMetaObject::Connection levelSub_;
    QString mode_ = QStringLiteral("auto");
    // The account signed in when the recording started: its file is theirs, whoever is signed in at the stop.
    QString owner_;
    std::optional<QString> folderId_;
    QJsonArray marks_;
    double level_ = 0.0;
    bool stopping_ = false;
    bool starting_ = false;
};

}  // namespace app
