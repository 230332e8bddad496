#pragma once
// The orb of the spoken conversation: tapped to start, end or interrupt a turn; its centre shows the phase (a
// microphone, a sound wave, a speaker, or a thin ring while Орви thinks) and the whole orb swells with it, within
// its own widget (the margin holds the largest swell).
#include "app/ui/orvi_orb.h"

class QVariantAnimation;

namespace kit {
class ProgressRing;
}

namespace app {

class VoiceOrb : public OrviOrb {
    Q_OBJECT
public:
    enum class Look { Mic, Wave, Speaker, Busy };
    explicit VoiceOrb(QWidget* parent = nullptr);

    // The centre's look and the scale the orb moves to (over a short animation).
    void setLook(Look look, double scale);
    [[nodiscard]] Look look() const { return look_; }
    // The scale it is moving to.
    [[nodiscard]] double targetScale() const { return target_; }
    [[nodiscard]] kit::ProgressRing* ring() const { return ring_; }

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    [[nodiscard]] bool onDisc(const QPointF& pos) const;
    void scaleTo(double s);
    // The icon at the centre (none: an empty name) and its size at the orb's own scale.
    void setMark(const QString& name, int px);

    Look look_ = Look::Mic;
    double target_ = 1.0;
    bool pressed_ = false;
    QString markName_;
    int markPx_ = 0;
    QPixmap mark_;
    kit::ProgressRing* ring_;
    QVariantAnimation* anim_;
};

}  // namespace app
