// Resident memory of the signed-in application with 1,000 and with 10,000 recordings in the dev stack, 10 s after
// its home screen showed, beside a bare Qt window after the same time. Offscreen. Rounds alternate the programs;
// medians, and the median of each round's ratio.
//
//   bench_memory [RECORDINGS…]   (default 1000 10000; KELVORA_BENCH_ROUNDS, default 3)
#include "bench/startup/probe.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

constexpr int kAfterMs = 10000;

double residentAfter(const bench::Program& program, const bench::Display& display) {
    bench::Run run(program, display, false);
    if (!run.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(run.failure()));
        return -1;
    }
    bench::wait(kAfterMs);
    return run.residentMb();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i) counts << std::max(0, atoi(argv[i]));
    if (counts.isEmpty()) counts = {1000, 10000};
    const int rounds = bench::rounds(3);
    bench::Displays displays(false);
    bench::printLoad();
    const bench::Display& display = displays.list().front();
    for (const int recordings : counts) {
        bench::SignedInStack stack(recordings);
        if (!stack.ok()) return 1;
        const bench::Program home = bench::screens(stack).home;
        QList<double> h, b, ratio;
        for (int i = 0; i < rounds; ++i) {
            const double ours = residentAfter(home, display);
            const double peer = residentAfter(bench::bareWindow(), display);
            if (ours < 0 || peer < 0) return 1;
            h.append(ours);
            b.append(peer);
            ratio.append(ours / peer);
        }
        // The table's ratio is of medians; the pairwise median is printed beside it.
        bench::printRow(QStringLiteral("RSS 10 s after home, %1 recordings (%2)").arg(recordings).arg(display.name),
                        bench::median(h), bench::median(b), QStringLiteral("MB"),
                        QStringLiteral("≤ 100 MB; pairwise ratio %1×").arg(bench::median(ratio), 0, 'f', 2));
    }
    return 0;
}
