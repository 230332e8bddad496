// The routes into the organiser: the tasks and calendar tabs.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

QWidget* tasksPage() { return new PlannedPage(QStringLiteral("Задачи"), QStringLiteral("tasksScreen")); }

QWidget* calendarPage() { return new PlannedPage(QStringLiteral("Календарь"), QStringLiteral("calendarScreen")); }

}  // namespace app::routes
