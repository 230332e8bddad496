// The admin panel, made apart from the settings' other links so that its page stands in its own sources.
#include "app/account/settings_links.h"
#include "app/ui/planned_page.h"

namespace app::settings {

QWidget* makeAdminPage() { return new PlannedPage(QStringLiteral("Админ-панель"), QStringLiteral("adminScreen")); }

}  // namespace app::settings
