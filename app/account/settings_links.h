#pragma once
// The pages the settings page opens that stand in other sources: the onboarding questionnaire in its editing
// form, the glossary and the admin panel. Each is made in one place, so the page never names their classes.
#include <QString>
#include <functional>

class QWidget;

namespace app::settings {

// The onboarding questionnaire over the saved answers; onDone when the user has finished it.
QWidget* makeOnboardingEditor(std::function<void()> onDone);
// The glossary of names and terms.
QWidget* makeGlossaryPage();
// The admin panel.
QWidget* makeAdminPage();

}  // namespace app::settings
