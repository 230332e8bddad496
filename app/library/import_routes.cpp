// The route to the import of audio files.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

void openImport(QWidget* from, const std::optional<QString>& mode, const std::optional<QString>& folderId, bool call) {
    // The import of audio files arrives with its own screen.
    const QString title = call ? QStringLiteral("Импорт звонка") : QStringLiteral("Импорт файла");
    show(from, new PlannedPage(title, QStringLiteral("importAudio"), {.mode = mode, .folderId = folderId, .call = call}));
}

}  // namespace app::routes
