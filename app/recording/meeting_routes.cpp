// The route to the meeting by link.
#include "app/recording/meeting_screen.h"
#include "app/routes/routes.h"

namespace app::routes {

void openMeeting(QWidget* from) { show(from, new MeetingScreen); }

}  // namespace app::routes
