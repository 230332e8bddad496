/*
 * Lets a wrapped content widget be dragged sideways and, past a threshold, animated off so that
 * dismissed is emitted; a shorter drag animates it back. Mouse events arrive through an event
 * filter on the content and every descendant, so a drag that starts on any child moves the row.
 * setOffset moves the content and repaints. settle animates the offset to a target and then acts
 * on Then. paintEvent draws the side's colour and icon in the gap the moved content leaves.
 */
#include "kit/swipe_row.h"

#include "kit/icon.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace kit {
namespace {
// A press becomes a drag only once its horizontal movement passes this many pixels and also
// exceeds its vertical movement, so clicks and vertical scrolling still reach the content.
constexpr int kStartDrag = 12;
constexpr int kIconInset = 24;
}  // namespace

SwipeRow::SwipeRow(QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content), start_(Side{}), end_(Side{}), anim_(new QVariantAnimation(this)) {
    content_->setParent(this);
    watch(content_);
    // Children present now are watched here; ones added later are caught through ChildAdded in
    // eventFilter.
    for (QWidget* w : content_->findChildren<QWidget*>()) watch(w);
    anim_->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toInt()); });
    styleRevision().subscribe(this, [this](int) { update(); });
}

void SwipeRow::watch(QWidget* w) { w->installEventFilter(this); }

void SwipeRow::setSide(Direction d, std::optional<Side> side) { (d == Direction::StartToEnd ? start_ : end_) = side; }

QSize SwipeRow::sizeHint() const { return content_->sizeHint(); }
QSize SwipeRow::minimumSizeHint() const { return content_->minimumSizeHint(); }
bool SwipeRow::hasHeightForWidth() const { return content_->hasHeightForWidth(); }
int SwipeRow::heightForWidth(int w) const { return content_->heightForWidth(w); }

void SwipeRow::resizeEvent(QResizeEvent*) { content_->setGeometry(offset_, 0, width(), height()); }

void SwipeRow::setOffset(int x) {
    offset_ = x;
    content_->setGeometry(offset_, 0, width(), height());
    update();
}

void SwipeRow::restore() { settle(0, Then::Stay); }

void SwipeRow::swipe(Direction d) {
    if ((d == Direction::StartToEnd ? start_ : end_).has_value())
        settle(d == Direction::StartToEnd ? width() : -width(), Then::Dismiss);
}

void SwipeRow::settle(int target, Then then) {
    anim_->stop();
    // Drops the finished handler of an interrupted settle, so a dismissal that was cut off by
    // restore() never emits.
    disconnect(anim_, &QVariantAnimation::finished, this, nullptr);
    auto finish = [this, target, then] {
        setOffset(target);
        // The sign of the target gives the direction: width() means StartToEnd, -width() means
        // EndToStart.
        if (then == Then::Dismiss) emit dismissed(target > 0 ? Direction::StartToEnd : Direction::EndToStart);
    };
    const int ms = animMs(metrics::durationMedium);
    // With a zero duration the offset jumps to the target and dismissed is emitted before settle
    // returns.
    if (ms == 0) {
        finish();
        return;
    }
    anim_->setStartValue(offset_);
    anim_->setEndValue(target);
    anim_->setDuration(ms);
    connect(anim_, &QVariantAnimation::finished, this, finish);
    anim_->start();
}

bool SwipeRow::eventFilter(QObject* o, QEvent* e) {
    Q_UNUSED(o);
    if (e->type() == QEvent::ChildAdded) {
        // A widget added under a watched widget is watched too, so it also starts drags.
        if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child())) watch(w);
        return false;
    }
    auto* me = static_cast<QMouseEvent*>(e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        if (me->button() == Qt::LeftButton) pressAt_ = me->globalPosition().toPoint();
        dragging_ = false;
        return false;
    case QEvent::MouseMove: {
        if (!pressAt_) return false;
        // Global coordinates are used because the content moves under the cursor during a drag,
        // and local positions would shift with it.
        const QPoint d = me->globalPosition().toPoint() - *pressAt_;
        if (!dragging_ && std::abs(d.x()) > kStartDrag && std::abs(d.x()) > std::abs(d.y())) dragging_ = true;
        if (!dragging_) return false;
        int x = d.x();
        // A direction without a side pins the row at 0, so a leftward drag with no end side shows
        // no movement.
        if (x > 0 && !start_) x = 0;
        if (x < 0 && !end_) x = 0;
        setOffset(x);
        // Consumes the move, so the child under the cursor does not also react to the drag.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const bool was = dragging_;
        pressAt_.reset();
        dragging_ = false;
        if (!was) return false;
        if (offset_ > metrics::swipeThreshold) settle(width(), Then::Dismiss);
        else if (offset_ < -metrics::swipeThreshold) settle(-width(), Then::Dismiss);
        else settle(0, Then::Stay);
        return true;  // a drag is not a click
    }
    default: return false;
    }
}

void SwipeRow::paintEvent(QPaintEvent*) {
    if (offset_ == 0) return;
    // A positive offset reveals the start side and a negative one reveals the end side.
    const Side& side = offset_ > 0 ? *start_ : *end_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), metrics::cardRadius, metrics::cardRadius);
    p.fillPath(path, color(side.fill));
    const int s = metrics::iconSize;
    // The icon sits kIconInset pixels in from the edge being uncovered: with width 300 and icon
    // size 24, sliding left puts it at x = 300 − 24 − 24 = 252.
    const QRectF ir(offset_ > 0 ? kIconInset : width() - kIconInset - s, (height() - s) / 2.0, s, s);
    paintIcon(p, ir, side.iconName, color(Role::OnAccent));
}

}  // namespace kit
