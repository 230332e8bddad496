// The route to the import of audio files: no page of its own, the file dialog opens over the caller.
#include "app/library/import_audio.h"
#include "app/routes/routes.h"
#include "core/launch.h"

namespace app::routes {

void openImport(QWidget* from, const ImportTarget& target) {
    core::launch(importAudio(from, target));
}

}  // namespace app::routes
