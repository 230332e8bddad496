// The routes into recording: the phone record page and the meeting by link.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

void openRecordPage(QWidget* from, const QString& mode, const std::optional<QString>& folderId) {
    // The phone record page always covers the whole window; it arrives with its own screen.
    showOverWindow(from, new PlannedPage(QStringLiteral("Запись"), QStringLiteral("recordScreen"),
                                         {.mode = mode, .folderId = folderId}));
}

void openMeeting(QWidget* from) {
    show(from, new PlannedPage(QStringLiteral("Встреча по ссылке"), QStringLiteral("meetingScreen")));
}

}  // namespace app::routes
