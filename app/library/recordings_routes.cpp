// The route to the recordings tab.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

QWidget* recordingsPage() { return new PlannedPage(QStringLiteral("Записи"), QStringLiteral("recordingsPage")); }

}  // namespace app::routes
