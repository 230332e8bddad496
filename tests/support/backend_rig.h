#pragma once
// The real backend client against the fake backend on loopback (optionally through the TCP fault proxy), installed
// as the repository's client, with preferences in a private folder and one signed-in user. Area rigs build on it.
#include "app/data/repo/repo.h"
#include "backend/session.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "fakes/fault_proxy.h"
#include "support/coro_test.h"

#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

namespace testing {

struct BackendRigOptions {
    bool viaProxy = false;
    std::optional<std::chrono::milliseconds> requestDeadline;
};

class BackendRig {
public:
    explicit BackendRig(BackendRigOptions o = {}) {
        prefs.reset(new QTemporaryDir);
        core::Preferences::instance().useFolder(prefs->path());
        backend.reset(new fakes::FakeBackend(QStringLiteral("test-anon-key")));
        if (!backend->listen()) qFatal("fake backend does not listen");
        QString url = backend->url();
        if (o.viaProxy) {
            proxy.reset(new fakes::FaultProxy(QUrl(url).port()));
            if (!proxy->listen()) qFatal("fault proxy does not listen");
            url = proxy->url();
        }
        backend::ClientOptions options;
        options.store = std::make_unique<backend::MemorySessionStore>();
        if (o.requestDeadline) options.requestDeadline = *o.requestDeadline;
        client.reset(new backend::Client(url, QStringLiteral("test-anon-key"), std::move(options)));
        client->auth().setAutoRefresh(false);
        testing::run(client->auth().initialize());
        app::Repo::setClient(client.get());
        if (proxy) proxy->setRefusing(false);
        uid = signIn(QStringLiteral("ann@example.com"));
    }
    virtual ~BackendRig() {
        app::Repo::setClient(nullptr);
        client.reset();
        proxy.reset();
        backend.reset();
    }
    BackendRig(const BackendRig&) = delete;
    BackendRig& operator=(const BackendRig&) = delete;

    // Signs the address in with the code the fake sent; the user's id.
    QString signIn(const QString& email) {
        testing::run(client->auth().signInWithOtp(email));
        testing::run(client->auth().verifyOtp(email, backend->lastCode(email)));
        return client->auth().currentSession()->userId();
    }

    std::unique_ptr<QTemporaryDir> prefs;
    std::unique_ptr<fakes::FakeBackend> backend;
    std::unique_ptr<fakes::FaultProxy> proxy;
    std::unique_ptr<backend::Client> client;
    QString uid;
};

}  // namespace testing
