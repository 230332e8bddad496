// The route into the notification settings, opened from the settings page.
#include "app/organiser/notifications_screen.h"
#include "app/routes/routes.h"

namespace app::routes {

void openNotificationSettings(QWidget* from) { show(from, new NotificationsScreen); }

}  // namespace app::routes
