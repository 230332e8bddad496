#pragma once
// The application's handle on one recording made by the host's native recorder over the channel
// "kelvora/desktop_audio": it picks the file, sends the commands, keeps the recorded time without pauses and
// offers the input level, polled every 120 ms.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace engine {
class Messenger;
class MethodChannel;
}  // namespace engine

namespace app {

// Recorded time: the spans between start and stop added up. Time comes from the injectable clock.
class Stopwatch {
public:
    void start();
    void stop();
    void reset();
    [[nodiscard]] bool isRunning() const { return running_; }
    [[nodiscard]] std::chrono::microseconds elapsed() const;

private:
    bool running_ = false;
    qint64 startedMs_ = 0;
    std::chrono::microseconds done_{0};
};

struct RecordedFile {
    QString path;
    // The sound the file holds, in whole seconds; none when its length cannot be read.
    std::optional<qint64> seconds;
};

class Recorder : public QObject {
    Q_OBJECT
public:
    // The channel on the engine's messenger.
    explicit Recorder(QObject* parent = nullptr);
    explicit Recorder(engine::Messenger* messenger, QObject* parent = nullptr);
    ~Recorder() override;

    // Also the computer's own sound.
    const bool loopback = true;
    // The file of the current recording: set before the host is asked, none again after a failed start.
    std::optional<QString> path;
    Stopwatch stopwatch;

    // True once the host records; false (and no file left behind) when it answers with an error. Other failures
    // (no host on the channel) are thrown.
    QCoro::Task<bool> start();
    // The file and the whole seconds of sound in it, or none when there is no file.
    QCoro::Task<std::optional<RecordedFile>> stop();
    // Stops, waits until the host has closed the file, then deletes it.
    QCoro::Task<> cancel();
    QCoro::Task<> pause();
    QCoro::Task<> resume();
    // Sends "stop" once more; the host answers it harmlessly.
    QCoro::Task<> dispose();

    [[nodiscard]] std::chrono::microseconds elapsed() const { return stopwatch.elapsed(); }
    [[nodiscard]] bool isPaused() const { return path.has_value() && !stopwatch.isRunning(); }

    // The level stream: ticks while something is connected to level(), or between these two calls.
    void startAmplitude();
    void stopAmplitude();

    // How many recorders in this process are recording now (between a successful start and its end).
    static int running();

signals:
    // The host's level in dBFS (-160 when it has none).
    void level(double dBFS);
    // A "level" call failed; the message is the host's.
    void levelFailed(const QString& message);
    // The host's capture ended by itself and its file is complete: "disk" (a write failed) or "device" (the
    // sound system went away). Once per recording; "stop" still has to be sent.
    void captureEnded(const QString& reason);

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    // The work of the calls above, over a pointer that tells whether the recorder is still there after each
    // answer of the host.
    static QCoro::Task<bool> start(QPointer<Recorder> self);
    static QCoro::Task<std::optional<RecordedFile>> stop(QPointer<Recorder> self);
    static QCoro::Task<> cancel(QPointer<Recorder> self);
    static QCoro::Task<> dispose(QPointer<Recorder> self);
    void tick();
    void updateTicking();
    void setRunning(bool on);

    std::unique_ptr<engine::MethodChannel> channel_;
    QTimer ticker_;
    bool levelInFlight_ = false;
    bool explicitAmplitude_ = false;
    int listeners_ = 0;
    bool running_ = false;
    bool ended_ = false;
    static int runningCount_;
};

}  // namespace app
