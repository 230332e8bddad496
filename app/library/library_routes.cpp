// The routes into the library: the Today and recordings tabs and the import of audio files.
#include "app/shell/routes.h"
#include "app/ui/planned_page.h"

namespace app::routes {

void openImport(QWidget* from, const std::optional<QString>& mode, const std::optional<QString>& folderId, bool call) {
    // The import of audio files arrives with its own screen.
    const QString title = call ? QStringLiteral("Импорт звонка") : QStringLiteral("Импорт файла");
    show(from, new PlannedPage(title, QStringLiteral("importAudio"), {.mode = mode, .folderId = folderId, .call = call}));
}

QWidget* todayPage(TodayHooks hooks) {
    // The Today page arrives with its own screen, which takes the hooks; the placeholder has no actions.
    Q_UNUSED(hooks);
    return new PlannedPage(QStringLiteral("Сегодня"), QStringLiteral("todayPage"));
}

QWidget* recordingsPage() { return new PlannedPage(QStringLiteral("Записи"), QStringLiteral("recordingsPage")); }

}  // namespace app::routes
