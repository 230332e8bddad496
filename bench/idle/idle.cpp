// Idle CPU: the share of one core that a screen costs over SECONDS with nothing happening but its orbs breathing
// and its spinners turning, beside a bare Qt window, and how often the process wakes (context switches of all its
// threads a second). The program itself shows the login screen and the signed-in home screen; every other main
// screen is shown by the screenshot tool's --show with its fixture data, in the phone and the desktop layout.
// Offscreen and, when the machine has Xvfb, on an X server. In a round a few screens at a time idle side by side with
// a bare window over the same seconds (KELVORA_BENCH_IDLE_GROUP, default 4): each costs a small share of one core,
// so none waits for another and the machine stays quiet, and the whole bench takes a few minutes a round rather than
// one per screen. A row gives the medians of a screen and of the bare window beside it, and of the rounds' own
// differences (ours − peer) and ratios (ours ÷ peer).
//
// Then the window out of sight: minimised (everywhere) and wholly covered by another window (on the X server),
// where nothing should wake the process more than once a second.
//
// A screen that fails (no frame, or its process ended during the measure) prints a line saying so, and the bench
// goes on with the next.
//
//   bench_idle [SECONDS [SCREEN...]]     (default 20 s and every screen; KELVORA_BENCH_ROUNDS, default 3;
//                                         KELVORA_BENCH_IDLE_GROUP, default 4)
#include "bench/startup/probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <vector>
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

// One round: every program started (each to its first frame), then all measured over the same seconds; a sample
// for each, or why there is none.
QList<std::optional<Sample>> idleRound(QList<bench::Program> programs, const bench::Display& display, int seconds,
                                       Sight sight, QStringList* whys) {
    std::vector<std::unique_ptr<bench::Run>> runs;
    QList<std::optional<Sample>> out(programs.size());
    *whys = QStringList(programs.size(), QString());
    // On an X server each program gets a server of its own: windows mapped one after another on one server (it
    // runs no window manager) would lie over each other, and a covered window rightly stops its animations.
    const bool ownServers = display.name != QLatin1String("offscreen");
    std::vector<std::unique_ptr<bench::Displays>> servers;
    std::vector<const bench::Display*> shownOn;
    for (bench::Program& program : programs) {
        if (sight == Sight::Minimised) program.env.insert(QStringLiteral("KV_BENCH_MINIMISE"), QStringLiteral("1"));
        const bench::Display* on = &display;
        if (ownServers) {
            servers.push_back(std::make_unique<bench::Displays>());
            if (servers.back()->list().size() < 2) {
                for (QString& why : *whys) why = QStringLiteral("no X server of its own could be started");
                return out;
            }
            on = &servers.back()->list().last();
        }
        shownOn.push_back(on);
        runs.push_back(std::make_unique<bench::Run>(program, *on, false));
    }
    // A window of the whole screen's size mapped after a program's lies over it (the bench's X servers run no
    // window manager that would place it elsewhere).
    std::vector<std::unique_ptr<QProcess>> covers;
    if (sight == Sight::Covered) {
        for (const bench::Display* on : shownOn) {
            auto& cover = covers.emplace_back(std::make_unique<QProcess>());
            cover->setProcessEnvironment(on->env);
            cover->setProgram(besideBench(QStringLiteral("bench_idle_cover")));
            cover->start();
            if (!cover->waitForStarted(5000) || !cover->waitForReadyRead(20000)) {
                for (QString& why : *whys) why = QStringLiteral("the covering window did not show");
                return out;
            }
        }
    }
    bench::wait(kSettleMs);
    std::vector<double> cpu0(runs.size(), -1);
    std::vector<std::optional<QHash<QString, double>>> switches0(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i]->ok()) continue;
        cpu0[i] = runs[i]->cpuSeconds();
        switches0[i] = contextSwitches(runs[i]->pid());
    }
    bench::wait(seconds * 1000);
    for (size_t i = 0; i < runs.size(); ++i) {
        const bench::Run& run = *runs[i];
        QString& why = (*whys)[qsizetype(i)];
        if (!run.ok()) {
            why = run.failure().simplified();
            continue;
        }
        const double cpu1 = run.cpuSeconds();
        const auto switches1 = contextSwitches(run.pid());
        if (cpu0[i] < 0 || cpu1 < 0 || !switches0[i] || !switches1 || run.pid() == 0) {
            const QString tail = run.errorTail().simplified();
            why = QStringLiteral("the process ended during the measure") +
                  (tail.isEmpty() ? QString() : QStringLiteral(": ") + tail);
            continue;
        }
        out[qsizetype(i)] = Sample{(cpu1 - cpu0[i]) / seconds * 100, switchesBetween(*switches0[i], *switches1) / seconds};
    }
    for (auto& cover : covers) {
        cover->terminate();
        if (!cover->waitForFinished(5000)) cover->kill();
    }
    runs.clear();  // before their servers go
    return out;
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
    std::printf("%-52s %8s %8s %8s %8s %9s %9s   %s\n", "measure", "ours %", "bare %", "diff", "ratio", "wake/s",
                "bare w/s", "rounds: ours % / bare % / ours wake/s");
    std::fflush(stdout);
}

void printFailure(const QString& measure, const QString& why) {
    std::printf("%-52s FAILED: %s\n", qPrintable(measure), qPrintable(why.left(300)));
    std::fflush(stdout);
}

using Entry = std::pair<QString, bench::Program>;

// Rounds of the programs beside the bare window; a row of medians for each, or a line saying what failed.
void measure(const QString& what, const QString& span, const QList<Entry>& entries, const bench::Program& bare,
             const bench::Display& display, int seconds, int rounds, Sight sight, const QString& goal) {
    if (entries.isEmpty()) return;
    struct Figures {
        QList<double> ours, peer, diffs, ratios, wake, peerWake;
        QString failed;
    };
    QList<Figures> figures(entries.size());
    // A few programs at a time, each group beside a bare window of its own: a round of every screen at once
    // (fifty-odd processes with their X servers waking tens of times a second) made each of them cost about
    // twice what it costs alone, and the machine is quiet only with a few.
    const qsizetype group = bench::positiveFromEnv("KELVORA_BENCH_IDLE_GROUP", 4);
    for (int i = 0; i < rounds; ++i) {
        for (qsizetype first = 0; first < entries.size(); first += group) {
            const qsizetype n = std::min(group, entries.size() - first);
            QList<bench::Program> programs;
            for (qsizetype k = first; k < first + n; ++k) programs.append(entries[k].second);
            programs.append(bare);
            QStringList whys;
            const QList<std::optional<Sample>> samples = idleRound(programs, display, seconds, sight, &whys);
            const std::optional<Sample>& y = samples.last();
            for (qsizetype j = 0; j < n; ++j) {
                Figures& f = figures[first + j];
                if (!f.failed.isEmpty()) continue;
                const std::optional<Sample>& x = samples[j];
                if (!x || !y) {
                    f.failed = !x ? QStringLiteral("ours, round %1: %2").arg(i + 1).arg(whys[j])
                                  : QStringLiteral("bare window, round %1: %2").arg(i + 1).arg(whys.last());
                    continue;
                }
                f.ours.append(x->cpu);
                f.peer.append(y->cpu);
                f.diffs.append(x->cpu - y->cpu);
                // A bare window may cost nothing measurable in a round: a tick of the clock (10 ms) stands in for
                // it.
                f.ratios.append(x->cpu / std::max(y->cpu, 1.0 / seconds));
                f.wake.append(x->wakeups);
                f.peerWake.append(y->wakeups);
            }
        }
    }
    for (qsizetype k = 0; k < entries.size(); ++k) {
        const Figures& f = figures[k];
        const QString label = QStringLiteral("%1, %2 (%3)").arg(what, entries[k].first, span);
        if (!f.failed.isEmpty()) {
            printFailure(label, f.failed);
            continue;
        }
        std::printf("%-52s %8.2f %8.2f %8.2f %7.1f× %9.1f %9.1f   %s / %s / %s   goal %s\n", qPrintable(label),
                    bench::median(f.ours), bench::median(f.peer), bench::median(f.diffs), bench::median(f.ratios),
                    bench::median(f.wake), bench::median(f.peerWake), qPrintable(list(f.ours, 2)),
                    qPrintable(list(f.peer, 2)), qPrintable(list(f.wake, 0)), qPrintable(goal));
    }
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
        QList<Entry> programs;
        if (wanted(QStringLiteral("login"))) programs.append({QStringLiteral("login, program"), login});
        if (wanted(QStringLiteral("home"))) programs.append({QStringLiteral("home, program"), home});
        for (const Screen& s : kScreens) {
            if (!wanted(QString::fromLatin1(s.name))) continue;
            for (const char* layout : {"phone", "desktop"})
                programs.append({QStringLiteral("%1, %2").arg(QString::fromLatin1(s.name), QString::fromLatin1(layout)),
                                 scene(s.scene, layout)});
        }
        measure(QStringLiteral("idle"), span, programs, bare, display, seconds, rounds, Sight::Shown, shownGoal);
        // Out of sight: the program's home and the fixture screens with the most that moves.
        QList<Entry> hidden;
        if (wanted(QStringLiteral("home"))) hidden.append({QStringLiteral("home, program"), home});
        for (const char* name : {"recordings", "voice"})
            for (const Screen& s : kScreens)
                if (QLatin1String(s.name) == QLatin1String(name) && wanted(QString::fromLatin1(name)))
                    hidden.append({QString::fromLatin1(name) + QStringLiteral(", desktop"), scene(s.scene, "desktop")});
        measure(QStringLiteral("minimised"), span, hidden, bare, display, seconds, rounds, Sight::Minimised, hiddenGoal);
        if (display.name != QLatin1String("offscreen"))
            measure(QStringLiteral("covered"), span, hidden, bare, display, seconds, rounds, Sight::Covered, hiddenGoal);
    }
    return 0;
}
