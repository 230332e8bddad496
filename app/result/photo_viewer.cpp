/*
 * Shows one board photo full screen on black. PhotoViewer is the page with a back bar, zoom
 * buttons and an optional caption, and PhotoView is the zoomable, draggable picture inside it. The
 * viewer first asks ImageLoader's cache for the picture at the screen's pixel size; failing that,
 * it loads the picture in a coroutine while a ring spins, and shows a broken-picture icon on
 * error. PhotoView keeps fitted_ to know whether the picture tracks the view's size: setImage and
 * zooming down to the fitted scale set it, zooming in clears it, and resizes refit only while it
 * is set.
 */
#include "app/result/photo_viewer.h"

#include "app/result/image_loader.h"
#include "app/result/result_log.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/icon.h"
#include "kit/progress.h"
#include "kit/text.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace app {
namespace {

// The viewer is black in both themes, its bar and caption white.
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
constexpr int kCaptionPx = 15;
constexpr double kCaptionLineHeight = 1.4;
constexpr int kBrokenPx = 48;

// A box over the picture's place that holds w in its centre and lets the mouse through to the picture.
QWidget* centred(QWidget* parent, QWidget* w) {
    auto* box = new QWidget(parent);
    (new QVBoxLayout(box))->addWidget(w, 0, Qt::AlignCenter);
    // Without this, the box would take the clicks and drags meant for the view beneath it in the
    // same grid cell.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

}  // namespace

// ---- PhotoView ----

PhotoView::PhotoView(QWidget* parent) : QGraphicsView(parent), item_(new QGraphicsPixmapItem) {
    auto* scene = new QGraphicsScene(this);
    scene->addItem(item_);
    setScene(scene);
    item_->setTransformationMode(Qt::SmoothTransformation);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(kBlack);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    setAlignment(Qt::AlignCenter);
}

void PhotoView::setImage(const QImage& img) {
    item_->setPixmap(QPixmap::fromImage(img));
    // The scene rect follows the new picture, so centring and dragging use its bounds and not
    // those of an earlier one.
    scene()->setSceneRect(item_->boundingRect());
    fitted_ = true;
    fit();
}

bool PhotoView::hasImage() const { return !item_->pixmap().isNull(); }

// The view is only ever scaled evenly on both axes and never rotated, so the horizontal scale
// factor is the zoom.
double PhotoView::zoom() const { return transform().m11(); }

double PhotoView::fittedZoom() const {
    const QSizeF img = item_->boundingRect().size();
    // Gives 1.0 while there is no picture or the view has no size yet. A 4000×3000 picture in an
    // 800×900 view gives min(0.2, 0.3, 1) = 0.2.
    if (img.isEmpty() || viewport()->width() <= 0 || viewport()->height() <= 0) return 1.0;
    // A picture smaller than the view is shown at its own size, not blown up.
    return std::min({viewport()->width() / img.width(), viewport()->height() / img.height(), 1.0});
}

void PhotoView::fit() {
    if (!hasImage()) return;
    const double z = fittedZoom();
    setTransform(QTransform::fromScale(z, z));
    centerOn(item_);
}

void PhotoView::zoomBy(double factor) {
    if (!hasImage()) return;
    const double lo = fittedZoom();
    // The fitted zoom is the floor, so zooming out stops at the whole picture; max(lo, kMaxZoom)
    // keeps the upper bound of the clamp from falling below its lower bound.
    const double target = std::clamp(zoom() * factor, lo, std::max(lo, kMaxZoom));
    // Landing on the floor counts as fitted, so later resizes refit the picture; the tolerance
    // absorbs rounding from repeated factors.
    fitted_ = std::abs(target - lo) < 1e-9;
    if (fitted_) {
        fit();
        return;
    }
    // scale multiplies the current transform around the point under the mouse, so the factor is
    // the ratio of target to current zoom: going from 0.5 to 0.75 scales by 1.5.
    const double f = target / zoom();
    scale(f, f);
}

void PhotoView::wheelEvent(QWheelEvent* e) {
    // angleDelta is in eighths of a degree and a usual wheel notch is 120 of them, so one notch is
    // one power of kWheelStep and a half notch from a touchpad is half a power.
    const double steps = e->angleDelta().y() / 120.0;
    // A purely horizontal scroll, or one with no picture, is ignored so the event goes on to the
    // parent.
    if (steps == 0 || !hasImage()) return e->ignore();
    zoomBy(std::pow(kWheelStep, steps));
    e->accept();
}

void PhotoView::resizeEvent(QResizeEvent* e) {
    QGraphicsView::resizeEvent(e);
    // A zoomed-in view keeps its scale when resized; only a fitted one refits.
    if (fitted_) fit();
}

// ---- PhotoViewer ----

PhotoViewer::PhotoViewer(QString key, QString url, QString caption, QWidget* parent)
    : kit::Page(QStringLiteral("Фото доски"), parent),
      key_(std::move(key)),
      url_(std::move(url)),
      caption_(std::move(caption)),
      view_(new PhotoView(this)),
      ring_(new kit::ProgressRing(kit::metrics::ringSize, kit::metrics::ringStroke, this)),
      broken_(new kit::Icon(QStringLiteral("broken_image"), kBrokenPx, kWhite, this)) {
    setObjectName(QStringLiteral("photoViewer"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(kit::metrics::spacing / 2, 0, kit::metrics::spacing, 0);
    auto* back = new kit::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Назад"), this);
    back->setInk(kWhite);
    connect(back, &QAbstractButton::clicked, this, [this] { kit::popFrom(this); });
    bar->addWidget(back);
    bar->addStretch(1);
    auto* zoomIn = new kit::IconButton(QStringLiteral("zoom_in"), QStringLiteral("Крупнее"), this);
    zoomIn->setInk(kWhite);
    connect(zoomIn, &QAbstractButton::clicked, this, [this] { view_->zoomBy(PhotoView::kWheelStep); });
    auto* zoomOut = new kit::IconButton(QStringLiteral("zoom_out"), QStringLiteral("Мельче"), this);
    zoomOut->setInk(kWhite);
    // Dividing by the same step undoes one zoom-in exactly, unless the clamp cut it short.
    connect(zoomOut, &QAbstractButton::clicked, this, [this] { view_->zoomBy(1 / PhotoView::kWheelStep); });
    bar->addWidget(zoomOut);
    bar->addWidget(zoomIn);
    auto* barBox = new QWidget(this);
    barBox->setFixedHeight(kit::metrics::appBarHeight);
    barBox->setLayout(bar);
    col->addWidget(barBox);

    // The picture, or while it comes a ring, or when it cannot come the broken-picture icon, in one place.
    auto* stage = new QWidget(this);
    auto* cell = new QGridLayout(stage);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->addWidget(view_, 0, 0);
    // The ring and the icon share the view's grid cell and are raised above it; the icon stays
    // hidden until a load fails.
    for (QWidget* over : {centred(stage, ring_), centred(stage, broken_)}) {
        cell->addWidget(over, 0, 0);
        over->raise();
    }
    col->addWidget(stage, 1);
    ring_->setInk(kWhite);
    broken_->hide();

    if (!caption_.isEmpty()) {
        auto* text = new kit::TextLabel(caption_, kit::text(kCaptionPx, 400, kWhite, kCaptionLineHeight), this);
        text->setObjectName(QStringLiteral("photoCaption"));
        text->setContentsMargins(kit::metrics::pagePadding, kit::metrics::spacingLarge, kit::metrics::pagePadding,
                                 kit::metrics::pagePadding);
        col->addWidget(text);
    }

    // A cached picture skips both the ring and the coroutine.
    if (auto hit = ImageLoader::cached(key_, screenFit())) {
        ring_->hide();
        view_->setImage(*hit);
        return;
    }
    core::launch(this, load(this), [this](const QString& error) {
        qCWarning(lcReady) << "the photo did not load:" << error;
        ring_->hide();
        // On an error from load, the ring gives way to the broken-picture icon.
        broken_->show();
    });
}

QCoro::Task<> PhotoViewer::load(QPointer<PhotoViewer> self) {
    // self is checked before and after the await, because the page can be closed while the picture
    // loads, and nothing of a closed page may then be touched.
    if (!self) co_return;
    const QImage img = co_await ImageLoader::load(self->key_, QUrl(self->url_), self->screenFit());
    if (!self) co_return;
    self->ring_->hide();
    self->view_->setImage(img);
}

ImageLoader::Fit PhotoViewer::screenFit() const {
    // The screen's own pixels: the viewer fills the window at most, and zooming in shows no more than the screen.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without any screen, a default Fit is passed on.
    if (!s) return {};
    // The box is the screen size in device pixels: 1440×900 at ratio 2 gives 2880×1800.
    return {.box = (QSizeF(s->size()) * s->devicePixelRatio()).toSize(), .cover = false};
}

void PhotoViewer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Paints the whole page black, behind the bar and the caption too, whatever the theme.
    p.fillRect(rect(), kBlack);
}

}  // namespace app
