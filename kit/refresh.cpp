/*
 * RefreshArea is a scroll area that runs a coroutine set by its owner when the user pulls down
 * past the top with the wheel, drags down from the top, or presses F5. Each of these paths goes
 * through startRefresh to refresh and then to run. While the coroutine runs, a ProgressRing child
 * shows centred near the top, and running_ stops a second refresh from starting. run holds the
 * area only through a QPointer, because the widget may be destroyed while the coroutine is
 * suspended.
 */
#include "kit/refresh.h"

#include "core/error.h"
#include "core/launch.h"
#include "kit/progress.h"

#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace kit {
namespace {
// Silent unless switched on with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcRefresh, "kelvora.kit.refresh", QtCriticalMsg)
}  // namespace

RefreshArea::RefreshArea(QWidget* parent) : QScrollArea(parent), spinner_(new ProgressRing(metrics::ringSize, metrics::ringStroke, this)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    spinner_->hide();
}

void RefreshArea::setOnRefresh(std::function<QCoro::Task<>()> fn) { fn_ = std::move(fn); }

QCoro::Task<> RefreshArea::refresh() { return run(this); }

QCoro::Task<> RefreshArea::run(QPointer<RefreshArea> self) {
    // With no area left, a refresh already running or no function set, this returns at once, so a
    // pull made during a refresh does nothing.
    if (!self || self->running_ || !self->fn_) co_return;
    self->running_ = true;
    self->placeSpinner();
    self->spinner_->show();
    self->spinner_->raise();
    // A failure is caught and held so that running_ and the spinner are reset before it is
    // rethrown; otherwise a throwing refresh would leave running_ true and block every later one.
    std::exception_ptr failure;
    try {
        co_await self->fn_();
    } catch (...) {
        failure = std::current_exception();
    }
    // The area may have been deleted during the await, which nulls the QPointer; then a failure
    // can only be logged.
    if (!self) {
        if (failure) qCDebug(lcRefresh) << "refresh failed after its area closed:" << core::errorText(failure);
        co_return;
    }
    self->running_ = false;
    self->spinner_->hide();
    // refreshed is emitted on failure too, before the exception goes on to the caller.
    emit self->refreshed();
    if (failure) std::rethrow_exception(failure);
}

void RefreshArea::startRefresh() {
    core::launch(this, refresh(), [](const QString& error) { qCWarning(lcRefresh) << "refresh failed:" << error; });
}

void RefreshArea::placeSpinner() { spinner_->move((width() - spinner_->width()) / 2, metrics::spacingLarge); }

void RefreshArea::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    placeSpinner();
}

void RefreshArea::wheelEvent(QWheelEvent* e) {
    if (verticalScrollBar()->value() == verticalScrollBar()->minimum() && e->angleDelta().y() > 0) {
        // angleDelta is in eighths of a degree, so one usual wheel notch of 120 adds 30 to the
        // pull.
        pull_ += e->angleDelta().y() / 4;
        if (pull_ >= metrics::refreshPull) {
            pull_ = 0;
            startRefresh();
        }
    } else {
        // A wheel move down, or any move made away from the top, drops the pull gathered so far,
        // so only consecutive upward notches at the top add up.
        pull_ = 0;
    }
    QScrollArea::wheelEvent(e);
}

void RefreshArea::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F5) {
        startRefresh();
        return;
    }
    QScrollArea::keyPressEvent(e);
}

bool RefreshArea::viewportEvent(QEvent* e) {
    // A drag downwards that starts at the top is a pull.
    if (e->type() == QEvent::MouseButtonPress && verticalScrollBar()->value() == verticalScrollBar()->minimum())
        dragFrom_ = int(static_cast<QMouseEvent*>(e)->position().y());
    else if (e->type() == QEvent::MouseButtonRelease)
        dragFrom_.reset();
    else if (e->type() == QEvent::MouseMove && dragFrom_ &&
             static_cast<QMouseEvent*>(e)->position().y() - *dragFrom_ > metrics::refreshPull) {
        // Reset before starting, so one long drag triggers a single refresh.
        dragFrom_.reset();
        startRefresh();
    }
    return QScrollArea::viewportEvent(e);
}

}  // namespace kit
