// The route to the Today tab.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

QWidget* todayPage(TodayHooks hooks) {
    // The Today page arrives with its own screen, which takes the hooks; the placeholder has no actions.
    Q_UNUSED(hooks);
    return new PlannedPage(QStringLiteral("Сегодня"), QStringLiteral("todayPage"));
}

}  // namespace app::routes
