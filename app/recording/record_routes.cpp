// The route to the phone record page.
#include "app/recording/record_screen.h"
#include "app/routes/routes.h"

namespace app::routes {

void openRecordPage(QWidget* from, const QString& mode, const std::optional<QString>& folderId) {
    // The phone record page always covers the whole window.
    showOverWindow(from, new RecordScreen(mode, folderId));
}

}  // namespace app::routes
