#include "app/account/settings_links.h"

#include "app/ui/planned_page.h"

namespace app::settings {

QWidget* makeOnboardingEditor(std::function<void()> onDone) {
    // The questionnaire arrives with its own screen; until then a marked placeholder, whose back button closes it
    // as the finished questionnaire would.
    Q_UNUSED(onDone);
    return new PlannedPage(QStringLiteral("Роль и полки"), QStringLiteral("onboardingEditor"));
}

QWidget* makeGlossaryPage() { return new PlannedPage(QStringLiteral("Словарь терминов"), QStringLiteral("vocabularyScreen")); }

QWidget* makeAdminPage() { return new PlannedPage(QStringLiteral("Админ-панель"), QStringLiteral("adminScreen")); }

}  // namespace app::settings
