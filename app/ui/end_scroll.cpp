/*
 * Scrolls a scroll area's vertical bar to its maximum one event-loop turn after toEnd, animating
 * the bar's value, and keeps going after each new maximum as the range grows until any user scroll
 * action stops the following.
 */
#include "app/ui/end_scroll.h"

#include "kit/style.h"

#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace app {

EndScroller::EndScroller(QScrollArea* area)
    : QObject(area), area_(area), anim_(new QPropertyAnimation(area->verticalScrollBar(), "value", this)) {
    anim_->setEasingCurve(QEasingCurve::OutCubic);
    QScrollBar* bar = area->verticalScrollBar();
    // While following, a grown range either retargets the running animation or jumps straight to
    // the new maximum, so later layout passes still land at the end.
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int most) {
        if (!follow_) return;
        if (anim_->state() == QAbstractAnimation::Running)
            anim_->setEndValue(most);
        else
            area_->verticalScrollBar()->setValue(most);
    });
    connect(bar, &QScrollBar::actionTriggered, this, [this](int) {
        follow_ = false;
        anim_->stop();
    });
}

void EndScroller::toEnd() {
    follow_ = true;
    QTimer::singleShot(0, this, [this] {
        QScrollBar* bar = area_->verticalScrollBar();
        anim_->stop();
        const int ms = kit::animMs(kit::metrics::durationMedium);
        if (ms == 0 || !area_->isVisible()) {
            bar->setValue(bar->maximum());
            return;
        }
        anim_->setDuration(ms);
        anim_->setStartValue(bar->value());
        anim_->setEndValue(bar->maximum());
        anim_->start();
    });
}

}  // namespace app
