#pragma once
#include "kit/style.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

namespace kit {

// Tabs with a 2.5-px underline under the current one; currentChanged(index) on a click.
class TabBar : public QWidget {
    Q_OBJECT
public:
    explicit TabBar(const QStringList& labels = {}, QWidget* parent = nullptr);
    void setLabels(const QStringList& labels);
    void setCurrent(int index);
    [[nodiscard]] int current() const { return current_; }
    [[nodiscard]] QStringList labels() const { return labels_; }
    [[nodiscard]] QSize sizeHint() const override;
    // Scrolls sideways instead of sharing the width when the labels do not fit.
    void setScrollable(bool on);

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    [[nodiscard]] QList<QRect> tabRects() const;
    QStringList labels_;
    int current_ = 0;
    bool scrollable_ = false;
};

// Segmented choice: equal segments in one rounded outline, the selected one filled with the accent; no check
// marks.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& labels = {}, QWidget* parent = nullptr);
    void setLabels(const QStringList& labels);
    void setCurrent(int index);
    [[nodiscard]] int current() const { return current_; }
    [[nodiscard]] QSize sizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QStringList labels_;
    int current_ = 0;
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
