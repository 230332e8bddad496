// The route to the import of audio files: no page of its own, the file dialog opens over the caller.
#include "app/library/import_audio.h"
#include "app/shell/routes.h"
#include "core/launch.h"

namespace app::routes {

void openImport(QWidget* from, const std::optional<QString>& mode, const std::optional<QString>& folderId, bool call) {
    core::launch(importAudio(from, folderId, call, mode));
}

}  // namespace app::routes
