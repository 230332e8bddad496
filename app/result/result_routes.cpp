// The routes into the review of a recording.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

void openRecording(QWidget* from, const QString& recordingId) {
    // The recording screen arrives with its own page.
    show(from, new PlannedPage(QStringLiteral("Запись"), QStringLiteral("recordingScreen"), {.recordingId = recordingId}));
}

}  // namespace app::routes
