#pragma once
// What the calendar shows on which day: the month grid's shape, the events, tasks and lessons of a day, and the
// Russian titles of a month, a week and a day. Pure functions of dates and lists, all counted on calendar dates
// (never in 24-hour spans), so a month with a change of clocks lays out like any other.
#include "app/data/records/english_profile.h"
#include "app/data/records/summary.h"
#include "app/data/records/task_item.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace app::calendar {

[[nodiscard]] QDate firstOfMonth(const QDate& day);
[[nodiscard]] QDate mondayOf(const QDate& day);

// The rows of the month grid that starts on Monday: 4 to 6.
[[nodiscard]] int monthRows(const QDate& month);
// The day of the month in a cell of the grid, or 0 for an empty place before the first or after the last day.
[[nodiscard]] int dayInCell(const QDate& month, int row, int column);

// "Март 2025".
[[nodiscard]] QString monthTitle(const QDate& month);
// The Monday and the Sunday of the day's week: "10 мар. — 16 мар.".
[[nodiscard]] QString weekTitle(const QDate& day);
// "Среда, 12 марта".
[[nodiscard]] QString dayTitle(const QDate& day);

// A practice day of the settings from today on; past days never show a lesson.
[[nodiscard]] bool lessonOn(const std::optional<EnglishProfile>& english, const QDate& day, const QDate& today);
// Whether the settings name any weekday (the legend's "English").
[[nodiscard]] bool hasLessonDays(const std::optional<EnglishProfile>& english);
// The day's events by start: those without a time (the day's midnight) first.
[[nodiscard]] QList<EventItem> eventsOn(const QList<EventItem>& events, const QDate& day);
// The tasks due that day by the date they carry (an offset written with it is kept, as the tasks list does), in
// the list's order, done ones included.
[[nodiscard]] QList<TaskItem> tasksOn(const QList<TaskItem>& tasks, const QDate& day);
// Whether a task not yet done falls on the day (the grid's amber dot).
[[nodiscard]] bool openTaskOn(const QList<TaskItem>& tasks, const QDate& day);
// "Иван · срок задачи", or "срок задачи" alone without an assignee.
[[nodiscard]] QString taskSubtitle(const TaskItem& task);

}  // namespace app::calendar
