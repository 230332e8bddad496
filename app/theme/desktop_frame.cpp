#include "app/theme/desktop_frame.h"

#include "app/theme/theme.h"
#include "kit/overlay.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace app {
namespace {

// The raster engine hands a fill of more than about a hundred rows to a pool of worker threads, which before the
// first frame has yet to be started: starting it costs more than these fills (a few hundred thousand pixels), and
// the window's first picture would wait for threads a loaded machine may not run at once. Bands of fewer rows
// are filled on this thread; the pixels are the same.
constexpr int kBandRows = 64;

void fillInBands(QPainter& p, const QRect& r, const QBrush& brush) {
    for (int y = r.top(); y <= r.bottom(); y += kBandRows)
        p.fillRect(QRect(r.left(), y, r.width(), std::min(kBandRows, r.bottom() - y + 1)), brush);
}

}  // namespace

core::Observable<bool>& DesktopFrame::wide() {
    static core::Observable<bool> v(false);
    return v;
}

DesktopFrame::DesktopFrame(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    child_->setParent(this);
    // Sheets, dialogs and snack bars open inside the column, so the frame clips them like every screen.
    kit::markOverlayRoot(child_);
    wide().subscribe(this, [this](bool) { relayout(); });
    ThemeController::mode().subscribe(this, [this](const QString&) { update(); });
    relayout();
}

bool DesktopFrame::framed() const { return !wide().value() && width() >= kFrameFrom; }

QRect DesktopFrame::childRect() const {
    if (!framed()) return rect();
    return QRect((width() - kColumnWidth) / 2, 0, kColumnWidth, height());
}

void DesktopFrame::relayout() {
    if (child_) child_->setGeometry(childRect());
    update();
}

void DesktopFrame::resizeEvent(QResizeEvent*) { relayout(); }

void DesktopFrame::paintEvent(QPaintEvent* e) {
    if (!framed()) return;
    QPainter p(this);
    // Inside the column everything below ends in the opaque scaffold fill, so a repaint that stays there (the orb
    // breathing in the column asks for one many times a second) is that fill alone. The glows and the shadow are
    // drawn only when the repaint reaches the backdrop, which after the first frame is on a resize or a change of
    // theme.
    const QRect col = childRect();
    if (col.contains(e->region().boundingRect())) {
        for (const QRect& r : e->region()) p.fillRect(r, ThemeController::scaffoldColor());
        return;
    }
    paintBackdrop(p, ThemeController::isDark());
}

void DesktopFrame::paintBackdrop(QPainter& p, bool dark) {
    using namespace frame_style;
    ++backdropDraws_;
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(dark ? kBackdropDark : kBackdropLight));

    // Two soft glows; centre and radius are fractions of the window as alignment units, radius of the shortest
    // side. Each is filled only where it shows: within its circle (past the radius it is fully transparent) and
    // outside the column, which the opaque scaffold covers.
    const double shortest = std::min(width(), height());
    const QRect col = childRect();
    auto glow = [&](double ax, double ay, QColor c) {
        const QPointF centre(width() / 2.0 * (1 + ax), height() / 2.0 * (1 + ay));
        const double radius = kGlowRadius * shortest;
        QRadialGradient g(centre, radius);
        c.setAlphaF(dark ? kGlowOpacityDark : kGlowOpacityLight);
        g.setColorAt(0, c);
        c.setAlphaF(0);
        g.setColorAt(1, c);
        const QRect reach = QRectF(centre - QPointF(radius, radius), centre + QPointF(radius, radius))
                                .toAlignedRect()
                                .adjusted(-1, -1, 1, 1) &
                            rect();
        for (const QRect& r : QRegion(reach).subtracted(col)) fillInBands(p, r, g);
    };
    glow(kVioletGlowX, kVioletGlowY, QColor(kOrviViolet));
    glow(kTealGlowX, kTealGlowY, QColor(kGlowTeal));

    // The shadow around the column: layered translucent strokes, each one step wider than the one above it. The
    // column spans the full height, so the layers show only as two strips beside it, and within a strip the
    // darkening depends on the distance from the column alone. The layers are composed once into one row and each
    // strip is filled with it: twenty layers of full-height blends, each one waiting for the painter's worker
    // threads, were most of the first frame's painting.
    const double opacity = dark ? kShadowOpacityDark : kShadowOpacityLight;
    QImage left(kShadowBlur, 1, QImage::Format_ARGB32_Premultiplied);
    for (int d = 1; d <= kShadowBlur; ++d) {
        double clear = 1.0;
        for (int i = kShadowBlur; i >= d; i -= kShadowStep) {
            QColor s(0, 0, 0);
            const double t = 1.0 - double(i) / kShadowBlur;
            s.setAlphaF(opacity * t * t / (kShadowBlur / 2.0) * 2.0);
            clear *= 1.0 - s.alpha() / 255.0;
        }
        left.setPixel(kShadowBlur - d, 0, qPremultiply(qRgba(0, 0, 0, qRound((1.0 - clear) * 255))));
    }
    auto strip = [&p](const QRect& r, const QImage& row) {
        p.setBrushOrigin(r.topLeft());
        fillInBands(p, r, QBrush(row));
    };
    strip(QRect(col.left() - kShadowBlur, 0, kShadowBlur, height()), left);
    strip(QRect(col.right() + 1, 0, kShadowBlur, height()), left.mirrored(true, false));
    p.setBrushOrigin(0, 0);
    p.fillRect(col, ThemeController::scaffoldColor());
    const QColor edge(dark ? kEdgeDark : kEdgeLight);
    p.fillRect(QRect(col.left() - kEdgeWidth, 0, kEdgeWidth, height()), edge);
    p.fillRect(QRect(col.right() + 1, 0, kEdgeWidth, height()), edge);
}

}  // namespace app
