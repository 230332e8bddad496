// The routes into the organiser: the tasks and calendar tabs.
#include "app/organiser/tasks_screen.h"
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

QWidget* tasksPage() { return new TasksScreen; }

QWidget* calendarPage() { return new PlannedPage(QStringLiteral("Календарь"), QStringLiteral("calendarScreen")); }

}  // namespace app::routes
