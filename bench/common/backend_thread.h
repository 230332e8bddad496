#pragma once
// The fake backend answering from a thread of its own, so its work does not run in the measured event loop.
#include "fakes/fake_backend.h"

#include <QMetaObject>
#include <QString>
#include <QThread>
#include <cstdio>
#include <cstdlib>

namespace bench {

struct BackendThread {
    fakes::FakeBackend* fake = new fakes::FakeBackend(QStringLiteral("bench-anon-key"));
    QThread thread;
    QString url;

    BackendThread() {
        thread.start();
        fake->moveToThread(&thread);
        quint16 port = 0;
        QMetaObject::invokeMethod(fake, [&] { port = fake->listen(); }, Qt::BlockingQueuedConnection);
        if (!port) {
            std::fprintf(stderr, "the fake backend does not listen\n");
            std::exit(1);
        }
        url = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }
    ~BackendThread() {
        QMetaObject::invokeMethod(fake, [this] { delete fake; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    BackendThread(const BackendThread&) = delete;
    BackendThread& operator=(const BackendThread&) = delete;

    // Runs fn on the backend's thread and hands back its value.
    template <typename Fn>
    auto call(Fn fn) {
        decltype(fn()) out{};
        QMetaObject::invokeMethod(fake, [&] { out = fn(); }, Qt::BlockingQueuedConnection);
        return out;
    }
    // Queues fn on the backend's thread.
    template <typename Fn>
    void post(Fn fn) {
        QMetaObject::invokeMethod(fake, std::move(fn), Qt::QueuedConnection);
    }
};

}  // namespace bench
