// The routes into the assistant.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

void openChat(QWidget* from, const ChatScope& scope) {
    // The chat screen arrives with its own page.
    show(from, new PlannedPage(QStringLiteral("Орви"), QStringLiteral("chatScreen"),
                               {.recordingId = scope.recordingId, .folderId = scope.folderId}));
}

}  // namespace app::routes
