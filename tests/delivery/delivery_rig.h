#pragma once
// The real Repo over the real backend client against the fake backend on loopback, optionally through the TCP
// fault proxy, with one signed-in user and the home, documents and preferences in a private folder.
#include "app/services/outbox.h"
#include "app/services/repo.h"
#include "app/services/uploader.h"
#include "backend/session.h"
#include "core/clock.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "fakes/fault_proxy.h"
#include "support/coro_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

namespace testing {

// Called from main before the application object: HOME and the XDG folders point into a folder of the test.
inline QString isolateHome() {
    static QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/.config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/.cache")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/.local/share")));
    const QString runtime = root + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // No desktop's file manager or notification service from the test's surroundings.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    return root;
}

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

class DeliveryRig {
public:
    explicit DeliveryRig(bool viaProxy = false) {
        prefs.reset(new QTemporaryDir);
        core::Preferences::instance().useFolder(prefs->path());
        backend.reset(new fakes::FakeBackend(QStringLiteral("test-anon-key")));
        if (!backend->listen()) qFatal("fake backend does not listen");
        QString url = backend->url();
        if (viaProxy) {
            proxy.reset(new fakes::FaultProxy(QUrl(url).port()));
            if (!proxy->listen()) qFatal("fault proxy does not listen");
            url = proxy->url();
        }
        backend::ClientOptions options;
        options.store = std::make_unique<backend::MemorySessionStore>();
        options.requestDeadline = std::chrono::milliseconds(5000);
        client.reset(new backend::Client(url, QStringLiteral("test-anon-key"), std::move(options)));
        client->auth().setAutoRefresh(false);
        testing::run(client->auth().initialize());
        app::Repo::setClient(client.get());
        if (proxy) proxy->setRefusing(false);
        uid = signIn(QStringLiteral("ann@example.com"));
        core::setClock(&clock);
    }
    ~DeliveryRig() {
        core::setClock(nullptr);
        app::Repo::setClient(nullptr);
        client.reset();
        proxy.reset();
        backend.reset();
        app::Uploader::state().set({});
        app::Outbox::items().set({});
    }

    QString signIn(const QString& email) {
        testing::run(client->auth().signInWithOtp(email));
        testing::run(client->auth().verifyOtp(email, backend->lastCode(email)));
        return client->auth().currentSession()->userId();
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
    std::unique_ptr<QTemporaryDir> prefs;
    std::unique_ptr<fakes::FakeBackend> backend;
    std::unique_ptr<fakes::FaultProxy> proxy;
    std::unique_ptr<backend::Client> client;
    QString uid;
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
