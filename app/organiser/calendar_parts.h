#pragma once
// The pieces of the calendar: a day of the month grid with its dots, the check box of a task, and the card of one
// entry of a day (a lesson, an event or a task).
#include "app/data/records/task_item.h"
#include "kit/card.h"

#include <QAbstractButton>
#include <QDate>

namespace kit {
class TextLabel;
}

namespace app {

// One day of the month grid: its number and, under it, a row of dots (lesson, events, open tasks). Selected days
// are filled with the accent, today is outlined in it. A click selects the day.
class DayCell : public QWidget {
    Q_OBJECT
public:
    struct Marks {
        bool lesson = false;
        bool event = false;
        bool task = false;
    };
    DayCell(const QDate& day, Marks marks, bool selected, bool today, QWidget* parent = nullptr);
    [[nodiscard]] QDate day() const { return day_; }
    [[nodiscard]] const Marks& marks() const { return marks_; }
    [[nodiscard]] bool selected() const { return selected_; }
    [[nodiscard]] bool today() const { return today_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void chosen(const QDate& day);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QDate day_;
    Marks marks_;
    bool selected_;
    bool today_;
};

// A task's check box. It shows what the task list says: a click reports the wanted state and the box keeps its
// old one until the list brings the change.
class DayCheck : public QAbstractButton {
    Q_OBJECT
public:
    explicit DayCheck(bool done, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

signals:
    void wanted(bool done);

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override;
};

// One entry of a day: the leading column (a time, "весь день" or a check box), the title (struck through for a
// done task) and a one-line subtitle, and a chevron when a tap leads somewhere.
class DayCard : public kit::Card {
    Q_OBJECT
public:
    enum class Kind { Lesson, Event, Task };
    // Whether a tap on the card opens something (and so it shows the chevron).
    enum class Tap { Opens, Inert };
    // Lead text in its colour (lessons and events).
    DayCard(Kind kind, const QString& lead, const QColor& leadInk, const QString& title, const QString& subtitle,
            Tap tap, QWidget* parent = nullptr);
    // A task, with its check box.
    DayCard(const TaskItem& task, Tap tap, QWidget* parent = nullptr);

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] QString lead() const { return lead_; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] bool tappable() const { return tappable_; }
    [[nodiscard]] bool struck() const;
    [[nodiscard]] kit::TextLabel* titleLabel() const { return title_; }
    [[nodiscard]] DayCheck* check() const { return check_; }
    [[nodiscard]] const std::optional<TaskItem>& task() const { return task_; }

private:
    DayCard(Kind kind, Tap tap, QWidget* parent);
    // done: a done task's title is muted and struck through.
    void fill(QWidget* leading, const QString& title, const QString& subtitle, bool done = false);

    Kind kind_;
    bool tappable_;
    QString lead_;
    std::optional<TaskItem> task_;
    kit::TextLabel* title_ = nullptr;
    kit::TextLabel* subtitle_ = nullptr;
    DayCheck* check_ = nullptr;
};

}  // namespace app
