// Idle CPU: the share of one core that a screen costs over 20 s with nothing happening but its orbs breathing,
// beside a bare Qt window. The program itself shows the login screen and the signed-in home screen; every other
// main screen is shown by the screenshot tool's --show with its fixture data, in the phone and the desktop layout.
// Offscreen and, when the machine has Xvfb, on an X server. Each round measures a screen and the bare window one
// after the other; medians.
//
//   bench_idle [SECONDS [SCREEN...]]     (default 20 s and every screen; KELVORA_BENCH_ROUNDS, default 3)
#include "bench/startup/probe.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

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

bench::Program scene(const char* name, const char* layout) {
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kelvora-screenshot")),
            {QStringLiteral("--show"), QString::fromLatin1(name), QStringLiteral("--size"), QString::fromLatin1(layout)},
            {},
            {}};
}

// Percent of a core over the window, or a negative number when the program showed nothing.
double idlePercent(const bench::Program& program, const bench::Display& display, int seconds) {
    bench::Run run(program, display, false);
    if (!run.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(run.failure()));
        return -1;
    }
    bench::wait(kSettleMs);
    const double before = run.cpuSeconds();
    bench::wait(seconds * 1000);
    return (run.cpuSeconds() - before) / seconds * 100;
}

// The medians of a program's and the bare window's idle CPU, measured in turns; false when either showed nothing.
bool measure(const bench::Program& program, const bench::Program& bare, const bench::Display& display, int seconds,
             int rounds, double* ours, double* peer) {
    QList<double> a, b;
    for (int i = 0; i < rounds; ++i) {
        const double x = idlePercent(program, display, seconds);
        const double y = idlePercent(bare, display, seconds);
        if (x < 0 || y < 0) return false;
        a.append(x);
        b.append(y);
    }
    *ours = bench::median(a);
    *peer = bench::median(b);
    return true;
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
    bench::printLoad();
    const QString goal = QStringLiteral("≤ 1 %");
    for (const bench::Display& display : displays.list()) {
        auto [login, home, bare] = bench::screens(stack);
        const QString span = QStringLiteral("%1 s, %2").arg(seconds).arg(display.name);
        double ours = 0, peer = 0;
        for (auto [name, program] : {std::pair{QStringLiteral("login"), &login}, std::pair{QStringLiteral("home"), &home}}) {
            if (!wanted(name)) continue;
            if (!measure(*program, bare, display, seconds, rounds, &ours, &peer)) return 1;
            bench::printRow(QStringLiteral("idle CPU, %1, program (%2)").arg(name, span), ours, peer,
                            QStringLiteral("%"), goal);
        }
        for (const Screen& s : kScreens) {
            if (!wanted(QString::fromLatin1(s.name))) continue;
            for (const char* layout : {"phone", "desktop"}) {
                if (!measure(scene(s.scene, layout), bare, display, seconds, rounds, &ours, &peer)) return 1;
                bench::printRow(QStringLiteral("idle CPU, %1, %2 (%3)").arg(QString::fromLatin1(s.name),
                                                                             QString::fromLatin1(layout), span),
                                ours, peer, QStringLiteral("%"), goal);
            }
        }
    }
    return 0;
}
