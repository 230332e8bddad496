#pragma once
// A private PulseAudio daemon for capture tests (scripts/pulse-test-env): 440 Hz (or micHz, 0 for silence) into
// the microphone and 1000 Hz into the speaker whose monitor is the system sound. Tests that use it carry the CTest
// lock "pulse_daemon".
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace testing {

class PulseDaemon {
public:
    // Warm: the sinks run at the players' latency from the start. Cold: as a freshly started sound server has
    // them, waking late for the first recording.
    enum Warmup { Warm, Cold };

    explicit PulseDaemon(const QString& layout = QStringLiteral("full"), Warmup warmup = Warm, int micHz = 440) {
        QProcess p;
        p.start(QStringLiteral("bash"), {script(), QStringLiteral("start"), dir_.path(), QString::number(micHz),
                                         QStringLiteral("1000"), layout,
                                         warmup == Cold ? QStringLiteral("cold") : QStringLiteral("warm")});
        if (p.waitForFinished(20000) && p.exitCode() == 0)
            server_ = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        else
            qWarning("test daemon: %s", p.readAllStandardError().constData());
    }
    ~PulseDaemon() {
        QProcess p;
        p.start(QStringLiteral("bash"), {script(), QStringLiteral("stop"), dir_.path()});
        p.waitForFinished(10000);
    }
    PulseDaemon(const PulseDaemon&) = delete;
    PulseDaemon& operator=(const PulseDaemon&) = delete;

    [[nodiscard]] const QString& server() const { return server_; }
    // The sound server dies at once, as a crashing one does; its players stay until the destructor.
    void kill() {
        QProcess p;
        p.start(QStringLiteral("bash"), {script(), QStringLiteral("kill"), dir_.path()});
        p.waitForFinished(10000);
    }
    static QString script() { return qEnvironmentVariable("KELVORA_PULSE_SCRIPT"); }

private:
    QTemporaryDir dir_;
    QString server_;
};

}  // namespace testing
