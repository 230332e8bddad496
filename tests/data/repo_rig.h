/*
 * Builds the real Repo against a fake backend and a fake API server, with one user signed in for
 * each test. The constructor points preferences at a temporary folder and starts both fakes,
 * aborting if either cannot listen. It then sends the API config to the fake API, creates a client
 * with an in-memory session store, and installs that client in Repo before signing in. The
 * destructor detaches Repo before destroying the client. The helpers insert recordings for the
 * signed-in user and find the most recent request recorded by the backend.
 */
#pragma once
// The real Repo against the fake backend and the fake API server over loopback, with one signed-in user.
#include "app/services/repo.h"
#include "backend/session.h"
#include "core/config.h"
#include "core/preferences.h"
#include "fakes/fake_api.h"
#include "fakes/fake_backend.h"
#include "support/coro_test.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <memory>

namespace testing {

class RepoRig {
public:
    RepoRig() {
        prefs.reset(new QTemporaryDir);
        core::Preferences::instance().useFolder(prefs->path());
        backend.reset(new fakes::FakeBackend(QStringLiteral("test-anon-key")));
        if (!backend->listen()) qFatal("fake backend does not listen");
        api.reset(new fakes::FakeApi);
        if (!api->listen()) qFatal("fake API does not listen");
        core::mutableConfig().apiUrl = api->url();
        backend::ClientOptions options;
        options.store = std::make_unique<backend::MemorySessionStore>();
        client.reset(new backend::Client(backend->url(), QStringLiteral("test-anon-key"), std::move(options)));
        client->auth().setAutoRefresh(false);
        testing::run(client->auth().initialize());
        app::Repo::setClient(client.get());
        uid = signIn(QStringLiteral("ann@example.com"));
    }
    ~RepoRig() {
        // Repo is detached before the client is destroyed, so Repo never points at a destroyed
        // client.
        app::Repo::setClient(nullptr);
        client.reset();
    }

    // Signs in with a one-time code, using the last code the fake backend issued for that email.
    // Returns the new session's user id.
    QString signIn(const QString& email) {
        testing::run(client->auth().signInWithOtp(email));
        testing::run(client->auth().verifyOtp(email, backend->lastCode(email)));
        return client->auth().currentSession()->userId();
    }

    // Keys in extra replace the defaults or add to them.
    QJsonObject recording(QJsonObject extra = {}) {
        QJsonObject row{{"user_id", uid}, {"title", "Урок"}, {"recorded_at", "2025-03-01T09:00:00Z"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
        return backend->insertRow(QStringLiteral("recordings"), row);
    }

    // The JSON body of the last request of method whose path starts with prefix.
    QJsonValue lastBody(const QByteArray& method, const QString& prefix) const {
        // Walks the requests from newest to oldest. The first match returns its body as an array
        // or as an object, and no match returns an empty value.
        for (auto it = backend->requests().crbegin(); it != backend->requests().crend(); ++it)
            if (it->method == method && it->path.startsWith(prefix)) return QJsonDocument::fromJson(it->body).isArray()
                                                                          ? QJsonValue(QJsonDocument::fromJson(it->body).array())
                                                                          : QJsonValue(QJsonDocument::fromJson(it->body).object());
        return {};
    }
    QByteArray lastQuery(const QByteArray& method, const QString& prefix) const {
        // Uses the same newest-first search as lastBody, but returns the raw query string.
        for (auto it = backend->requests().crbegin(); it != backend->requests().crend(); ++it)
            if (it->method == method && it->path.startsWith(prefix)) return it->rawQuery;
        return {};
    }

    std::unique_ptr<QTemporaryDir> prefs;
    std::unique_ptr<fakes::FakeBackend> backend;
    std::unique_ptr<fakes::FakeApi> api;
    std::unique_ptr<backend::Client> client;
    QString uid;
};

}  // namespace testing
