#pragma once
// The recording that the phone record page makes, held apart from the page. The page may go at any moment (the
// user leaves, the account signs out, the root view is rebuilt), while a stop that has begun must still reach the
// outbox with its marks and photos; so a take belongs to itself and ends its own life once it is over.
#include "app/data/delivery/rec_session.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

// The record page's category, "kelvora.record.page": the take and the page log what they absorb on it.
Q_DECLARE_LOGGING_CATEGORY(lcRecordTake)

class Recorder;

// What a stop hands over with the file.
struct TakeDetails {
    QJsonArray marks;
    QString mode;
    std::optional<QString> folderId;
};

// How a stop ended: the outbox's outcome (all empty when the host made no file), and whether the file was kept
// for the account that made it because that account has signed out.
struct TakeEnd {
    StopOutcome outcome;
    bool kept = false;
};

// What a stop does with the file: hands it over for the account signed in, or keeps it in the outbox for the
// account that made it, because that account has signed out.
enum class TakeStop { HandOver, Keep };

class RecordTake : public QObject {
    Q_OBJECT
public:
    RecordTake();

    // The take's recorder; it lives as long as the take.
    [[nodiscard]] Recorder* recorder() const { return recorder_; }
    // The account signed in when the recording started.
    [[nodiscard]] const QString& owner() const { return owner_; }
    // Between a successful start and the beginning of a stop.
    [[nodiscard]] bool recording() const { return state_ == State::Recording; }
    [[nodiscard]] bool stopping() const { return state_ == State::Stopping; }
    // The recorder has stopped and a hand-over failed: the file is on the device, and a stop may try again.
    [[nodiscard]] bool stoppedWithFile() const { return state_ == State::Stopped; }

    // True once the host records. False when it answers with an error or cannot be reached at all: either way
    // the microphone cannot be used from here.
    QCoro::Task<bool> start();
    // Stops the recording and hands the file to the outbox with the details; with TakeStop::Keep, or when another
    // account than the one that started it is signed in by then, the file waits in the outbox for that account
    // without a call to the backend. Once begun, it runs to its end whether or not the page stays. Never throws.
    QCoro::Task<TakeEnd> stop(TakeDetails details, TakeStop how = TakeStop::HandOver);
    // Stops the recording and deletes its file; nothing is handed over.
    QCoro::Task<> discard();
    // The page has gone. A take that is starting, stopping or discarding finishes that first; one that records
    // releases the host's recorder (its file stays on the device, neither deleted nor handed over). Either way
    // the take then deletes itself.
    void release();

private:
    enum class State { Idle, Starting, Recording, Stopping, Stopped, Discarding, Over };
    QCoro::Task<std::optional<QString>> handOver(TakeDetails details, TakeStop how, bool* kept);
    QCoro::Task<> releaseRecorder();
    // The recording has left this device's hands (or never came to be).
    void over();
    void endIfReleased();

    QPointer<Recorder> recorder_;
    QString owner_;
    std::optional<QString> path_;
    State state_ = State::Idle;
    bool released_ = false;
};

}  // namespace app
