// The PDF of a recording in the full template at one, three and ten hours (1,000 / 3,000 / 10,000 segments of the
// fixture's three-hour lecture, repeated as needed, 40 key points), beside Qt's own QTextDocument::print of the same
// transcript to a QPdfWriter, in the same run and in turns; then the three-hour one with its ten board photos of a
// phone's size fetched on loopback from the dev stack (a process of its own, so its work and memory are not ours).
//
//   For each: the time from PdfExport::build to the finished bytes, the CPU time of all of this process's threads,
//   the peak resident memory while building (the high-water mark is reset before each build and read after it,
//   above the resident memory before it), and the longest the UI thread went without running its event loop (a
//   5-ms timer's longest gap). Ratios are pairwise: each round's ours ÷ peer, then the median.
//
//   bench_pdf [ROUNDS]   (default 5); medians.
#include "app/data/records/durations.h"
#include "app/data/repo/repo.h"
#include "app/result/pdf_export.h"
#include "app/result/pdf_figures.h"
#include "backend/client.h"
#include "backend/session.h"
#include "bench/common/dev_stack.h"
#include "bench/common/measure.h"
#include "core/preferences.h"
#include "fakes/long_recording.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sys/resource.h>

namespace {

const QString kEmail = QStringLiteral("bench@example.com");

using bench::median;
using bench::resetPeak;
using bench::statusMb;

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench_pdf: %s\n", qPrintable(what));
    std::exit(1);
}

// CPU time of every thread of this process so far.
double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct Measure {
    double ms = 0;
    double cpuMs = 0;
    double peakMb = 0;  // above the resident size before
    double peakTotalMb = 0;
    double stallMs = 0;  // the longest gap of the UI thread's 5-ms timer
    qint64 bytes = 0;
};

template <typename Fn>
Measure measure(Fn fn) {
    resetPeak();
    const double before = statusMb("VmRSS:");
    QElapsedTimer t;
    QElapsedTimer gap;
    double stall = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        stall = std::max(stall, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    });
    tick.start(5);
    const double cpu = cpuMs();
    t.start();
    gap.start();
    const qint64 bytes = fn();
    Measure m{double(t.nsecsElapsed()) / 1e6, cpuMs() - cpu, 0, 0, 0, bytes};
    // A call that never returned to the event loop stalled it for all of its time.
    m.stallMs = std::max(stall, double(gap.nsecsElapsed()) / 1e6);
    m.peakTotalMb = statusMb("VmHWM:");
    m.peakMb = m.peakTotalMb - before;
    return m;
}

// A phone photo of a board: 4032 × 3024, with noise so it compresses as a photo does.
QByteArray boardPhoto(int n) {
    QImage img(4032, 3024, QImage::Format_RGB32);
    quint32 rng = 977u * quint32(n) + 1u;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            rng = rng * 1664525u + 1013904223u;
            const int noise = int(rng >> 27);
            const int g = 40 + (x * 60 / img.width()) + ((x / 300 + y / 200) % 7 == n % 7 ? 150 : 0) + noise;
            line[x] = qRgb(std::min(255, g / 2 + 10 * n), std::min(255, g), std::min(255, g / 2 + 40));
        }
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 88);
    return bytes;
}

// The transcript as the peer is given it: one paragraph a turn, the time and the speaker first.
QString transcriptText(const app::Recording& r, const QList<app::Segment>& segments) {
    QStringList turns;
    for (const app::Turn& t : app::groupTurns(segments))
        turns << QStringLiteral("%1  %2\n%3").arg(r.speakerName(t.speaker), app::fmtMs(t.startMs), t.texts.join(QLatin1Char(' ')));
    return turns.join(QStringLiteral("\n\n"));
}

int pageCount(const QByteArray& pdf) { return int(pdf.count("/Type /Page\n")) + int(pdf.count("/Type /Page ")); }

void row(const QString& what, const QList<Measure>& runs) {
    QList<double> ms, cpu, peak, total, stall;
    for (const auto& m : runs) {
        ms << m.ms;
        cpu << m.cpuMs;
        peak << m.peakMb;
        total << m.peakTotalMb;
        stall << m.stallMs;
    }
    std::printf("%-44s %9.0f ms %9.0f ms %9.1f MB %9.1f MB %9.0f ms %9.0f kB\n", qPrintable(what), median(ms), median(cpu),
                median(peak), median(total), median(stall), double(runs.last().bytes) / 1024);
}

// Each round's ours ÷ peer, then the median.
double pairwise(const QList<Measure>& ours, const QList<Measure>& peer, double Measure::*field) {
    QList<double> r;
    for (qsizetype i = 0; i < std::min(ours.size(), peer.size()); ++i) r << (ours[i].*field) / std::max(peer[i].*field, 1e-9);
    return median(r);
}

// n segments: the fixture's, repeated after its end as often as needed.
QList<app::Segment> segmentsOf(const QList<app::Segment>& base, int n) {
    QList<app::Segment> out;
    out.reserve(n);
    const qint64 span = base.last().startMs + 10000;
    for (int i = 0; i < n; ++i) {
        app::Segment s = base[i % base.size()];
        s.id = i + 1;
        s.startMs += span * (i / base.size());
        out.append(s);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir prefs;
    core::Preferences::instance().useFolder(prefs.path());

    bench::DevStack stack;
    const std::unique_ptr<backend::Client> signedIn = stack.signIn(kEmail);
    backend::Client& client = *signedIn;
    const QString uid = client.auth().currentSession()->userId();

    const fakes::LongRecording rows = fakes::longRecording(uid);
    const app::Recording recording = app::Recording::fromMap(rows.recording);
    const app::Summary summary = app::Summary::fromMap(rows.summary);
    QList<app::Segment> segments;
    for (const auto& v : rows.segments) segments.append(app::Segment::fromMap(v.toObject()));
    qint64 photoBytes = 0;

    for (int n = 0; n < summary.figures.size(); ++n) {
        const QByteArray photo = boardPhoto(n);
        photoBytes += photo.size();
        QCoro::waitFor(client.storage().upload(QStringLiteral("photos"), *summary.figures[n].key, photo, QStringLiteral("image/jpeg")));
    }
    app::Summary noFigures = summary;
    noFigures.figures.clear();

    const auto ours = [&](const app::Summary& s, const QList<app::Segment>& segs) {
        return [&, s, segs] {
            const QByteArray pdf = QCoro::waitFor(app::PdfExport::build(recording, s, segs, app::PdfTemplate::full, QStringLiteral("Линейная алгебра")));
            if (pdf.isEmpty()) fail(QStringLiteral("no PDF"));
            return qint64(pdf.size());
        };
    };
    const auto peer = [&](const QString& text) {
        return [&, text] {
            QByteArray pdf;
            {
                QBuffer buffer(&pdf);
                buffer.open(QIODevice::WriteOnly);
                QPdfWriter writer(&buffer);
                writer.setPageSize(QPageSize(QPageSize::A4));
                QTextDocument doc;
                doc.setPlainText(text);
                doc.print(&writer);
            }
            return qint64(pdf.size());
        };
    };

    // One build first, so fonts are loaded and the first connection is made outside the figures.
    const QByteArray warm = QCoro::waitFor(app::PdfExport::build(recording, summary, segments, app::PdfTemplate::full, std::nullopt));
    std::printf("fixture: %lld key points, %lld photos (%.1f MB of JPEG, 4032×3024); %d rounds, medians; our 3-hour PDF: %d pages\n",
                static_cast<long long>(summary.keyPoints.size()), static_cast<long long>(summary.figures.size()),
                double(photoBytes) / 1048576.0, rounds, pageCount(warm));
    std::printf("%-44s %12s %12s %12s %12s %12s %12s\n", "", "time", "CPU (all)", "peak above", "peak total", "UI stall", "file");
    for (const int hours : {1, 3, 10}) {
        const QList<app::Segment> segs = segmentsOf(segments, hours * 1000);
        const QString text = transcriptText(recording, segs);
        QList<Measure> a, c;
        for (int i = 0; i < rounds; ++i) {
            a << measure(ours(noFigures, segs));
            c << measure(peer(text));
        }
        row(QStringLiteral("ours: %1 h, %2 segments").arg(hours).arg(segs.size()), a);
        row(QStringLiteral("Qt: QTextDocument::print, %1 h").arg(hours), c);
        std::printf("%-44s %9.2f ×  %9.2f ×  %9.2f ×\n", "  ours ÷ Qt, pairwise", pairwise(a, c, &Measure::ms),
                    pairwise(a, c, &Measure::cpuMs), pairwise(a, c, &Measure::peakMb));
    }

    const auto fetch = [&] {
        const app::pdf::Pictures pictures = QCoro::waitFor(app::pdf::fetchPictures(summary.figures));
        qint64 bytes = 0;
        for (const auto& p : pictures) bytes += p.encoded.size();
        if (pictures.size() != summary.figures.size()) fail(QStringLiteral("not every photo arrived"));
        return bytes;
    };
    QList<Measure> withPhotos, fetching;
    for (int i = 0; i < rounds; ++i) {
        withPhotos << measure(ours(summary, segments));
        fetching << measure(fetch);
    }
    row(QStringLiteral("ours: 3 h with the ten photos"), withPhotos);
    row(QStringLiteral("  of which: fetching and preparing the photos"), fetching);
    return 0;
}
