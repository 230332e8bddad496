/*
 * Provides a pill-shaped chip button and two containers for chips. A Chip is checkable only when
 * built as Kind::Checkable. Checked, it fills with the accent, unless it has a colour dot, in
 * which case it keeps the card fill and draws a thicker outline in the dot's colour. FlowLayout
 * wraps items into rows and can centre each row. ChipRow holds chips in one horizontal row inside
 * a scroll area with no visible bars, inserting each new chip before a trailing stretch.
 */
#include "kit/chip.h"

#include "kit/icon.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWidget>

namespace kit {
namespace {
constexpr int kDot = 8;
constexpr int kIcon = 18;
}  // namespace

Chip::Chip(const QString& label, Kind kind, QWidget* parent) : QAbstractButton(parent), iconPx_(kIcon) {
    setText(label);
    setAccessibleName(label);
    setCheckable(kind == Kind::Checkable);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setProperty(kFocusRadius, metrics::chipRadius);
    styleRevision().subscribe(this, [this](int) { update(); });
}

void Chip::setIconName(const QString& name) {
    iconName_ = name;
    updateGeometry();
}

void Chip::setIconLook(int px, std::optional<QColor> ink) {
    iconPx_ = px;
    iconInk_ = std::move(ink);
    updateGeometry();
    update();
}

void Chip::setDotColor(std::optional<QColor> c) {
    dot_ = std::move(c);
    updateGeometry();
    update();
}

QSize Chip::sizeHint() const {
    const QFontMetrics fm(baseFont(metrics::chipLabelPx, metrics::buttonLabelWeight));
    int w = fm.horizontalAdvance(text()) + 2 * metrics::chipPaddingH;
    if (dot_) w += kDot + metrics::spacing;
    if (!iconName_.isEmpty()) w += iconPx_ + metrics::spacing - 2;
    return {w, metrics::chipHeight};
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const bool own = dot_.has_value();
    // A checked chip with a dot shows selection by a thicker outline; every other case strokes 1
    // px. The rect is inset by half the pen so the stroke stays inside.
    const double lineW = on && own ? metrics::chipOutlineSelected : 1.0;
    const QRectF r = QRectF(rect()).adjusted(lineW / 2, lineW / 2, -lineW / 2, -lineW / 2);
    QPainterPath path;
    path.addRoundedRect(r, metrics::chipRadius, metrics::chipRadius);
    const bool accentFill = on && !own;
    // Set during paint, so kFocusOnAccent follows the checked state as of the last repaint.
    setProperty(kFocusOnAccent, accentFill);
    p.fillPath(path, accentFill ? color(Role::Accent) : color(Role::Card));
    if (isDown()) {
        QColor o = color(Role::Text);
        o.setAlphaF(0.08);
        p.fillPath(path, o);
    }
    // An accent-filled chip gets no outline.
    if (!accentFill) p.strokePath(path, QPen(on && own ? *dot_ : color(Role::Line), lineW));

    const QColor fg = accentFill ? color(Role::OnAccent) : color(Role::Text);
    int x = metrics::chipPaddingH;
    if (dot_) {
        p.setPen(Qt::NoPen);
        p.setBrush(*dot_);
        p.drawEllipse(QRectF(x, (height() - kDot) / 2.0, kDot, kDot));
        x += kDot + metrics::spacing;
    }
    if (!iconName_.isEmpty()) {
        // A custom icon colour is ignored while accent-filled, and the on-accent foreground is
        // used instead.
        const QColor ink = !accentFill && iconInk_ ? *iconInk_ : fg;
        // The icon starts 2 px left of the running x and advances 2 px less than a full gap,
        // matching the -2 in sizeHint.
        paintIcon(p, QRectF(x - 2, (height() - iconPx_) / 2.0, iconPx_, iconPx_), iconName_, ink);
        x += iconPx_ + metrics::spacing - 2;
    }
    p.setFont(baseFont(metrics::chipLabelPx, accentFill ? 700 : 600));
    p.setPen(isEnabled() ? fg : color(Role::Muted));
    // The text box reaches 4 px into the right padding.
    p.drawText(QRect(x, 0, width() - x - metrics::chipPaddingH + 4, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing) : QLayout(parent), h_(hSpacing), v_(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// takeAt returns null once the list is empty, which ends the loop after every owned item is
// deleted.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

// Out-of-range indices return null, which the destructor's loop relies on to stop.
QLayoutItem* FlowLayout::takeAt(int i) { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }

void FlowLayout::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    doLayout(r, false);
}

QSize FlowLayout::minimumSize() const {
    QSize s;
    // The largest single minimum plus margins, since any item can wrap onto a row of its own.
    for (const QLayoutItem* item : items_) s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    // Only horizontal centring is honoured. Any other alignment leaves rows flush left.
    const bool centred = alignment() & Qt::AlignHCenter;
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    // The items of the row being filled, placed once it is full (a centred row needs its whole width first).
    QList<QPair<QLayoutItem*, QRect>> row;
    auto place = [&] {
        if (testOnly || row.isEmpty()) return;
        // Used width runs from the area's left edge to the last item's right edge, and the shift
        // splits what is left: area 300 with 200 used moves the row 50 right.
        const int used = row.last().second.right() + 1 - area.x();
        const int shift = centred ? qMax(0, (area.width() - used) / 2) : 0;
        for (const auto& [item, r] : row) item->setGeometry(r.translated(shift, 0));
        row.clear();
    };
    for (QLayoutItem* item : items_) {
        // Hidden widgets take no space.
        if (item->widget() && item->widget()->isHidden()) continue;
        const QSize hint = item->sizeHint();
        int next = x + hint.width() + h_;
        // An item wraps when its right edge would pass the area, unless the row is still empty. So
        // an item wider than the area gets a row of its own, its width clamped to the area.
        if (next - h_ > area.right() + 1 && rowHeight > 0) {
            place();
            x = area.x();
            y += rowHeight + v_;
            next = x + hint.width() + h_;
            rowHeight = 0;
        }
        row.append({item, QRect(QPoint(x, y), QSize(qMin(hint.width(), area.width()), hint.height()))});
        x = next;
        rowHeight = qMax(rowHeight, hint.height());
    }
    place();
    // The height used from the top of rect, bottom margin included.
    return y + rowHeight - rect.y() + m.bottom();
}

ChipRow::ChipRow(QWidget* parent) : QScrollArea(parent), inner_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    auto* row = new QHBoxLayout(inner_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics::spacing);
    // The trailing stretch keeps chips packed at the left, and addChip inserts before it.
    row->addStretch();
    setWidget(inner_);
    setFixedHeight(metrics::chipHeight + 2);
    viewport()->setAutoFillBackground(false);
    inner_->setAutoFillBackground(false);
}

void ChipRow::addChip(QWidget* chip) {
    auto* row = static_cast<QHBoxLayout*>(inner_->layout());
    row->insertWidget(row->count() - 1, chip);
}

// The search is recursive, so buttons nested anywhere under the inner widget are returned too.
QList<QAbstractButton*> ChipRow::chips() const { return inner_->findChildren<QAbstractButton*>(); }

}  // namespace kit
