// What a spoken reply costs the application: a hostile 200 MB answer to a voice turn (sent in chunks, its length
// not announced) and a spoken reply of 6 MB within the cap, each taken by the application's API client and, beside
// it, by a plain QNetworkAccessManager that reads the reply whole and decodes it on its event loop, as a client
// without caps does. Each side runs as a child process of its own; this process serves the reply (made up as it is
// sent) and reads the child's resident memory from /proc, idle before the request and at its peak (VmHWM) after
// it. The child reports the longest stall of its event loop while the reply came in (the largest gap of a 5-ms
// timer). Rounds alternate which side goes first; medians are printed.
//
//   bench_replies [ROUNDS]
//   bench_replies --serve                 only the hostile server, its address printed (to look at a client by hand)
#include "app/data/api/api.h"
#include "core/config.h"
#include "support/endless_reply.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>
#include <vector>

namespace {

long statusKb(qint64 pid, const char* field) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    return -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- the child: one request, then it waits to be read and told to go ----

QCoro::Task<QString> ours() {
    try {
        const QJsonObject reply = co_await app::Api::voiceTurn({});
        // What the player does with it: the audio decoded.
        const QByteArray mp3 = QByteArray::fromBase64(reply.value(QStringLiteral("audio")).toString().toLatin1());
        co_return QStringLiteral("ok %1").arg(mp3.size());
    } catch (const std::exception& e) {
        co_return QStringLiteral("refused: %1").arg(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<QString> peer(QString url) {
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(url + QStringLiteral("/voice/turn")));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(nam.post(req, QByteArrayLiteral("{}")));
    co_await reply.get();
    const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
    const QByteArray mp3 = QByteArray::fromBase64(o.value(QStringLiteral("audio")).toString().toLatin1());
    co_return QStringLiteral("ok %1").arg(mp3.size());
}

int child(const QString& side, const QString& url) {
    core::mutableConfig().apiUrl = url;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 1;

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    ticker.start(5);
    QString result;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        // Two awaits in one conditional expression both run with GCC 12: one statement each.
        if (side == QLatin1String("ours")) result = co_await ours();
        else result = co_await peer(url);
        done = true;
        QCoreApplication::quit();
    };
    auto task = run();
    if (!done) QCoreApplication::exec();
    std::printf("done %lld %ld %s\n", static_cast<long long>(worst), statusKb(QCoreApplication::applicationPid(), "VmHWM:"),
                qPrintable(result));
    std::fflush(stdout);
    if (!std::fgets(line, sizeof line, stdin)) return 0;
    return 0;
}

// ---- the parent ----

struct Figures {
    long idleKb = 0;
    long peakKb = 0;
    long stallMs = 0;
    QString result;
};

Figures measure(const QString& side, testing::EndlessReply& server) {
    QProcess p;
    p.setProgram(QCoreApplication::applicationFilePath());
    p.setArguments({QStringLiteral("--child"), side, server.url()});
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start();
    Figures f;
    auto readLine = [&]() -> QByteArray {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(120000)) return {};
        return p.readLine().trimmed();
    };
    if (readLine() != "ready") qFatal("the child did not start");
    f.idleKb = statusKb(p.processId(), "VmRSS:");
    p.write("go\n");
    // The server lives on this event loop: turn it while the child works.
    QByteArray reply;
    while (!p.canReadLine()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        p.waitForReadyRead(1);
    }
    reply = p.readLine().trimmed();
    f.peakKb = statusKb(p.processId(), "VmHWM:");
    p.write("quit\n");
    p.closeWriteChannel();
    p.waitForFinished(10000);
    const QList<QByteArray> parts = reply.split(' ');
    f.stallMs = parts.value(1).toLong();
    f.result = QString::fromUtf8(parts.mid(3).join(' ')) + QStringLiteral(" (own peak %1 MB)").arg(parts.value(2).toLong() / 1024);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child")) return child(args.value(2), args.value(3));
    if (args.value(1) == QLatin1String("--serve")) {
        testing::EndlessReply server;
        server.size = 200LL << 20;
        server.announced = false;
        std::printf("%s\n", qPrintable(server.url()));
        std::fflush(stdout);
        return app.exec();
    }
    const int rounds = std::max(1, args.value(1, QStringLiteral("3")).toInt());

    struct Case {
        const char* name;
        qint64 bytes;
        bool announced;
    };
    const Case cases[] = {{"hostile 200 MB voice turn, in chunks", 200LL << 20, false},
                          {"spoken reply of 6 MB", 6LL << 20, true}};
    for (const Case& c : cases) {
        testing::EndlessReply server;
        server.size = c.bytes;
        server.announced = c.announced;
        std::vector<double> oursPeak, peerPeak, oursStall, peerStall;
        QString oursResult, peerResult;
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < 2; ++k) {
                const bool oursNow = (k == 0) == (r % 2 == 0);
                const Figures f = measure(oursNow ? QStringLiteral("ours") : QStringLiteral("peer"), server);
                (oursNow ? oursPeak : peerPeak).push_back(double(f.peakKb - f.idleKb) / 1024.0);
                (oursNow ? oursStall : peerStall).push_back(double(f.stallMs));
                (oursNow ? oursResult : peerResult) = f.result;
            }
        }
        std::printf("%s (%d rounds, medians)\n", c.name, rounds);
        std::printf("  peak memory above idle: ours %.1f MB, plain read %.1f MB\n", median(oursPeak), median(peerPeak));
        std::printf("  longest event-loop stall: ours %.0f ms, plain read %.0f ms\n", median(oursStall), median(peerStall));
        std::printf("  ours: %s; plain read: %s\n", qPrintable(oursResult), qPrintable(peerResult));
        std::fflush(stdout);
    }
    return 0;
}
