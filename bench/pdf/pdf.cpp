// The PDF of a three-hour recording in the full template (3,000 segments, 40 key points, ten board photos of a
// phone's size fetched on loopback from the dev stack, a process of its own so its work and memory are not counted
// as ours), beside Qt's own QTextDocument::print of the same transcript to a QPdfWriter, in the same run.
//
//   1. Time from PdfExport::build to the finished bytes (and the CPU time of all of this process's threads); ours also without photos (the layout and painting alone)
//      and the photos' fetch alone.
//   2. Peak resident memory while building: the process's high-water mark is reset before each build and read
//      after it, above the resident memory before it.
//
//   bench_pdf [ROUNDS]   (default 5); medians.
#include "app/data/repo/repo.h"
#include "app/result/pdf_export.h"
#include "app/result/pdf_figures.h"
#include "backend/client.h"
#include "backend/session.h"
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
const QString kKey = QStringLiteral("bench-anon-key");

using bench::median;
using bench::statusMb;

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench_pdf: %s\n", qPrintable(what));
    std::exit(1);
}

// Starts a new high-water mark at the present resident size (Linux: "5" to clear_refs).
void resetPeak() {
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly) || f.write("5") != 1) fail(QStringLiteral("cannot reset the memory high-water mark"));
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
    qint64 bytes = 0;
};

template <typename Fn>
Measure measure(Fn fn) {
    resetPeak();
    const double before = statusMb("VmRSS:");
    QElapsedTimer t;
    const double cpu = cpuMs();
    t.start();
    const qint64 bytes = fn();
    Measure m{double(t.nsecsElapsed()) / 1e6, cpuMs() - cpu, 0, 0, bytes};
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

// A dev stack of its own, as a process of its own, so its memory and work are not counted as ours.
class Stack {
public:
    explicit Stack(quint16 port) {
        process_.setProgram(QStringLiteral(KELVORA_DEVSTACK));
        process_.setArguments({QStringLiteral("--port"), QString::number(port), QStringLiteral("--anon-key"), kKey,
                               QStringLiteral("--step-ms"), QStringLiteral("600000")});
        process_.start();
        if (!process_.waitForStarted(5000)) fail(QStringLiteral("kelvora-devstack did not start"));
    }
    ~Stack() {
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
    }
    // The first capture of re in what the dev stack printed, waiting for it.
    QString printed(const QRegularExpression& re) {
        for (int i = 0; i < 400; ++i) {
            output_ += QString::fromUtf8(process_.readAllStandardOutput());
            if (const auto m = re.match(output_); m.hasMatch()) return m.captured(1);
            process_.waitForReadyRead(25);
        }
        fail(QStringLiteral("kelvora-devstack did not print %1").arg(re.pattern()));
    }

private:
    QProcess process_;
    QString output_;
};

quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The transcript as the peer is given it: one paragraph a turn, the time and the speaker first.
QString transcriptText(const app::Recording& r, const QList<app::Segment>& segments) {
    QStringList turns;
    for (const app::Turn& t : app::groupTurns(segments))
        turns << QStringLiteral("%1  %2\n%3").arg(r.speakerName(t.speaker), app::fmtMs(t.startMs), t.texts.join(QLatin1Char(' ')));
    return turns.join(QStringLiteral("\n\n"));
}

int pageCount(const QByteArray& pdf) { return int(pdf.count("/Type /Page\n")) + int(pdf.count("/Type /Page ")); }

void row(const char* what, const QList<Measure>& runs) {
    QList<double> ms, cpu, peak, total;
    for (const auto& m : runs) {
        ms << m.ms;
        cpu << m.cpuMs;
        peak << m.peakMb;
        total << m.peakTotalMb;
    }
    std::printf("%-44s %9.0f ms %9.0f ms %9.1f MB %9.1f MB %9.0f kB\n", what, median(ms), median(cpu), median(peak), median(total),
                double(runs.last().bytes) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir prefs;
    core::Preferences::instance().useFolder(prefs.path());

    Stack stack(freePort());
    const QString url = stack.printed(QRegularExpression(QStringLiteral("backend\\s+(\\S+)")));
    backend::ClientOptions options;
    options.store = std::make_unique<backend::MemorySessionStore>();
    backend::Client client(url, kKey, std::move(options));
    client.auth().setAutoRefresh(false);
    QCoro::waitFor(client.auth().initialize());
    app::Repo::setClient(&client);
    QCoro::waitFor(client.auth().signInWithOtp(kEmail));
    const QString code = stack.printed(QRegularExpression(QStringLiteral("code for bench@example.com: (\\S+)")));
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
        QCoro::waitFor(client.storage().upload(QStringLiteral("photos"), *summary.figures[n].key, photo, QStringLiteral("image/jpeg")));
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
    std::printf("%-44s %12s %12s %12s %12s %12s\n", "", "time", "CPU (all)", "peak above", "peak total", "file");
    row("ours: full template with photos", a);
    row("ours: full template without photos", b);
    row("  of which: fetching and preparing the photos", d);
    row("  preparing the ten photos one by one", e);
    row("Qt: QTextDocument::print, transcript only", c);
    return 0;
}
