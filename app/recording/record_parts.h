#pragma once
// The record page's small pieces: the collapse button, the state word, the recorded time with even digits and
// the area that holds the orb.
#include <QAbstractButton>
#include <QFont>
#include <QWidget>

namespace app {

class OrviOrb;

// A round outlined button with the down-arrow icon: leaves the page.
class CollapseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CollapseButton(QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The dot and "REC" in the danger colour, or "ПАУЗА" in the muted colour while paused.
class RecState : public QWidget {
    Q_OBJECT
public:
    explicit RecState(QWidget* parent = nullptr);
    void setPaused(bool paused);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    [[nodiscard]] QFont wordFont() const;
    bool paused_ = false;
};

// The recorded time in the display face with every digit in a cell of the widest digit's width, so the time
// does not jitter as it counts (Qt cannot switch the font's tabular figures on).
class RecordTime : public QWidget {
    Q_OBJECT
public:
    explicit RecordTime(QWidget* parent = nullptr);
    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return text_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    [[nodiscard]] double advance(QChar c) const;
    QFont font_;
    QString text_;
};

// Holds the orb at its centre, however little height is left to it: the orb's glow may reach past the area's
// edges rather than squeeze the rest of the page.
class OrbArea : public QWidget {
    Q_OBJECT
public:
    explicit OrbArea(OrviOrb* orb, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    OrviOrb* orb_;
};

}  // namespace app
