#pragma once
// A dev stack of the benchmark's own, as a process of its own (so its memory and work are not counted as ours),
// with one signed-in user on the real backend client; and the memory high-water mark reset between rounds.
// KELVORA_DEVSTACK names the program (a compile definition of the benchmark).
#include "app/data/repo/repo.h"
#include "backend/client.h"
#include "backend/session.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <qcoro/qcorotask.h>

namespace bench {

[[noreturn]] inline void fail(const char* bench, const QString& what) {
    std::fprintf(stderr, "%s: %s\n", bench, qPrintable(what));
    std::exit(1);
}

// Starts a new high-water mark at the present resident size (Linux: "5" to clear_refs).
inline void resetPeak() {
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly) || f.write("5") != 1) fail("bench", QStringLiteral("cannot reset the memory high-water mark"));
}

inline quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

class DevStack {
public:
    static constexpr const char* kKey = "bench-anon-key";

    DevStack() {
        process_.setProgram(QStringLiteral(KELVORA_DEVSTACK));
        process_.setArguments({QStringLiteral("--port"), QString::number(freePort()), QStringLiteral("--anon-key"),
                               QString::fromLatin1(kKey), QStringLiteral("--step-ms"), QStringLiteral("600000")});
        process_.start();
        if (!process_.waitForStarted(5000)) fail("bench", QStringLiteral("kelvora-devstack did not start"));
    }
    ~DevStack() {
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
    }
    DevStack(const DevStack&) = delete;
    DevStack& operator=(const DevStack&) = delete;

    // The first capture of re in what the dev stack printed, waiting for it.
    QString printed(const QRegularExpression& re) {
        for (int i = 0; i < 400; ++i) {
            output_ += QString::fromUtf8(process_.readAllStandardOutput());
            if (const auto m = re.match(output_); m.hasMatch()) return m.captured(1);
            process_.waitForReadyRead(25);
        }
        fail("bench", QStringLiteral("kelvora-devstack did not print %1").arg(re.pattern()));
    }

    // A client of the stack's backend signed in as email, installed as the repository's.
    std::unique_ptr<backend::Client> signIn(const QString& email) {
        const QString url = printed(QRegularExpression(QStringLiteral("backend\\s+(\\S+)")));
        backend::ClientOptions options;
        options.store = std::make_unique<backend::MemorySessionStore>();
        auto client = std::make_unique<backend::Client>(url, QString::fromLatin1(kKey), std::move(options));
        client->auth().setAutoRefresh(false);
        QCoro::waitFor(client->auth().initialize());
        app::Repo::setClient(client.get());
        QCoro::waitFor(client->auth().signInWithOtp(email));
        const QString code = printed(QRegularExpression(QStringLiteral("code for %1: (\\S+)").arg(QRegularExpression::escape(email))));
        QCoro::waitFor(client->auth().verifyOtp(email, code));
        return client;
    }

private:
    QProcess process_;
    QString output_;
};

}  // namespace bench
