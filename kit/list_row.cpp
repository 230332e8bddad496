/*
 * Builds two clickable controls from kit pieces. ListRow is a button whose labels and icons sit in
 * a horizontal layout and ignore the mouse, so every press reaches the row itself. It paints its
 * own tint, pressed overlay and optional dot behind those children. A single-shot timer turns a
 * held left press into contextRequested and swallows the release that follows. MenuButton owns a
 * QMenu, opens it itself at a spot menuPlace computes inside the window, and re-emits the chosen
 * action's data. Both repaint on every style revision because they read role colours while
 * painting.
 */
#include "kit/list_row.h"

#include "kit/icon.h"
#include "kit/text.h"

#include <QContextMenuEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace kit {
namespace {
// Heights without and with a subtitle; sizeHint picks one, and minimumSizeHint holds the row to
// it.
constexpr int kRowHeight = 52;
constexpr int kRowHeightTwoLines = 64;
constexpr int kRowRadius = 14;
// How long a left press must be held before it counts as a long press rather than a tap.
constexpr int kLongPressMs = 500;
}  // namespace

ListRow::ListRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent),
      title_(new TextLabel(title, kit::text(metrics::bodyPx, 600))),
      subtitle_(new TextLabel(subtitle, kit::text(metrics::smallPx, 500, Role::Muted))),
      count_(new TextLabel({}, kit::text(metrics::smallPx, 600, Role::Muted))),
      trailing_(new Icon({}, metrics::iconSize - 4, Role::Muted)),
      longPress_(new QTimer(this)) {
    setProperty(kFocusRadius, kRowRadius);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(metrics::spacingLarge - 4, 0, metrics::spacingLarge - 4, 0);
    row->setSpacing(metrics::spacing + 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The stretches above and below the labels centre the one or two text lines vertically in the
    // fixed row height.
    texts->addStretch();
    title_->setMaxLines(1);
    subtitle_->setMaxLines(1);
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addStretch();
    row->addLayout(texts, 1);
    row->addWidget(count_, 0, Qt::AlignVCenter);
    row->addWidget(trailing_, 0, Qt::AlignVCenter);
    count_->hide();
    trailing_->hide();
    // The children ignore the mouse so every press, release and right click lands on the row,
    // which is the button.
    for (QWidget* w : {static_cast<QWidget*>(title_), static_cast<QWidget*>(subtitle_), static_cast<QWidget*>(count_),
                       static_cast<QWidget*>(trailing_)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    longPress_->setSingleShot(true);
    longPress_->setInterval(kLongPressMs);
    // Held past the interval: the row drops its pressed look, asks for a context menu at the
    // cursor, and longFired_ makes the coming release be ignored.
    connect(longPress_, &QTimer::timeout, this, [this] {
        longFired_ = true;
        setDown(false);
        emit contextRequested(QCursor::pos());
    });
    // Colours are looked up at paint time, so a style change needs only a repaint.
    styleRevision().subscribe(this, [this](int) { update(); });
}

QString ListRow::title() const { return title_->text(); }

void ListRow::setLeadingIcon(const QString& name, Ink ink) {
    // The icon is made once and inserted first in the row; later calls only rename and recolour
    // it.
    if (!leading_) {
        leading_ = new Icon(name, metrics::iconSize - 2, ink);
        leading_->setAttribute(Qt::WA_TransparentForMouseEvents);
        static_cast<QHBoxLayout*>(layout())->insertWidget(0, leading_);
    }
    leading_->setName(name);
    leading_->setInk(ink);
}

void ListRow::setLeadingDot(const QColor& c, int diameter) {
    // Qt adds no spacing next to a spacer, so the gap after the dot is part of it.
    auto* row = static_cast<QHBoxLayout*>(layout());
    // A previous dot's spacer is taken out first, so repeated calls keep a single spacer; the dot
    // itself is painted, and the spacer only reserves its width.
    if (dot_ && row->itemAt(0)->spacerItem()) delete row->takeAt(0);
    row->insertSpacing(0, diameter + metrics::spacing);
    dot_ = c;
    dotPx_ = diameter;
    update();
}

void ListRow::setTrailing(Trailing t) {
    trailingKind_ = t;
    // With None the icon still gets a name but is hidden.
    trailing_->setName(t == Trailing::Chevron ? QStringLiteral("chevron_right") : QStringLiteral("check"));
    trailing_->setInk(t == Trailing::Check ? Ink(Role::AccentText) : Ink(Role::Muted));
    trailing_->setVisible(t != Trailing::None);
}

void ListRow::setCount(std::optional<int> n) {
    // No value hides the count; zero is shown as 0.
    count_->setText(n ? QString::number(*n) : QString());
    count_->setVisible(n.has_value());
}

void ListRow::setSelected(bool on) {
    selected_ = on;
    // The tint marks the row; its label stays in the text colour, only heavier.
    title_->setTextStyle(kit::text(metrics::bodyPx, on ? 800 : 600, on ? Ink(Role::Text) : idleInk_));
    update();
}

void ListRow::setIdleInk(Ink ink) {
    idleInk_ = ink;
    // Reapplies the current selection state so the new ink shows at once on an unselected row.
    setSelected(selected_);
}

// The width of 240 is only a hint; the height is 64 while the subtitle label is visible and 52
// otherwise.
QSize ListRow::sizeHint() const { return {240, subtitle_->isVisible() ? kRowHeightTwoLines : kRowHeight}; }

void ListRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
    // The pressed overlay is drawn over the tint, so a selected row that is held shows both.
    if (selected_) p.fillPath(path, color(Role::Tint));
    if (isDown()) {
        QColor o = color(Role::Text);
        o.setAlphaF(0.07);
        p.fillPath(path, o);
    }
    if (dot_) {
        p.setPen(Qt::NoPen);
        p.setBrush(*dot_);
        // The dot sits at the left content margin, where its spacer keeps room, centred
        // vertically: a height of 52 with diameter 10 puts its top at 21.
        p.drawEllipse(QRectF(layout()->contentsMargins().left(), (height() - dotPx_) / 2.0, dotPx_, dotPx_));
    }
}

void ListRow::mousePressEvent(QMouseEvent* e) {
    // Each press starts afresh; only a left press arms the long-press timer.
    longFired_ = false;
    if (e->button() == Qt::LeftButton) longPress_->start();
    QAbstractButton::mousePressEvent(e);
}

void ListRow::mouseReleaseEvent(QMouseEvent* e) {
    // Stopping here means a release within 500 ms leaves longFired_ false and ends as a normal
    // click.
    longPress_->stop();
    if (longFired_) {
        // The long press was the gesture; the release is not a tap.
        setDown(false);
        e->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(e);
}

// A right click or the menu key uses the event's global position rather than the cursor.
void ListRow::contextMenuEvent(QContextMenuEvent* e) { emit contextRequested(e->globalPos()); }

MenuButton::MenuButton(const QString& iconName, const QString& tooltip, QWidget* parent)
    : QToolButton(parent), iconName_(iconName), menu_(new QMenu(this)) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(metrics::iconButtonSize, metrics::iconButtonSize);
    setAutoRaise(true);
    // Placed by hand: the toolkit keeps a button's menu inside the screen only, and the window may be far smaller.
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
    // Each entry's data is passed on, so listeners get the value given to addEntry.
    connect(menu_, &QMenu::triggered, this, [this](QAction* a) { emit triggered(a->data()); });
    styleRevision().subscribe(this, [this](int) { update(); });
}

QAction* MenuButton::addEntry(const QString& label, const QVariant& value, const QString& iconName, Role iconRole) {
    auto* a = menu_->addAction(label);
    a->setData(value);
    // The icon colour is read from the role once, when the entry is added; 20 is its pixel size.
    if (!iconName.isEmpty()) a->setIcon(kit::icon(iconName, color(iconRole), 20));
    return a;
}

bool MenuButton::triggerValue(const QVariant& value) {
    for (QAction* a : menu_->actions())
        if (a->data() == value && a->isEnabled()) {
            a->trigger();
            return true;
        }
    return false;
}

QPoint MenuButton::menuPlace(const QRect& button, const QSize& menu, const QRect& area) {
    int x = button.left();
    // QRect's right() is one short of the edge, hence the +1. Example: a button at x 200, width
    // 40, with a menu 200 wide and an area from x 0, 300 wide: 400 passes 300, so x becomes 240 -
    // 200 = 40, inside the clamp range of 0 to 100.
    if (x + menu.width() > area.right() + 1) x = button.right() + 1 - menu.width();
    // The upper bound never drops below the area's left, so a menu wider than the area starts at
    // its left edge.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - menu.width()));
    int y = button.bottom() + 1;
    // The same rule applies vertically: the menu opens below the button unless that passes the
    // area's bottom, and then it ends at the button's top.
    if (y + menu.height() > area.bottom() + 1) y = button.top() - menu.height();
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - menu.height()));
    return {x, y};
}

void MenuButton::openMenu() {
    // Polishing first lets sizeHint include the menu's style before it is placed.
    menu_->ensurePolished();
    const QWidget* win = window();
    // Both rectangles are in global coordinates, the same ones popup takes.
    const QRect area(win->mapToGlobal(QPoint(0, 0)), win->size());
    const QRect button(mapToGlobal(QPoint(0, 0)), size());
    menu_->popup(menuPlace(button, menu_->sizeHint(), area));
}

void MenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A faint circle shows hover and a stronger one a press; the 0.5 insets keep the antialiased
    // edge inside the widget.
    if (underMouse() || isDown()) {
        QColor o = color(Role::Text);
        o.setAlphaF(isDown() ? 0.16 : 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(o);
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    const double px = metrics::iconSize;
    paintIcon(p, QRectF((width() - px) / 2, (height() - px) / 2, px, px), iconName_, color(Role::Text));
}

}  // namespace kit
