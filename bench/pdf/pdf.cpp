// The PDF of a three-hour recording in the full template (3,000 segments, 40 key points, ten board photos of a
// phone's size fetched from the fake backend on loopback, served from a thread of its own so its work is not counted
// as ours), beside Qt's own QTextDocument::print of the same transcript to a QPdfWriter, in the same run.
//
//   1. Time from PdfExport::build to the finished bytes; ours also without photos (the layout and painting alone)
//      and the photos' fetch alone.
//   2. Peak resident memory while building: the process's high-water mark is reset before each build and read
//      after it, above the resident memory before it. The fake's stored photos are in memory before either starts.
//
//   bench_pdf [ROUNDS]   (default 5); medians.
#include "app/data/repo/repo.h"
#include "app/result/pdf_export.h"
#include "app/result/pdf_figures.h"
#include "backend/client.h"
#include "backend/session.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "fakes/long_recording.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

const QString kEmail = QStringLiteral("bench@example.com");

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench_pdf: %s\n", qPrintable(what));
    std::exit(1);
}

double median(QList<double> v) {
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double statusMb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qsizetype(strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Starts a new high-water mark at the present resident size (Linux: "5" to clear_refs).
void resetPeak() {
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly) || f.write("5") != 1) fail(QStringLiteral("cannot reset the memory high-water mark"));
}

struct Measure {
    double ms = 0;
    double peakMb = 0;  // above the resident size before
    double peakTotalMb = 0;
    qint64 bytes = 0;
};

template <typename Fn>
Measure measure(Fn fn) {
    resetPeak();
    const double before = statusMb("VmRSS:");
    QElapsedTimer t;
    t.start();
    const qint64 bytes = fn();
    Measure m{double(t.nsecsElapsed()) / 1e6, 0, 0, bytes};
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

// The fake backend with the lecture and its photos in it, answering from its own thread.
struct Backend {
    fakes::FakeBackend* fake = new fakes::FakeBackend(QStringLiteral("bench-anon-key"));
    QThread thread;
    QString url;

    Backend() {
        thread.start();
        fake->moveToThread(&thread);
        quint16 port = 0;
        QMetaObject::invokeMethod(fake, [&] { port = fake->listen(); }, Qt::BlockingQueuedConnection);
        if (!port) fail(QStringLiteral("the fake backend does not listen"));
        url = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }
    ~Backend() {
        QMetaObject::invokeMethod(fake, [this] { delete fake; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    template <typename Fn>
    void call(Fn fn) {
        QMetaObject::invokeMethod(fake, fn, Qt::BlockingQueuedConnection);
    }
};

// The transcript as the peer is given it: one paragraph a turn, the time and the speaker first.
QString transcriptText(const app::Recording& r, const QList<app::Segment>& segments) {
    QStringList turns;
    for (const app::Turn& t : app::groupTurns(segments))
        turns << QStringLiteral("%1  %2\n%3").arg(r.speakerName(t.speaker), app::fmtMs(t.startMs), t.texts.join(QLatin1Char(' ')));
    return turns.join(QStringLiteral("\n\n"));
}

int pageCount(const QByteArray& pdf) { return int(pdf.count("/Type /Page\n")) + int(pdf.count("/Type /Page ")); }

void row(const char* what, const QList<Measure>& runs) {
    QList<double> ms, peak, total;
    for (const auto& m : runs) {
        ms << m.ms;
        peak << m.peakMb;
        total << m.peakTotalMb;
    }
    std::printf("%-44s %9.0f ms %9.1f MB %9.1f MB %9.0f kB\n", what, median(ms), median(peak), median(total),
                double(runs.last().bytes) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir prefs;
    core::Preferences::instance().useFolder(prefs.path());

    Backend server;
    backend::ClientOptions options;
    options.store = std::make_unique<backend::MemorySessionStore>();
    backend::Client client(server.url, QStringLiteral("bench-anon-key"), std::move(options));
    client.auth().setAutoRefresh(false);
    QCoro::waitFor(client.auth().initialize());
    app::Repo::setClient(&client);
    QCoro::waitFor(client.auth().signInWithOtp(kEmail));
    QString code;
    server.call([&] { code = server.fake->lastCode(kEmail); });
    QCoro::waitFor(client.auth().verifyOtp(kEmail, code));
    const QString uid = client.auth().currentSession()->userId();

    const fakes::LongRecording rows = fakes::longRecording(uid);
    const app::Recording recording = app::Recording::fromMap(rows.recording);
    const app::Summary summary = app::Summary::fromMap(rows.summary);
    QList<app::Segment> segments;
    for (const auto& v : rows.segments) segments.append(app::Segment::fromMap(v.toObject()));
    qint64 photoBytes = 0;
    QList<QByteArray> photos;
    for (int n = 0; n < summary.figures.size(); ++n) {
        const QByteArray photo = boardPhoto(n);
        photos << photo;
        photoBytes += photo.size();
        server.call([&] { server.fake->putObject(QStringLiteral("photos"), *summary.figures[n].key, photo, QStringLiteral("image/jpeg")); });
    }
    app::Summary noFigures = summary;
    noFigures.figures.clear();
    const QString text = transcriptText(recording, segments);

    const auto ours = [&](const app::Summary& s) {
        return [&, s] {
            const QByteArray pdf = QCoro::waitFor(app::PdfExport::build(recording, s, segments, app::PdfTemplate::full, QStringLiteral("Линейная алгебра")));
            if (pdf.isEmpty()) fail(QStringLiteral("no PDF"));
            return qint64(pdf.size());
        };
    };
    const auto peer = [&] {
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

    // One build first, so fonts are loaded and the first connection is made outside the figures.
    const QByteArray warm = QCoro::waitFor(app::PdfExport::build(recording, summary, segments, app::PdfTemplate::full, std::nullopt));
    const auto fetch = [&] {
        const app::pdf::Pictures pictures = QCoro::waitFor(app::pdf::fetchPictures(summary.figures));
        qint64 bytes = 0;
        for (const auto& p : pictures) bytes += p.encoded.size();
        if (pictures.size() != summary.figures.size()) fail(QStringLiteral("not every photo arrived"));
        return bytes;
    };
    const auto prepare = [&] {
        qint64 bytes = 0;
        for (const auto& p : photos) bytes += app::pdf::preparePicture(p)->encoded.size();
        return bytes;
    };
    QList<Measure> a, b, c, d, e;
    for (int i = 0; i < rounds; ++i) {
        a << measure(ours(summary));
        b << measure(ours(noFigures));
        d << measure(fetch);
        e << measure(prepare);
        c << measure(peer);
    }

    std::printf("three-hour recording: %lld segments, %lld characters of transcript, %lld key points, %lld photos "
                "(%.1f MB of JPEG, 4032×3024); %d rounds, medians\n",
                static_cast<long long>(segments.size()), static_cast<long long>(text.size()),
                static_cast<long long>(summary.keyPoints.size()), static_cast<long long>(summary.figures.size()),
                double(photoBytes) / 1048576.0, rounds);
    std::printf("our PDF: %d pages\n", pageCount(warm));
    std::printf("%-44s %12s %12s %12s %12s\n", "", "time", "peak above", "peak total", "file");
    row("ours: full template with photos", a);
    row("ours: full template without photos", b);
    row("  of which: fetching and preparing the photos", d);
    row("  preparing the ten photos one by one", e);
    row("Qt: QTextDocument::print, transcript only", c);
    return 0;
}
