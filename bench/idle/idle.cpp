// Idle CPU: the share of one core that a screen costs over SECONDS with nothing happening but its orbs breathing
// and its spinners turning, beside a bare Qt window, and how often the process wakes (context switches of all its
// threads a second). The program itself shows the login screen and the signed-in home screen; every other main
// screen is shown by the screenshot tool's --show with its fixture data, in the phone and the desktop layout.
// Offscreen and, when the machine has Xvfb, on an X server. Each round measures a screen and then the bare window;
// a row gives the medians of both, and of the rounds' own differences (ours − peer) and ratios (ours ÷ peer).
//
// Then the window out of sight: minimised (everywhere) and wholly covered by another window (on the X server),
// where nothing should wake the process more than once a second.
//
// A screen that fails (no frame, or its process ended during the measure) prints a line saying so, and the bench
// goes on with the next.
//
//   bench_idle [SECONDS [SCREEN...]]     (default 20 s and every screen; KELVORA_BENCH_ROUNDS, default 3)
#include "bench/startup/probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace {

// After the first frame the program settles (late layout, the first lists) before the window opens.
constexpr int kSettleMs = 3000;

// The main screens as the screenshot tool names their scenes.
struct Screen {
    const char* name;
    const char* scene;
};
constexpr Screen kScreens[] = {{"recordings", "recordings_list"}, {"result", "result_summary"},
                               {"chat", "chat_conversation"},     {"calendar", "calendar_month"},
                               {"tasks", "tasks_mine"},           {"profile", "settings_user"},
                               {"voice", "voice_idle"},           {"English", "english_home"},
                               {"preparation", "prepare_menu"},   {"admin", "admin_panel"},
                               {"home (fixture)", "home"}};

QString besideBench(const QString& name) { return QDir(QCoreApplication::applicationDirPath()).filePath(name); }

bench::Program scene(const char* name, const char* layout) {
    return {besideBench(QStringLiteral("kelvora-screenshot")),
            {QStringLiteral("--show"), QString::fromLatin1(name), QStringLiteral("--size"), QString::fromLatin1(layout)},
            {},
            // The first frame once the scene has set itself up: before it the tool may spin the event loop
            // waiting for the scene's data, which is no part of an idle screen.
            QStringLiteral("sceneReady")};
}

// Context switches of each thread of a process so far, by thread: each is a wake-up (or a preemption) of it.
std::optional<QHash<QString, double>> contextSwitches(qint64 pid) {
    if (pid <= 0) return std::nullopt;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    QHash<QString, double> byThread;
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/status")));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                byThread[tid] += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    }
    return byThread;
}

// The switches between two readings: a thread that ended meanwhile (an idle pool thread expires) takes its count
// with it, so each thread still there counts from its own first reading.
double switchesBetween(const QHash<QString, double>& before, const QHash<QString, double>& after) {
    double sum = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) sum += it.value() - before.value(it.key(), 0);
    return sum;
}

struct Sample {
    double cpu = 0;      // percent of a core
    double wakeups = 0;  // per second
};

enum class Sight { Shown, Minimised, Covered };

// One measure of a program, or why there is none.
std::optional<Sample> idle(bench::Program program, const bench::Display& display, int seconds, Sight sight,
                           QString* why) {
    if (sight == Sight::Minimised) program.env.insert(QStringLiteral("KV_BENCH_MINIMISE"), QStringLiteral("1"));
    bench::Run run(program, display, false);
    if (!run.ok()) {
        *why = run.failure().simplified();
        return std::nullopt;
    }
    // A window of the whole screen's size mapped after the program's lies over it (the bench's X server runs no
    // window manager that would place it elsewhere).
    QProcess cover;
    if (sight == Sight::Covered) {
        cover.setProcessEnvironment(display.env);
        cover.setProgram(besideBench(QStringLiteral("bench_idle_cover")));
        cover.start();
        if (!cover.waitForStarted(5000) || !cover.waitForReadyRead(20000)) {
            *why = QStringLiteral("the covering window did not show");
            return std::nullopt;
        }
    }
    bench::wait(kSettleMs);
    const double cpu0 = run.cpuSeconds();
    const auto switches0 = contextSwitches(run.pid());
    bench::wait(seconds * 1000);
    const double cpu1 = run.cpuSeconds();
    const auto switches1 = contextSwitches(run.pid());
    if (cover.state() != QProcess::NotRunning) {
        cover.terminate();
        if (!cover.waitForFinished(5000)) cover.kill();
    }
    if (cpu0 < 0 || cpu1 < 0 || !switches0 || !switches1 || run.pid() == 0) {
        const QString tail = run.errorTail().simplified();
        *why = QStringLiteral("the process ended during the measure") +
               (tail.isEmpty() ? QString() : QStringLiteral(": ") + tail);
        return std::nullopt;
    }
    return Sample{(cpu1 - cpu0) / seconds * 100, switchesBetween(*switches0, *switches1) / seconds};
}

QString list(const QList<double>& v, int precision) {
    QStringList s;
    for (double x : v) s.append(QString::number(x, 'f', precision));
    return s.join(QLatin1Char('/'));
}

void printHeader() {
    QFile f(QStringLiteral("/proc/loadavg"));
    const QByteArray load = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
    std::printf("load average %s (figures hold on a quiet machine: below 1)\n", load.constData());
    std::printf("%-44s %8s %8s %8s %8s %9s %9s   %s\n", "measure", "ours %", "bare %", "diff", "ratio", "wake/s",
                "bare w/s", "rounds: ours % / bare % / ours wake/s");
    std::fflush(stdout);
}

void printFailure(const QString& measure, const QString& why) {
    std::printf("%-44s FAILED: %s\n", qPrintable(measure), qPrintable(why.left(300)));
    std::fflush(stdout);
}

// Rounds of a program against the bare window; a row of medians, or a line saying what failed.
void measure(const QString& label, const bench::Program& program, const bench::Program& bare,
             const bench::Display& display, int seconds, int rounds, Sight sight, const QString& goal) {
    QList<double> ours, peer, diffs, ratios, wake, peerWake;
    for (int i = 0; i < rounds; ++i) {
        QString why;
        const auto x = idle(program, display, seconds, sight, &why);
        if (!x) return printFailure(label, QStringLiteral("ours, round %1: %2").arg(i + 1).arg(why));
        const auto y = idle(bare, display, seconds, sight, &why);
        if (!y) return printFailure(label, QStringLiteral("bare window, round %1: %2").arg(i + 1).arg(why));
        ours.append(x->cpu);
        peer.append(y->cpu);
        diffs.append(x->cpu - y->cpu);
        // A bare window may cost nothing measurable in a round: a tick of the clock (10 ms) stands in for it.
        ratios.append(x->cpu / std::max(y->cpu, 1.0 / seconds));
        wake.append(x->wakeups);
        peerWake.append(y->wakeups);
    }
    std::printf("%-44s %8.2f %8.2f %8.2f %7.1f× %9.1f %9.1f   %s / %s / %s   goal %s\n", qPrintable(label),
                bench::median(ours), bench::median(peer), bench::median(diffs), bench::median(ratios),
                bench::median(wake), bench::median(peerWake), qPrintable(list(ours, 2)), qPrintable(list(peer, 2)),
                qPrintable(list(wake, 0)), qPrintable(goal));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QStringList only;
    for (int i = 2; i < argc; ++i) only.append(QString::fromLocal8Bit(argv[i]));
    auto wanted = [&](const QString& name) { return only.isEmpty() || only.contains(name); };
    const int rounds = bench::rounds(3);
    bench::Displays displays;
    bench::SignedInStack stack;
    if (!stack.ok()) return 1;
    printHeader();
    const QString shownGoal = QStringLiteral("≤ 1 % of a core");
    const QString hiddenGoal = QStringLiteral("≤ 1 wake-up a second");
    for (const bench::Display& display : displays.list()) {
        auto [login, home, bare] = bench::screens(stack);
        const QString span = QStringLiteral("%1 s, %2").arg(seconds).arg(display.name);
        QList<std::pair<QString, bench::Program>> programs;
        if (wanted(QStringLiteral("login"))) programs.append({QStringLiteral("login, program"), login});
        if (wanted(QStringLiteral("home"))) programs.append({QStringLiteral("home, program"), home});
        for (const Screen& s : kScreens) {
            if (!wanted(QString::fromLatin1(s.name))) continue;
            for (const char* layout : {"phone", "desktop"})
                programs.append({QStringLiteral("%1, %2").arg(QString::fromLatin1(s.name), QString::fromLatin1(layout)),
                                 scene(s.scene, layout)});
        }
        for (const auto& [name, program] : programs)
            measure(QStringLiteral("idle, %1 (%2)").arg(name, span), program, bare, display, seconds, rounds,
                    Sight::Shown, shownGoal);
        // Out of sight: the program's home and the fixture screens with the most that moves.
        QList<std::pair<QString, bench::Program>> hidden;
        if (wanted(QStringLiteral("home"))) hidden.append({QStringLiteral("home, program"), home});
        for (const char* name : {"recordings", "voice"})
            for (const Screen& s : kScreens)
                if (QLatin1String(s.name) == QLatin1String(name) && wanted(QString::fromLatin1(name)))
                    hidden.append({QString::fromLatin1(name) + QStringLiteral(", desktop"), scene(s.scene, "desktop")});
        for (const auto& [name, program] : hidden) {
            measure(QStringLiteral("minimised, %1 (%2)").arg(name, span), program, bare, display, seconds, rounds,
                    Sight::Minimised, hiddenGoal);
            if (display.name != QLatin1String("offscreen"))
                measure(QStringLiteral("covered, %1 (%2)").arg(name, span), program, bare, display, seconds, rounds,
                        Sight::Covered, hiddenGoal);
        }
    }
    return 0;
}
