#pragma once
// What the settings page does to the signed-in session: who it is, signing out, and the onboarding flag.
#include <QString>
#include <qcoro/qcorotask.h>

namespace app::settings {

// The signed-in user's e-mail, "" without a session (or without a backend client).
QString sessionEmail();

// Ends the session on this machine at once (memory and the stored session, so the root view shows the login
// screen and a restart finds nobody), then tells the server, best effort: with the server down or slow the user
// is still signed out here. What the previous user left in memory follows the sign-out event.
QCoro::Task<> signOutHere();

// Marks the signed-in user's profile as not onboarded, so the root view shows onboarding at the next start.
QCoro::Task<> resetOnboarding();

}  // namespace app::settings
