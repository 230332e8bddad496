#pragma once
// The real backend client as tests use it, against the fake backend on loopback: a private preferences folder, the
// fake listening, a client that keeps its session in memory, and sign-in with the code the fake (or the dev stack)
// sends. Knows nothing of the application, so the backend's own tests use it too.
#include "backend/client.h"
#include "backend/session.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "support/coro_test.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace testing {

// Preferences in a fresh private folder (held by prefs), then the fake backend listening on loopback.
inline std::unique_ptr<fakes::FakeBackend> startFakeBackend(std::unique_ptr<QTemporaryDir>& prefs) {
    prefs = std::make_unique<QTemporaryDir>();
    core::Preferences::instance().useFolder(prefs->path());
    auto fake = std::make_unique<fakes::FakeBackend>(QStringLiteral("test-anon-key"));
    if (!fake->listen()) qFatal("fake backend does not listen");
    return fake;
}

// A client of the backend at url as tests use it: the session kept in memory, no refresh of its own accord.
inline std::unique_ptr<backend::Client> makeClient(const QString& url, const QString& anonKey,
                                                   backend::ClientOptions options = {}) {
    options.store = std::make_unique<backend::MemorySessionStore>();
    auto client = std::make_unique<backend::Client>(url, anonKey, std::move(options));
    client->auth().setAutoRefresh(false);
    return client;
}

// Asks for a one-time code for email and signs in with the code that codeFor then finds; the user's id, or empty
// when no code came.
inline QString signInWithCode(backend::Client& client, const QString& email, const std::function<QString()>& codeFor) {
    testing::run(client.auth().signInWithOtp(email));
    const QString code = codeFor();
    if (code.isEmpty()) return {};
    testing::run(client.auth().verifyOtp(email, code));
    return client.auth().currentSession()->userId();
}

}  // namespace testing
