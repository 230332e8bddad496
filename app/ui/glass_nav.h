#pragma once
// The phone layout's bottom bar: a floating translucent bar with four tab entries and the assistant orb rising
// over its middle gap as the record button (tap: record now, long press: choose first).
#include "app/ui/ui_style.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QTimer;

namespace app {

class OrviOrb;

// One entry of the bar: an icon over a one-line label; checked while selected (what assistive tools report).
class GlassNavEntry : public QAbstractButton {
    Q_OBJECT
public:
    GlassNavEntry(QString icon, const QString& label, int tab, QWidget* parent = nullptr);
    [[nodiscard]] int tab() const { return tab_; }
    [[nodiscard]] QSize sizeHint() const override { return {glass_nav_style::kEntryWidth, glass_nav_style::kEntryHeight}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {}

private:
    QString icon_;
    int tab_;
};

// The orb as an accessible button with tap and long press.
class OrbButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit OrbButton(QWidget* parent = nullptr);
    static constexpr int kLongPressMs = glass_nav_style::kLongPressMs;
    [[nodiscard]] OrviOrb* orb() const { return orb_; }
    [[nodiscard]] QSize sizeHint() const override;

signals:
    void tapped();
    void longPressed();

protected:
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    OrviOrb* orb_;
    QTimer* hold_;
    bool longFired_ = false;
};

class GlassNav : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = glass_nav_style::kBarHeight;
    static constexpr int kRadius = glass_nav_style::kRadius;
    static constexpr int kOrbSize = glass_nav_style::kOrbSize;
    static constexpr int kInsetH = glass_nav_style::kInsetH;
    static constexpr int kInsetBottom = glass_nav_style::kInsetBottom;
    static constexpr int kRise = glass_nav_style::kRise;  // how far the orb's disc reaches above the bar

    explicit GlassNav(int index, QWidget* parent = nullptr);

    // The selected tab; a tab the bar has no entry for (the calendar, English) marks none.
    [[nodiscard]] int index() const { return index_; }
    void setIndex(int index);
    std::function<void(int)> onSelect;
    std::function<void()> onRecord;
    std::function<void()> onRecordLong;

    [[nodiscard]] QList<GlassNavEntry*> entries() const { return entries_; }
    [[nodiscard]] OrbButton* orbButton() const { return orb_; }
    // The height the bar's widget takes at the bottom of the page: the bar, its inset, and the orb above it with
    // its whole glow. Only the bar and the orb take pointer events: the page shows and answers around them.
    [[nodiscard]] int totalHeight() const { return headroom() + kRise + kBarHeight + kInsetBottom; }
    [[nodiscard]] QRect barRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // Room above the orb's disc for the rest of its widget (the swell and the glow), which a parent would clip.
    [[nodiscard]] int headroom() const;
    void relayout();
    int index_;
    QList<GlassNavEntry*> entries_;
    OrbButton* orb_;
    QWidget* caption_;
};

}  // namespace app
