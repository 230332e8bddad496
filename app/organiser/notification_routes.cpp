// The route into the notification settings, opened from the settings page.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

void openNotificationSettings(QWidget* from) {
    show(from, new PlannedPage(QStringLiteral("Уведомления"), QStringLiteral("notificationsScreen")));
}

}  // namespace app::routes
