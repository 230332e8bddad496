#include "kit/over_copy.h"

#include <QBackingStore>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

namespace kit {
namespace {
// A copy of what lies beneath is taken again after this many repaints of the widget's own (a few seconds of a
// spinner or an orb), in case something beneath changed in the same pass as one of them, where the widget cannot
// tell. Each new copy paints what lies beneath once more.
constexpr int kOwnPaintsPerCopy = 60;
// Device rows per band (see drawInBands): a clip of a few rectangles a row stays under the pool's threshold.
constexpr int kBandRows = 24;

template <typename Picture>
void drawBands(QPainter& p, QPointF at, const Picture& picture) {
    const qreal dpr = picture.devicePixelRatio();
    for (int y = 0; y < picture.height(); y += kBandRows) {
        const int rows = std::min(kBandRows, picture.height() - y);
        const QRectF source(0, y, picture.width(), rows);
        p.drawImage(QRectF(at.x(), at.y() + y / dpr, picture.width() / dpr, rows / dpr), picture, source);
    }
}
}  // namespace

void drawInBands(QPainter& p, QPointF at, const QImage& picture) { drawBands(p, at, picture); }

void drawInBands(QPainter& p, QPointF at, const QPixmap& picture) {
    // A raster pixmap holds an image: drawn as one, without a conversion.
    drawBands(p, at, picture.toImage());
}

OverCopy::OverCopy(QWidget* widget) : QObject(widget), widget_(widget) { widget->installEventFilter(this); }

void OverCopy::updateOwn(const QRect& rect) {
    ownPaint_ = true;
    if (rect.isNull())
        widget_->update();
    else
        widget_->update(rect);
}

void OverCopy::begin(QPainter& p, const QPaintEvent* e) {
    const bool own = std::exchange(ownPaint_, false);
    if (!beneath_.isNull()) {
        // Opaque: nothing beneath was painted for this pass, so the copy stands in for it.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        drawInBands(p, QPointF(0, 0), beneath_);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (!own || ++ownPaints_ >= kOwnPaintsPerCopy) {
            // Painted for another reason: what lies beneath may have changed. Drawn over the copy for now, and
            // over the fresh picture of what lies beneath once more.
            drop();
            widget_->update();
        }
    } else if (e->region().contains(widget_->rect())) {
        take(p);
    }
}

bool OverCopy::take(QPainter& p) {
    // Only a paint on the picture of a window on screen has what lies beneath in it (not a grab or a render into
    // an image, nor a window kept off the screen).
    QWidget* window = widget_->window();
    QPaintEngine* engine = p.paintEngine();
    QBackingStore* store = window->backingStore();
    if (!engine || !store || engine->paintDevice() != store->paintDevice() ||
        store->paintDevice()->devType() != QInternal::Image)
        return false;
    if (!window->windowHandle() || !window->windowHandle()->isExposed()) return false;
    // Drawn as it is, at the window's own scale: not through an effect, which draws it elsewhere first.
    for (const QWidget* w = widget_; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->graphicsEffect()) return false;
    const qreal dpr = widget_->devicePixelRatioF();
    auto* picture = static_cast<QImage*>(store->paintDevice());
    if (!qFuzzyCompare(picture->devicePixelRatio(), dpr)) return false;
    // The window's picture holds the whole window at its pixel ratio.
    const QRectF logical(QPointF(widget_->mapTo(window, QPoint())), QSizeF(widget_->size()));
    const QRect at(QPoint(int(std::lround(logical.x() * dpr)), int(std::lround(logical.y() * dpr))),
                   QSize(int(std::lround(logical.width() * dpr)), int(std::lround(logical.height() * dpr))));
    if (!picture->rect().contains(at)) return false;
    beneath_ = picture->copy(at);
    beneath_.setDevicePixelRatio(dpr);
    widget_->setAttribute(Qt::WA_OpaquePaintEvent, true);
    return true;
}

void OverCopy::drop() {
    if (beneath_.isNull()) return;
    beneath_ = QImage();
    ownPaints_ = 0;
    widget_->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void OverCopy::watchAncestors() {
    for (QWidget* w : std::as_const(watched_))
        if (w) w->removeEventFilter(this);
    watched_.clear();
    for (QWidget* w = widget_->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        w->installEventFilter(this);
        watched_.append(w);
    }
}

bool OverCopy::eventFilter(QObject* watched, QEvent* e) {
    if (watched == widget_) {
        switch (e->type()) {
        case QEvent::Show:
            if (watched_.isEmpty()) watchAncestors();
            drop();
            break;
        case QEvent::ParentChange:
            watchAncestors();
            drop();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::EnabledChange:
            drop();
            break;
        default:
            break;
        }
        return false;
    }
    // Qt paints nothing beneath an opaque widget, nor does it repaint it for a change beneath: a widget beneath
    // that paints up to the edge (a button taking its hover colour, a card its selection) changed what lies
    // beneath, and the widget paints over it again.
    if (e->type() == QEvent::Paint && !beneath_.isNull()) {
        auto* w = static_cast<QWidget*>(watched);
        const QRect mine(widget_->mapTo(w, QPoint()), widget_->size());
        // The region itself, not its bounds: one pass may repaint beneath two widgets of this kind on either side.
        if (static_cast<QPaintEvent*>(e)->region().intersects(mine.adjusted(-1, -1, 1, 1))) {
            drop();
            widget_->update();
        }
    }
    return false;
}

}  // namespace kit
