// The routes into the account: the profile tab, the support chat and onboarding.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"
#include "kit/button.h"
#include "kit/empty_state.h"

namespace app::routes {

QWidget* profilePage() { return new PlannedPage(QStringLiteral("Профиль"), QStringLiteral("settingsScreen")); }

void openSupport(QWidget* from) {
    show(from, new PlannedPage(QStringLiteral("Поддержка"), QStringLiteral("supportScreen")));
}

QWidget* onboardingPage(std::function<void()> onDone) {
    // Onboarding arrives with its own screen; until then a marked placeholder whose button plays its onDone.
    auto* state = new kit::EmptyState(nullptr, QStringLiteral("Знакомство"), QStringLiteral("Экран знакомства появится позже"));
    state->setObjectName(QStringLiteral("onboardingPlaceholder"));
    auto* done = new kit::Button(QStringLiteral("Готово"));
    QObject::connect(done, &QAbstractButton::clicked, state, [onDone = std::move(onDone)] {
        if (onDone) onDone();
    });
    state->addButton(done);
    return state;
}

}  // namespace app::routes
