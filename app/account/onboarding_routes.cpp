// The route into onboarding, shown by the root view to a profile that has not been through it.
#include "app/account/onboarding_screen.h"
#include "app/routes/routes.h"

namespace app::routes {

QWidget* onboardingPage(std::function<void()> onDone) { return new OnboardingScreen(std::move(onDone)); }

}  // namespace app::routes
