#pragma once
// The record page's sound level: the host's figure as a bar height, the list of the latest nine, and the bars
// that show them.
#include <QList>
#include <QWidget>

class QVariantAnimation;

namespace app {

// A host level in dBFS as a share of a bar: (dB + 55) / 55 within [0.08, 1].
double recordLevel(double dBFS);
// Appends the newest level and drops the oldest, so the list keeps its length.
void pushLevel(QList<double>& levels, double level);

// Nine thin bars, violet and teal in turn, each as high as its level; a change eases over 120 ms from where the
// bars stand.
class LevelBars : public QWidget {
    Q_OBJECT
public:
    explicit LevelBars(QWidget* parent = nullptr);
    void setLevels(const QList<double>& levels);
    // The levels the bars move to, and where they stand now.
    [[nodiscard]] const QList<double>& levels() const { return to_; }
    [[nodiscard]] QList<double> shown() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<double> from_;
    QList<double> to_;
    QVariantAnimation* ease_;
};

}  // namespace app
