// The routes into learning: the English-practice tab.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

QWidget* englishPage() { return new PlannedPage(QStringLiteral("English"), QStringLiteral("englishScreen")); }

}  // namespace app::routes
