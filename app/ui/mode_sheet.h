#pragma once
// The sheet on which one of the eight recording modes is picked: the record page asks what is being recorded,
// the result view changes a recording's type.
#include "kit/chip.h"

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

// One mode on the sheet (named "mode:<id>"): its icon in the mode's colour, or, for the current mode, a check mark
// and an outline in that colour.
class ModeChip : public kit::Chip {
    Q_OBJECT
public:
    ModeChip(const QString& modeId, bool current, QWidget* parent = nullptr);
    [[nodiscard]] const QString& modeId() const { return modeId_; }
    [[nodiscard]] bool isCurrent() const { return current_; }
    // The leading icon's name: the mode's own, or "check" for the current mode.
    [[nodiscard]] const QString& leadingIcon() const { return icon_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString modeId_;
    bool current_;
    QString icon_;
    QColor colour_;
};

}  // namespace app
