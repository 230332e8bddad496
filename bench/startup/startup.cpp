// First frame: from the start of the process to its first flush to the window system, for the login screen and
// the signed-in home screen, beside a bare Qt window under the same hook; the peak memory at that frame beside.
// Offscreen and, when the machine has Xvfb, on an X server. Rounds alternate the two programs; medians.
//
//   bench_startup            (KELVORA_BENCH_ROUNDS, default 7)
#include "bench/startup/probe.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

struct Figures {
    QList<double> frameMs;
    QList<double> peakMb;
};

bool measure(const bench::Program& program, const bench::Display& display, Figures& into) {
    bench::Run run(program, display, true);
    if (!run.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(run.failure()));
        return false;
    }
    into.frameMs.append(run.firstFrameMs());
    into.peakMb.append(run.peakMb());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = bench::rounds(7);
    bench::Displays displays;
    bench::SignedInStack stack;
    if (!stack.ok()) return 1;
    bench::printLoad();
    for (const bench::Display& display : displays.list()) {
        auto [login, home, bare] = bench::screens(stack);
        Figures l, h, b;
        // One unmeasured start of each warms the file cache for both.
        for (const bench::Program* p : {&login, &home, &bare}) bench::Run(*p, display, true);
        for (int i = 0; i < rounds; ++i)
            if (!measure(login, display, l) || !measure(bare, display, b) || !measure(home, display, h)) return 1;
        const double bareMs = bench::median(b.frameMs);
        const double bareMb = bench::median(b.peakMb);
        bench::printRow(QStringLiteral("first frame, login (%1)").arg(display.name), bench::median(l.frameMs), bareMs,
                        QStringLiteral("ms"), display.name == QLatin1String("offscreen") ? QStringLiteral("≤ 2×") : QString());
        bench::printRow(QStringLiteral("first frame, signed-in home (%1)").arg(display.name), bench::median(h.frameMs),
                        bareMs, QStringLiteral("ms"), QString());
        bench::printRow(QStringLiteral("peak memory at first frame, login (%1)").arg(display.name),
                        bench::median(l.peakMb), bareMb, QStringLiteral("MB"), QStringLiteral("≤ 45 MB"));
        bench::printRow(QStringLiteral("peak memory at first frame, home (%1)").arg(display.name),
                        bench::median(h.peakMb), bareMb, QStringLiteral("MB"), QString());
    }
    return 0;
}
