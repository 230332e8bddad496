#pragma once
// The sheet on which one of the eight recording modes is picked: the record page asks what is being recorded,
// the result view changes a recording's type.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace app {

// Opens the sheet over the context's view and returns at once. Tapping a mode closes the sheet, then calls onPick
// with its id (the current one included); closing it in any other way calls nothing. With current, that mode is
// marked and the sheet says that the result will be rewritten.
void showModeSheet(QWidget* context, std::function<void(const QString& mode)> onPick,
                   std::optional<QString> current = std::nullopt,
                   QString title = QStringLiteral("Что записываем?"));

}  // namespace app
