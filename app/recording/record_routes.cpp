// The route to the phone record page.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

void openRecordPage(QWidget* from, const QString& mode, const std::optional<QString>& folderId) {
    // The phone record page always covers the whole window; it arrives with its own screen.
    showOverWindow(from, new PlannedPage(QStringLiteral("Запись"), QStringLiteral("recordScreen"),
                                         {.mode = mode, .folderId = folderId}));
}

}  // namespace app::routes
