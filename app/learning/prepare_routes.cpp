// The routes into preparation: from a recording, from a shelf (with the menu or straight into a kind) and from the
// whole library.
#include "app/data/repo/repo.h"
#include "app/learning/prepare_screen.h"
#include "app/shell/routes.h"
#include "app/ui/desk.h"

namespace app::routes {

void openPrepareFor(QWidget* from, const std::optional<QString>& recordingId, const std::optional<QString>& folderId,
                    const std::optional<QString>& kind) {
    PrepareScreen::Scope scope;
    if (recordingId) {
        scope.recordingId = recordingId;
        // The recording open in the desktop centre pane names the page at once; else its row does on arrival.
        const DeskRecording& open = Desk::recording().value();
        if (open && open->id == *recordingId) scope.recordingTitle = open->title;
    } else if (folderId) {
        scope.folderId = folderId;
        for (const Folder& f : Repo::folders().value())
            if (f.id == *folderId) scope.folderName = f.name;
    }
    show(from, new PrepareScreen(std::move(scope), kind));
}

void openPrepare(QWidget* from, const QString& recordingId) { openPrepareFor(from, recordingId, std::nullopt, std::nullopt); }

}  // namespace app::routes
