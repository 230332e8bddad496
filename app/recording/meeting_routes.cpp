// The route to the meeting by link.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

void openMeeting(QWidget* from) {
    show(from, new PlannedPage(QStringLiteral("Встреча по ссылке"), QStringLiteral("meetingScreen")));
}

}  // namespace app::routes
