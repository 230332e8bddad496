#pragma once
#include "kit/style.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

namespace kit {

// What the tab bar and the segmented control share: a row of labelled options, one of them current. A click on
// an option makes it current; currentChanged(index) reports real changes only.
class OptionRow : public QWidget {
    Q_OBJECT
public:
    void setLabels(const QStringList& labels);
    void setCurrent(int index);
    [[nodiscard]] int current() const { return current_; }
    [[nodiscard]] QStringList labels() const { return labels_; }

signals:
    void currentChanged(int index);

protected:
    OptionRow(const QStringList& labels, int height, QWidget* parent);
    // The option under a point, or -1.
    [[nodiscard]] virtual int optionAt(QPointF pos) const = 0;
    // Each label's width in the current option's (widest) face.
    [[nodiscard]] QList<int> labelWidths() const;
    // One option's label, centred in its place, in the face of its state.
    void paintLabel(QPainter& p, const QRectF& place, int index, const QColor& ink) const;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QStringList labels_;
    int current_ = 0;
};

// Tabs with a 2.5-px underline under the current one.
class TabBar : public OptionRow {
    Q_OBJECT
public:
    explicit TabBar(const QStringList& labels = {}, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    // Scrolls sideways instead of sharing the width when the labels do not fit.
    void setScrollable(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    [[nodiscard]] int optionAt(QPointF pos) const override;

private:
    [[nodiscard]] QList<QRect> tabRects() const;
    bool scrollable_ = false;
};

// Segmented choice: equal segments in one rounded outline, the selected one filled with the accent; no check
// marks.
class SegmentedControl : public OptionRow {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& labels = {}, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    [[nodiscard]] int optionAt(QPointF pos) const override;
};

// An on/off switch.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {metrics::switchWidth, metrics::switchHeight}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace kit
