#include "app/assistant/voice_orb.h"

#include "app/assistant/voice_style.h"
#include "kit/icon.h"
#include "kit/progress.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace app {

namespace st = voice_style;

VoiceOrb::VoiceOrb(QWidget* parent)
    : OrviOrb(st::kOrb, {.glow = true}, parent),
      ring_(new kit::ProgressRing(st::kRingBox, st::kRingStroke, this)),
      anim_(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    ring_->setAttribute(Qt::WA_TransparentForMouseEvents);
    ring_->hide();
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { scaleTo(v.toDouble()); });
    scaleTo(1.0);
    setLook(Look::Mic, 1.0);
}

void VoiceOrb::setLook(Look look, double scale) {
    look_ = look;
    switch (look) {
    case Look::Mic: setMark(QStringLiteral("mic_rounded"), st::kMicIcon); break;
    case Look::Wave: setMark(QStringLiteral("graphic_eq_rounded"), st::kWaveIcon); break;
    case Look::Speaker: setMark(QStringLiteral("volume_up_rounded"), st::kSpeakerIcon); break;
    case Look::Busy: setMark({}, 0); break;
    }
    ring_->setVisible(look == Look::Busy);
    if (qFuzzyCompare(scale, target_) && anim_->state() != QAbstractAnimation::Running) return;
    target_ = scale;
    anim_->stop();
    const int ms = kit::animMs(st::kScaleMs);
    if (ms <= 0) {
        scaleTo(scale);
        return;
    }
    anim_->setDuration(ms);
    anim_->setStartValue(swell());
    anim_->setEndValue(scale);
    anim_->start();
}

void VoiceOrb::scaleTo(double s) {
    // The orb draws its swell into its own picture, and its centre follows: drawn so, a step of the breath
    // repaints the orb alone, where a graphics effect would paint it and the page beneath it through the effect.
    setSwell(s);
    const int box = int(std::lround(st::kRingBox * s));
    ring_->setStroke(st::kRingStroke * s);
    ring_->setFixedSize(box, box);
    ring_->move((width() - box) / 2, (height() - box) / 2);
}

void VoiceOrb::setMark(const QString& name, int px) {
    if (name == markName_ && px == markPx_) return;
    markName_ = name;
    markPx_ = px;
    mark_ = {};
    update();
}

void VoiceOrb::paintEvent(QPaintEvent* e) {
    OrviOrb::paintEvent(e);
    if (markName_.isEmpty()) return;
    // The mark is drawn once into a picture and then copied at every step of the breath: laying the glyph out
    // afresh each time cost more than the rest of the orb's repaint.
    const qreal dpr = devicePixelRatioF();
    if (mark_.isNull() || !qFuzzyCompare(mark_.devicePixelRatio(), dpr))
        mark_ = kit::iconPixmap(markName_, QColor(255, 255, 255, st::kMarkAlpha), markPx_, dpr);
    // The icon swells with the orb.
    const double px = markPx_ * swell();
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRectF(QPointF(width() - px, height() - px) / 2, QSizeF(px, px)), mark_, QRectF(mark_.rect()));
}

bool VoiceOrb::onDisc(const QPointF& pos) const {
    const QPointF d = pos - QRectF(rect()).center();
    return std::hypot(d.x(), d.y()) <= size() / 2.0 * std::max(1.0, target_) + st::kTapSlack;
}

void VoiceOrb::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton && onDisc(e->position());
    e->setAccepted(pressed_);
}

void VoiceOrb::mouseReleaseEvent(QMouseEvent* e) {
    const bool tap = pressed_ && e->button() == Qt::LeftButton && onDisc(e->position());
    pressed_ = false;
    if (tap) emit tapped();
}

void VoiceOrb::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit tapped();
        return;
    }
    OrviOrb::keyPressEvent(e);
}

}  // namespace app
