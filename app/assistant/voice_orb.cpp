#include "app/assistant/voice_orb.h"

#include "app/assistant/voice_style.h"
#include "kit/icon.h"
#include "kit/progress.h"

#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace app {

namespace st = voice_style;

// Scales what the orb paints (its children included) about its centre. The orb draws its own breath; the phase's
// swell comes on top, and may reach past the orb's widget into the page around it.
class OrbScaleEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;
    void setScale(double s) {
        if (qFuzzyCompare(s, scale_)) return;
        scale_ = s;
        updateBoundingRect();
        update();
    }
    [[nodiscard]] double scale() const { return scale_; }

protected:
    [[nodiscard]] QRectF boundingRectFor(const QRectF& r) const override {
        const double s = std::max(1.0, scale_);
        const QSizeF size = r.size() * s;
        return {r.center() - QPointF(size.width() / 2, size.height() / 2), size};
    }
    void draw(QPainter* p) override {
        if (qFuzzyCompare(scale_, 1.0)) return drawSource(p);
        QPoint offset;
        const QPixmap pm = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pm.isNull()) return;
        const QRectF area(offset, QSizeF(pm.size()) / pm.devicePixelRatio());
        p->save();
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->translate(area.center());
        p->scale(scale_, scale_);
        p->translate(-area.center());
        p->drawPixmap(area.topLeft(), pm);
        p->restore();
    }

private:
    double scale_ = 1.0;
};

// The icon over the orb's centre, white at 90 %.
class OrbMark : public QWidget {
public:
    explicit OrbMark(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    void set(const QString& name, int px) {
        name_ = name;
        px_ = px;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (name_.isEmpty()) return;
        QPainter p(this);
        const QRectF box(QPointF(width() - px_, height() - px_) / 2, QSizeF(px_, px_));
        kit::paintIcon(p, box, name_, QColor(255, 255, 255, st::kMarkAlpha));
    }

private:
    QString name_;
    int px_ = 0;
};

VoiceOrb::VoiceOrb(QWidget* parent)
    : OrviOrb(st::kOrb, std::nullopt, true, {}, parent),
      effect_(new OrbScaleEffect),  // the widget takes it over: a parent would delete it twice
      mark_(new OrbMark(this)),
      ring_(new kit::ProgressRing(st::kRingBox, st::kRingStroke, this)),
      anim_(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setGraphicsEffect(effect_);
    mark_->setGeometry(rect());
    ring_->setAttribute(Qt::WA_TransparentForMouseEvents);
    ring_->setGeometry(QRect(QPoint((width() - st::kRingBox) / 2, (height() - st::kRingBox) / 2),
                             QSize(st::kRingBox, st::kRingBox)));
    ring_->hide();
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { effect_->setScale(v.toDouble()); });
    setLook(Look::Mic, 1.0);
}

void VoiceOrb::setLook(Look look, double scale) {
    look_ = look;
    switch (look) {
    case Look::Mic: mark_->set(QStringLiteral("mic_rounded"), st::kMicIcon); break;
    case Look::Wave: mark_->set(QStringLiteral("graphic_eq_rounded"), st::kWaveIcon); break;
    case Look::Speaker: mark_->set(QStringLiteral("volume_up_rounded"), st::kSpeakerIcon); break;
    case Look::Busy: mark_->set({}, 0); break;
    }
    ring_->setVisible(look == Look::Busy);
    if (qFuzzyCompare(scale, target_) && anim_->state() != QAbstractAnimation::Running) return;
    target_ = scale;
    anim_->stop();
    const int ms = kit::animMs(st::kScaleMs);
    if (ms <= 0) {
        effect_->setScale(scale);
        return;
    }
    anim_->setDuration(ms);
    anim_->setStartValue(effect_->scale());
    anim_->setEndValue(scale);
    anim_->start();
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
