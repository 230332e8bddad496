#include "kit/progress.h"

#include "kit/on_screen.h"
#include "kit/over_copy.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <cmath>

namespace kit {
namespace {

// The ring turns once in 1.2 s, in twelve steps, the cadence of a stepped spinner: a repaint and a flush to the
// window system cost about as much on a ring this small as on a large picture, so each step more costs as much
// again, and twelve steps a turn read as a turn. The orbs breathe on the same tenths of a second,
// so a screen with both repaints them together.
constexpr int kRingPeriodMs = 1200;
constexpr int kRingStepMs = 100;
// The bar's segment slides across the whole width, where steps of a tenth of a second would show as jumps.
constexpr int kBarPeriodMs = 1400;
constexpr int kBarStepMs = 50;
// The ring's spinning arc, in degrees; its track is the ink at this opacity.
constexpr int kSpinArc = 100;
constexpr double kRingTrackAlpha = 0.18;
// The bar's sliding segment, as a share of its width.
constexpr double kSlideShare = 0.35;

}  // namespace

ProgressIndicator::ProgressIndicator(int periodMs, int stepMs, QWidget* parent)
    : QWidget(parent), periodMs_(periodMs), stepMs_(stepMs), overCopy_(new OverCopy(this)) {
    styleRevision().subscribe(this, [this](int) { update(); });
}

ProgressIndicator::~ProgressIndicator() { Ticker::remove(this); }

void ProgressIndicator::setValue(std::optional<double> v) {
    value_ = v ? std::optional<double>(qBound(0.0, *v, 1.0)) : std::nullopt;
    syncClock(isVisible());
    update();
}

void ProgressIndicator::setInk(Ink ink) {
    ink_ = ink;
    update();
}

double ProgressIndicator::phase() const {
    if (!since_.isValid()) return 0;
    const double p = double(since_.elapsed()) / periodMs_;
    return p - std::floor(p);
}

void ProgressIndicator::syncClock(bool shown) {
    const bool run = !value_ && shown && motion().scale > 0;
    if (run == onClock_) return;
    onClock_ = run;
    if (!run) {
        Ticker::remove(this);
        return;
    }
    if (!since_.isValid()) since_.start();
    Ticker::add(this, stepMs_, [this] { overCopy_->updateOwn(); });
}

void ProgressIndicator::showEvent(QShowEvent*) { syncClock(true); }
void ProgressIndicator::hideEvent(QHideEvent*) { syncClock(false); }

void ProgressIndicator::beginPaint(QPainter& p, const QPaintEvent* e) { overCopy_->begin(p, e); }

ProgressRing::ProgressRing(int px, double stroke, QWidget* parent)
    : ProgressIndicator(kRingPeriodMs, kRingStepMs, parent), px_(px), stroke_(stroke) {
    setFixedSize(px, px);
    setAccessibleName(QStringLiteral("progress"));
}

void ProgressRing::setStroke(double stroke) {
    if (qFuzzyCompare(stroke, stroke_)) return;
    stroke_ = stroke;
    update();
}

void ProgressRing::paintRing(QPainter& p, std::optional<double> value, double phase) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(stroke_ / 2 + 1, stroke_ / 2 + 1, -stroke_ / 2 - 1, -stroke_ / 2 - 1);
    const QColor ink = inkColor();
    QColor track = ink;
    track.setAlphaF(kRingTrackAlpha);
    p.setPen(QPen(track, stroke_));
    p.drawEllipse(r);
    QPen pen(ink, stroke_);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    if (value) {
        p.drawArc(r, 90 * 16, -int(*value * 360 * 16));
    } else {
        p.drawArc(r, int((90 - phase * 360) * 16), -kSpinArc * 16);
    }
}

void ProgressRing::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    beginPaint(p, e);
    if (value()) return paintRing(p, value(), 0);
    // Spinning, the ring shows one of a fixed set of pictures, one per step of a turn, each drawn once: Qt's
    // raster engine hands an anti-aliased stroke of this many spans to its thread pool, and waking those threads
    // for every step costs far more than copying a picture.
    const int frames = std::max(1, kRingPeriodMs / kRingStepMs);
    const int step = int(std::lround(phase() * frames)) % frames;
    const qreal dpr = devicePixelRatioF();
    const QString key = QLatin1String("kit-ring/") + QString::number(width()) + QLatin1Char('/') +
                        QString::number(int(std::lround(stroke_ * 100))) + QLatin1Char('/') +
                        QString::number(inkColor().rgba()) + QLatin1Char('/') + QString::number(step) +
                        QLatin1Char('/') + QString::number(int(std::lround(dpr * 100)));
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm = QPixmap((QSizeF(size()) * dpr).toSize());
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter q(&pm);
        paintRing(q, std::nullopt, double(step) / frames);
        q.end();
        QPixmapCache::insert(key, pm);
    }
    drawInBands(p, QPointF(0, 0), pm);
}

ProgressBar::ProgressBar(QWidget* parent) : ProgressIndicator(kBarPeriodMs, kBarStepMs, parent) {
    setFixedHeight(metrics::barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressBar::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    beginPaint(p, e);
    p.setRenderHint(QPainter::Antialiasing);
    const double rad = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), rad, rad);
    p.fillPath(track, color(Role::Line));
    p.setClipPath(track);
    QRectF fill;
    if (value()) {
        fill = QRectF(0, 0, width() * *value(), height());
    } else {
        const double seg = width() * kSlideShare;
        const double x = -seg + (width() + seg) * phase();
        fill = QRectF(x, 0, seg, height());
    }
    QPainterPath bar;
    bar.addRoundedRect(fill, rad, rad);
    p.fillPath(bar, inkColor());
}

namespace {
constexpr int kBarWidth = 4;
constexpr int kBarGap = 3;
constexpr int kMeterHeight = 32;
constexpr double kMinBar = 0.08;
}  // namespace

LevelMeter::LevelMeter(int bars, QWidget* parent) : QWidget(parent), bars_(qMax(1, bars)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    styleRevision().subscribe(this, [this](int) { update(); });
}

void LevelMeter::pushLevel(double level) {
    levels_.append(qBound(0.0, level, 1.0));
    while (levels_.size() > bars_) levels_.removeFirst();
    update();
}

void LevelMeter::clear() {
    levels_.clear();
    update();
}

void LevelMeter::setInk(Ink ink) {
    ink_ = ink;
    update();
}

QSize LevelMeter::sizeHint() const { return {bars_ * (kBarWidth + kBarGap) - kBarGap, kMeterHeight}; }

void LevelMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor on = ink_.resolve();
    QColor off = on;
    off.setAlphaF(0.25f);
    for (int i = 0; i < bars_; ++i) {
        // Bars without a level yet stay at the floor, dimmed.
        const int fromEnd = bars_ - 1 - i;
        const bool known = fromEnd < levels_.size();
        const double v = known ? levels_[levels_.size() - 1 - fromEnd] : 0;
        const double h = height() * qMax(kMinBar, v);
        p.setBrush(known ? on : off);
        p.drawRoundedRect(QRectF(i * (kBarWidth + kBarGap), (height() - h) / 2, kBarWidth, h), kBarWidth / 2.0,
                          kBarWidth / 2.0);
    }
}

}  // namespace kit
