// The mode sheet as the record page opens it (no current mode) and as a result changes its type (the current mode
// checked and outlined, the line that the result will be rewritten), and the bar that follows a large import's
// copy.
#include "app/library/import_audio.h"
#include "app/ui/mode_sheet.h"
#include "kit/kit.h"
#include "tools/screenshot/scene_registry.h"

namespace {

QWidget* page() { return new kit::PlaceholderPage(QStringLiteral("Записи")); }

void modeSheet(QWidget* view) { app::showModeSheet(view, [](const QString&) {}); }

void modeSheetCurrent(QWidget* view) {
    app::showModeSheet(view, [](const QString&) {}, QStringLiteral("call"), QStringLiteral("Тип записи"));
}

void importProgress(QWidget* view) {
    kit::SnackArgs a;
    a.text = app::importProgressText(QStringLiteral("Лекция по истории России, часть вторая — полная запись семинара.mp4"), 42);
    a.persistent = true;
    kit::showSnack(view, a);
}

SHOT_SCENE(mode_sheet, {.build = page, .after = modeSheet});
SHOT_SCENE(mode_sheet_current, {.build = page, .after = modeSheetCurrent});
SHOT_SCENE(import_progress, {.build = page, .after = importProgress});

}  // namespace
