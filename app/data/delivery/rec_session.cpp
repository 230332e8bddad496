/*
 * Drives one recording at a time from start to hand-over. start builds a Recorder, registers its
 * file with the outbox and runs a half-second tick that re-emits changed, while marks, level and
 * pause state gather as it runs. Every stop goes through finish: it stops the meeting watcher,
 * then the recorder, then gives the file to Outbox::create, or to Outbox::keep when the
 * recording's account is no longer signed in. The starting_ and stopping_ flags keep overlapping
 * starts and stops from doubling the work, and clear resets the per-recording state after each
 * end. A capture that ends by itself and a sign-out both lead into finish.
 */
#include "app/data/delivery/rec_session.h"

#include "app/data/delivery/outbox.h"
#include "app/data/delivery/recorder.h"
#include "app/data/log.h"
#include "app/data/repo/repo.h"
#include "core/error.h"
#include "core/launch.h"

#include <QJsonObject>
#include <algorithm>
#include <qcoro/qcorosignal.h>

namespace app {
namespace {

// When useMessenger has set it before a start, the new Recorder is built with it; otherwise
// without.
engine::Messenger* gMessenger = nullptr;

// Builds the failure handler given to core::launch. The prefix is kept as a pointer, so every
// caller passes a string literal.
std::function<void(const QString&)> logFailure(const char* what) {
    return [what](const QString& error) { qCWarning(lcSession) << what << error; };
}

// The meeting watcher's start and stop callbacks, shared across recordings. Either may be empty,
// and then its step is skipped.
RecSession::MeetingWatch& watch() {
    static RecSession::MeetingWatch w;
    return w;
}

}  // namespace

// Made on first use and never deleted, so the sign-out connection made in the constructor lasts
// the whole run.
RecSession& RecSession::i() {
    static RecSession* session = new RecSession;
    return *session;
}

RecSession::RecSession() {
    // Signing out never waits for the user: the recording stops at once, and its file waits in the outbox for
    // its own account, so whoever signs in next neither hears nor receives it.
    connect(&Repo::account(), &AccountEvents::signedOut, this, [this] {
        // stopping_ means a finish is already running and decides the hand-over itself.
        if (recorder_ && !stopping_)
            core::launch(finish(Handover::Keep),
                         logFailure("the recording was not kept at sign-out:"));
    });
}

QString RecSession::endedNotice(const QString& reason) {
    if (reason == QLatin1String("disk")) return QStringLiteral("Запись остановлена: нет места на диске");
    if (reason == QLatin1String("device")) return QStringLiteral("Запись остановлена: звук пропал");
    return QStringLiteral("Запись остановлена");
}

// Folds a stop into one value that never throws: the row id, the queued path when Outbox::create
// threw OutboxQueued, or the error text for any other failure.
QCoro::Task<StopOutcome> outcomeOf(QCoro::Task<std::optional<QString>> stopping) {
    StopOutcome o;
    try {
        o.id = co_await std::move(stopping);
    } catch (const OutboxQueued& q) {
        qCInfo(lcSession) << "the recording could not be registered and waits in the outbox";
        o.queuedPath = q.path;
    } catch (...) {
        o.failure = core::errorText(std::current_exception());
        qCWarning(lcSession) << "stopping the recording failed:" << *o.failure;
    }
    co_return o;
}

void RecSession::setMeetingWatch(MeetingWatch w) { watch() = std::move(w); }
void RecSession::useMessenger(engine::Messenger* messenger) { gMessenger = messenger; }

// Maps -55..0 dBFS linearly onto 0..1 with a floor of 0.05: -27.5 dBFS gives 0.5, -70 gives 0.05,
// and +3 gives 1.0.
double RecSession::levelFor(double dBFS) { return std::clamp((dBFS + 55.0) / 55.0, 0.05, 1.0); }

std::chrono::microseconds RecSession::elapsed() const {
    return recorder_ ? recorder_->elapsed() : std::chrono::microseconds(0);
}

bool RecSession::paused() const { return recorder_ ? recorder_->isPaused() : false; }

QCoro::Task<bool> RecSession::start(QString mode, std::optional<QString> folderId) {
    // A running recorder counts as a successful start; its mode and folder are not replaced.
    if (recorder_) co_return true;
    if (starting_) {
        // The first start decides; a second recorder would make the host close the first file.
        const bool ok = co_await qCoro(this, &RecSession::startSettled);
        co_return ok;
    }
    starting_ = true;
    const QString owner = Repo::signedInUid();
    auto* rec = gMessenger ? new Recorder(gMessenger, this) : new Recorder(this);
    bool ok = false;
    std::exception_ptr failure;
    try {
        ok = co_await rec->start();
    } catch (...) {
        failure = std::current_exception();
    }
    // A start that returned false or threw leaves no recorder behind. It is disposed and released,
    // and a waiting second caller gets false before the exception goes on.
    if (!ok || failure) {
        try {
            co_await rec->dispose();
        } catch (...) {
            qCWarning(lcSession) << "recorder not released after a failed start:" << core::errorText(std::current_exception());
        }
        rec->deleteLater();
        starting_ = false;
        emit startSettled(false);
        if (failure) std::rethrow_exception(failure);
        co_return false;
    }
    recorder_ = rec;
    owner_ = owner;
    mode_ = mode;
    folderId_ = folderId;
    marks_ = QJsonArray();
    stopping_ = false;
    // Registering the path keeps a rescue from taking the file while it is written, and stores the
    // signed-in account, if any, as its owner.
    if (rec->path) Outbox::recordingStarted(*rec->path);
    levelSub_ = connect(rec, &Recorder::level, this, [this](double dBFS) { level_ = levelFor(dBFS); });
    connect(rec, &Recorder::captureEnded, this,
            [this](const QString& reason) { core::launch(endByItself(reason), logFailure("the ended capture was not stopped:")); });
    tick_ = std::make_unique<QTimer>();
    tick_->setInterval(500);
    connect(tick_.get(), &QTimer::timeout, this, &RecSession::changed);
    tick_->start();
    // The watcher reads the running time and pause state live through these callbacks.
    if (watch().start)
        watch().start([this] { return elapsed(); }, [this] { return paused(); });
    starting_ = false;
    emit startSettled(true);
    emit changed();
    // Signed out while the host was starting: the sign-out found nothing to stop.
    if (Repo::signedInUid() != owner)
        core::launch(finish(Handover::Keep), logFailure("the recording was not kept at sign-out:"));
    co_return true;
}

QCoro::Task<std::optional<QJsonObject>> RecSession::stopWatch() {
    if (!watch().stop) co_return std::nullopt;
    co_return co_await watch().stop();
}

QCoro::Task<> RecSession::togglePause() {
    if (!recorder_) co_return;
    QPointer<Recorder> rec = recorder_;
    if (rec->isPaused())
        co_await rec->resume();
    else
        co_await rec->pause();
    emit changed();
}

void RecSession::mark(const QString& type) {
    if (!recorder_) return;
    QJsonObject m;
    m.insert(QStringLiteral("type"), type);
    // Whole seconds, rounded down: at 90.7 s of recording, t is 90.
    m.insert(QStringLiteral("t"), static_cast<qint64>(elapsed().count() / 1000000));
    marks_.append(m);
    emit changed();
}

QCoro::Task<std::optional<QString>> RecSession::stop() { co_return co_await finish(Handover::Send); }

QCoro::Task<> RecSession::endByItself(QString reason) {
    if (!recorder_ || stopping_) co_return;
    QCoro::Task<std::optional<QString>> stopping = finish(Handover::Send);
    const StopOutcome outcome = co_await outcomeOf(std::move(stopping));
    emit endedByItself(endedNotice(reason), outcome);
}

// Handover::Keep always queues without asking the backend. Send creates the row unless the account
// changed during the waits.
QCoro::Task<std::optional<QString>> RecSession::finish(Handover handover) {
    if (!recorder_ || stopping_) co_return std::nullopt;
    stopping_ = true;
    emit changed();
    // The recorder may be released during the waits below, so each step checks the pointer before
    // using it.
    QPointer<Recorder> rec = recorder_;
    const std::optional<QString> recordingPath = rec->path;
    std::optional<QString> result;
    std::exception_ptr failure;
    try {
        // The watcher reads the recorded time, so it stops while the recorder still runs.
        const std::optional<QJsonObject> timeline = co_await stopWatch();
        std::optional<RecordedFile> file;
        if (rec) file = co_await rec->stop();
        if (rec) co_await rec->dispose();
        // When stop yields no file, nothing is handed over and the result stays empty.
        if (file) {
            const QJsonArray marks = marks_;
            // Judged after the waits: the account may have changed meanwhile.
            if (handover == Handover::Keep || (!owner_.isEmpty() && owner_ != Repo::signedInUid())) {
                qCInfo(lcSession) << "the recording's account is not signed in: its file waits in the outbox";
                Outbox::keep(file->seconds, folderId_, file->path, marks, mode_, timeline, owner_);
            } else {
                // An OutboxQueued thrown here reaches the caller only after the cleanup below, and
                // outcomeOf turns it into queuedPath.
                result = co_await Outbox::create(file->seconds, folderId_, file->path, marks, mode_, timeline);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs on success and on failure alike, so the file stops counting as in hand and is made
    // private either way.
    if (recordingPath) Outbox::recordingEnded(*recordingPath);
    stopping_ = false;
    clear();
    emit changed();
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

// Unlike finish, the file is cancelled rather than stopped, and nothing reaches the outbox.
QCoro::Task<> RecSession::discard() {
    if (!recorder_) co_return;
    QPointer<Recorder> rec = recorder_;
    const std::optional<QString> recordingPath = rec->path;
    std::exception_ptr failure;
    try {
        co_await stopWatch();
        if (rec) co_await rec->cancel();
        if (rec) co_await rec->dispose();
    } catch (...) {
        failure = std::current_exception();
    }
    if (recordingPath) Outbox::recordingEnded(*recordingPath);
    clear();
    emit changed();
    if (failure) std::rethrow_exception(failure);
}

// marks_ is left as it is here; the next start empties it.
void RecSession::clear() {
    tick_.reset();
    if (levelSub_) disconnect(levelSub_);
    levelSub_ = {};
    if (recorder_) recorder_->deleteLater();
    recorder_ = nullptr;
    level_ = 0.0;
}

}  // namespace app
