#pragma once
// Notes the end of the first frame in which a watched widget paints after arm(): its paint event, then the rest of
// that frame, which is over when the event loop next turns.
#include "bench/common/measure.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace bench {

class FrameWatch : public QObject {
public:
    void watch(QWidget* w) {
        if (w) w->installEventFilter(this);
    }
    void arm() { done_ = false; }
    [[nodiscard]] bool done() const { return done_; }
    [[nodiscard]] qint64 doneNs() const { return doneNs_; }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !pending_ && !done_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                doneNs_ = nowNs();
                done_ = true;
            });
        }
        return false;
    }

private:
    bool pending_ = false;
    bool done_ = true;
    qint64 doneNs_ = 0;
};

}  // namespace bench
