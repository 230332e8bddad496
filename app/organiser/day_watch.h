#pragma once
// For a page whose texts depend on today's date ("сегодня", overdue marks, lessons from today on): it looks when the
// page is shown and, while the page stays shown, once a minute, so a day that turns under an open page is noticed.
#include "core/clock.h"

#include <QDate>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace app {

class DayWatch : public QObject {
public:
    // onNewDay runs when the local date is no longer the one last marked by seen().
    DayWatch(QWidget* page, std::function<void()> onNewDay)
        : QObject(page), onNewDay_(std::move(onNewDay)), timer_(new QTimer(this)) {
        timer_->setInterval(kEveryMs);
        connect(timer_, &QTimer::timeout, this, [this] { look(); });
        page->installEventFilter(this);
    }

    [[nodiscard]] static QDate today() { return core::now().toLocalTime().date(); }
    // The page has just drawn itself for today.
    void seen() { day_ = today(); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            look();
            timer_->start();
        } else if (e->type() == QEvent::Hide) {
            timer_->stop();
        }
        return false;
    }

private:
    static constexpr int kEveryMs = 60 * 1000;

    void look() {
        if (day_.isValid() && today() != day_) onNewDay_();
    }

    std::function<void()> onNewDay_;
    QTimer* timer_;
    QDate day_;
};

}  // namespace app
