#pragma once
#include "kit/style.h"

#include <QElapsedTimer>
#include <QWidget>
#include <optional>

namespace kit {

class OverCopy;

// What the ring and the bar share: a value from 0 to 1, or none for an indeterminate one that moves on a clock of
// its own; the clock runs only while the indicator is shown and has no value, and a window is on screen (never
// when motion is off). A step of the movement repaints the indicator alone, over a copy of what lies beneath it.
class ProgressIndicator : public QWidget {
    Q_OBJECT
public:
    void setValue(std::optional<double> v);
    void setInk(Ink ink);
    [[nodiscard]] std::optional<double> value() const { return value_; }

protected:
    // One turn or sweep of the indeterminate movement takes periodMs, in steps stepMs apart.
    ProgressIndicator(int periodMs, int stepMs, QWidget* parent);
    ~ProgressIndicator() override;
    [[nodiscard]] QColor inkColor() const { return ink_.resolve(); }
    // Where the indeterminate movement stands, 0..1 over one period.
    [[nodiscard]] double phase() const;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    // Called first in a paint event, with the indicator's painter.
    void beginPaint(QPainter& p, const QPaintEvent* e);

private:
    void syncClock(bool shown);
    std::optional<double> value_;
    Ink ink_ = Role::Accent;
    int periodMs_;
    int stepMs_;
    bool onClock_ = false;
    QElapsedTimer since_;
    OverCopy* overCopy_;
};

// A progress ring: the value as an arc from the top, or a spinning arc when there is none.
class ProgressRing : public ProgressIndicator {
    Q_OBJECT
public:
    explicit ProgressRing(int px = metrics::ringSize, double stroke = metrics::ringStroke, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {px_, px_}; }
    void setStroke(double stroke);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintRing(QPainter& p, std::optional<double> value, double phase) const;
    int px_;
    double stroke_;
};

// A 6-px progress bar: the value as a fill from the left, or a sliding segment when there is none, on a track in the
// line colour with ends rounded by half its height.
class ProgressBar : public ProgressIndicator {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {120, metrics::barHeight}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// A sound-level meter: the latest levels (0..1) as rounded bars, newest at the right.
class LevelMeter : public QWidget {
    Q_OBJECT
public:
    explicit LevelMeter(int bars = 24, QWidget* parent = nullptr);
    void pushLevel(double level);
    void clear();
    void setInk(Ink ink);
    [[nodiscard]] QList<double> levels() const { return levels_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int bars_;
    QList<double> levels_;
    Ink ink_ = Role::Accent;
};

}  // namespace kit
