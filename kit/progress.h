#pragma once
#include "kit/style.h"

#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace kit {

// A progress ring: a value from 0 to 1, or a spinning arc when there is none. Its clock runs only while shown.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int px = metrics::ringSize, double stroke = metrics::ringStroke, QWidget* parent = nullptr);
    void setValue(std::optional<double> v);
    void setInk(Ink ink);
    [[nodiscard]] std::optional<double> value() const { return value_; }
    [[nodiscard]] QSize sizeHint() const override { return {px_, px_}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void syncClock();
    int px_;
    double stroke_;
    std::optional<double> value_;
    Ink ink_ = Role::Accent;
    QVariantAnimation* clock_;
};

// A 6-px progress bar: a value from 0 to 1, or a sliding segment when there is none.
class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    void setValue(std::optional<double> v);
    void setInk(Ink ink);
    [[nodiscard]] std::optional<double> value() const { return value_; }
    [[nodiscard]] QSize sizeHint() const override { return {120, metrics::barHeight}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void syncClock();
    std::optional<double> value_;
    Ink ink_ = Role::Accent;
    QVariantAnimation* clock_;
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
