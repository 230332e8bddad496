#include "app/theme/desktop_frame.h"

#include "app/theme/theme.h"
#include "kit/overlay.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

namespace app {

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
    // side.
    const double shortest = std::min(width(), height());
    auto glow = [&](double ax, double ay, QColor c) {
        const QPointF centre(width() / 2.0 * (1 + ax), height() / 2.0 * (1 + ay));
        QRadialGradient g(centre, kGlowRadius * shortest);
        c.setAlphaF(dark ? kGlowOpacityDark : kGlowOpacityLight);
        g.setColorAt(0, c);
        c.setAlphaF(0);
        g.setColorAt(1, c);
        p.fillRect(rect(), g);
    };
    glow(kVioletGlowX, kVioletGlowY, QColor(kOrviViolet));
    glow(kTealGlowX, kTealGlowY, QColor(kGlowTeal));

    // The shadow around the column, drawn as layered translucent strokes. Each layer is filled only outside the
    // column, where it shows: inside, the scaffold covers it, and twenty column-sized blends were most of the
    // first frame's painting.
    const QRect col = childRect();
    const double opacity = dark ? kShadowOpacityDark : kShadowOpacityLight;
    for (int i = kShadowBlur; i > 0; i -= kShadowStep) {
        QColor s(0, 0, 0);
        const double t = 1.0 - double(i) / kShadowBlur;
        s.setAlphaF(opacity * t * t / (kShadowBlur / 2.0) * 2.0);
        for (const QRect& r : QRegion(col.adjusted(-i, -i, i, i)).subtracted(col)) p.fillRect(r, s);
    }
    p.fillRect(col, ThemeController::scaffoldColor());
    const QColor edge(dark ? kEdgeDark : kEdgeLight);
    p.fillRect(QRect(col.left() - kEdgeWidth, 0, kEdgeWidth, height()), edge);
    p.fillRect(QRect(col.right() + 1, 0, kEdgeWidth, height()), edge);
}

}  // namespace app
