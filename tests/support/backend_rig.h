#pragma once
// The real backend client against the fake backend on loopback (optionally through the TCP fault proxy), installed
// as the repository's client, with preferences in a private folder and one signed-in user. Area rigs build on it;
// tests of a backend they do not start themselves (the dev stack) use its client and sign-in helpers alone.
#include "app/data/repo/repo.h"
#include "fakes/fault_proxy.h"
#include "support/backend_client.h"

#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace testing {

struct BackendRigOptions {
    bool viaProxy = false;
    std::optional<std::chrono::milliseconds> requestDeadline;
    std::optional<int> joinTimeoutMs;
};

class BackendRig {
public:
    explicit BackendRig(BackendRigOptions o = {}) {
        backend = startFakeBackend(prefs);
        QString url = backend->url();
        if (o.viaProxy) {
            proxy.reset(new fakes::FaultProxy(QUrl(url).port()));
            if (!proxy->listen()) qFatal("fault proxy does not listen");
            url = proxy->url();
        }
        backend::ClientOptions options;
        if (o.requestDeadline) options.requestDeadline = *o.requestDeadline;
        if (o.joinTimeoutMs) options.joinTimeoutMs = *o.joinTimeoutMs;
        client = makeClient(url, QStringLiteral("test-anon-key"), std::move(options));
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
        return signInWithCode(*client, email, [&] { return backend->lastCode(email); });
    }

    std::unique_ptr<QTemporaryDir> prefs;
    std::unique_ptr<fakes::FakeBackend> backend;
    std::unique_ptr<fakes::FaultProxy> proxy;
    std::unique_ptr<backend::Client> client;
    QString uid;
};

}  // namespace testing
