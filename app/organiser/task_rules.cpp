#include "app/organiser/task_rules.h"

#include <QLocale>
#include <algorithm>

namespace app {

namespace {
// Where a task without a due date sorts: after every date a task can reasonably have.
const QDateTime kNoDue(QDate(2100, 1, 1), QTime(0, 0));

QDateTime sortKey(const TaskItem& t) { return t.dueDate ? *t.dueDate : kNoDue; }
}  // namespace

QList<TaskItem> tasksFor(const QList<TaskItem>& all, const QString& filter) {
    QList<TaskItem> out;
    for (const TaskItem& t : all) {
        const bool keep = filter == task_filter::kDone ? t.done : !t.done && (filter != task_filter::kMine || t.forMe);
        if (keep) out.append(t);
    }
    std::stable_sort(out.begin(), out.end(), [](const TaskItem& a, const TaskItem& b) { return sortKey(a) < sortKey(b); });
    return out;
}

std::optional<DueLabel> dueLabel(const TaskItem& task, const QDate& today) {
    if (!task.dueDate) {
        if (task.dueText && !task.dueText->trimmed().isEmpty()) return DueLabel{*task.dueText, false};
        return std::nullopt;
    }
    // Calendar days, not 24-hour spans: a task due yesterday afternoon is overdue this morning, and one due
    // tomorrow is "завтра" whatever its hour.
    const QDate due = task.dueDate->date();
    const qint64 days = today.daysTo(due);
    const QLocale ru(QLocale::Russian);
    if (days < 0) return DueLabel{QStringLiteral("просрочено · ") + ru.toString(due, QStringLiteral("d MMM")), !task.done};
    if (days == 0) return DueLabel{QStringLiteral("сегодня"), false};
    if (days == 1) return DueLabel{QStringLiteral("завтра"), false};
    return DueLabel{ru.toString(due, QStringLiteral("ddd, d MMM")), false};
}

}  // namespace app
