// Speed and memory of the resumable upload: uploads a file (500 MB unless told) with the application's Uploader to
// kelvora-devstack running as a process of its own, and sends the same file with curl as one streamed storage
// upload, in alternating rounds (ours first in odd rounds, curl first in even ones). Every measurement gets a fresh
// dev stack, so neither side meets a server already holding the other's data. curl's figure is the wall time of its
// process, reading the file included, with "Expect: 100-continue" off (the fake never answers it, and curl would
// wait a second for it). Prints the medians, the ratio (curl's time ÷ ours, each round's, then their median; goal:
// at least 0.85) and, beside them, this process's peak resident memory above its idle figure (goal: within 32 MB).
// The dev stack's CPU time is printed beside each figure: near the wall time it shows a busy server, well below it
// a server waiting for us.
//
//   bench_upload [MEBIBYTES [ROUNDS]]
#include "app/data/delivery/uploader.h"
#include "app/data/repo/repo.h"
#include "app/data/storage/local_files.h"
#include "backend/client.h"
#include "backend/session.h"
#include "core/launch.h"
#include "core/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kKey = QStringLiteral("bench-anon-key");
const QString kEmail = QStringLiteral("bench@example.com");

// Resident memory of this process in kB, from /proc.
long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Writes the file a mebibyte at a time, so making it does not raise this process's peak.
bool makeFile(const QString& path, qint64 mebibytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (qint64 i = 0; i < mebibytes; ++i) {
        gen.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        if (f.write(block) != block.size()) return false;
    }
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QCoro::Task<> pause(int ms) {
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
}

// A dev stack of its own with one signed-in user; stopped when this goes away.
class Stack {
public:
    ~Stack() {
        if (app::Repo::hasClient() && &app::Repo::sb() == client_.get()) app::Repo::setClient(nullptr);
        client_.reset();
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
    }

    // Starts the dev stack and signs in; throws when either fails.
    QCoro::Task<> start() {
        process_.setProgram(QStringLiteral(KELVORA_DEVSTACK));
        process_.setArguments({QStringLiteral("--port"), QString::number(freePort()), QStringLiteral("--anon-key"), kKey,
                               QStringLiteral("--step-ms"), QStringLiteral("600000")});
        process_.start();
        if (!process_.waitForStarted(5000)) throw std::runtime_error("kelvora-devstack did not start");
        const auto started = co_await printed(QRegularExpression(QStringLiteral("backend\\s+(\\S+)")));
        backend::ClientOptions options;
        options.store = std::make_unique<backend::MemorySessionStore>();
        client_ = std::make_unique<backend::Client>(started.captured(1), kKey, std::move(options));
        client_->auth().setAutoRefresh(false);
        co_await client_->auth().initialize();
        app::Repo::setClient(client_.get());
        co_await client_->auth().signInWithOtp(kEmail);
        const auto code = co_await printed(QRegularExpression(QStringLiteral("code for bench@example.com: (\\S+)")));
        co_await client_->auth().verifyOtp(kEmail, code.captured(1));
    }

    backend::Client& client() { return *client_; }

    // CPU seconds the dev stack has used so far, from /proc: beside the wall time it tells a busy server from one
    // that waits for its client.
    [[nodiscard]] double cpuSeconds() const {
        QFile f(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        const QByteArray stat = f.readAll();
        // The fields after the command name, which is in parentheses and may hold spaces.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        const double ticks = double(sysconf(_SC_CLK_TCK));
        return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
    }

private:
    QCoro::Task<QRegularExpressionMatch> printed(QRegularExpression re) {
        for (int i = 0; i < 400; ++i) {
            output_ += QString::fromUtf8(process_.readAllStandardOutput());
            auto m = re.match(output_);
            if (m.hasMatch()) co_return m;
            co_await pause(25);
        }
        throw std::runtime_error("kelvora-devstack did not print " + re.pattern().toStdString());
    }

    QProcess process_;
    QString output_;
    std::unique_ptr<backend::Client> client_;
};

struct Run {
    double secs = 0;
    double serverCpu = 0;
};

struct Memory {
    long idleKb = -1;
    long peakKb = -1;
};

// One upload by the application's uploader. Samples the resident memory meanwhile.
QCoro::Task<Run> ours(const QString& file, Memory& memory) {
    Stack stack;
    co_await stack.start();
    const QString id =
        co_await app::Repo::createRecording(std::nullopt, file, QStringLiteral("meeting"), QStringLiteral("desktop"));
    if (memory.idleKb < 0) memory.idleKb = residentKb();
    long peak = residentKb();
    QTimer sampler;
    sampler.setInterval(5);
    QObject::connect(&sampler, &QTimer::timeout, &sampler, [&peak] { peak = std::max(peak, residentKb()); });
    sampler.start();
    // A finished upload publishes its whole progress before it forgets the recording's state.
    double finished = 0;
    app::Uploader::state().subscribe(&sampler, [&finished, id](const app::UploadStates& states) {
        finished = std::max(finished, states.value(id).progress);
    });
    const double cpu = stack.cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    co_await app::Uploader::start(id, file);
    const Run run{double(clock.nsecsElapsed()) / 1e9, stack.cpuSeconds() - cpu};
    sampler.stop();
    memory.peakKb = std::max({memory.peakKb, peak, residentKb()});
    if (const auto failure = app::Uploader::state().value().value(id).error)
        throw std::runtime_error("upload failed: " + failure->toStdString());
    // A file the uploader refuses (not one of the application's own) ends at once without an error.
    if (finished < 1.0) throw std::runtime_error("the upload did not finish");
    co_return run;
}

// The same bytes as one storage upload by curl, streamed from the file; timed as the whole process.
QCoro::Task<Run> peer(const QString& file) {
    Stack stack;
    co_await stack.start();
    backend::Client& client = stack.client();
    const QString target = client.storageRoot() + QStringLiteral("/object/audio/") +
                           client.auth().currentSession()->userId() + QStringLiteral("/curl.m4a");
    QProcess curl;
    curl.setProgram(QStringLiteral("curl"));
    curl.setArguments({QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                       QStringLiteral("%{http_code}"), QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-T"),
                       file, QStringLiteral("-H"), QStringLiteral("Expect:"), QStringLiteral("-H"),
                       QStringLiteral("apikey: ") + kKey, QStringLiteral("-H"),
                       QStringLiteral("authorization: Bearer ") + client.accessToken(), QStringLiteral("-H"),
                       QStringLiteral("content-type: audio/mp4"), QStringLiteral("-H"), QStringLiteral("x-upsert: true"),
                       target});
    const double cpu = stack.cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    curl.start();
    if (!curl.waitForStarted(10000)) throw std::runtime_error("curl did not start: " + curl.errorString().toStdString());
    co_await qCoro(&curl, &QProcess::finished);
    const Run run{double(clock.nsecsElapsed()) / 1e9, stack.cpuSeconds() - cpu};
    const QByteArray status = curl.readAllStandardOutput().trimmed();
    if (curl.exitCode() != 0 || status != "200")
        throw std::runtime_error("curl failed: " + status.toStdString() + " " + curl.readAllStandardError().toStdString());
    co_return run;
}

QString list(const std::vector<double>& v) {
    QStringList parts;
    for (double x : v) parts << QString::number(x, 'f', 2);
    return parts.join(QLatin1Char(' '));
}

QCoro::Task<int> runBench(qint64 mebibytes, int rounds) {
    QTextStream out(stdout);
    QTemporaryDir dir;
    core::Preferences::instance().useFolder(dir.filePath(QStringLiteral("prefs")));
    // The uploader sends only files of the application's own recordings folder: a private home holds it.
    qputenv("HOME", QFile::encodeName(dir.path()));
    qunsetenv("XDG_CONFIG_HOME");
    const QString file = QDir((co_await app::LocalFiles::dir())).filePath(QStringLiteral("rec_bench.m4a"));
    if (!makeFile(file, mebibytes)) {
        out << "cannot write " << file << Qt::endl;
        co_return 1;
    }
    const double mb = double(mebibytes) * 1048576.0 / 1e6;
    out << QStringLiteral("upload of %1 MB (%2 MiB), %3 alternating rounds against a fresh dev stack each")
               .arg(mb, 0, 'f', 1)
               .arg(mebibytes)
               .arg(rounds)
        << Qt::endl;

    std::vector<double> project;
    std::vector<double> curl;
    std::vector<double> projectServer;
    std::vector<double> curlServer;
    Memory memory;
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool mine = (turn == 0) == oursFirst;
            Run run;
            if (mine) run = co_await ours(file, memory);
            else run = co_await peer(file);
            (mine ? project : curl).push_back(run.secs);
            (mine ? projectServer : curlServer).push_back(run.serverCpu);
            out << QStringLiteral("  round %1  %2 %3 s  (dev stack CPU %4 s)")
                       .arg(round + 1)
                       .arg(mine ? "uploader" : "curl    ")
                       .arg(run.secs, 0, 'f', 2)
                       .arg(run.serverCpu, 0, 'f', 2)
                << Qt::endl;
        }
    }

    const auto summary = [&](const char* who, const std::vector<double>& secs, const std::vector<double>& server) {
        const double m = median(secs);
        out << QStringLiteral("%1 %2 s  %3 MB/s  dev stack CPU %4 s   rounds: %5")
                   .arg(QLatin1String(who), -29)
                   .arg(m, 0, 'f', 2)
                   .arg(mb / m, 0, 'f', 1)
                   .arg(median(server), 0, 'f', 2)
                   .arg(list(secs))
            << Qt::endl;
        return m;
    };
    const double p = summary("uploader (tus, 6 MiB chunks)", project, projectServer);
    const double c = summary("curl (one streamed request)", curl, curlServer);
    // Pairwise: each round's curl time ÷ ours of the same round, then the median.
    std::vector<double> ratios;
    for (size_t i = 0; i < project.size() && i < curl.size(); ++i)
        if (project[i] > 0) ratios.push_back(curl[i] / project[i]);
    out << QStringLiteral("ratio (curl's time / ours)    %1 (median of the rounds' ratios; of the medians %2; goal: at least 0.85)")
               .arg(median(ratios), 0, 'f', 2)
               .arg(c / p, 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("peak memory above idle        %1 MB (goal: within 32 MB; idle %2 MB, peak %3 MB)")
               .arg((memory.peakKb - memory.idleKb) / 1024.0, 0, 'f', 1)
               .arg(memory.idleKb / 1024.0, 0, 'f', 1)
               .arg(memory.peakKb / 1024.0, 0, 'f', 1)
        << Qt::endl;
    co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 mebibytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 477;  // 477 MiB = 500 MB
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    if (mebibytes <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_upload [MEBIBYTES [ROUNDS]]\n");
        return 2;
    }
    int rc = 1;
    auto task = [](qint64 mib, int n, int* result) -> QCoro::Task<> {
        try {
            *result = co_await runBench(mib, n);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
        }
        QCoreApplication::exit(0);
    };
    QTimer::singleShot(0, &app, [&] { core::launch(task(mebibytes, rounds, &rc)); });
    app.exec();
    return rc;
}
