// Resident memory of the signed-in application, as the user runs it (the dev stack in a process of its own),
// with 100, 1,000 and 10,000 recordings: 10 s after its home screen showed, and 10 s after its recordings page was
// shown at its top and after it was scrolled to the end one viewport at a time; beside a bare Qt window after the
// same time. Offscreen. Rounds alternate the programs; every ratio is pairwise (each round's ours ÷ its peer, then
// the median).
//
//   bench_memory [RECORDINGS…]   (default 100 1000 10000; KELVORA_BENCH_ROUNDS, default 3)
#include "bench/startup/probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kAfterMs = 10000;
constexpr int kReadyMs = 180000;

double residentOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double residentAfter(const bench::Program& program, const bench::Display& display) {
    bench::Run run(program, display, false);
    if (!run.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(run.failure()));
        return -1;
    }
    bench::wait(kAfterMs);
    const double mb = run.residentMb();
    if (mb < 0) std::fprintf(stderr, "%s ended before its memory was read\n", qPrintable(program.path));
    return mb;
}

// The application with its recordings page shown (at its top, or scrolled to the end), 10 s after that.
double residentOnPage(const bench::SignedInStack& stack, const bench::Display& display, int rows, bool toEnd) {
    QTemporaryDir dir;
    const QString ready = dir.filePath(QStringLiteral("ready"));
    QProcessEnvironment env = stack.env(display.env);
    env.insert(QStringLiteral("LD_PRELOAD"),
               QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libbench_scroll_end.so")));
    env.insert(QStringLiteral("KV_SCROLL_READY"), ready);
    env.insert(QStringLiteral("KV_SCROLL_ROWS"), QString::number(rows));
    if (toEnd) env.insert(QStringLiteral("KV_SCROLL_END"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(bench::kelvora().path);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(dir.filePath(QStringLiteral("stderr")));
    p.start();
    if (!p.waitForStarted(10000)) return -1;
    for (int waited = 0; waited < kReadyMs && !QFile::exists(ready); waited += 20) {
        if (p.state() == QProcess::NotRunning) break;
        bench::wait(20);
    }
    if (!QFile::exists(ready)) {
        QFile err(dir.filePath(QStringLiteral("stderr")));
        std::fprintf(stderr, "the recordings page did not get %s\n", toEnd ? "to its end" : "shown");
        if (err.open(QIODevice::ReadOnly)) std::fprintf(stderr, "%s\n", err.readAll().right(400).constData());
        return -1;
    }
    QFile at(ready);
    const QList<QByteArray> where = at.open(QIODevice::ReadOnly) ? at.readAll().trimmed().split(' ') : QList<QByteArray>();
    if (where.size() != 2 || (toEnd && (where[1].toInt() <= 0 || where[0] != where[1]))) {
        std::fprintf(stderr, "the recordings page stands at %s\n", where.join('/').constData());
        return -1;
    }
    bench::wait(kAfterMs);
    const double mb = residentOf(p.processId());
    if (mb < 0 || p.state() == QProcess::NotRunning) {
        QFile err(dir.filePath(QStringLiteral("stderr")));
        std::fprintf(stderr, "the application ended on its recordings page (exit %d)\n", p.exitCode());
        if (err.open(QIODevice::ReadOnly)) std::fprintf(stderr, "%s\n", err.readAll().right(400).constData());
        return -1;
    }
    p.kill();
    p.waitForFinished(5000);
    return mb;
}

QList<double> ratios(const QList<double>& ours, const QList<double>& peer) {
    QList<double> out;
    for (qsizetype i = 0; i < std::min(ours.size(), peer.size()); ++i) out << (peer[i] > 0 ? ours[i] / peer[i] : 0.0);
    return out;
}

// One row of the table: medians of ours and of the peer, and the median of the rounds' own ratios.
void row(const QString& measure, const QList<double>& ours, const QList<double>& peer, const QString& goal) {
    std::printf("%-58s %9.2f MB %9.2f MB %7.2f×   %s\n", qPrintable(measure), bench::median(ours), bench::median(peer),
                bench::median(ratios(ours, peer)), qPrintable(goal));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i) counts << std::max(0, atoi(argv[i]));
    if (counts.isEmpty()) counts = {100, 1000, 10000};
    const int rounds = bench::rounds(3);
    bench::Displays displays(false);
    QFile load(QStringLiteral("/proc/loadavg"));
    std::printf("load average %s (figures hold on a quiet machine: below 1)\n",
                load.open(QIODevice::ReadOnly) ? load.readAll().trimmed().constData() : "?");
    std::printf("%-58s %12s %12s %8s   %s\n", "measure", "ours", "peer", "ratio", "goal (ratio pairwise)");
    const bench::Display& display = displays.list().front();
    for (const int recordings : counts) {
        bench::SignedInStack stack(recordings);
        if (!stack.ok()) return 1;
        const bench::Program home = bench::screens(stack).home;
        QList<double> h, b, top, end;
        for (int i = 0; i < rounds; ++i) {
            const double ours = residentAfter(home, display);
            const double peer = residentAfter(bench::bareWindow(), display);
            const double atTop = residentOnPage(stack, display, recordings, false);
            const double atEnd = residentOnPage(stack, display, recordings, true);
            if (ours < 0 || peer < 0 || atTop < 0 || atEnd < 0) return 1;
            h.append(ours);
            b.append(peer);
            top.append(atTop);
            end.append(atEnd);
        }
        const QString n = QString::number(recordings);
        row(QStringLiteral("%1 rec: RSS 10 s after home vs bare window (%2)").arg(n, display.name), h, b, QStringLiteral("≤ 100 MB"));
        row(QStringLiteral("%1 rec: page scrolled to the end vs bare window").arg(n), end, b, QStringLiteral("≤ 100 MB"));
        row(QStringLiteral("%1 rec: page scrolled to the end vs at its top").arg(n), end, top,
            QStringLiteral("flat in how far it was scrolled"));
    }
    return 0;
}
