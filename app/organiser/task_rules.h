#pragma once
// What the tasks list shows: which tasks a filter keeps and in what order, and the due label of a task. Pure
// functions of the tasks and of today's date, so a change of day can be checked without waiting for one.
#include "app/data/records/task_item.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace app {

// The three views of the list, by their values.
namespace task_filter {
inline const QString kMine = QStringLiteral("mine");
inline const QString kAll = QStringLiteral("all");
inline const QString kDone = QStringLiteral("done");
}  // namespace task_filter

// The tasks a filter keeps ("mine": open and the user's own; "all": open; "done": done), earliest due date first;
// a task without one counts as due on 1 January 2100, and equal dates keep the order they came in.
QList<TaskItem> tasksFor(const QList<TaskItem>& all, const QString& filter);

struct DueLabel {
    QString text;
    // Shown in the danger colour.
    bool overdue = false;
};

// The label of when a task is due, counted in calendar days from today: "просрочено · 5 мар." before today,
// "сегодня", "завтра", then the weekday and the date; without a date the spoken due text, if any. Only an open
// task is overdue.
std::optional<DueLabel> dueLabel(const TaskItem& task, const QDate& today);

}  // namespace app
