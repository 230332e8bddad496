#pragma once
#include "kit/over_copy.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

class QPainter;

namespace app {

// The orb's scale at clock phase p (0..1): breathing between 0.97 and 1.02 without a level; 0.94 to 1.08 with a
// level (clamped to 0..1).
double orbScale(double p, std::optional<double> level);
// The glow's opacity in a theme.
double orbGlowOpacity(bool dark);

// The assistant's animated sphere. Its clock (4 s, repeating) runs while it is shown and a window is on screen
// (kit::onScreen: not minimised nor covered); the running orbs share one timer ticking kTickMs apart, as a breath this slow looks no smoother at
// the screen's rate, and each orb repaints on as few of those ticks as its size allows. The widget is larger than
// the orb's diameter by a margin that holds the swell and the glow, so layouts place it by its centre.
//
// A tick repaints the orb alone: the first full paint over what lies beneath keeps a copy of it, and the ticks
// after it draw over that copy as an opaque widget, so nothing beneath is painted again. Any other paint (something
// beneath changed, the orb moved) draws once more over what lies beneath and takes a new copy.
// How an orb looks besides its size: the sound level it swells with (none: it breathes on its own clock), a glow
// around it, and the icon at its centre (none: a plain sphere).
struct OrbLook {
    std::optional<double> level;
    bool glow = false;
    QString icon;
};

class OrviOrb : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;

    explicit OrviOrb(int size, OrbLook look = {}, QWidget* parent = nullptr);
    ~OrviOrb() override;

    [[nodiscard]] int size() const { return size_; }
    [[nodiscard]] std::optional<double> level() const { return level_; }
    [[nodiscard]] bool glow() const { return glow_; }
    [[nodiscard]] QString icon() const { return icon_; }
    // The centre icon's size in pixels, in place of the share of the diameter it takes unless told.
    void setIconSize(int px);
    // A new sound level; the breathing phase carries on where it was.
    void setLevel(std::optional<double> level);
    // The clock's phase (0..1) and whether it runs (tests, screenshots).
    [[nodiscard]] double phase() const;
    void setPhase(double p);
    [[nodiscard]] bool running() const;
    [[nodiscard]] int margin() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    // Whether the ticks draw over a copy of what lies beneath (tests).
    [[nodiscard]] bool overCopy() const;

protected:
    // A further scale of the whole orb on top of its breath or level, for a view that swells it (1: none). The
    // widget's margin must hold it.
    void setSwell(double s);
    [[nodiscard]] double swell() const { return swell_; }
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    const QPixmap& iconPixmap(qreal dpr);
    [[nodiscard]] QPixmap glowPixmap(double s, bool dark, qreal dpr) const;
    void paintGlow(QPainter& p, double s, bool dark) const;
    // The body of diameter d about centre at a phase of the breath, and the picture of it a breath shows.
    void paintBody(QPainter& p, QPointF centre, double d, double phase) const;
    [[nodiscard]] QPixmap bodyPixmap(double phase, double s, qreal dpr) const;
    // The phase and scale the orb shows now.
    [[nodiscard]] std::pair<double, double> picture() const;
    // How many pictures one breath shows (none with a level: it follows the level).
    [[nodiscard]] int breathFrames() const;
    // The glow's pictures are drawn for scales this far apart; which of them a scale shows.
    [[nodiscard]] double glowUnit() const;
    [[nodiscard]] int glowStep(double s) const;
    // The side of the square that holds the body at its largest swell.
    [[nodiscard]] int bodySide() const;
    // Starts or stops the clock as the orb's showing says.
    void syncClock();
    // Repaints for a change of the orb's own picture only.
    void updateOwn();
    void tick();

    int size_;
    std::optional<double> level_;
    bool glow_;
    QString icon_;
    int iconPx_ = 0;
    // The phase follows the monotonic time from where the clock last started, so a late tick does not slow the
    // breath.
    QElapsedTimer since_;
    double phaseAtStart_ = 0;
    double phase_ = 0;
    bool shown_ = false;
    int ticksPerRepaint_ = 1;
    bool onClock_ = false;
    int paintedGlowStep_ = -1;
    double swell_ = 1.0;
    QPixmap iconCache_;
    kit::OverCopy* overCopy_;
};

}  // namespace app
