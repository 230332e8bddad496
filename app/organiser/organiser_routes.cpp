// The routes into the organiser: the tasks and calendar tabs.
#include "app/organiser/calendar_screen.h"
#include "app/organiser/tasks_screen.h"
#include "app/routes/routes.h"

namespace app::routes {

QWidget* tasksPage() { return new TasksScreen; }

QWidget* calendarPage() { return new CalendarScreen; }

}  // namespace app::routes
