// The shared sheets over a plain page: the start sheet at its top with another mode picked, and with a long shelf
// list scrolled down and its last shelf picked (the tap keeps the list where it was); the move sheet with its shelf
// dots and the current shelf checked.
#include "app/data/repo/repo.h"
#include "app/theme/theme.h"
#include "app/ui/folder_sheet.h"
#include "app/ui/start_sheet.h"
#include "core/launch.h"
#include "kit/kit.h"
#include "tools/screenshot/scene_registry.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

namespace {

QList<app::Folder> manyShelves() {
    const char* names[] = {"Работа",     "Английский", "Физика",   "Химия",       "Планёрки отдела продаж",
                           "Клиенты",    "Собеседования", "Лекции по истории", "Семинары", "Личное",
                           "Репетитор",  "Звонки поставщикам", "Проект «Север»", "Еженедельные встречи с командой"};
    QList<app::Folder> out;
    for (int i = 0; i < int(std::size(names)); ++i) {
        app::Folder f;
        f.id = QStringLiteral("f%1").arg(i + 1);
        f.name = QString::fromUtf8(names[i]);
        f.color = app::shelfPaletteColor(i);
        out.append(f);
    }
    return out;
}

QWidget* page() {
    app::Repo::me().set(std::nullopt);
    app::Repo::folders().set(manyShelves());
    return new kit::PlaceholderPage(QStringLiteral("Записи"));
}

void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

app::StartSheetView* openStartSheet(QWidget* view) {
    core::launch(view, [](QWidget* v) -> QCoro::Task<> { co_await app::showStartSheet(v, QStringLiteral("meeting")); }(view), {});
    settle();
    return view->window()->findChild<app::StartSheetView*>();
}

// At its top: the mode chips with their coloured icons, the picked one on the accent.
void startSheet(QWidget* view) {
    if (auto* sheet = openStartSheet(view))
        if (auto* chip = sheet->findChild<QAbstractButton*>(QStringLiteral("mode:lecture"))) chip->click();
}

void startSheetScrolled(QWidget* view) {
    auto* sheet = openStartSheet(view);
    if (!sheet) return;
    auto* scroll = sheet->findChild<QScrollArea*>(QStringLiteral("startSheetScroll"));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const QString last = sheet->shownShelves().last().id;
    if (auto* tile = sheet->findChild<QAbstractButton*>(QStringLiteral("shelf:") + last)) tile->click();
}

void moveSheet(QWidget* view) {
    app::Recording r;
    r.id = QStringLiteral("r1");
    r.folderId = QStringLiteral("f3");
    core::launch(view, app::showMoveSheet(view, r), {});
}

SHOT_SCENE(start_sheet, {.build = page, .after = startSheet});
SHOT_SCENE(start_sheet_scrolled, {.build = page, .after = startSheetScrolled});
SHOT_SCENE(move_sheet, {.build = page, .after = moveSheet});

}  // namespace
