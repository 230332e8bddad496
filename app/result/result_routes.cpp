// The routes into the review of a recording.
#include "app/result/recording_screen.h"
#include "app/routes/routes.h"

namespace app::routes {

bool showsRecording(QWidget* from, const QString& recordingId) {
    const auto* shown = qobject_cast<RecordingScreen*>(shownPage(from));
    return shown && shown->recordingId() == recordingId;
}

void openRecording(QWidget* from, const QString& recordingId) {
    if (showsRecording(from, recordingId)) return;
    show(from, new RecordingScreen(recordingId));
}

}  // namespace app::routes
