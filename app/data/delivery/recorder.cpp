/*
 * Drives one native recording over a method channel. Start picks a new file path, asks the host to
 * record, and only then starts the stopwatch. Stop and cancel wait for the host's "stop" reply
 * before they touch the file, and stop measures the file's length rather than trusting the clock.
 * Start, stop, cancel and dispose run in static twins that hold a QPointer, so a recorder
 * destroyed during a host call is noticed after each await. A 120 ms timer polls "level" only
 * while level() has receivers or startAmplitude is in force, and a process-wide counter tracks
 * recorders between a successful start and their end.
 */
#include "app/data/delivery/recorder.h"

#include "app/data/delivery/audio_length.h"
#include "app/data/log.h"
#include "app/data/storage/local_files.h"
#include "core/clock.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"

#include <QCborMap>
#include <QFile>
#include <QMetaMethod>
#include <QPointer>

namespace app {
namespace {

const QString kChannel = QStringLiteral("kelvora/desktop_audio");
constexpr int kLevelTickMs = 120;

engine::Messenger* engineMessenger() { return engine::Messenger::main(); }

}  // namespace

void Stopwatch::start() {
    // A second start while running would reset startedMs_ and lose the span counted since the
    // first.
    if (running_) return;
    running_ = true;
    startedMs_ = core::now().toMSecsSinceEpoch();
}

void Stopwatch::stop() {
    if (!running_) return;
    // Folds the running span into done_ before running_ turns false, so elapsed() keeps it; 4 s
    // before a pause plus 3 s after it gives 7 s.
    done_ = elapsed();
    running_ = false;
}

void Stopwatch::reset() {
    running_ = false;
    done_ = std::chrono::microseconds(0);
}

std::chrono::microseconds Stopwatch::elapsed() const {
    if (!running_) return done_;
    // Clamped at zero so a clock that moves backwards never subtracts recorded time.
    const qint64 ms = std::max<qint64>(0, core::now().toMSecsSinceEpoch() - startedMs_);
    return done_ + std::chrono::milliseconds(ms);
}

int Recorder::runningCount_ = 0;

Recorder::Recorder(QObject* parent) : Recorder(engineMessenger(), parent) {}

Recorder::Recorder(engine::Messenger* messenger, QObject* parent)
    : QObject(parent), channel_(std::make_unique<engine::MethodChannel>(messenger, kChannel)) {
    ticker_.setInterval(kLevelTickMs);
    connect(&ticker_, &QTimer::timeout, this, &Recorder::tick);
}

// Keeps runningCount_ balanced when a recorder is destroyed mid-recording.
Recorder::~Recorder() { setRunning(false); }

int Recorder::running() { return runningCount_; }

void Recorder::setRunning(bool on) {
    // Repeated calls with the same value leave the counter alone, so it moves only on real
    // transitions.
    if (on == running_) return;
    running_ = on;
    runningCount_ += on ? 1 : -1;
}

QCoro::Task<bool> Recorder::start() { return start(QPointer<Recorder>(this)); }

QCoro::Task<bool> Recorder::start(QPointer<Recorder> self) {
    const QString file = co_await LocalFiles::newRecordingPath();
    // The recorder may have been destroyed while the path was being chosen.
    if (!self) co_return false;
    self->path = file;
    QCborMap args;
    args.insert(QStringLiteral("path"), file);
    args.insert(QStringLiteral("loopback"), self->loopback);
    try {
        co_await self->channel_->invoke(QStringLiteral("start"), QCborValue(args));
    } catch (const engine::MethodError& e) {
        qCWarning(lcRecorder) << "the host did not start recording:" << e.code << e.message;
        // The host removes what it created; a file still at the path would later pass for a recording.
        if (QFile::exists(file)) QFile::remove(file);
        if (self) self->path.reset();
        // Only a missing handler propagates; an error answer from the host becomes false.
        if (e.notImplemented()) throw;
        co_return false;
    }
    if (!self) co_return true;
    self->stopwatch.reset();
    self->stopwatch.start();
    // Lets a new recording report its own captureEnded once again.
    self->ended_ = false;
    self->setRunning(true);
    co_return true;
}

QCoro::Task<std::optional<RecordedFile>> Recorder::stop() { return stop(QPointer<Recorder>(this)); }

QCoro::Task<std::optional<RecordedFile>> Recorder::stop(QPointer<Recorder> self) {
    self->stopwatch.stop();
    co_await self->channel_->invoke(QStringLiteral("stop"));
    if (!self) co_return std::nullopt;
    self->setRunning(false);
    // No file when no path was set or the host left nothing at it.
    if (!self->path || !QFile::exists(*self->path)) co_return std::nullopt;
    // The file, not the clock: a capture that ended early (a full disk, a lost sound server) holds less.
    const QString file = *self->path;
    const std::optional<qint64> seconds = co_await audioWholeSeconds(file);
    if (!seconds) qCWarning(lcRecorder) << "the recording's length could not be read from its file";
    co_return RecordedFile{file, seconds};
}

QCoro::Task<> Recorder::cancel() { return cancel(QPointer<Recorder>(this)); }

QCoro::Task<> Recorder::cancel(QPointer<Recorder> self) {
    self->stopwatch.stop();
    // The file is deleted only once the host has closed it.
    co_await self->channel_->invoke(QStringLiteral("stop"));
    if (!self) co_return;
    self->setRunning(false);
    if (self->path && QFile::exists(*self->path)) QFile::remove(*self->path);
}

QCoro::Task<> Recorder::pause() {
    stopwatch.stop();
    co_await channel_->invoke(QStringLiteral("pause"));
}

QCoro::Task<> Recorder::resume() {
    // Counted from the request: the host resumes on its next pass, 10 ms at most later.
    if (path) stopwatch.start();
    co_await channel_->invoke(QStringLiteral("resume"));
}

QCoro::Task<> Recorder::dispose() { return dispose(QPointer<Recorder>(this)); }

QCoro::Task<> Recorder::dispose(QPointer<Recorder> self) {
    // Drops only the explicit request; the ticker keeps running while level() has receivers.
    self->explicitAmplitude_ = false;
    self->updateTicking();
    co_await self->channel_->invoke(QStringLiteral("stop"));
    if (self) self->setRunning(false);
}

void Recorder::startAmplitude() {
    explicitAmplitude_ = true;
    updateTicking();
}

void Recorder::stopAmplitude() {
    explicitAmplitude_ = false;
    updateTicking();
}

void Recorder::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&Recorder::level)) {
        ++listeners_;
        updateTicking();
    }
}

void Recorder::disconnectNotify(const QMetaMethod& signal) {
    // An invalid method is a disconnect of everything.
    if (!signal.isValid() || signal == QMetaMethod::fromSignal(&Recorder::level)) {
        // A single disconnect lowers the count by one and never below zero; a disconnect of
        // everything resets it to zero.
        listeners_ = signal.isValid() ? std::max(0, listeners_ - 1) : 0;
        updateTicking();
    }
}

void Recorder::updateTicking() {
    const bool on = explicitAmplitude_ || listeners_ > 0;
    // Starting an active QTimer would restart its interval, so it is started only when idle.
    if (on && !ticker_.isActive())
        ticker_.start();
    else if (!on)
        ticker_.stop();
}

void Recorder::tick() {
    if (levelInFlight_) return;  // one "level" call at a time
    levelInFlight_ = true;
    QPointer<Recorder> self(this);
    channel_->invoke(QStringLiteral("level"), QCborValue(), [self](const engine::MethodReply& r) {
        // A reply arriving after destruction is ignored, since the flag belongs to the gone
        // object.
        if (!self) return;
        self->levelInFlight_ = false;
        if (r.kind == engine::MethodReply::Kind::Success) {
            // A success that carries no number reads as -160, the "no level" value.
            emit self->level(r.value.isDouble() || r.value.isInteger() ? r.value.toDouble() : -160.0);
        } else if (r.kind == engine::MethodReply::Kind::Error && r.code == QLatin1String("audio")) {
            // The "audio" error repeats on every later poll; ended_ makes captureEnded fire once
            // per recording until start resets it.
            if (self->ended_) return;
            self->ended_ = true;
            qCWarning(lcRecorder) << "the capture ended by itself:" << r.message;
            // Nothing more is recorded: the time shown stops where the file does.
            self->stopwatch.stop();
            emit self->captureEnded(r.message);
        } else {
            // Any other reply reports the host's message when it is an error, otherwise the word
            // "level".
            emit self->levelFailed(r.kind == engine::MethodReply::Kind::Error ? r.message : QStringLiteral("level"));
        }
    });
}

}  // namespace app
