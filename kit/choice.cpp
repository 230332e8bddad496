#include "kit/choice.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kit {
namespace {
constexpr int kTabGap = 20;
QFont tabFont(bool on) { return baseFont(metrics::bodyPx, on ? 700 : 600); }
}  // namespace

TabBar::TabBar(const QStringList& labels, QWidget* parent) : QWidget(parent), labels_(labels) {
    setFixedHeight(metrics::tabHeight);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    styleRevision().subscribe(this, [this](int) { update(); });
}

void TabBar::setLabels(const QStringList& labels) {
    labels_ = labels;
    current_ = qBound(0, current_, qMax(0, int(labels.size()) - 1));
    updateGeometry();
    update();
}

void TabBar::setCurrent(int index) {
    if (index < 0 || index >= labels_.size() || index == current_) return;
    current_ = index;
    update();
    emit currentChanged(index);
}

void TabBar::setScrollable(bool on) {
    scrollable_ = on;
    update();
}

QSize TabBar::sizeHint() const {
    const QFontMetrics fm(tabFont(true));
    int w = 0;
    for (const QString& l : labels_) w += fm.horizontalAdvance(l) + kTabGap;
    return {w, metrics::tabHeight};
}

QList<QRect> TabBar::tabRects() const {
    QList<QRect> rects;
    const QFontMetrics fm(tabFont(true));
    if (scrollable_) {
        int x = 0;
        for (const QString& l : labels_) {
            const int w = fm.horizontalAdvance(l) + kTabGap;
            rects.append(QRect(x, 0, w, height()));
            x += w;
        }
    } else if (!labels_.isEmpty()) {
        const double w = double(width()) / labels_.size();
        for (int i = 0; i < labels_.size(); ++i) rects.append(QRect(int(i * w), 0, int((i + 1) * w) - int(i * w), height()));
    }
    return rects;
}

void TabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, height() - 1, width(), 1), color(Role::Line));
    const auto rects = tabRects();
    for (int i = 0; i < rects.size(); ++i) {
        const bool on = i == current_;
        p.setFont(tabFont(on));
        p.setPen(on ? color(Role::Text) : color(Role::Muted));
        p.drawText(rects[i], Qt::AlignCenter, labels_[i]);
        if (on) {
            const QFontMetrics fm(tabFont(true));
            const int tw = qMin(fm.horizontalAdvance(labels_[i]), rects[i].width() - 8);
            const QRectF u(rects[i].center().x() - tw / 2.0, height() - metrics::tabUnderlineWidth, tw,
                           metrics::tabUnderlineWidth);
            QPainterPath path;
            path.addRoundedRect(u, 1.25, 1.25);
            p.fillPath(path, color(Role::Accent));
        }
    }
}

void TabBar::mouseReleaseEvent(QMouseEvent* e) {
    const auto rects = tabRects();
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].contains(e->position().toPoint())) setCurrent(i);
}

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent) : QWidget(parent), labels_(labels) {
    setFixedHeight(metrics::segmentHeight);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    styleRevision().subscribe(this, [this](int) { update(); });
}

void SegmentedControl::setLabels(const QStringList& labels) {
    labels_ = labels;
    current_ = qBound(0, current_, qMax(0, int(labels.size()) - 1));
    update();
}

void SegmentedControl::setCurrent(int index) {
    if (index < 0 || index >= labels_.size() || index == current_) return;
    current_ = index;
    update();
    emit currentChanged(index);
}

QSize SegmentedControl::sizeHint() const {
    const QFontMetrics fm(tabFont(true));
    int w = 0;
    for (const QString& l : labels_) w = qMax(w, fm.horizontalAdvance(l) + 2 * metrics::chipPaddingH);
    return {w * int(labels_.size()), metrics::segmentHeight};
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(r, metrics::segmentRadius, metrics::segmentRadius);
    p.fillPath(outline, color(Role::Card));
    if (labels_.isEmpty()) return;
    const double w = r.width() / labels_.size();
    for (int i = 0; i < labels_.size(); ++i) {
        const QRectF seg(r.left() + i * w, r.top(), w, r.height());
        const bool on = i == current_;
        if (on) {
            QPainterPath fill;
            fill.addRoundedRect(seg.adjusted(3, 3, -3, -3), metrics::segmentRadius - 3, metrics::segmentRadius - 3);
            p.fillPath(fill, color(Role::Accent));
        } else if (i > 0 && i - 1 != current_) {
            p.fillRect(QRectF(seg.left(), seg.top() + 10, 1, seg.height() - 20), color(Role::Line));
        }
        p.setFont(tabFont(on));
        p.setPen(on ? color(Role::OnAccent) : color(Role::Text));
        p.drawText(seg, Qt::AlignCenter, labels_[i]);
    }
    p.strokePath(outline, QPen(color(Role::Line), 1));
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* e) {
    if (labels_.isEmpty()) return;
    setCurrent(qBound(0, int(e->position().x() / (double(width()) / labels_.size())), int(labels_.size()) - 1));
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
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double rad = r.height() / 2;
    p.setPen(on ? Qt::NoPen : QPen(color(Role::Line), 2));
    QColor track = on ? color(Role::Accent) : color(Role::Card);
    if (!isEnabled()) track.setAlphaF(0.5);
    p.setBrush(track);
    p.drawRoundedRect(r, rad, rad);
    const double d = on ? r.height() - 8 : r.height() - 14;
    const double cx = on ? r.right() - 4 - d / 2 : r.left() + 7 + d / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? color(Role::OnAccent) : color(Role::Muted));
    p.drawEllipse(QPointF(cx, r.center().y()), d / 2, d / 2);
}

}  // namespace kit
