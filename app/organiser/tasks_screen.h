#pragma once
// The tasks tab: the tasks the server found in the user's recordings and those the user added, followed live,
// filtered three ways ("Мои", "Все", "Готово") and sorted by due date. A task is ticked off, reopened or deleted
// from its card (a tap on its circle or a swipe); the card changes only when the live list brings the change.
#include "app/data/records/task_item.h"
#include "kit/card.h"
#include "kit/navigator.h"

#include <QAbstractButton>
#include <QDate>
#include <optional>

class QVBoxLayout;

namespace kit {
class IconButton;
class ProgressRing;
class SegmentedControl;
class SwipeRow;
class TextLabel;
}  // namespace kit

namespace app {

class DayWatch;
class LiveSubscription;

// A label on a task card: the text in bold in its colour, on that colour at a low opacity.
class TaskChip : public QWidget {
    Q_OBJECT
public:
    TaskChip(QString label, kit::Ink ink, QWidget* parent = nullptr);
    [[nodiscard]] QString label() const { return label_; }
    [[nodiscard]] kit::Ink ink() const { return ink_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString label_;
    kit::Ink ink_;
};

// The round done mark at the start of a card: an empty teal circle for an open task, a filled check for a done one.
class DoneToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit DoneToggle(bool done, QWidget* parent = nullptr);
    [[nodiscard]] bool done() const { return done_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool done_;
};

// One task: its done mark, its text (struck through when done), whose it is and when it is due, and a chevron
// when it comes from a recording, whose screen a tap opens.
class TaskCard : public kit::Card {
    Q_OBJECT
public:
    TaskCard(TaskItem task, const QDate& today, QWidget* parent = nullptr);
    [[nodiscard]] const TaskItem& task() const { return task_; }
    [[nodiscard]] DoneToggle* toggle() const { return toggle_; }
    [[nodiscard]] kit::TextLabel* textLabel() const { return text_; }
    [[nodiscard]] QList<TaskChip*> chips() const;
    [[nodiscard]] bool hasChevron() const { return chevron_ != nullptr; }

private:
    TaskItem task_;
    DoneToggle* toggle_;
    kit::TextLabel* text_;
    QWidget* chevron_ = nullptr;
};

class TasksScreen : public kit::Page {
    Q_OBJECT
public:
    explicit TasksScreen(QWidget* parent = nullptr);

    // "mine" (at first), "all" or "done".
    [[nodiscard]] QString filter() const { return filter_; }
    void setFilter(const QString& filter);

    // A list of the live stream, newest first.
    void showTasks(const QList<TaskItem>& tasks);
    // Asks for a new task and adds it; a failure is told in a snack bar.
    void add();

    // What is shown (tests, screenshots).
    [[nodiscard]] bool loading() const;
    // The empty list's text, or nothing while cards (or the progress indicator) are shown.
    [[nodiscard]] std::optional<QString> emptyText() const;
    [[nodiscard]] QList<TaskCard*> cards() const;
    [[nodiscard]] TaskCard* card(const QString& taskId) const;
    [[nodiscard]] kit::SwipeRow* swipeRow(const QString& taskId) const;
    [[nodiscard]] kit::SegmentedControl* filterBar() const { return filterBar_; }
    [[nodiscard]] kit::IconButton* addButton() const { return addButton_; }

private:
    void rebuild();

    QString filter_;
    std::optional<QList<TaskItem>> tasks_;
    QDate shownDay_;
    kit::SegmentedControl* filterBar_;
    kit::IconButton* addButton_;
    QWidget* waiting_;
    kit::ProgressRing* progress_;
    kit::TextLabel* empty_;
    QVBoxLayout* list_;
    // A new day changes the due labels: they are drawn again when the day turns.
    DayWatch* dayWatch_;
    LiveSubscription* stream_ = nullptr;
};

}  // namespace app
