// The routes into the review of a recording.
#include "app/result/recording_screen.h"
#include "app/shell/routes.h"

namespace app::routes {

void openRecording(QWidget* from, const QString& recordingId) { show(from, new RecordingScreen(recordingId)); }

}  // namespace app::routes
