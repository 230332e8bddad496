// The admin panel, made apart from the settings' other links so that its page stands in its own sources.
#include "app/account/admin_screen.h"
#include "app/account/settings_links.h"

namespace app::settings {

QWidget* makeAdminPage() { return new AdminScreen; }

}  // namespace app::settings
