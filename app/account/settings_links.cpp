/*
 * Builds two settings pages, the role questionnaire in its editing mode and the glossary page.
 */
#include "app/account/settings_links.h"

#include "app/account/onboarding_screen.h"
#include "app/account/vocabulary_screen.h"

namespace app::settings {

QWidget* makeOnboardingEditor(std::function<void()> onDone) {
    // No parent is passed, so the caller must parent or delete the returned widget.
    auto* editor = new OnboardingScreen(std::move(onDone), OnboardingScreen::Use::Editing);
    editor->setObjectName(QStringLiteral("onboardingEditor"));
    return editor;
}

QWidget* makeGlossaryPage() { return new VocabularyScreen; }

}  // namespace app::settings
