/*
 * Signs one user in against a fake backend on loopback and builds the home screen over that
 * session. The constructor points preferences to a temporary folder, starts the backend and makes
 * a client with an in-memory session store. It then runs initialize, the OTP request and
 * verification in order, blocking on each with QCoro::waitFor.
 */
#include "tools/screenshot/signed_in.h"

#include "app/data/repo/repo.h"
#include "app/shell/home_screen.h"
#include "app/ui/desk.h"
#include "backend/session.h"
#include "core/preferences.h"

#include <qcoro/qcorotask.h>

namespace shot {

SignedIn::SignedIn(const QString& email) {
    core::Preferences::instance().useFolder(prefs.path());
    // If the backend cannot listen, client stays null and ok stays false.
    if (!backend.listen()) return;
    backend::ClientOptions options;
    options.store = std::make_unique<backend::MemorySessionStore>();
    client = std::make_unique<backend::Client>(backend.url(), backend.anonKey(), std::move(options));
    client->auth().setAutoRefresh(false);
    QCoro::waitFor(client->auth().initialize());
    app::Repo::setClient(client.get());
    QCoro::waitFor(client->auth().signInWithOtp(email));
    // The code the fake backend issued for that email is read back, so verification succeeds.
    QCoro::waitFor(client->auth().verifyOtp(email, backend.lastCode(email)));
    uid = backend.userId(email);
    // ok follows whether the backend knows a user id for the email.
    ok = !uid.isEmpty();
}

QWidget* signedInHome(SignedIn& in, const QString& displayName) {
    app::Repo::setClient(in.client.get());
    app::Desk::reset();
    app::Profile p;
    p.displayName = displayName;
    p.onboarded = true;
    app::Repo::me().set(p);
    app::Repo::folders().set({});
    auto* screen = new app::HomeScreen;
    QObject::connect(screen, &QObject::destroyed, &in.backend, [] { app::Repo::setClient(nullptr); });
    return screen;
}

}  // namespace shot
