// The kit's text label over one long paragraph, beside a word-wrapped QLabel given the same text. Each is set into
// a scroll area at phone size (as a chat answer or the summary tab shows it) and timed from the text given until
// the end of its first painted frame; the heap the widget keeps once painted is measured too. Offscreen. Rounds
// alternate the two; ratios are pairwise (each round's ours ÷ peer), then their median.
//
//   bench_text [ROUNDS] [LARGEST]   (defaults 5 and 5,000,000 characters; the 5 M paragraph runs at most 3)
#include "bench/common/frame_watch.h"
#include "bench/common/measure.h"
#include "kit/style.h"
#include "kit/text.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <cstdio>
#include <cstdlib>
#include <functional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr QSize kWindow{390, 844};
constexpr int kTimeoutMs = 600000;
// The width of a chat answer's text at phone width.
constexpr int kTextWidth = 320;

double heapMb() {
#ifdef __GLIBC__
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

// Words made of two to four syllables, drawn at random: a vocabulary of tens of thousands of words, as in a long
// answer, with commas and full stops among them.
QString paragraph(qsizetype chars) {
    static const char* const syllables[] = {"ка", "ли", "про", "ве", "ни", "та", "ра", "мо", "ста", "ре", "ко", "на",
                                            "до", "ви", "ме", "за", "по", "бе", "лю", "ше", "ги", "фо", "цу", "дра",
                                            "ско", "мы", "жи", "ор", "ан", "ус", "эк", "ия"};
    QString out;
    out.reserve(chars + 32);
    quint32 seed = 12345;
    const auto next = [&seed](quint32 n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    while (out.size() < chars) {
        const quint32 count = 2 + next(3);
        for (quint32 i = 0; i < count; ++i) out += QString::fromUtf8(syllables[next(std::size(syllables))]);
        const quint32 mark = next(12);
        out += mark == 0 ? QStringLiteral(". ") : mark == 1 ? QStringLiteral(", ") : QStringLiteral(" ");
    }
    out.truncate(chars);
    return out;
}

struct Figure {
    double ms = 0;
    double keptMb = 0;
};

// Shows the widget that make builds in a scroll area, until its first frame is over.
Figure firstFrame(const std::function<QWidget*()>& make) {
    QScrollArea area;
    area.resize(kWindow);
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.show();
    bench::spinUntil([] { return false; }, 50);
    const double before = heapMb();
    const qint64 start = bench::nowNs();
    QWidget* w = make();
    bench::FrameWatch watch;
    watch.watch(w);
    watch.arm();
    area.setWidget(w);
    if (!bench::spinUntil([&] { return watch.done(); }, kTimeoutMs)) {
        std::fprintf(stderr, "bench_text: no frame\n");
        std::exit(1);
    }
    return {double(watch.doneNs() - start) / 1e6, heapMb() - before};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const qsizetype largest = argc > 2 ? std::max<qsizetype>(1000, std::atoll(argv[2])) : 5000000;
    const kit::TextStyle style = kit::text(kit::metrics::bodyPx);
    struct Size {
        const char* name;
        qsizetype chars;
    };
    const Size sizes[] = {{"1 K", 1000}, {"100 K", 100000}, {"1 M", 1000000}, {"5 M", 5000000}};
    // A warm-up of both, so fonts and caches are not counted in the first round.
    firstFrame([&] { return new kit::TextLabel(paragraph(2000), style); });
    firstFrame([&] {
        auto* l = new QLabel(paragraph(2000));
        l->setWordWrap(true);
        return l;
    });

    std::printf("one paragraph in a scroll area at %d×%d, offscreen; text → first frame, and the heap kept; load %s\n",
                kWindow.width(), kWindow.height(), bench::loadAverage().constData());
    std::printf("%-34s %12s %12s %9s  %s\n", "measure", "ours", "peer", "ratio", "goal");
    for (const Size& size : sizes) {
        if (size.chars > largest) break;
        const QString text = paragraph(size.chars);
        const int n = size.chars >= 5000000 ? std::min(rounds, 3) : rounds;
        QList<double> oursMs, peerMs, ratioMs, oursMb, peerMb, layoutMs, peerLayoutMs, layoutRatio;
        for (int r = 0; r < n; ++r) {
            // The layout alone: the height at the phone's text width, as a layout asks it first.
            {
                kit::TextLabel label(text, style);
                const qint64 t0 = bench::nowNs();
                (void)label.heightForWidth(kTextWidth);
                layoutMs << double(bench::nowNs() - t0) / 1e6;
                QLabel peer(text);
                peer.setFont(style.font);
                peer.setTextFormat(Qt::PlainText);
                peer.setWordWrap(true);
                const qint64 t1 = bench::nowNs();
                (void)peer.heightForWidth(kTextWidth);
                peerLayoutMs << double(bench::nowNs() - t1) / 1e6;
                layoutRatio << layoutMs.last() / std::max(1e-6, peerLayoutMs.last());
            }
            const Figure ours = firstFrame([&] { return new kit::TextLabel(text, style); });
            const Figure peer = firstFrame([&] {
                auto* l = new QLabel(text);
                l->setFont(style.font);
                l->setTextFormat(Qt::PlainText);
                l->setWordWrap(true);
                return l;
            });
            oursMs << ours.ms;
            peerMs << peer.ms;
            ratioMs << (peer.ms > 0 ? ours.ms / peer.ms : 0);
            oursMb << ours.keptMb;
            peerMb << peer.keptMb;
        }
        const double textMb = double(size.chars) * 2 / (1024.0 * 1024.0);
        std::printf("%-34s %9.1f ms %9.1f ms %8.2f×  %s\n",
                    qPrintable(QStringLiteral("%1 chars: layout at %2 px").arg(QLatin1String(size.name)).arg(kTextWidth)),
                    bench::median(layoutMs), bench::median(peerLayoutMs), bench::median(layoutRatio),
                    size.chars == 1000000 ? "≤ 200 ms" : "linear in the length");
        std::printf("%-34s %9.1f ms %9.1f ms %8.2f×  %s\n",
                    qPrintable(QStringLiteral("%1 chars: text → first frame").arg(QLatin1String(size.name))),
                    bench::median(oursMs), bench::median(peerMs), bench::median(ratioMs),
                    "linear in the length");
        std::printf("%-34s %9.2f MB %9.2f MB %8s   the text itself: %.2f MB; goal ≤ a few times it\n",
                    qPrintable(QStringLiteral("%1 chars: heap kept").arg(QLatin1String(size.name))),
                    bench::median(oursMb), bench::median(peerMb), "", textMb);
        std::fflush(stdout);
    }
    return 0;
}
