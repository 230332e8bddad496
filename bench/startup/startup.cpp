// First frame: from the program's execution to its first flush to the window system, for the login screen and
// the signed-in home screen, beside a bare Qt window of the same size under the same hook; the peak memory at that
// frame beside. Each start is a fresh process (loading its libraries included), the program being the host
// `kelvora` as a user starts it, loading data/app.so. Offscreen and, when the machine has Xvfb, on an X server.
// Every round starts the three one after the other, in an order that turns round by round; the ratios are
// pairwise (each round's figure ÷ the same round's bare window), then their median.
//
//   bench_startup            (KELVORA_BENCH_ROUNDS, default 9)
#include "bench/startup/probe.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

struct Figures {
    QList<double> frameMs;
    QList<double> peakMb;
};

// Starts that the X server turned away before the program's own code ran (the toolkit then aborts): such a start
// is made again, at most twice, and counted in the output; every other failure ends the benchmark.
int refusedStarts = 0;

bool measure(const bench::Program& program, const bench::Display& display, Figures& into) {
    for (int attempt = 0;; ++attempt) {
        bench::Run run(program, display, true);
        if (run.ok()) {
            into.frameMs.append(run.firstFrameMs());
            into.peakMb.append(run.peakMb());
            return true;
        }
        const bool refused = run.failure().contains(QLatin1String("could not connect to display"));
        std::fprintf(stderr, "%s (%s)%s\n", qPrintable(run.failure()), qPrintable(display.name),
                     refused && attempt < 2 ? " — started again" : "");
        if (!refused || attempt >= 2) return false;
        ++refusedStarts;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = bench::rounds(9);
    bench::Displays displays;
    bench::SignedInStack stack;
    if (!stack.ok()) return 1;
    bench::printLoad();
    const QString goal = QStringLiteral("≤ 1.8×");
    for (const bench::Display& display : displays.list()) {
        auto [login, home, bare] = bench::screens(stack);
        // The frame that counts is the one that shows the screen, in the peer as in the program.
        login.awaitWidget = QStringLiteral("loginScreen");
        bare.awaitWidget = QStringLiteral("bareWindow");
        Figures l, h, b;
        struct Side {
            const bench::Program* program;
            Figures* figures;
        };
        // One unmeasured start of each warms the file cache for all.
        for (const bench::Program* p : {&login, &home, &bare}) bench::Run(*p, display, true);
        for (int i = 0; i < rounds; ++i) {
            const Side order[2][3] = {{{&login, &l}, {&bare, &b}, {&home, &h}}, {{&bare, &b}, {&home, &h}, {&login, &l}}};
            for (const Side& s : order[i % 2])
                if (!measure(*s.program, display, *s.figures)) return 1;
        }
        bench::printPairedRow(QStringLiteral("first frame, login (%1)").arg(display.name), l.frameMs, b.frameMs,
                              QStringLiteral("ms"), goal);
        bench::printPairedRow(QStringLiteral("first frame, signed-in home (%1)").arg(display.name), h.frameMs, b.frameMs,
                              QStringLiteral("ms"), QString());
        bench::printPairedRow(QStringLiteral("peak memory at first frame, login (%1)").arg(display.name), l.peakMb,
                              b.peakMb, QStringLiteral("MB"), QStringLiteral("≤ 45 MB"));
        bench::printPairedRow(QStringLiteral("peak memory at first frame, home (%1)").arg(display.name), h.peakMb,
                              b.peakMb, QStringLiteral("MB"), QString());
    }
    if (refusedStarts > 0) std::printf("starts refused by the X server and made again: %d\n", refusedStarts);
    return 0;
}
