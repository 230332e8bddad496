// Closing the main window while a recording runs finishes the file before the application goes away.
#include "engine/method_channel.h"
#include "host/host_window.h"
#include "recorder/audio_check.h"
#include "support/coro_test.h"
#include "support/pulse_daemon.h"

#include <QCborMap>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

class HostRecording : public QObject {
    Q_OBJECT
private slots:
    // Starts a private PulseAudio daemon. PULSE_SERVER points this process's audio clients at it,
    // so the loopback recording does not depend on the machine's own sound setup.
    void closingTheWindowFinishesTheRecording() {
        testing::PulseDaemon daemon;
        QVERIFY(!daemon.server().isEmpty());
        qputenv("PULSE_SERVER", daemon.server().toUtf8());
        QTemporaryDir dir;
        qputenv("KELVORA_PREFS_DIR", dir.path().toUtf8());

        engine::Project project = engine::Project::beside(dir.path(), {});
        project.appLibraryPath = qEnvironmentVariable("KELVORA_APP_SO");
        kelvora::HostWindow window(project);
        QVERIFY(window.create(QStringLiteral("Келвора"), QPoint(10, 10), QSize(1200, 820)));
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 60000);

        const QString file = dir.filePath(QStringLiteral("rec_1.m4a"));
        // Talks to the recorder through the same method channel the application uses, on the
        // engine's messenger.
        engine::MethodChannel channel(window.controller()->engine()->messenger(), QStringLiteral("kelvora/desktop_audio"));
        QCborMap args;
        args.insert(QStringLiteral("path"), file);
        args.insert(QStringLiteral("loopback"), true);
        const QCborValue started = testing::run(channel.invoke(QStringLiteral("start"), QCborValue(args)), 20000);
        // start must answer true. Any other answer is printed in diagnostic notation.
        QVERIFY2(started.toBool(), qPrintable(started.toDiagnosticNotation()));
        QElapsedTimer recording;
        recording.start();
        // Lets about 2.5 s of audio be recorded before closing.
        QTRY_VERIFY_WITH_TIMEOUT(recording.elapsed() >= 2500, 20000);

        // The times before and after close() bracket the moment the recording ended. For example,
        // before 2.51 and after 2.70 accept a file length from 2.36 to 2.85 s, within the 0.15 s
        // tolerance.
        const double before = recording.elapsed() / 1000.0;
        window.close();
        const double after = recording.elapsed() / 1000.0;
        QVERIFY(window.controller() == nullptr);
        // Cleared once the window has gone, so later clients in this process do not reach the
        // daemon.
        qunsetenv("PULSE_SERVER");

        // The file must already be a finished AAC file at 48 kHz in stereo when close() returns.
        const auto p = check::probe(file);
        QVERIFY(p.ok);
        QCOMPARE(p.codec, QStringLiteral("aac"));
        QCOMPARE(p.sampleRate, 48000);
        QCOMPARE(p.channels, 2);
        const double seconds = check::seconds(check::decode(file, 2));
        // Everything up to the close, finished as the window went.
        QVERIFY2(seconds > before - 0.15 && seconds < after + 0.15,
                 qPrintable(QStringLiteral("%1 of %2..%3").arg(seconds).arg(before).arg(after)));
    }
};

QTEST_MAIN(HostRecording)
#include "test_host_recording.moc"
