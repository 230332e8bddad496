#include "app/account/settings_links.h"

#include "app/account/onboarding_screen.h"

#include "app/ui/planned_page.h"

namespace app::settings {

QWidget* makeOnboardingEditor(std::function<void()> onDone) {
    auto* editor = new OnboardingScreen(std::move(onDone), /*editing*/ true);
    editor->setObjectName(QStringLiteral("onboardingEditor"));
    return editor;
}

QWidget* makeGlossaryPage() { return new PlannedPage(QStringLiteral("Словарь терминов"), QStringLiteral("vocabularyScreen")); }

}  // namespace app::settings
