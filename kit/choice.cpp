/*
 * Shared logic for a row of labelled options, one of them current, plus an on/off switch.
 * OptionRow keeps the labels and the current index, turns a mouse release into setCurrent through
 * the subclass's optionAt, and repaints on each style revision. TabBar and SegmentedControl each
 * decide where the options lie, both for hit-testing and for painting, and both draw labels
 * through paintLabel. Switch is a checkable button that paints its own track and knob from its
 * checked and enabled state.
 */
#include "kit/choice.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kit {
namespace {
// Added to each label's width to give a tab's width, both in TabBar::sizeHint and in the
// scrollable layout.
constexpr int kTabGap = 20;
// The underline stays this much narrower than its tab when the label fills it.
constexpr int kUnderlineInset = 8;
// The selected segment's fill sits this far inside the outline; dividers stop this far from the top and bottom.
constexpr int kSegmentInset = 3;
constexpr int kDividerInset = 10;
// The current option is drawn at weight 700 and the others at 600.
QFont tabFont(bool on) { return baseFont(metrics::bodyPx, on ? 700 : 600); }
}  // namespace

OptionRow::OptionRow(const QStringList& labels, int height, QWidget* parent) : QWidget(parent), labels_(labels) {
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    styleRevision().subscribe(this, [this](int) { update(); });
}

void OptionRow::setLabels(const QStringList& labels) {
    labels_ = labels;
    // Clamps the old index into the new list without emitting currentChanged, e.g. current 4 with
    // three new labels becomes 2; an empty list gives qMax(0, -1) = 0, so current stays 0.
    current_ = qBound(0, current_, qMax(0, int(labels.size()) - 1));
    updateGeometry();
    update();
}

void OptionRow::setCurrent(int index) {
    // Out-of-range and unchanged indexes return early, so currentChanged fires only on a real
    // change.
    if (index < 0 || index >= labels_.size() || index == current_) return;
    current_ = index;
    update();
    emit currentChanged(index);
}

QList<int> OptionRow::labelWidths() const {
    const QFontMetrics fm(tabFont(true));
    QList<int> widths;
    // Measured in the bold face, so the widths are large enough for whichever option is current.
    for (const QString& l : labels_) widths.append(fm.horizontalAdvance(l));
    return widths;
}

void OptionRow::paintLabel(QPainter& p, const QRectF& place, int index, const QColor& ink) const {
    p.setFont(tabFont(index == current_));
    p.setPen(ink);
    p.drawText(place, Qt::AlignCenter, labels_[index]);
}

void OptionRow::mouseReleaseEvent(QMouseEvent* e) {
    // -1 means the release fell outside every option, and then nothing changes.
    const int i = optionAt(e->position());
    if (i >= 0) setCurrent(i);
}

TabBar::TabBar(const QStringList& labels, QWidget* parent) : OptionRow(labels, metrics::tabHeight, parent) {}

void TabBar::setScrollable(bool on) {
    scrollable_ = on;
    update();
}

QSize TabBar::sizeHint() const {
    int w = 0;
    // Each tab gets its label width plus the gap, e.g. labels of 40 and 60 px give a hint of 60 +
    // 80 = 140 px.
    for (int l : labelWidths()) w += l + kTabGap;
    return {w, metrics::tabHeight};
}

QList<QRect> TabBar::tabRects() const {
    QList<QRect> rects;
    const int n = int(labels().size());
    // Scrollable tabs keep their natural widths from x = 0 and may run past the widget's width.
    if (scrollable_) {
        int x = 0;
        for (int l : labelWidths()) {
            const int w = l + kTabGap;
            rects.append(QRect(x, 0, w, height()));
            x += w;
        }
    } else if (n > 0) {
        // Equal shares are computed in double and each edge is truncated on its own, so the tabs
        // abut without gaps: width 100 with 3 tabs gives edges 0, 33, 66, 100 and widths 33, 33,
        // 34.
        const double w = double(width()) / n;
        for (int i = 0; i < n; ++i) rects.append(QRect(int(i * w), 0, int((i + 1) * w) - int(i * w), height()));
    }
    return rects;
}

int TabBar::optionAt(QPointF pos) const {
    const auto rects = tabRects();
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].contains(pos.toPoint())) return i;
    return -1;
}

void TabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1-px baseline in the line colour runs under all the tabs; the underline is painted over
    // it.
    p.fillRect(QRect(0, height() - 1, width(), 1), color(Role::Line));
    const auto rects = tabRects();
    const auto widths = labelWidths();
    for (int i = 0; i < rects.size(); ++i) {
        const bool on = i == current();
        paintLabel(p, rects[i], i, on ? color(Role::Text) : color(Role::Muted));
        if (on) {
            // The underline takes the label's width but stays at least kUnderlineInset narrower
            // than its tab, e.g. a 120-px label in a 110-px tab gives 102 px.
            const int tw = qMin(widths[i], rects[i].width() - kUnderlineInset);
            const QRectF u(rects[i].center().x() - tw / 2.0, height() - metrics::tabUnderlineWidth, tw,
                           metrics::tabUnderlineWidth);
            QPainterPath path;
            // A corner radius of half the thickness gives the underline round ends.
            path.addRoundedRect(u, metrics::tabUnderlineWidth / 2, metrics::tabUnderlineWidth / 2);
            p.fillPath(path, color(Role::Accent));
        }
    }
}

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent)
    : OptionRow(labels, metrics::segmentHeight, parent) {}

QSize SegmentedControl::sizeHint() const {
    int w = 0;
    // Segments are equal, so each is sized for the widest label plus padding on both sides, and
    // the hint is that size times the number of labels.
    for (int l : labelWidths()) w = qMax(w, l + 2 * metrics::chipPaddingH);
    return {w * int(labels().size()), metrics::segmentHeight};
}

int SegmentedControl::optionAt(QPointF pos) const {
    const int n = int(labels().size());
    if (n == 0) return -1;
    // Divides x by the segment width and clamps it, so a point on or past either edge maps to the
    // first or last segment instead of -1; e.g. width 300 with 3 segments and x = 250 gives 2.
    return qBound(0, int(pos.x() / (double(width()) / n)), n - 1);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-px stroke drawn at the end on pixel centres.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(r, metrics::segmentRadius, metrics::segmentRadius);
    p.fillPath(outline, color(Role::Card));
    const int n = int(labels().size());
    // With no labels only the card fill is drawn; this return comes before the outline stroke.
    if (n == 0) return;
    const double w = r.width() / n;
    for (int i = 0; i < n; ++i) {
        const QRectF seg(r.left() + i * w, r.top(), w, r.height());
        const bool on = i == current();
        if (on) {
            QPainterPath fill;
            // The fill is inset and its radius cut by the same amount, so its corners follow the
            // outline's curve.
            fill.addRoundedRect(seg.adjusted(kSegmentInset, kSegmentInset, -kSegmentInset, -kSegmentInset),
                                metrics::segmentRadius - kSegmentInset, metrics::segmentRadius - kSegmentInset);
            p.fillPath(fill, color(Role::Accent));
        } else if (i > 0 && i - 1 != current()) {
            p.fillRect(QRectF(seg.left(), seg.top() + kDividerInset, 1, seg.height() - 2 * kDividerInset),
                       color(Role::Line));
        }
        paintLabel(p, seg, i, on ? color(Role::OnAccent) : color(Role::Text));
    }
    p.strokePath(outline, QPen(color(Role::Line), 1));
}

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(metrics::switchWidth, metrics::switchHeight);
    styleRevision().subscribe(this, [this](int) { update(); });
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    // The 1-px inset keeps the 2-px outline of the off state inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double rad = r.height() / 2;
    p.setPen(on ? Qt::NoPen : QPen(color(Role::Line), 2));
    QColor track = on ? color(Role::Accent) : color(Role::Card);
    // Only the track fades when disabled; the knob keeps its colour.
    if (!isEnabled()) track.setAlphaF(0.5);
    p.setBrush(track);
    p.drawRoundedRect(r, rad, rad);
    // The knob grows and moves right when on: on a track 30 px tall it is 22 px across, 4 px from
    // the right end, when on, and 16 px across, 7 px from the left end, when off.
    const double d = on ? r.height() - 8 : r.height() - 14;
    const double cx = on ? r.right() - 4 - d / 2 : r.left() + 7 + d / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? color(Role::OnAccent) : color(Role::Muted));
    p.drawEllipse(QPointF(cx, r.center().y()), d / 2, d / 2);
}

}  // namespace kit
