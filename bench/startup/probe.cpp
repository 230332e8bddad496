/*
 * Starts programs under the preloaded first-flush hook and turns the line it writes into figures,
 * on displays the bench provides and, for the home screen, against a signed-in dev stack. Displays
 * supplies each display's environment. A Program comes from kelvora(), bareWindow() or screens().
 * Run layers the display's environment, the program's own and the hook's variables, starts the
 * child, waits for the hook's report file and reads time and peak memory from it, then reads CPU
 * and memory from /proc while the child lives. SignedInStack starts the dev stack, signs a user in
 * and seeds rows, and its env() points the application at them. The figures gathered over rounds
 * are reduced with median() and pairedRatio() and printed under printLoad()'s header.
 */
#include "bench/startup/probe.h"

#include "backend/client.h"
#include "backend/session.h"
#include "core/preferences.h"
#include "support/coro_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/mman.h>
#include <unistd.h>

namespace bench {
namespace {

// The same key is passed to the dev stack at its start and to the application through env(), so
// both sides hold one value.
const QString kAnonKey = QStringLiteral("bench-anon-key");

qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Port 0 lets the system pick a free port. The server closes when s goes out of scope, leaving the
// port for the dev stack to bind. If listen fails, serverPort() gives 0.
quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The programs and the hook library are looked up in the bench executable's own directory.
QString besideBench(const QString& name) { return QDir(QCoreApplication::applicationDirPath()).filePath(name); }

// Neither side talks to the session bus: the application then keeps its session in a file, and neither pays for
// a bus connection the other lacks. The address names a bus that is not there: with none at all, the bus library
// on an X display starts a bus of its own for the first program to ask (and every later round finds that one).
QProcessEnvironment baseEnv() {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/kelvora-bench-bus"));
    // An inherited preload is dropped here so that only the one Run sets reaches the children.
    env.remove(QStringLiteral("LD_PRELOAD"));
    return env;
}

}  // namespace

// Offscreen is always listed first. The Xvfb entry is added only when x is set, Xvfb is found and
// KELVORA_BENCH_NO_XVFB is unset.
Displays::Displays(bool x) {
    auto offscreen = baseEnv();
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    list_.append({QStringLiteral("offscreen"), offscreen});
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (!x || server.isEmpty() || qEnvironmentVariableIsSet("KELVORA_BENCH_NO_XVFB")) return;
    // -displayfd: the server picks a free display and writes its number to our pipe once it accepts clients.
    int fds[2];
    // Without a pipe the server cannot report its display, so only offscreen is listed.
    if (pipe(fds) != 0) return;
    xvfb_.setProgram(server);
    // -noreset: the server would otherwise start itself afresh each time its last client goes, which between two
    // rounds is every time, and a program that connects meanwhile finds no display (and the toolkit aborts).
    xvfb_.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-noreset")});
    xvfb_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xvfb_.start();  // the pipe's write end has no close-on-exec: the server inherits it
    ::close(fds[1]);
    // The parent's write end is already closed, so a server that dies before writing gives
    // end-of-file here rather than a read that never returns.
    QByteArray number;
    char c = 0;
    if (xvfb_.waitForStarted(5000))
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number.append(c);
    ::close(fds[0]);
    // No display number means no usable server. The destructor still ends a server that may be
    // running.
    if (number.isEmpty()) return;
    auto env = baseEnv();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // For example, a server that wrote "99" gives DISPLAY ":99".
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number));
    list_.append({QStringLiteral("xvfb"), env});
}

// The server gets 5 s to end after terminate before it is killed.
Displays::~Displays() {
    if (xvfb_.state() == QProcess::NotRunning) return;
    xvfb_.terminate();
    if (!xvfb_.waitForFinished(5000)) xvfb_.kill();
}

// Empty arguments, environment and awaitWidget: the hook reports at the first flush of any window.
Program kelvora() { return {besideBench(QStringLiteral("kelvora")), {}, {}, {}}; }
Program bareWindow() { return {besideBench(QStringLiteral("bench_bare_window")), {}, {}, {}}; }

// Login and home start the same binary. Login has no environment of its own, so Run gives it a
// fresh, empty prefs folder. Home gets the stack's environment and counts only the frame that
// shows homeScreen.
Screens screens(const SignedInStack& stack) {
    Screens s{kelvora(), kelvora(), bareWindow()};
    s.home.env = stack.env({});
    s.home.awaitWidget = QStringLiteral("homeScreen");
    return s;
}

Run::Run(const Program& program, const Display& display, bool exitAtFrame, int timeoutMs) {
    const QString report = dir_.filePath(QStringLiteral("frame"));
    QProcessEnvironment env = display.env;
    // The layers go in order: display first, then the program's values override it, then the
    // hook's variables override both.
    for (const QString& k : program.env.keys()) env.insert(k, program.env.value(k));
    // By default each run gets an empty prefs folder of its own in its temporary directory. A
    // program that brings KELVORA_PREFS_DIR, such as the home screen, keeps it.
    if (!env.contains(QStringLiteral("KELVORA_PREFS_DIR")))
        env.insert(QStringLiteral("KELVORA_PREFS_DIR"), dir_.filePath(QStringLiteral("prefs")));
    env.insert(QStringLiteral("LD_PRELOAD"), besideBench(QStringLiteral("libbench_first_flush.so")));
    env.insert(QStringLiteral("KV_BENCH_REPORT"), report);
    // With no widget named, the hook counts the first flush of all.
    if (!program.awaitWidget.isEmpty()) env.insert(QStringLiteral("KV_BENCH_AWAIT"), program.awaitWidget);
    if (exitAtFrame) env.insert(QStringLiteral("KV_BENCH_EXIT"), QStringLiteral("1"));
    process_.setProcessEnvironment(env);
    process_.setProgram(program.path);
    process_.setArguments(program.args);
    // Output is discarded. Stderr is kept for failure messages and errorTail().
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("stderr")));
    // The clock starts in the child just before it becomes the program (execve), so the figure holds the
    // program's whole start, loading and relocating its libraries included, and nothing of the bench's fork.
    execAt_ = static_cast<qint64*>(
        mmap(nullptr, sizeof(qint64), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    // Without the shared page, the figure falls back to the parent's time before start, which
    // includes the fork.
    if (execAt_ == MAP_FAILED) execAt_ = nullptr;
    if (execAt_) {
        *execAt_ = 0;
        qint64* at = execAt_;
        // The modifier runs in the child after fork and before exec. MAP_SHARED makes its write
        // visible here, and the volatile store keeps the write from being dropped.
        process_.setChildProcessModifier([at] { *static_cast<volatile qint64*>(at) = monotonicNs(); });
    }
    const qint64 started = monotonicNs();
    process_.start();
    if (!process_.waitForStarted(10000)) {
        failure_ = program.path + QStringLiteral(" did not start");
        return;
    }
    QFile f(report);
    // Polls in 5 ms steps until the report file appears, the child ends or timeoutMs is used up.
    // The default of 60000 allows up to 12000 polls.
    for (int waited = 0; waited < timeoutMs && !f.exists(); waited += 5) {
        if (process_.state() == QProcess::NotRunning) break;
        process_.waitForFinished(5);
    }
    // With exitAtFrame the hook ends the process right after writing. A report with a process
    // still running 10 s later means the exit never happened.
    if (exitAtFrame && process_.state() != QProcess::NotRunning && !process_.waitForFinished(10000) && f.exists())
        failure_ = program.path + QStringLiteral(" did not end at its first frame");
    // The hook itself ends with code 111 when it finds no toolkit flush, which lands here as
    // "ended with code 111".
    if (process_.state() == QProcess::NotRunning &&
        (process_.exitStatus() == QProcess::CrashExit || process_.exitCode() != 0)) {
        // An end of any other kind is a failed round, never a figure.
        failure_ = process_.exitStatus() == QProcess::CrashExit
                       ? program.path + QStringLiteral(" died of signal %1").arg(process_.exitCode())
                       : program.path + QStringLiteral(" ended with code %1").arg(process_.exitCode());
    } else if (!f.exists() && failure_.isEmpty()) {
        failure_ = program.path + QStringLiteral(" showed no frame");
    }
    // Every failure message gets the last 400 bytes of the child's stderr, trimmed, when there are
    // any.
    if (!failure_.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        if (failure_.isEmpty()) failure_ = program.path + QStringLiteral(" left no readable figure");
        QFile err(dir_.filePath(QStringLiteral("stderr")));
        if (err.open(QIODevice::ReadOnly)) {
            const QByteArray text = err.readAll().right(400).trimmed();
            if (!text.isEmpty()) failure_ += QStringLiteral(": ") + QString::fromUtf8(text);
        }
        return;
    }
    // The hook writes its line to a file of another name and renames it; a line without its end is no figure.
    QByteArray line = f.readAll();
    // Each retry reads the file again from its start, for at most about 2 s.
    for (int waited = 0; !line.endsWith('\n') && waited < 2000; waited += 5) {
        process_.waitForFinished(5);
        f.seek(0);
        line = f.readAll();
    }
    // The line is "<ns> <kB>". For example, "5250000000 51200" splits into two fields.
    const QList<QByteArray> fields = line.trimmed().split(' ');
    // A zero at the shared page means the modifier never ran, so the parent's start time is used
    // instead.
    const qint64 from = execAt_ && *static_cast<volatile qint64*>(execAt_) > 0 ? *execAt_ : started;
    // Both clocks are CLOCK_MONOTONIC. For example, 5250000000 − 5000000000 ns gives 250 ms.
    firstFrameMs_ = double(fields.value(0).toLongLong() - from) / 1e6;
    // kB to MB: 51200 gives 50. A hook that could not read VmHWM writes −1, which makes this
    // negative.
    peakMb_ = fields.value(1).toDouble() / 1024.0;
    // Anything other than exactly two fields is a failed round.
    ok_ = fields.size() == 2;
    if (!ok_) failure_ = program.path + QStringLiteral(" wrote no whole frame report");
}

// The shared page is unmapped first. The child gets 5 s after terminate, then is killed and given
// 2 s more.
Run::~Run() {
    if (execAt_) munmap(execAt_, sizeof(qint64));
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

QString Run::errorTail() const {
    QFile err(dir_.filePath(QStringLiteral("stderr")));
    return err.open(QIODevice::ReadOnly) ? QString::fromUtf8(err.readAll().right(400)).trimmed() : QString();
}

// After the closing ')' and its space, field 3 is index 0, so utime (field 14) is index 11 and
// stime (field 15) is index 12. For example, 250 + 50 ticks at 100 per second give 3 s. It gives
// −1 once the file is gone, as for pid 0 after the child ends.
double Run::cpuSeconds() const {
    QFile f(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // The name in parentheses may hold spaces: count the fields after its closing one (utime, stime: 14, 15).
    const QByteArray s = f.readAll();
    const QList<QByteArray> rest = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double ticks = rest.value(11).toDouble() + rest.value(12).toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// VmRSS is in kB and is given here in MB. It gives −1 when the file or line is missing.
double Run::residentMb() const {
    QFile f(QStringLiteral("/proc/%1/status").arg(process_.processId()));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The port comes from freePort(). On any failure below, a message goes to stderr and ok_ stays
// false.
SignedInStack::SignedInStack(int recordings) {
    devstack_.setProgram(QStringLiteral(KELVORA_DEVSTACK));
    devstack_.setArguments({QStringLiteral("--port"), QString::number(freePort()), QStringLiteral("--anon-key"), kAnonKey,
                            QStringLiteral("--step-ms"), QStringLiteral("600000")});
    devstack_.start();
    if (!devstack_.waitForStarted(5000)) {
        std::fprintf(stderr, "kelvora-devstack did not start\n");
        return;
    }
    QString printed;
    // Tries up to 400 times with 25 ms waits, about 10 s. It matches against all output gathered
    // so far, so a line printed before the call is still found.
    auto awaitLine = [&](const QRegularExpression& re) {
        for (int i = 0; i < 400; ++i) {
            const auto m = re.match(printed);
            if (m.hasMatch()) return m.captured(1);
            devstack_.waitForReadyRead(25);
            printed += QString::fromUtf8(devstack_.readAllStandardOutput());
        }
        return QString();
    };
    backendUrl_ = awaitLine(QRegularExpression(QStringLiteral("backend\\s+(\\S+)")));
    apiUrl_ = awaitLine(QRegularExpression(QStringLiteral("api\\s+(\\S+)")));
    // Only the backend address is required. An empty API address is passed on as it is.
    if (backendUrl_.isEmpty()) {
        std::fprintf(stderr, "kelvora-devstack printed no address\n");
        return;
    }

    // The session goes to the file the application's client reads where no keychain answers.
    const QString prefs = dir_.filePath(QStringLiteral("prefs"));
    QDir().mkpath(prefs);
    // The preferences folder is the same one env() later hands the application, so both use one
    // session file.
    core::Preferences::instance().useFolder(prefs);
    backend::ClientOptions options;
    options.store = std::make_unique<backend::FileSessionStore>(
        QDir(prefs).filePath(backend::Client::storageKeyFor(backendUrl_) + QStringLiteral(".json")));
    backend::Client client(backendUrl_, kAnonKey, std::move(options));
    client.auth().setAutoRefresh(false);
    testing::run(client.auth().initialize());
    const QString email = QStringLiteral("bench@example.com");
    testing::run(client.auth().signInWithOtp(email));
    // The sign-in code is read from the dev stack's output after the request.
    const QString code = awaitLine(QRegularExpression(QStringLiteral("code for bench@example\\.com: (\\S+)")));
    if (code.isEmpty()) {
        std::fprintf(stderr, "the dev stack sent no sign-in code\n");
        return;
    }
    testing::run(client.auth().verifyOtp(email, code));
    const QString uid = client.auth().currentSession()->userId();
    // The profile the stack made at sign-up, filled in as onboarding would.
    testing::run(client.from(QStringLiteral("profiles"))
                     .eq(QStringLiteral("id"), uid)
                     .update(QJsonObject{{QStringLiteral("onboarded"), true},
                                         {QStringLiteral("display_name"), QStringLiteral("Анна")}}));
    QJsonArray rows;
    // Recordings start 400 days back, 8 hours apart, with durations from 600 to 3599 s. For
    // example, 1000 recordings end about 67 days ago.
    const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-400);
    for (int i = 0; i < recordings; ++i) {
        const QString at = first.addSecs(qint64(i) * 8 * 3600).toString(Qt::ISODateWithMs);
        rows.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("Встреча %1").arg(i + 1)},
                                {QStringLiteral("mode"), QStringLiteral("meeting")},
                                {QStringLiteral("source"), QStringLiteral("desktop")},
                                {QStringLiteral("status"), QStringLiteral("ready")},
                                {QStringLiteral("duration_sec"), 600 + i % 3000},
                                {QStringLiteral("created_at"), at},
                                {QStringLiteral("recorded_at"), at},
                                {QStringLiteral("processed_at"), at}});
    }
    // Rows go in batches of 250, each with 60 s to finish. For example, 1000 rows take four
    // inserts.
    for (qsizetype from = 0; from < rows.size(); from += 250) {
        QJsonArray part;
        for (qsizetype i = from; i < std::min(rows.size(), from + 250); ++i) part.append(rows.at(i));
        testing::run(client.from(QStringLiteral("recordings")).insert(part), 60000);
    }
    // The figures mean something only with every row in place.
    const QJsonArray stored = testing::run(client.from(QStringLiteral("recordings")).select(QStringLiteral("id")).get(), 60000);
    if (stored.size() != recordings) {
        std::fprintf(stderr, "the dev stack holds %lld of %d recordings\n", static_cast<long long>(stored.size()), recordings);
        return;
    }
    ok_ = true;
}

SignedInStack::~SignedInStack() {
    if (devstack_.state() == QProcess::NotRunning) return;
    devstack_.terminate();
    if (!devstack_.waitForFinished(5000)) devstack_.kill();
}

// The stack's values override any in base.
QProcessEnvironment SignedInStack::env(QProcessEnvironment base) const {
    base.insert(QStringLiteral("KELVORA_PREFS_DIR"), dir_.filePath(QStringLiteral("prefs")));
    base.insert(QStringLiteral("KELVORA_BACKEND_URL"), backendUrl_);
    base.insert(QStringLiteral("KELVORA_ANON_KEY"), kAnonKey);
    base.insert(QStringLiteral("KELVORA_API_URL"), apiUrl_);
    return base;
}

// A nested loop, so queued events and the dev stack's replies keep being handled while the caller
// waits.
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Sorts a copy. An empty list gives 0. For example, {3,1,2} gives 2 and {4,1,3,2} gives 2.5.
double median(QList<double> values) {
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Pairs rounds by index up to the shorter list and skips rounds whose peer figure is 0 or below.
// For example, ours {300,320} against peer {100,80} gives ratios {3,4} and a result of 3.5.
double pairedRatio(const QList<double>& ours, const QList<double>& peer) {
    QList<double> ratios;
    for (qsizetype i = 0; i < std::min(ours.size(), peer.size()); ++i)
        if (peer[i] > 0) ratios.append(ours[i] / peer[i]);
    return median(ratios);
}

void printPairedRow(const QString& measure, const QList<double>& ours, const QList<double>& peer, const QString& unit,
                    const QString& goal) {
    const double ratio = pairedRatio(ours, peer);
    // A ratio of 0, as from no usable pairs, shows as a dash.
    const QString shown = ratio > 0 ? QStringLiteral("%1×").arg(ratio, 0, 'f', 2) : QStringLiteral("—");
    // Each number and unit pair takes 9 + 1 + 4 = 14 characters, matching the 14-wide header
    // columns in printLoad().
    std::printf("%-46s %9.2f %-4s %9.2f %-4s %8s   %s\n", qPrintable(measure), median(ours), qPrintable(unit),
                median(peer), qPrintable(unit), qPrintable(shown), qPrintable(goal));
    std::fflush(stdout);
}

// A peer figure of 0 or below shows as a dash rather than a division.
void printRow(const QString& measure, double project, double peer, const QString& unit, const QString& goal) {
    const QString ratio = peer > 0 ? QStringLiteral("%1×").arg(project / peer, 0, 'f', 2) : QStringLiteral("—");
    std::printf("%-46s %9.2f %-4s %9.2f %-4s %8s   %s\n", qPrintable(measure), project, qPrintable(unit), peer,
                qPrintable(unit), qPrintable(ratio), qPrintable(goal));
    std::fflush(stdout);
}

void printLoad() {
    QFile f(QStringLiteral("/proc/loadavg"));
    const QByteArray load = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
    std::printf("load average %s (figures hold on a quiet machine: below 1)\n", load.constData());
    std::printf("%-46s %14s %14s %8s   %s\n", "measure", "project", "bare window", "ratio", "goal");
    std::fflush(stdout);
}

// Unset, non-numeric, zero or negative values give the fallback. For example, "0" gives fallback.
int positiveFromEnv(const char* name, int fallback) {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : fallback;
}

int rounds(int fallback) { return positiveFromEnv("KELVORA_BENCH_ROUNDS", fallback); }

}  // namespace bench
