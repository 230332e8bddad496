// The route into onboarding, shown by the root view to a profile that has not been through it.
#include "app/shell/routes.h"
#include "kit/button.h"
#include "kit/empty_state.h"

namespace app::routes {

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
