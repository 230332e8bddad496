#pragma once
#include "kit/style.h"

#include <QAbstractButton>
#include <QMenu>
#include <QToolButton>
#include <QVariant>
#include <optional>

namespace kit {

class Icon;
class TextLabel;

// A list row: a leading icon or colour dot, a title, an optional subtitle and a trailing count, check or chevron.
// A selected row is tinted. clicked() on a tap; contextRequested() on a right click or a long press.
class ListRow : public QAbstractButton {
    Q_OBJECT
public:
    enum class Trailing { None, Chevron, Check };
    explicit ListRow(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);
    void setLeadingIcon(const QString& name, Ink ink = Role::Text);
    // A filled colour dot in place of the icon, 10 across unless told.
    void setLeadingDot(const QColor& c, int diameter = 10);
    void setTrailing(Trailing t);
    void setCount(std::optional<int> n);
    // A selected row is tinted, its title in the text colour at weight 800; unselected at 600 in the idle ink.
    void setSelected(bool on);
    [[nodiscard]] bool selected() const { return selected_; }
    // The title's ink while the row is not selected (the text colour unless told).
    void setIdleInk(Ink ink);
    [[nodiscard]] QString title() const;

    [[nodiscard]] QSize sizeHint() const override;
    // The row's height is its own, not its labels' (which would wrap it to their lines).
    [[nodiscard]] bool hasHeightForWidth() const override { return false; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

signals:
    void contextRequested(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void relayout();
    Icon* leading_ = nullptr;
    std::optional<QColor> dot_;
    int dotPx_ = 0;
    TextLabel* title_;
    TextLabel* subtitle_;
    TextLabel* count_;
    Icon* trailing_;
    Trailing trailingKind_ = Trailing::None;
    bool selected_ = false;
    Ink idleInk_ = Role::Text;
    class QTimer* longPress_;
    bool longFired_ = false;
};

// A button with a menu whose entries carry values; triggered(value) when one is chosen.
class MenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit MenuButton(const QString& iconName, const QString& tooltip, QWidget* parent = nullptr);
    // iconRole colours the entry's icon (Role::Danger for a destructive one).
    QAction* addEntry(const QString& label, const QVariant& value, const QString& iconName = {},
                      Role iconRole = Role::Text);
    [[nodiscard]] QMenu* entries() const { return menu_; }
    // Test API: chooses the entry with this value; false when there is none (or it is disabled).
    bool triggerValue(const QVariant& value);
    // Opens the menu where it fits inside the window (what a click does).
    void openMenu();
    // Where a menu of this size opens for a button at this place, both in the same coordinates as the window's
    // area: under the button from its left edge, from its right edge where that would run past the window, above
    // it where there is no room below; never outside the area while the menu fits in it.
    [[nodiscard]] static QPoint menuPlace(const QRect& button, const QSize& menu, const QRect& area);

signals:
    void triggered(const QVariant& value);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString iconName_;
    QMenu* menu_;
};

}  // namespace kit
