#include "app/auth_gate.h"

#include "app/shell/home_screen.h"
#include "app/login/login_screen.h"
#include "app/data/repo/repo.h"
#include "app/startup.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/empty_state.h"
#include "kit/progress.h"

#include <QVBoxLayout>

namespace app {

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
    core::launch(this, [](QPointer<SignedIn> self) -> QCoro::Task<> {
        const bool onboarded = co_await SignedIn::load();
        if (self) self->show(onboarded);
    }(this), {});
}

QCoro::Task<bool> SignedIn::load() {
    core::launch([]() -> QCoro::Task<> { co_await Repo::loadFolders(); }(), {});
    try {
        const Profile p = co_await Repo::profile();
        co_return p.onboarded;
    } catch (...) {
        qCWarning(lcStartup) << "profile not read, taken as onboarded:" << core::errorText(std::current_exception());
        co_return true;
    }
}

void SignedIn::show(bool onboarded) {
    onboarded_ = onboarded;
    QWidget* next = nullptr;
    if (!onboarded) {
        // Onboarding arrives with its own screen; until then a marked placeholder whose button plays its onDone.
        auto* state = new kit::EmptyState(nullptr, QStringLiteral("Знакомство"), QStringLiteral("Экран знакомства появится позже"));
        state->setObjectName(QStringLiteral("onboardingPlaceholder"));
        auto* done = new kit::Button(QStringLiteral("Готово"));
        connect(done, &QAbstractButton::clicked, this, [this] { show(true); });
        state->addButton(done);
        next = state;
    } else {
        next = new HomeScreen;
    }
    stack_->addWidget(next);
    stack_->setCurrentWidget(next);
    if (page_) page_->deleteLater();
    page_ = next;
}

// ---- root gate ----

AuthGate::AuthGate(QWidget* parent) : QWidget(parent), stack_(new QStackedLayout(this)) {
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
