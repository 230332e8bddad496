#include "kit/refresh.h"

#include "core/launch.h"
#include "kit/progress.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace kit {

RefreshArea::RefreshArea(QWidget* parent) : QScrollArea(parent), spinner_(new ProgressRing(metrics::ringSize, metrics::ringStroke, this)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    spinner_->hide();
}

void RefreshArea::setOnRefresh(std::function<QCoro::Task<>()> fn) { fn_ = std::move(fn); }

QCoro::Task<> RefreshArea::refresh() {
    if (running_ || !fn_) co_return;
    running_ = true;
    placeSpinner();
    spinner_->show();
    spinner_->raise();
    QPointer<RefreshArea> self(this);
    std::exception_ptr failure;
    try {
        co_await fn_();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    running_ = false;
    spinner_->hide();
    emit refreshed();
    if (failure) std::rethrow_exception(failure);
}

void RefreshArea::placeSpinner() { spinner_->move((width() - spinner_->width()) / 2, metrics::spacingLarge); }

void RefreshArea::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    placeSpinner();
}

void RefreshArea::wheelEvent(QWheelEvent* e) {
    if (verticalScrollBar()->value() == verticalScrollBar()->minimum() && e->angleDelta().y() > 0) {
        pull_ += e->angleDelta().y() / 4;
        if (pull_ >= metrics::refreshPull) {
            pull_ = 0;
            core::launch(refresh());
        }
    } else {
        pull_ = 0;
    }
    QScrollArea::wheelEvent(e);
}

void RefreshArea::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F5) {
        core::launch(refresh());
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
        dragFrom_.reset();
        core::launch(refresh());
    }
    return QScrollArea::viewportEvent(e);
}

}  // namespace kit
