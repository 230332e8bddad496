#include "app/ui/orvi_orb.h"

#include "app/theme/theme.h"
#include "app/ui/ui_style.h"
#include "kit/icon.h"

#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

namespace app {

using namespace orb_style;

double orbScale(double p, std::optional<double> level) {
    if (level) return kLevelScale + kLevelSwing * std::clamp(*level, 0.0, 1.0);
    const double a = 2 * std::numbers::pi * p;
    return kRestScale + kRestSwing * (std::sin(a) + 1) / 2;
}

double orbGlowOpacity(bool dark) { return dark ? kGlowOpacityDark : kGlowOpacityLight; }

OrviOrb::OrviOrb(int size, std::optional<double> level, bool glow, QString icon, QWidget* parent)
    : QWidget(parent), size_(size), level_(level), glow_(glow), icon_(std::move(icon)), clock_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    clock_->setStartValue(0.0);
    clock_->setEndValue(1.0);
    clock_->setDuration(kBreathMs);
    clock_->setLoopCount(-1);
    connect(clock_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        phase_ = v.toDouble();
        update();  // only the orb repaints on a tick
    });
}

OrviOrb::~OrviOrb() { clock_->stop(); }

int OrviOrb::margin() const {
    // Room for the swell to 1.08 and, with a glow, for the shadow's blur of half the size.
    const int swell = int(std::ceil(size_ * (kMaxScale - 1) / 2)) + 1;
    return glow_ ? swell + size_ / kGlowRoom : swell;
}

QSize OrviOrb::sizeHint() const {
    const int side = size_ + 2 * margin();
    return {side, side};
}

void OrviOrb::setIconSize(int px) {
    iconPx_ = px;
    iconCache_ = {};
    update();
}

void OrviOrb::setLevel(std::optional<double> level) {
    level_ = level;
    update();
}

double OrviOrb::phase() const { return phase_; }

void OrviOrb::setPhase(double p) {
    phase_ = p - std::floor(p);
    update();
}

bool OrviOrb::running() const { return clock_->state() == QAbstractAnimation::Running; }

void OrviOrb::showEvent(QShowEvent*) {
    if (kit::motion().scale <= 0 || running()) return;
    clock_->start();
    clock_->setCurrentTime(int(phase_ * kBreathMs));
}

void OrviOrb::hideEvent(QHideEvent*) { clock_->stop(); }

const QPixmap& OrviOrb::iconPixmap(qreal dpr) {
    // Built once per setting; the colour is the body's light core, the same in both themes.
    if (iconCache_.isNull() || !qFuzzyCompare(iconCache_.devicePixelRatio(), dpr)) {
        const int px = iconPx_ > 0 ? iconPx_ : qMax(kIconMinPx, int(size_ * kIconShare));
        iconCache_ = kit::iconPixmap(icon_, QColor(Qt::white), px, dpr);
    }
    return iconCache_;
}

void OrviOrb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double s = orbScale(phase_, level_);
    const double d = size_ * s;
    const double r = d / 2;

    if (glow_) {
        // A soft falloff in place of a blurred shadow: opaque at the rim, gone at half the size beyond it.
        QColor c = QColor::fromRgba(kGlow);
        const double opacity = orbGlowOpacity(isDark(this));
        // The blur reaches half the size beyond the rim; the widget's margin holds its visible part, and the
        // falloff ends inside the widget so no edge of it shows.
        const double outer = std::min(r + size_ / 2.0 * s, std::min(width(), height()) / 2.0);
        QRadialGradient g(centre, outer);
        const double rim = r / outer;
        for (int i = 0; i <= kGlowSteps; ++i) {
            const double t = i / double(kGlowSteps);
            QColor ci = c;
            // A Gaussian-like fall from the rim outwards.
            ci.setAlphaF(float(opacity * std::exp(-kGlowFalloff * t * t)));
            g.setColorAt(rim * kGlowInner + (1 - rim * kGlowInner) * t, ci);
        }
        QColor core = c;
        core.setAlphaF(float(opacity));
        g.setColorAt(0, core);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(centre, outer, outer);
    }

    // The gradient's centre circles slowly, in alignment units of the body's box; its radius is the diameter.
    const double a = 2 * std::numbers::pi * phase_;
    const double ax = std::cos(a) * kFocusOrbit + kFocusX;
    const double ay = std::sin(a) * kFocusOrbit + kFocusY;
    const QPointF focus(centre.x() + ax * r, centre.y() + ay * r);
    QRadialGradient body(focus, d);
    for (int i = 0; i < 4; ++i) body.setColorAt(kStopAt[i], QColor::fromRgba(kStops[i]));
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(centre, r, r);

    if (!icon_.isEmpty()) {
        const QPixmap& pm = iconPixmap(devicePixelRatioF());
        const QSizeF is = QSizeF(pm.size()) / pm.devicePixelRatio() * s;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRectF(centre.x() - is.width() / 2, centre.y() - is.height() / 2, is.width(), is.height()), pm,
                     QRectF(pm.rect()));
    }
}

}  // namespace app
