// The routes into the account: the profile tab and the support chat.
#include "app/account/settings_screen.h"
#include "app/account/support_screen.h"
#include "app/routes/routes.h"

namespace app::routes {

QWidget* profilePage() { return new SettingsScreen; }

void openSupport(QWidget* from) {
    show(from, new SupportScreen);
}

}  // namespace app::routes
