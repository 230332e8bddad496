#pragma once
// The admin panel's views: a figure tile, the chart of daily active users, a mode chip and a user row. They hold
// no state beyond what they show.
#include "app/account/admin_screen.h"
#include "kit/card.h"

namespace app::admin {

// A value in the display face that shrinks until it fits its width.
class FitValue : public QWidget {
    Q_OBJECT
public:
    FitValue(const QString& text, kit::Role ink, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] QColor color() const { return kit::color(ink_); }
    // The size the text is drawn at for the current width.
    [[nodiscard]] double fittedPx() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    kit::Role ink_;
};

struct KpiArgs {
    QString label;
    QString value;
    QString caption;
    bool alert = false;  // the value in the danger colour
};

// A figure: label, value and a one-line caption on a card that takes an equal share of its row.
class Kpi : public kit::Card {
    Q_OBJECT
public:
    explicit Kpi(const KpiArgs& args, QWidget* parent = nullptr);
    [[nodiscard]] FitValue* value() const { return value_; }

private:
    FitValue* value_;
};

// The bars of the series, one per day, the highest reaching the top; each tells its day and count as a tooltip.
class BarsChart : public QWidget {
    Q_OBJECT
public:
    explicit BarsChart(QList<AdminStats::Day> series, QWidget* parent = nullptr);
    // The largest count, at least 1.
    [[nodiscard]] double maximum() const;
    [[nodiscard]] QList<QRectF> barRects() const;
    [[nodiscard]] QString tipAt(const QPoint& pos) const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    QList<AdminStats::Day> series_;
};

// The chart on a card with its caption and, under it, the first day at the left and "сегодня" at the right.
class Bars : public kit::Card {
    Q_OBJECT
public:
    explicit Bars(const QList<AdminStats::Day>& series, QWidget* parent = nullptr);
    [[nodiscard]] BarsChart* chart() const { return chart_; }

private:
    BarsChart* chart_;
};

// A compact, inert chip: a mode's title and count.
class ModeChip : public QWidget {
    Q_OBJECT
public:
    explicit ModeChip(const QString& text, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};

// One user: the e-mail as the title and the subtitle of name, last activity and usage. It has no action.
class UserTile : public kit::Card {
    Q_OBJECT
public:
    explicit UserTile(const AdminUserRow& row, QWidget* parent = nullptr);
};

}  // namespace app::admin
