// Real capture under a private PulseAudio daemon: the self-test as a user runs it, and the recorder in process.
// The daemon plays 440 Hz into the microphone and 1000 Hz into the speaker whose monitor is the system sound.
#include "audio_check.h"
#include "host/recorder-core/desktop_audio_recorder.h"
#include "host/recorder-core/recorder_log.h"
#include "support/pulse_daemon.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <mutex>

namespace {

QString bin() { return qEnvironmentVariable("KELVORA_BIN"); }

using Daemon = testing::PulseDaemon;

QProcessEnvironment clientEnv(const QString& server) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// The self-test as a user starts it, left running; whether it started.
bool launchSelfTest(QProcess& p, const QString& server, const QString& path, const QString& seconds) {
    p.setProcessEnvironment(clientEnv(server));
    p.start(bin(), {QStringLiteral("--audio-selftest"), path, seconds});
    return p.waitForStarted();
}

int selfTest(const QString& server, const QString& path, const QString& seconds, QByteArray* output = nullptr) {
    QProcess p;
    launchSelfTest(p, server, path, seconds);
    if (!p.waitForFinished(60000)) return -1;
    if (output) *output = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The recorder in this process, pointed at a daemon.
struct ServerScope {
    explicit ServerScope(const QString& server) { qputenv("PULSE_SERVER", server.toUtf8()); }
    ~ServerScope() { qunsetenv("PULSE_SERVER"); }
};

// What the recorder logs while it lives, as the window's log would get it; everything, in one text.
class HeardLog {
public:
    HeardLog() {
        lines().clear();
        kelvora::setRecorderLogSink(&hear);
    }
    ~HeardLog() { kelvora::setRecorderLogSink(nullptr); }
    [[nodiscard]] QString text() const {
        std::lock_guard lock(mutex());
        return lines().join(QLatin1Char('\n'));
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    static void hear(kelvora::RecorderLogLevel, const char* message) {
        std::lock_guard lock(mutex());
        lines().append(QString::fromUtf8(message));
    }
};

}  // namespace

class PulseCapture : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void selfTestRecordsMicLeftAndSystemSoundRight_data() {
        QTest::addColumn<int>("warmup");
        QTest::newRow("warm daemon") << int(Daemon::Warm);
        // The first recording on a freshly started server, whose devices start delivering a second or more late:
        // the file still carries both tones from its start to its end.
        QTest::newRow("cold daemon") << int(Daemon::Cold);
    }
    void selfTestRecordsMicLeftAndSystemSoundRight() {
        QFETCH(int, warmup);
        Daemon daemon(QStringLiteral("full"), static_cast<Daemon::Warmup>(warmup));
        QVERIFY(!daemon.server().isEmpty());
        const QString f = dir_.filePath(QStringLiteral("selftest-%1.m4a").arg(warmup));
        QByteArray printed;
        QCOMPARE(selfTest(daemon.server(), f, QStringLiteral("5"), &printed), 0);
        QVERIFY2(printed.isEmpty(), printed.constData());  // the self-test prints nothing
        const auto p = check::probe(f);
        QCOMPARE(p.codec, QStringLiteral("aac"));
        QCOMPARE(p.sampleRate, 48000);
        QCOMPARE(p.channels, 2);
        const auto pcm = check::decode(f, 2);
        QVERIFY2(std::abs(check::seconds(pcm) - 5.0) <= 0.15, qPrintable(QString::number(check::seconds(pcm))));
        // Every 100-ms window from 0.3 s to the end.
        const QString windows = check::windowMap(pcm, 440, 1000, 0.3);
        QVERIFY2(!windows.contains(QLatin1Char('x')), qPrintable(windows));
        // Tones played at half scale: an RMS near 0.35 on each side, nothing summed across.
        const auto from = static_cast<std::ptrdiff_t>(0.3 * 48000);
        QVERIFY(std::abs(check::rms({pcm[0].begin() + from, pcm[0].end()}) - 0.354) < 0.05);
        QVERIFY(std::abs(check::rms({pcm[1].begin() + from, pcm[1].end()}) - 0.354) < 0.05);
    }

    void withoutLoopbackTheMicrophoneAloneInMono() {
        Daemon daemon;
        ServerScope scope(daemon.server());
        kelvora::DesktopAudioRecorder rec;
        const std::string f = dir_.filePath(QStringLiteral("mic.m4a")).toStdString();
        std::string reason;
        QVERIFY2(rec.start(f, kelvora::SystemSound::skipped, &reason), reason.c_str());
        QElapsedTimer recording;
        recording.start();
        QTRY_VERIFY_WITH_TIMEOUT(rec.level() > -20.0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(recording.elapsed() >= 2000, 10000);
        const double recorded = recording.elapsed() / 1000.0;
        rec.stop();
        QCOMPARE(rec.level(), -160.0);
        QCOMPARE(check::probe(QString::fromStdString(f)).channels, 1);
        const auto pcm = check::decode(QString::fromStdString(f), 1);
        QVERIFY2(std::abs(check::seconds(pcm) - recorded) < 0.15,
                 qPrintable(QStringLiteral("%1 of %2").arg(check::seconds(pcm)).arg(recorded)));
        QVERIFY(check::toneShare(pcm[0], 440, 1000) >= 0.98);
    }

    void aMonitorAsDefaultSourceIsNoMicrophone() {
        Daemon daemon(QStringLiteral("nomic"));
        const QString f = dir_.filePath(QStringLiteral("system.m4a"));
        QCOMPARE(selfTest(daemon.server(), f, QStringLiteral("2")), 0);
        QCOMPARE(check::probe(f).channels, 1);
        const auto pcm = check::decode(f, 1);
        QVERIFY(check::toneShare(pcm[0], 1000, 440) >= 0.98);
    }

    void noDevicesAndNoFolderFailWithoutAFile() {
        {
            Daemon daemon(QStringLiteral("empty"));
            const QString f = dir_.filePath(QStringLiteral("nodevices.m4a"));
            QCOMPARE(selfTest(daemon.server(), f, QStringLiteral("2")), 1);
            QVERIFY(!QFile::exists(f));
            ServerScope scope(daemon.server());
            kelvora::DesktopAudioRecorder rec;
            std::string reason;
            QVERIFY(!rec.start(f.toStdString(), kelvora::SystemSound::recorded, &reason));
            QCOMPARE(reason, std::string("no_mic"));
            QCOMPARE(rec.level(), -160.0);
        }
        {
            // No sound server at all: the code stays "no_mic", and the log keeps libpulse's reason.
            ServerScope scope(QStringLiteral("unix:") + dir_.filePath(QStringLiteral("nothing/native")));
            HeardLog log;
            kelvora::DesktopAudioRecorder rec;
            std::string reason;
            QVERIFY(!rec.start(dir_.filePath(QStringLiteral("noserver.m4a")).toStdString(), kelvora::SystemSound::recorded, &reason));
            QCOMPARE(reason, std::string("no_mic"));
            QVERIFY2(log.text().contains(QLatin1String("pulse error ")), qPrintable(log.text()));
            QVERIFY2(log.text().contains(QLatin1String("capture did not start (no_mic)")), qPrintable(log.text()));
        }
        Daemon daemon;
        const QString missing = dir_.filePath(QStringLiteral("no-such-folder/x.m4a"));
        // At once, not after the ten minutes: selfTest gives up waiting long before them.
        QCOMPARE(selfTest(daemon.server(), missing, QStringLiteral("600")), 1);
        QVERIFY(!QFileInfo::exists(QFileInfo(missing).absolutePath()));
        {
            // The code stays "file", and the log keeps FFmpeg's reason: the folder is missing (ENOENT).
            ServerScope scope(daemon.server());
            HeardLog log;
            kelvora::DesktopAudioRecorder rec;
            std::string reason;
            QVERIFY(!rec.start(missing.toStdString(), kelvora::SystemSound::recorded, &reason));
            QCOMPARE(reason, std::string("file"));
            QVERIFY2(log.text().contains(QStringLiteral("(ffmpeg error %1)").arg(-ENOENT)), qPrintable(log.text()));
        }
    }

    void aKilledRecordingPlaysAndLacksAtMostOneSecond() {
        Daemon daemon;
        const QString f = dir_.filePath(QStringLiteral("killed.m4a"));
        QProcess p;
        QVERIFY(launchSelfTest(p, daemon.server(), f, QStringLiteral("60")));
        // Counted from the moment the file exists: the recording runs from then on.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(f), 30000);
        QElapsedTimer t;
        t.start();
        QTRY_VERIFY_WITH_TIMEOUT(t.elapsed() >= 4000, 20000);
        // Read before the kill, so a late test thread cannot make the recording seem longer than it was.
        const double recorded = t.elapsed() / 1000.0;
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QVERIFY(check::probe(f).ok);
        const auto pcm = check::decode(f, 2);
        const double secs = check::seconds(pcm);
        QVERIFY2(secs >= recorded - 1.0, qPrintable(QStringLiteral("%1 of %2").arg(secs).arg(recorded)));
        QVERIFY(check::toneShare(pcm[0], 440, 1000) >= 0.98);
    }

    void aSoundServerThatDiesEndsTheSelfTestWithItsFile() {
        Daemon daemon;
        const QString f = dir_.filePath(QStringLiteral("server-died.m4a"));
        QProcess p;
        QVERIFY(launchSelfTest(p, daemon.server(), f, QStringLiteral("600")));
        // A couple of seconds on disk (stereo AAC is 16 kB a second), then the server crashes.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(f).size() > 30000, 30000);
        daemon.kill();
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const auto pcm = check::decode(f, 2);
        QVERIFY2(check::seconds(pcm) > 1.5, qPrintable(QString::number(check::seconds(pcm))));
        QVERIFY(check::toneShare(pcm[0], 440, 1000) >= 0.98);
        QVERIFY(check::toneShare(pcm[1], 1000, 440) >= 0.98);
    }
};

QTEST_GUILESS_MAIN(PulseCapture)
#include "test_pulse_capture.moc"
