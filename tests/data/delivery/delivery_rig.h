#pragma once
// The real Repo over the real backend client against the fake backend on loopback, optionally through the TCP
// fault proxy, with one signed-in user and the home, documents and preferences in a private folder.
#include "app/data/delivery/outbox.h"
#include "app/data/delivery/uploader.h"
#include "app/data/repo/repo.h"
#include "backend/session.h"
#include "core/clock.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "fakes/fault_proxy.h"
#include "support/backend_rig.h"
#include "support/coro_test.h"
#include "support/private_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

namespace testing {

// A clock whose waits pass at once and can run something at each wait (a fault that heals, for instance).
class StepClock : public core::ManualClock {
public:
    StepClock() : core::ManualClock(QDateTime::currentDateTime()) {}
    QCoro::Task<> delay(std::chrono::milliseconds ms) override {
        if (onWait) onWait(int(waits.size()) + 1);
        co_await core::ManualClock::delay(ms);
    }
    std::function<void(int)> onWait;
};

class DeliveryRig : public BackendRig {
public:
    explicit DeliveryRig(bool viaProxy = false, std::chrono::milliseconds requestDeadline = std::chrono::milliseconds(5000))
        : BackendRig({.viaProxy = viaProxy, .requestDeadline = requestDeadline}) {
        core::setClock(&clock);
    }
    ~DeliveryRig() override {
        core::setClock(nullptr);
        app::Uploader::state().set({});
        app::Outbox::items().set({});
    }

    QString newRecording(const QString& localAudio = {}) {
        QJsonObject row{{"user_id", uid}, {"status", "uploading"}, {"mode", "lesson"}};
        if (!localAudio.isEmpty()) row.insert(QStringLiteral("local_audio"), localAudio);
        return backend->insertRow(QStringLiteral("recordings"), row).value(QStringLiteral("id")).toString();
    }

    QJsonObject row(const QString& id) const { return backend->row(QStringLiteral("recordings"), id).value_or(QJsonObject()); }
    int count(const QByteArray& method, const QString& prefix) const { return backend->count(method, prefix); }

    // Runs an upload to its end (all five attempts when it fails).
    void upload(const QString& id, const QString& path, int timeoutMs = 60000) {
        testing::run(app::Uploader::start(id, path), timeoutMs);
    }

    static QByteArray randomBytes(qint64 n) {
        QByteArray b(n, Qt::Uninitialized);
        auto* words = reinterpret_cast<quint32*>(b.data());
        QRandomGenerator gen(20240607);
        gen.fillRange(words, n / 4);
        for (qint64 i = (n / 4) * 4; i < n; ++i) b[i] = char(gen.generate());
        return b;
    }

    StepClock clock;
};

// A file of the given bytes in dir.
inline QString writeFile(const QString& dir, const QString& name, const QByteArray& data) {
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) qFatal("cannot write %s", qPrintable(path));
    return path;
}

}  // namespace testing
