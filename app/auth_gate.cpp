/*
 * Picks the top-level screen from the authentication state. AuthGate shows either a login screen
 * or a SignedIn root, and it replaces the current root only when session presence flips. SignedIn
 * first shows a progress ring while the profile loads, then replaces the ring with onboarding or
 * the home screen. Both classes add the new widget to a stacked layout, make it current, and defer
 * deletion of the old widget.
 */
#include "app/auth_gate.h"

#include "app/data/repo/repo.h"
#include "app/login/login_screen.h"
#include "app/shell/home_screen.h"
#include "app/routes/routes.h"
#include "app/startup.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/progress.h"
#include "kit/style.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

namespace app {
namespace {
Q_LOGGING_CATEGORY(lcSignedIn, "kelvora.signedin", QtCriticalMsg)
}  // namespace

// ---- signed-in root ----

SignedIn::SignedIn(QWidget* parent) : QWidget(parent), stack_(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("signedIn"));
    auto* pending = new QWidget;
    pending->setObjectName(QStringLiteral("signedInPending"));
    auto* box = new QVBoxLayout(pending);
    box->addStretch();
    box->addWidget(new kit::ProgressRing, 0, Qt::AlignCenter);
    box->addStretch();
    page_ = pending;
    stack_->addWidget(pending);
    // The coroutine holds only a QPointer, so a SignedIn destroyed before the profile arrives is
    // not touched; load catches profile failures itself.
    core::launch(this, [](QPointer<SignedIn> self) -> QCoro::Task<> {
        const bool onboarded = co_await SignedIn::load();
        if (self) self->showStage(onboarded ? Stage::Home : Stage::Onboarding);
    }(this), {});
}

QCoro::Task<bool> SignedIn::load() {
    // The shelves are loaded separately and not awaited, so a slow or failed folder fetch neither
    // delays nor changes the onboarded answer.
    core::launch([]() -> QCoro::Task<> { co_await Repo::loadFolders(); }(),
                 [](const QString& error) { qCDebug(lcSignedIn) << "shelves not loaded:" << error; });
    try {
        const Profile p = co_await Repo::profile();
        co_return p.onboarded;
    } catch (...) {
        qCDebug(lcSignedIn) << "profile not read, counted as onboarded:" << core::errorText(std::current_exception());
        co_return true;
    }
}

void SignedIn::showStage(Stage stage) {
    // This is also set for the onboarding stage, so onboarded() reports false from then on and
    // true once Home is shown.
    onboarded_ = stage == Stage::Home;
    // The start-up screens need only some of the fonts (the rest follow the first frame); these need them all.
    kit::loadFonts();
    QWidget* next = nullptr;
    if (stage == Stage::Onboarding) {
        QPointer<SignedIn> self(this);
        // The callback checks a QPointer, so it does nothing if this root is already gone.
        next = routes::onboardingPage([self] {
            if (self) self->showStage(Stage::Home);
        });
    } else {
        next = new HomeScreen;
    }
    stack_->addWidget(next);
    stack_->setCurrentWidget(next);
    // deleteLater rather than delete: the old page may be the onboarding page whose callback is
    // running this call.
    if (page_) page_->deleteLater();
    page_ = next;
}

// ---- root gate ----

AuthGate::AuthGate(QWidget* parent) : QWidget(parent), stack_(new QStackedLayout(this)) {
    // Without a backend client no signal is connected, so the gate is built once from
    // hasSession().
    if (Repo::hasClient())
        connect(&Repo::sb().auth(), &backend::AuthClient::stateChanged, this, [this] { rebuild(); });
    rebuild();
}

void AuthGate::rebuild() {
    const bool session = hasSession();
    // Same kind of root as before: it stays, with its state.
    if (session && qobject_cast<SignedIn*>(current_)) return;
    if (!session && qobject_cast<LoginScreen*>(current_)) return;
    QWidget* next = session ? static_cast<QWidget*>(new SignedIn) : static_cast<QWidget*>(new LoginScreen);
    stack_->addWidget(next);
    stack_->setCurrentWidget(next);
    if (current_) current_->deleteLater();
    current_ = next;
}

}  // namespace app
