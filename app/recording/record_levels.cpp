/*
 * Turns host sound levels into bar heights and draws them. recordLevel maps a dBFS figure onto a
 * share of a bar, and pushLevel slides a fixed-length window of those shares. LevelBars eases from
 * the bars' current heights to each new list with a 0-to-1 animation whose value both shown() and
 * paintEvent read.
 */
#include "app/recording/record_levels.h"

#include "app/recording/record_style.h"
#include "kit/style.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

namespace app {

using namespace record_style;

// With R = kLevelRangeDb, −R/2 dBFS gives 0.5 and 0 dBFS gives 1. Any result below kLevelFloor or
// above kLevelCeiling is clamped to that bound.
double recordLevel(double dBFS) { return std::clamp((dBFS + kLevelRangeDb) / kLevelRangeDb, kLevelFloor, kLevelCeiling); }

void pushLevel(QList<double>& levels, double level) {
    // An empty list stays empty, so the caller must start with the full count. For example, [a, b,
    // c] with d pushed becomes [b, c, d].
    if (levels.isEmpty()) return;
    levels.removeFirst();
    levels.append(level);
}

LevelBars::LevelBars(QWidget* parent)
    : QWidget(parent), from_(kBarCount, kBarStart), to_(kBarCount, kBarStart), ease_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("recordLevels"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    ease_->setStartValue(0.0);
    ease_->setEndValue(1.0);
    ease_->setEasingCurve(QEasingCurve::OutCubic);
    connect(ease_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize LevelBars::sizeHint() const { return {kBarCount * (kBarWidth + 2 * kBarGap), kBarsHeight}; }

QList<double> LevelBars::shown() const {
    const double t = ease_->state() == QAbstractAnimation::Running ? ease_->currentValue().toDouble() : 1.0;
    QList<double> out;
    out.reserve(to_.size());
    // t runs from 0 to 1 along the ease, so a bar going from 0.2 to 0.6 stands at 0.4 when t is
    // 0.5. A missing from_ entry counts as kBarStart, which covers a list that grew.
    for (qsizetype i = 0; i < to_.size(); ++i) out.append(from_.value(i, kBarStart) + (to_[i] - from_.value(i, kBarStart)) * t);
    return out;
}

void LevelBars::setLevels(const QList<double>& levels) {
    // An equal list returns without touching the animation, so repeated levels do not restart it.
    if (levels == to_) return;
    // A new level arriving mid-way moves on from where the bars stand, not from where they started.
    from_ = shown();
    to_ = levels;
    ease_->stop();
    const int ms = kit::animMs(kBarMs);
    // With no animation time, the bars jump straight to the new levels.
    if (ms <= 0) {
        from_ = to_;
        update();
        return;
    }
    ease_->setDuration(ms);
    ease_->start();
}

void LevelBars::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QList<double> bars = shown();
    const double mid = height() / 2.0;
    for (qsizetype i = 0; i < bars.size(); ++i) {
        // The height is kBarMin plus the level's share of kBarSpan, capped at the widget's height,
        // and each bar is centred vertically.
        const double h = std::min<double>(height(), kBarMin + kBarSpan * std::clamp(bars[i], 0.0, 1.0));
        const double x = double(i) * (kBarWidth + 2 * kBarGap) + kBarGap;
        QPainterPath bar;
        bar.addRoundedRect(QRectF(x, mid - h / 2.0, kBarWidth, h), kBarWidth / 2.0, kBarWidth / 2.0);
        p.fillPath(bar, QColor::fromRgba(i % 2 == 0 ? kBarViolet : kBarTeal));
    }
}

}  // namespace app
