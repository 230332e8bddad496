// The route into preparation from a recording.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

void openPrepare(QWidget* from, const QString& recordingId) {
    // The preparation screen arrives with its own page.
    show(from, new PlannedPage(QStringLiteral("Подготовка"), QStringLiteral("prepareScreen"), {.recordingId = recordingId}));
}

}  // namespace app::routes
