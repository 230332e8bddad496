// The routes into preparation: from a recording, from a shelf (with the menu or straight into a kind) and from the
// whole library.
#include "app/data/repo/repo.h"
#include "app/learning/prepare_screen.h"
#include "app/routes/routes.h"
#include "app/ui/desk.h"

namespace app::routes {

namespace {

// The kind as the screen and the API name it.
std::optional<QString> kindOf(PrepareStart start) {
    switch (start) {
        case PrepareStart::Menu: return std::nullopt;
        case PrepareStart::Quiz: return QStringLiteral("quiz");
        case PrepareStart::Cards: return QStringLiteral("cards");
        case PrepareStart::Tickets: return QStringLiteral("tickets");
        case PrepareStart::Drill: return QStringLiteral("drill");
    }
    return std::nullopt;
}

}  // namespace

void openPrepareFor(QWidget* from, const PrepareSource& source, PrepareStart start) {
    PrepareScreen::Scope scope;
    if (source.recordingId) {
        scope.recordingId = source.recordingId;
        // The recording open in the desktop centre pane names the page at once; else its row does on arrival.
        const DeskRecording& open = Desk::recording().value();
        if (open && open->id == *source.recordingId) scope.recordingTitle = open->title;
    } else if (source.folderId) {
        scope.folderId = source.folderId;
        for (const Folder& f : Repo::folders().value())
            if (f.id == *source.folderId) scope.folderName = f.name;
    }
    show(from, new PrepareScreen(std::move(scope), kindOf(start)));
}

void openPrepare(QWidget* from, const QString& recordingId) { openPrepareFor(from, {.recordingId = recordingId}); }

}  // namespace app::routes
