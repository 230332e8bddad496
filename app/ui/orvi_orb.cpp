#include "app/ui/orvi_orb.h"

#include "app/theme/theme.h"
#include "app/ui/ui_style.h"
#include "kit/icon.h"
#include "kit/on_screen.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QRadialGradient>
#include <cmath>
#include <numbers>
#include <utility>

namespace app {

using namespace orb_style;

namespace {
// The height, in device pixels, of the rows in which the body is filled (see paintEvent).
constexpr int kBandDeviceRows = 8;
// How far, in pixels, the orb's picture moves at least between two repaints: the fastest part, the gradient's
// centre, is a soft light whose steps of this size the eye takes for a smooth drift at a breath this slow.
constexpr double kMinStepPx = 2.0;
// At most this much of the shared picture cache holds the pictures of one orb's breath: enough for the largest
// orbs (the spoken conversation's, the recording screen's), whose body costs most to draw afresh at every step.
constexpr double kBreathCacheBytes = 9.0 * 1024 * 1024;
// The shared picture cache is made at least this large (kB) once an orb shows, so that the breath of a large orb
// and the pictures of the rest of the screen fit in it together.
constexpr int kPictureCacheKb = 32 * 1024;
// Fills a disc with the painter's brush. Qt's raster engine hands a fill of more than about a hundred spans to its
// thread pool (the anti-aliased rim of an orb's body has that many on a few rows, the glow's disc one a row), and
// starting and waking those threads costs more than the disc: the first picture of the sign-in screen's orb started
// four of them. Filled a few device rows at a time, the disc stays on this thread. The clip only chooses rows, so
// the picture is the same; at a fractional pixel ratio the rows would not meet exactly, and the disc is filled at
// once.
void fillDiscInBands(QPainter& p, QPointF centre, double r) {
    const qreal dpr = p.device()->devicePixelRatioF();
    if (!qFuzzyCompare(dpr, std::round(dpr))) {
        p.drawEllipse(centre, r, r);
        return;
    }
    const int rows = std::max(1, kBandDeviceRows / int(std::round(dpr)));
    const int top = int(std::floor(centre.y() - r)), bottom = int(std::ceil(centre.y() + r));
    const int right = int(std::ceil(centre.x() + r)) + 1;
    for (int y = top; y < bottom; y += rows) {
        p.setClipRect(QRect(0, y, right, rows));
        p.drawEllipse(centre, r, r);
    }
    p.setClipping(false);
}
}  // namespace

double orbScale(double p, std::optional<double> level) {
    if (level) return kLevelScale + kLevelSwing * std::clamp(*level, 0.0, 1.0);
    const double a = 2 * std::numbers::pi * p;
    return kRestScale + kRestSwing * (std::sin(a) + 1) / 2;
}

double orbGlowOpacity(bool dark) { return dark ? kGlowOpacityDark : kGlowOpacityLight; }

OrviOrb::OrviOrb(int size, OrbLook look, QWidget* parent)
    : QWidget(parent), size_(size), level_(look.level), glow_(look.glow), icon_(std::move(look.icon)),
      overCopy_(new kit::OverCopy(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    // The fastest part is the gradient's centre, once round a circle of kFocusOrbit radii a breath: repaint on the
    // whole number of ticks in which it moves nearest kMinStepPx.
    const double pxPerTick = 2 * std::numbers::pi * kFocusOrbit * size_ / 2.0 * kTickMs / kBreathMs;
    ticksPerRepaint_ = std::max(1, int(std::lround(kMinStepPx / pxPerTick)));
}

OrviOrb::~OrviOrb() { kit::Ticker::remove(this); }

void OrviOrb::tick() {
    const double p = phaseAtStart_ + double(since_.elapsed()) / kBreathMs;
    phase_ = p - std::floor(p);
    // Most steps of the breath change the body alone: the glow takes a new picture only when the scale has moved
    // its rim by a pixel, and until then only the body's square is repainted, not the glow's wide margin where
    // the page's text and cards lie over it and would be painted again with it.
    const auto [phase, s] = picture();
    if (glow_ && glowStep(s) != paintedGlowStep_) {
        updateOwn();
        return;
    }
    const int side = bodySide();
    overCopy_->updateOwn(QRect((width() - side) / 2, (height() - side) / 2, side, side));
}

std::pair<double, double> OrviOrb::picture() const {
    // Breathing, the orb shows one of a fixed set of pictures, one per repaint of a breath: each is drawn once.
    const int frames = breathFrames();
    const double phase = frames ? double(std::lround(phase_ * frames) % frames) / frames : phase_;
    return {phase, orbScale(phase, level_) * swell_};
}

int OrviOrb::breathFrames() const {
    return level_ ? 0 : std::max(1, kBreathMs / (ticksPerRepaint_ * kTickMs));
}

double OrviOrb::glowUnit() const {
    // A step moves the glow's rim by a pixel: its soft falloff shows no step of that size.
    return 2.0 / size_;
}

int OrviOrb::glowStep(double s) const { return int(std::lround(s / glowUnit())); }

int OrviOrb::bodySide() const {
    // A square around the body at its largest, of the widget's parity so that it sits on whole pixels.
    int side = std::min(width(), int(std::ceil(size_ * kMaxScale)) + 4);
    if ((width() - side) % 2) ++side;
    return side;
}

void OrviOrb::updateOwn() { overCopy_->updateOwn(); }

bool OrviOrb::overCopy() const { return overCopy_->active(); }

void OrviOrb::setSwell(double s) {
    if (qFuzzyCompare(s, swell_)) return;
    swell_ = s;
    updateOwn();
}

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
    updateOwn();
}

void OrviOrb::setLevel(std::optional<double> level) {
    level_ = level;
    updateOwn();
}

double OrviOrb::phase() const { return phase_; }

void OrviOrb::setPhase(double p) {
    phase_ = p - std::floor(p);
    phaseAtStart_ = phase_;
    since_.restart();
    updateOwn();
}

bool OrviOrb::running() const { return kit::Ticker::ticking(this); }

void OrviOrb::syncClock() {
    const bool want = shown_ && kit::motion().scale > 0;
    if (want == onClock_) return;
    onClock_ = want;
    if (!want) {
        kit::Ticker::remove(this);
        return;
    }
    // The breath carries on from the phase it had when it stopped.
    phaseAtStart_ = phase_;
    since_.start();
    // A small orb moves less than the eye sees in one tick and repaints on every few only; the shared clock lets
    // the orbs due together tick in the same pass of the event loop, so Qt paints them in one repaint and one flush.
    kit::Ticker::add(this, ticksPerRepaint_ * kTickMs, [this] { tick(); });
}

void OrviOrb::showEvent(QShowEvent*) {
    if (QPixmapCache::cacheLimit() < kPictureCacheKb) QPixmapCache::setCacheLimit(kPictureCacheKb);
    shown_ = true;
    syncClock();
}

// Also when the window is minimised: Qt then hides its widgets spontaneously (isVisible() stays true).
void OrviOrb::hideEvent(QHideEvent*) {
    shown_ = false;
    syncClock();
}

const QPixmap& OrviOrb::iconPixmap(qreal dpr) {
    // Built once per setting; the colour is the body's light core, the same in both themes.
    if (iconCache_.isNull() || !qFuzzyCompare(iconCache_.devicePixelRatio(), dpr)) {
        const int px = iconPx_ > 0 ? iconPx_ : qMax(kIconMinPx, int(size_ * kIconShare));
        iconCache_ = kit::iconPixmap(icon_, QColor(Qt::white), px, dpr);
    }
    return iconCache_;
}

QPixmap OrviOrb::glowPixmap(double s, bool dark, qreal dpr) const {
    // The glow is most of the orb's pixels and changes only with the scale, so each of its steps is drawn once
    // into a picture of the whole widget and then copied as it is, the cheapest thing a painter does; the shared
    // cache bounds what all orbs keep.
    const int step = glowStep(s);
    const QString key = QLatin1String("kelvora-orb-glow/") + QString::number(size_) + QLatin1Char('/') +
                        QString::number(width()) + QLatin1Char('/') + QString::number(int(dark)) + QLatin1Char('/') +
                        QString::number(step) + QLatin1Char('/') + QString::number(int(std::lround(dpr * 100)));
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    pm = QPixmap((QSizeF(QWidget::size()) * dpr).toSize());
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Without anti-aliasing: the falloff has faded to nothing at the disc's edge, and an anti-aliased edge makes
    // the rows of many spans that send a fill to the painter's thread pool.
    paintGlow(p, step * glowUnit(), dark);
    p.end();
    QPixmapCache::insert(key, pm);
    return pm;
}

void OrviOrb::paintGlow(QPainter& p, double s, bool dark) const {
    // A soft falloff in place of a blurred shadow: opaque at the rim, gone at half the size beyond it.
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double r = size_ * s / 2;
    QColor c = QColor::fromRgba(kGlow);
    const double opacity = orbGlowOpacity(dark);
    // The blur reaches half the size beyond the rim; the widget's margin holds its visible part, and the falloff
    // ends inside the widget so no edge of it shows.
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
    fillDiscInBands(p, centre, outer);
}

void OrviOrb::paintBody(QPainter& p, QPointF centre, double d, double phase) const {
    const double r = d / 2;
    // The gradient's centre circles slowly, in alignment units of the body's box; its radius is the diameter.
    p.setRenderHint(QPainter::Antialiasing);
    const double a = 2 * std::numbers::pi * phase;
    const double ax = std::cos(a) * kFocusOrbit + kFocusX;
    const double ay = std::sin(a) * kFocusOrbit + kFocusY;
    const QPointF focus(centre.x() + ax * r, centre.y() + ay * r);
    QRadialGradient body(focus, d);
    for (int i = 0; i < 4; ++i) body.setColorAt(kStopAt[i], QColor::fromRgba(kStops[i]));
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    fillDiscInBands(p, centre, r);
}

QPixmap OrviOrb::bodyPixmap(double phase, double s, qreal dpr) const {
    const int side = bodySide();
    const QString key = QLatin1String("kelvora-orb-body/") + QString::number(size_) + QLatin1Char('/') +
                        QString::number(side) + QLatin1Char('/') + QString::number(int(std::lround(phase * 100000))) +
                        QLatin1Char('/') + QString::number(int(std::lround(dpr * 100)));
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    pm = QPixmap(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // The same centre as in the widget, less a whole number of pixels.
    const int shift = (width() - side) / 2;
    paintBody(p, QPointF(width() / 2.0 - shift, height() / 2.0 - shift), size_ * s, phase);
    p.end();
    QPixmapCache::insert(key, pm);
    return pm;
}

void OrviOrb::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    overCopy_->begin(p, e);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const qreal dpr = devicePixelRatioF();
    const auto [phase, s] = picture();
    const int frames = breathFrames();
    // The pictures of a breath are kept while they take little room; the largest orbs, and a swollen one, draw
    // each time.
    const double bodyPx = std::pow(size_ * kMaxScale * dpr, 2);
    const bool cached = frames && swell_ == 1.0 && bodyPx * 4 * frames <= kBreathCacheBytes;

    // The pictures go a few rows at a time, so that a clip of more than one rectangle (something over the orb)
    // keeps them on this thread.
    if (glow_) {
        kit::drawInBands(p, QPointF(0, 0), glowPixmap(s, isDark(this), dpr));
        paintedGlowStep_ = glowStep(s);
    }
    if (cached) {
        const QPixmap body = bodyPixmap(phase, s, dpr);
        const int at = (width() - int(std::lround(body.width() / dpr))) / 2;
        kit::drawInBands(p, QPointF(at, (height() - int(std::lround(body.height() / dpr))) / 2), body);
    } else {
        paintBody(p, centre, size_ * s, phase);
    }

    if (!icon_.isEmpty()) {
        const QPixmap& pm = iconPixmap(dpr);
        const QSizeF is = QSizeF(pm.size()) / pm.devicePixelRatio() * s;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRectF(centre.x() - is.width() / 2, centre.y() - is.height() / 2, is.width(), is.height()), pm,
                     QRectF(pm.rect()));
    }
}

}  // namespace app
