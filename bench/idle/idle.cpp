// Idle CPU: the share of one core that the program uses over 20 s with nothing happening — the login screen (its
// orb breathing) and the signed-in home screen — beside a bare Qt window. Offscreen and, when the machine has Xvfb,
// on an X server. Rounds alternate the programs; medians.
//
//   bench_idle [SECONDS]     (default 20; KELVORA_BENCH_ROUNDS, default 3)
#include "bench/startup/probe.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// After the first frame the program settles (late layout, the first lists) before the window opens.
constexpr int kSettleMs = 3000;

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int rounds = bench::rounds(3);
    bench::Displays displays;
    bench::SignedInStack stack;
    if (!stack.ok()) return 1;
    bench::printLoad();
    for (const bench::Display& display : displays.list()) {
        auto [login, home, bare] = bench::screens(stack);
        QList<double> l, h, b;
        for (int i = 0; i < rounds; ++i) {
            for (auto [program, into] : {std::pair{&login, &l}, std::pair{&bare, &b}, std::pair{&home, &h}}) {
                const double v = idlePercent(*program, display, seconds);
                if (v < 0) return 1;
                into->append(v);
            }
        }
        const double peer = bench::median(b);
        const QString span = QStringLiteral("%1 s").arg(seconds);
        bench::printRow(QStringLiteral("idle CPU, login, %1 (%2)").arg(span, display.name), bench::median(l), peer,
                        QStringLiteral("%"), QStringLiteral("≤ 3 %"));
        bench::printRow(QStringLiteral("idle CPU, home, %1 (%2)").arg(span, display.name), bench::median(h), peer,
                        QStringLiteral("%"), QStringLiteral("≤ 2 %"));
    }
    return 0;
}
