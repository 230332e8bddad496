// Six board photos of 8000 × 8000 pixels (PNG) in one summary's photo cards, fetched on loopback from the dev stack
// (a process of its own), beside the plain decode of the same six bodies (QImage::fromData, the pictures kept).
//
//   For each round: the peak resident memory while the cards load (the high-water mark is reset first) and what
//   stays resident once they show, both above the resident memory before. Ratios are pairwise: each round's
//   ours ÷ peer, then the median.
//
//   bench_photos [ROUNDS]   (default 3); medians.
#include "app/result/figure_card.h"
#include "app/result/image_loader.h"
#include "bench/common/dev_stack.h"
#include "bench/common/measure.h"
#include "core/preferences.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace {

constexpr int kPhotos = 6;
constexpr int kSide = 8000;

// A board: chalk strokes and writing on dark green, compressible as a drawing is.
QByteArray boardPng(int n) {
    QImage img(kSide, kSide, QImage::Format_RGB32);
    img.fill(QColor(30, 60 + 8 * n, 45));
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(235, 235, 225), 18));
        for (int i = 0; i < 40; ++i) p.drawLine(300 + i * 180, 400 + (i * 397 + n * 911) % 6000, 900 + i * 170, 1200 + (i * 211) % 6400);
        QFont f;
        f.setPixelSize(260);
        p.setFont(f);
        for (int line = 0; line < 20; ++line) p.drawText(400, 600 + line * 360, QStringLiteral("F = m·a, p = m·v  (%1.%2)").arg(n).arg(line));
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

struct Round {
    double peakMb = 0;
    double keptMb = 0;
};

template <typename Fn>
Round measure(Fn fn) {
    bench::resetPeak();
    const double before = bench::residentMb();
    auto keep = fn();
    Round r;
    r.peakMb = bench::statusMb("VmHWM:") - before;
    malloc_trim(0);
    r.keptMb = bench::residentMb() - before;
    keep.reset();
    app::ImageLoader::clear();
    malloc_trim(0);
    return r;
}

double pairwise(const QList<Round>& ours, const QList<Round>& peer, double Round::*field) {
    QList<double> r;
    for (qsizetype i = 0; i < std::min(ours.size(), peer.size()); ++i) r << (ours[i].*field) / std::max(peer[i].*field, 1e-9);
    return bench::median(r);
}

void row(const char* what, const QList<Round>& rounds) {
    QList<double> peak, kept;
    for (const auto& r : rounds) {
        peak << r.peakMb;
        kept << r.keptMb;
    }
    std::printf("%-40s %9.1f MB %9.1f MB\n", what, bench::median(peak), bench::median(kept));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir prefs;
    core::Preferences::instance().useFolder(prefs.path());

    bench::DevStack stack;
    const std::unique_ptr<backend::Client> client = stack.signIn(QStringLiteral("photos@example.com"));
    const QString uid = client->auth().currentSession()->userId();
    QList<QByteArray> bodies;
    QStringList keys;
    for (int n = 0; n < kPhotos; ++n) {
        bodies << boardPng(n);
        keys << QStringLiteral("%1/rec-board/%2.png").arg(uid).arg(n + 1);
        QCoro::waitFor(client->storage().upload(QStringLiteral("photos"), keys.last(), bodies.last(), QStringLiteral("image/png")));
    }
    qint64 bytes = 0;
    for (const auto& b : bodies) bytes += b.size();
    malloc_trim(0);

    // Our cards in a shown page, until every picture is there.
    const auto ours = [&] {
        app::PhotoAddresses::clear();
        auto page = std::make_unique<QWidget>();
        auto* col = new QVBoxLayout(page.get());
        QList<app::FigureCard*> cards;
        for (const QString& key : keys) {
            app::Figure f;
            f.key = key;
            cards << new app::FigureCard(f, {}, page.get());
            col->addWidget(cards.last());
        }
        page->resize(600, 1800);
        page->show();
        const bool shown = bench::spinUntil(
            [&] {
                return std::all_of(cards.cbegin(), cards.cend(),
                                   [](const app::FigureCard* c) { return c->imageState() == app::FigureImage::State::Shown; });
            },
            180000);
        if (!shown) bench::fail("bench_photos", QStringLiteral("the cards did not show their pictures"));
        return page;
    };
    const auto peer = [&] {
        auto kept = std::make_unique<QList<QImage>>();
        for (const auto& b : bodies) kept->append(QImage::fromData(b));
        return kept;
    };

    QList<Round> a, b;
    for (int i = 0; i < rounds; ++i) {
        a << measure(ours);
        b << measure(peer);
    }
    std::printf("%d PNG photos of %d × %d (%.1f MB of PNG); %d rounds, medians, above the resident memory before\n", kPhotos,
                kSide, kSide, double(bytes) / 1048576.0, rounds);
    std::printf("%-40s %12s %12s\n", "", "peak", "kept");
    row("ours: six photo cards", a);
    row("plain decode of the six (fromData)", b);
    std::printf("%-40s %9.3f ×  %9.3f ×\n", "  ours ÷ plain, pairwise", pairwise(a, b, &Round::peakMb), pairwise(a, b, &Round::keptMb));
    return 0;
}
