#include "app/theme/desktop_frame.h"

#include "app/theme/theme.h"
#include "kit/overlay.h"

#include <QPainter>
#include <QPainterPath>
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

void DesktopFrame::paintEvent(QPaintEvent*) {
    if (!framed()) return;
    const bool dark = ThemeController::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), dark ? QColor(0xFF08090C) : QColor(0xFFE9EAF0));

    // Two soft glows; centre and radius are fractions of the window as alignment units, radius of the shortest
    // side.
    const double shortest = std::min(width(), height());
    auto glow = [&](double ax, double ay, QColor c) {
        const QPointF centre(width() / 2.0 * (1 + ax), height() / 2.0 * (1 + ay));
        QRadialGradient g(centre, 0.9 * shortest);
        c.setAlphaF(dark ? 0.20 : 0.16);
        g.setColorAt(0, c);
        c.setAlphaF(0);
        g.setColorAt(1, c);
        p.fillRect(rect(), g);
    };
    glow(-1.1, -0.9, QColor(0xFF8B7CFF));
    glow(1.1, 0.9, QColor(0xFF3DD6C6));

    // A black shadow (blur 40) around the column, drawn as layered translucent strokes.
    const QRect col = childRect();
    const double opacity = dark ? 0.45 : 0.08;
    const int blur = 40;
    for (int i = blur; i > 0; i -= 2) {
        QColor s(0, 0, 0);
        const double t = 1.0 - double(i) / blur;
        s.setAlphaF(opacity * t * t / (blur / 2.0) * 2.0);
        p.fillRect(col.adjusted(-i, -i, i, i), s);
    }
    p.fillRect(col, ThemeController::scaffoldColor());
    const QColor border = dark ? QColor(0xFF1E2029) : QColor(0xFFD9DBE3);
    p.fillRect(QRect(col.left() - 1, 0, 1, height()), border);
    p.fillRect(QRect(col.right() + 1, 0, 1, height()), border);
}

}  // namespace app
