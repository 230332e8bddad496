// The routes into the library: the Today and recordings tabs.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

QWidget* todayPage(TodayHooks hooks) {
    // The Today page arrives with its own screen, which takes the hooks; the placeholder has no actions.
    Q_UNUSED(hooks);
    return new PlannedPage(QStringLiteral("Сегодня"), QStringLiteral("todayPage"));
}

QWidget* recordingsPage() { return new PlannedPage(QStringLiteral("Записи"), QStringLiteral("recordingsPage")); }

}  // namespace app::routes
