// Memory and speed of the resumable upload: uploads a file (500 MB unless told) with the application's Uploader
// to kelvora-devstack running as a process of its own, sampling this process's resident memory meanwhile, and,
// in the same run, sends the same file with curl in one request. Prints the peak memory above the idle process
// (goal: within 32 MB) and both throughputs.
//
//   bench_upload [MEGABYTES]
#include "app/data/delivery/uploader.h"
#include "app/data/repo/repo.h"
#include "backend/client.h"
#include "backend/session.h"
#include "core/launch.h"
#include "core/preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace {

const QString kKey = QStringLiteral("bench-anon-key");

// Resident memory of this process in kB, from /proc.
long residentKb(const char* field = "VmRSS:") {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Writes the file a mebibyte at a time, so making it does not raise this process's peak.
bool makeFile(const QString& path, qint64 megabytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (qint64 i = 0; i < megabytes; ++i) {
        gen.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        if (f.write(block) != block.size()) return false;
    }
    return true;
}

QCoro::Task<int> runBench(qint64 megabytes) {
    QTextStream out(stdout);
    QTemporaryDir dir;
    core::Preferences::instance().useFolder(dir.filePath(QStringLiteral("prefs")));
    const QString file = dir.filePath(QStringLiteral("rec_bench.m4a"));
    if (!makeFile(file, megabytes)) {
        out << "cannot write " << file << Qt::endl;
        co_return 1;
    }

    const quint16 port = freePort();
    QProcess devstack;
    devstack.setProgram(QStringLiteral(KELVORA_DEVSTACK));
    devstack.setArguments({QStringLiteral("--port"), QString::number(port), QStringLiteral("--anon-key"), kKey,
                           QStringLiteral("--step-ms"), QStringLiteral("600000")});
    devstack.setProcessChannelMode(QProcess::SeparateChannels);
    devstack.start();
    if (!devstack.waitForStarted(5000)) {
        out << "kelvora-devstack did not start" << Qt::endl;
        co_return 1;
    }
    QString printed;
    const auto waitFor = [&](const QRegularExpression& re) -> QCoro::Task<QRegularExpressionMatch> {
        for (int i = 0; i < 200; ++i) {
            printed += QString::fromUtf8(devstack.readAllStandardOutput());
            const auto m = re.match(printed);
            if (m.hasMatch()) co_return m;
            QTimer t;
            t.start(25);
            co_await t;
        }
        co_return QRegularExpressionMatch();
    };
    const auto started = co_await waitFor(QRegularExpression(QStringLiteral("backend\\s+(\\S+)")));
    if (!started.hasMatch()) {
        out << "kelvora-devstack printed no address" << Qt::endl;
        co_return 1;
    }
    const QString base = started.captured(1);

    backend::ClientOptions options;
    options.store = std::make_unique<backend::MemorySessionStore>();
    backend::Client client(base, kKey, std::move(options));
    client.auth().setAutoRefresh(false);
    co_await client.auth().initialize();
    app::Repo::setClient(&client);
    const QString email = QStringLiteral("bench@example.com");
    co_await client.auth().signInWithOtp(email);
    const auto code = co_await waitFor(QRegularExpression(QStringLiteral("code for bench@example.com: (\\S+)")));
    co_await client.auth().verifyOtp(email, code.captured(1));
    const QString id =
        co_await app::Repo::createRecording(std::nullopt, file, QStringLiteral("meeting"), QStringLiteral("desktop"));

    const long idleKb = residentKb();
    long peakKb = idleKb;
    QTimer sampler;
    sampler.setInterval(10);
    QObject::connect(&sampler, &QTimer::timeout, [&] { peakKb = std::max(peakKb, residentKb()); });
    sampler.start();
    QElapsedTimer clock;
    clock.start();
    co_await app::Uploader::start(id, file);
    const double ourSecs = double(clock.nsecsElapsed()) / 1e9;
    sampler.stop();
    peakKb = std::max(peakKb, residentKb());
    const auto failure = app::Uploader::state().value().value(id).error;
    if (failure) {
        out << "upload failed: " << *failure << Qt::endl;
        co_return 1;
    }

    // curl: the same bytes as one storage upload request.
    QProcess curl;
    const QString token = client.accessToken();
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                QStringLiteral("%{http_code} %{time_total}"), QStringLiteral("-X"), QStringLiteral("POST"),
                QStringLiteral("--data-binary"), QStringLiteral("@") + file, QStringLiteral("-H"),
                QStringLiteral("apikey: ") + kKey, QStringLiteral("-H"), QStringLiteral("authorization: Bearer ") + token,
                QStringLiteral("-H"), QStringLiteral("content-type: audio/mp4"), QStringLiteral("-H"),
                QStringLiteral("x-upsert: true"),
                base + QStringLiteral("/storage/v1/object/audio/") + client.auth().currentSession()->userId() +
                    QStringLiteral("/curl.m4a")});
    co_await qCoro(&curl, &QProcess::finished);
    const QStringList curlOut = QString::fromUtf8(curl.readAllStandardOutput()).split(QLatin1Char(' '));
    const double curlSecs = curlOut.value(1).toDouble();

    const double mb = double(megabytes) * 1048576.0 / 1e6;
    out << QStringLiteral("file                 %1 MB (%2 MiB)").arg(mb, 0, 'f', 1).arg(megabytes) << Qt::endl;
    out << QStringLiteral("idle resident        %1 MB").arg(idleKb / 1024.0, 0, 'f', 1) << Qt::endl;
    out << QStringLiteral("peak resident        %1 MB").arg(peakKb / 1024.0, 0, 'f', 1) << Qt::endl;
    out << QStringLiteral("peak above idle      %1 MB (goal: within 32 MB)").arg((peakKb - idleKb) / 1024.0, 0, 'f', 1)
        << Qt::endl;
    out << QStringLiteral("uploader (tus)       %1 s, %2 MB/s").arg(ourSecs, 0, 'f', 2).arg(mb / ourSecs, 0, 'f', 1)
        << Qt::endl;
    if (curlSecs > 0)
        out << QStringLiteral("curl (one request)   %1 s, %2 MB/s, status %3")
                   .arg(curlSecs, 0, 'f', 2)
                   .arg(mb / curlSecs, 0, 'f', 1)
                   .arg(curlOut.value(0))
            << Qt::endl;
    else
        out << "curl failed: " << curl.readAllStandardError() << Qt::endl;
    if (curlSecs > 0) out << QStringLiteral("ratio                %1 x curl's time").arg(ourSecs / curlSecs, 0, 'f', 2) << Qt::endl;

    app::Repo::setClient(nullptr);
    devstack.terminate();
    devstack.waitForFinished(5000);
    co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 477;  // 477 MiB = 500 MB
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: bench_upload [MEBIBYTES]\n");
        return 2;
    }
    int rc = 1;
    auto task = [](qint64 mb, int* out) -> QCoro::Task<> {
        try {
            *out = co_await runBench(mb);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
        }
        QCoreApplication::exit(0);
    };
    QTimer::singleShot(0, [&] { core::launch(task(megabytes, &rc)); });
    app.exec();
    return rc;
}
