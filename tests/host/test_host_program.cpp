/*
 * Runs the built program as a child process, and its host window inside this process, to check how
 * it starts and ends. A missing application library or an unusable self-test argument must give
 * exit code 1. SIGTERM must give a normal exit 0 once the window path has installed its own
 * handler. The window must stay hidden until the first frame, keep the requested title and size,
 * and hand its arguments to the engine. The binary and application library come from KELVORA_BIN
 * and KELVORA_APP_SO, and each case sends KELVORA_PREFS_DIR to a fresh temporary directory.
 */
#include "engine/engine.h"
#include "host/host_window.h"
#include "support/coro_test.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {
QString bin() { return qEnvironmentVariable("KELVORA_BIN"); }
QString appSo() { return qEnvironmentVariable("KELVORA_APP_SO"); }

// Whether the process has installed its own handler for SIGTERM (the close path), as /proc tells.
bool catchesSigterm(qint64 pid) {
    // Reads the SigCgt line of /proc/<pid>/status, a hex mask of caught signals where signal n is
    // bit n-1. On Linux SIGTERM is 15, so it tests bit 14 (0x4000). mid(7) skips the seven
    // characters of "SigCgt:". An unreadable file, for example after the process has gone, counts
    // as not catching.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        bool ok = false;
        const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        // Only the first SigCgt line decides. A mask that does not parse also gives false.
        return ok && (mask & (1ull << (SIGTERM - 1))) != 0;
    }
    return false;
}

// The offscreen platform lets the window path run without a display, and the prefs variable keeps
// each run away from real settings.
QProcessEnvironment offscreenEnv(const QString& prefs) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KELVORA_PREFS_DIR"), prefs);
    return env;
}
}  // namespace

class HostProgram : public QObject {
    Q_OBJECT
private slots:
    void missingApplicationLibraryExitsOne() {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("kelvora"));
        // The copy sits alone in the temporary directory, so nothing the program looks for beside
        // itself is there. Its prefs also go to that directory.
        QVERIFY(QFile::copy(bin(), copy));
        // Sets the owner's execute bit explicitly so that start can run the copy.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess p;
        p.setProcessEnvironment(offscreenEnv(dir.path()));
        // Its shared libraries stay reachable; only data/app.so is missing.
        auto env = p.processEnvironment();
        // The libraries beside the real binary stay loadable, so a loader failure cannot stand in
        // for the exit code under test.
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), QFileInfo(bin()).absolutePath());
        p.setProcessEnvironment(env);
        p.start(copy, {});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
    }

    void sigtermTakesTheClosePathAndExitsZero() {
        QTemporaryDir prefs;
        QProcess p;
        p.setProcessEnvironment(offscreenEnv(prefs.path()));
        p.start(bin(), {QStringLiteral("--audio-selftest"), QStringLiteral("only-one")});
        QVERIFY(p.waitForStarted());
        // The window path was taken, not the self-test: it set up its close path and runs on.
        QTRY_VERIFY_WITH_TIMEOUT(p.state() != QProcess::Running || catchesSigterm(p.processId()), 60000);
        QCOMPARE(p.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    // With every display variable removed, no GUI platform is available.
    void selfTestNeedsNoDisplay() {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        QTemporaryDir dir;
        // The output path is inside a temporary directory, so nothing outside the test is written.
        p.start(bin(), {QStringLiteral("--audio-selftest"), dir.filePath(QStringLiteral("t.m4a")), QStringLiteral("x")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);  // "x" is not a usable number of seconds
    }

    void windowShowsAtFirstFrameAndForwardsArguments() {
        QTemporaryDir dir;
        // The window runs inside this process, so the prefs directory is set in this process's own
        // environment.
        qputenv("KELVORA_PREFS_DIR", dir.path().toUtf8());
        engine::Project project = engine::Project::beside(dir.path(), {QStringLiteral("--audio-selftest"), QStringLiteral("я")});
        project.appLibraryPath = appSo();
        kelvora::HostWindow window(project);
        QVERIFY(window.create(QStringLiteral("Келвора"), QPoint(10, 10), QSize(1200, 820)));
        QVERIFY(!window.isVisible());  // hidden until the application's first frame
        QCOMPARE(window.controller()->engine()->arguments(),
                 (QStringList{QStringLiteral("--audio-selftest"), QStringLiteral("я")}));
        // Waits up to 60 s for the application's first frame to make the window visible.
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 60000);
        QCOMPARE(window.windowTitle(), QStringLiteral("Келвора"));
        QCOMPARE(window.size(), QSize(1200, 820));
        QVERIFY(window.controller()->engine()->rootView() != nullptr);
        window.close();
        QVERIFY(window.controller() == nullptr);  // released on the close path
    }
};

QTEST_MAIN(HostProgram)
#include "test_host_program.moc"
