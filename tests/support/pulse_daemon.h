#pragma once
// A private PulseAudio daemon for capture tests (scripts/pulse-test-env): 440 Hz into the microphone and 1000 Hz
// into the speaker whose monitor is the system sound. Tests that use it carry the CTest lock "pulse_daemon".
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace testing {

class PulseDaemon {
public:
    explicit PulseDaemon(const QString& layout = QStringLiteral("full")) {
        QProcess p;
        p.start(QStringLiteral("bash"), {script(), QStringLiteral("start"), dir_.path(), QStringLiteral("440"),
                                         QStringLiteral("1000"), layout});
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
    static QString script() { return qEnvironmentVariable("KELVORA_PULSE_SCRIPT"); }

private:
    QTemporaryDir dir_;
    QString server_;
};

}  // namespace testing
