#include "kit/progress.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace kit {
namespace {

QVariantAnimation* makeClock(QWidget* owner, int ms) {
    auto* a = new QVariantAnimation(owner);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(ms);
    a->setLoopCount(-1);
    QObject::connect(a, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
    return a;
}

}  // namespace

ProgressRing::ProgressRing(int px, double stroke, QWidget* parent)
    : QWidget(parent), px_(px), stroke_(stroke), clock_(makeClock(this, 1100)) {
    setFixedSize(px, px);
    setAccessibleName(QStringLiteral("progress"));
    styleRevision().subscribe(this, [this](int) { update(); });
}

void ProgressRing::setValue(std::optional<double> v) {
    value_ = v ? std::optional<double>(qBound(0.0, *v, 1.0)) : std::nullopt;
    syncClock();
    update();
}

void ProgressRing::setInk(Ink ink) {
    ink_ = ink;
    update();
}

void ProgressRing::syncClock() {
    const bool run = !value_ && isVisible() && motion().scale > 0;
    if (run && clock_->state() != QAbstractAnimation::Running) clock_->start();
    if (!run) clock_->stop();
}

void ProgressRing::showEvent(QShowEvent*) { syncClock(); }
void ProgressRing::hideEvent(QHideEvent*) { clock_->stop(); }

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(stroke_ / 2 + 1, stroke_ / 2 + 1, -stroke_ / 2 - 1, -stroke_ / 2 - 1);
    QColor track = ink_.resolve();
    track.setAlphaF(0.18);
    p.setPen(QPen(track, stroke_));
    p.drawEllipse(r);
    QPen pen(ink_.resolve(), stroke_);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    if (value_) {
        p.drawArc(r, 90 * 16, -int(*value_ * 360 * 16));
    } else {
        const double phase = clock_->currentValue().toDouble();
        p.drawArc(r, int((90 - phase * 360) * 16), -100 * 16);
    }
}

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent), clock_(makeClock(this, 1400)) {
    setFixedHeight(metrics::barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    styleRevision().subscribe(this, [this](int) { update(); });
}

void ProgressBar::setValue(std::optional<double> v) {
    value_ = v ? std::optional<double>(qBound(0.0, *v, 1.0)) : std::nullopt;
    syncClock();
    update();
}

void ProgressBar::setInk(Ink ink) {
    ink_ = ink;
    update();
}

void ProgressBar::syncClock() {
    const bool run = !value_ && isVisible() && motion().scale > 0;
    if (run && clock_->state() != QAbstractAnimation::Running) clock_->start();
    if (!run) clock_->stop();
}

void ProgressBar::showEvent(QShowEvent*) { syncClock(); }
void ProgressBar::hideEvent(QHideEvent*) { clock_->stop(); }

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double rad = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), rad, rad);
    p.fillPath(track, color(Role::Line));
    p.setClipPath(track);
    QRectF fill;
    if (value_) {
        fill = QRectF(0, 0, width() * *value_, height());
    } else {
        const double seg = width() * 0.35;
        const double x = -seg + (width() + seg) * clock_->currentValue().toDouble();
        fill = QRectF(x, 0, seg, height());
    }
    QPainterPath bar;
    bar.addRoundedRect(fill, rad, rad);
    p.fillPath(bar, ink_.resolve());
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
