// The route to the Today tab.
#include "app/library/today_page.h"
#include "app/routes/routes.h"

namespace app::routes {

QWidget* todayPage(TodayHooks hooks) { return new TodayPage(std::move(hooks)); }

}  // namespace app::routes
