/*
 * Works out, from dates and lists alone, the shape of the Monday-first month grid, which events,
 * tasks and lessons fall on a given day, and the Russian titles of a month, a week and a day. The
 * only state is a static Russian locale that all the title functions share. monthRows and
 * dayInCell both use the same leading gap, the first of the month's weekday minus one, so the
 * grid's row count and its cell numbers always agree.
 */
#include "app/organiser/calendar_rules.h"

#include <QLocale>
#include <algorithm>

namespace app::calendar {

namespace {

const QLocale& russian() {
    static const QLocale ru(QLocale::Russian);
    return ru;
}

// Upper-cases only the first character, because the locale gives month and weekday names in lower
// case: "март" becomes "Март". An empty string passes through unchanged.
QString capitalised(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

// A task with no due date, or with an invalid one, has no day, so it never matches in tasksOn or
// openTaskOn. The date is read from the stored date-time as it stands.
std::optional<QDate> dueDay(const TaskItem& task) {
    if (!task.dueDate || !task.dueDate->isValid()) return std::nullopt;
    return task.dueDate->date();
}

}  // namespace

QDate firstOfMonth(const QDate& day) { return {day.year(), day.month(), 1}; }

QDate mondayOf(const QDate& day) { return day.addDays(1 - day.dayOfWeek()); }

int monthRows(const QDate& month) {
    const QDate first = firstOfMonth(month);
    const int offset = first.dayOfWeek() - 1;
    // The leading empty places plus the days, rounded up to whole weeks. For example, a 31-day
    // month starting on a Saturday has offset 5, and (5+31+6)/7 = 6 rows, while a 28-day month
    // starting on a Monday gives (0+28+6)/7 = 4.
    return (offset + first.daysInMonth() + 6) / 7;
}

int dayInCell(const QDate& month, int row, int column) {
    const QDate first = firstOfMonth(month);
    // Counts places from the top left and takes away the leading gap. With the first on a
    // Wednesday (offset 2), row 0, column 2 gives 0*7+2-2+1 = 1, and row 0, column 1 gives 0, an
    // empty place.
    const int day = row * 7 + column - (first.dayOfWeek() - 1) + 1;
    return day >= 1 && day <= first.daysInMonth() ? day : 0;
}

QString monthTitle(const QDate& month) {
    return capitalised(russian().standaloneMonthName(month.month())) + QLatin1Char(' ') + QString::number(month.year());
}

QString weekTitle(const QDate& day) {
    const QDate monday = mondayOf(day);
    const QString format = QStringLiteral("d MMM");
    return russian().toString(monday, format) + QStringLiteral(" — ") + russian().toString(monday.addDays(6), format);
}

QString dayTitle(const QDate& day) { return capitalised(russian().toString(day, QStringLiteral("dddd, d MMMM"))); }

bool lessonOn(const std::optional<EnglishProfile>& english, const QDate& day, const QDate& today) {
    return english && english->days.contains(day.dayOfWeek()) && day >= today;
}

bool hasLessonDays(const std::optional<EnglishProfile>& english) { return english && !english->days.isEmpty(); }

QList<EventItem> eventsOn(const QList<EventItem>& events, const QDate& day) {
    QList<EventItem> out;
    for (const EventItem& e : events)
        if (e.date.date() == day) out << e;
    // The sort is stable, so events with equal starts keep the order they had in the input list.
    std::stable_sort(out.begin(), out.end(), [](const EventItem& a, const EventItem& b) { return a.start() < b.start(); });
    return out;
}

QList<TaskItem> tasksOn(const QList<TaskItem>& tasks, const QDate& day) {
    QList<TaskItem> out;
    for (const TaskItem& t : tasks)
        if (dueDay(t) == day) out << t;
    return out;
}

bool openTaskOn(const QList<TaskItem>& tasks, const QDate& day) {
    return std::any_of(tasks.cbegin(), tasks.cend(), [&](const TaskItem& t) { return !t.done && dueDay(t) == day; });
}

QString taskSubtitle(const TaskItem& task) {
    const QString due = QStringLiteral("срок задачи");
    const QString who = task.assignee ? task.assignee->trimmed() : QString();
    return who.isEmpty() ? due : who + QStringLiteral(" · ") + due;
}

}  // namespace app::calendar
