#pragma once
// Planning of local reminders: pure functions of the events, the tasks, the settings, the current time and the
// time zone, so every rule can be checked against fixed zones.
#include "app/data/notify/notif_settings.h"
#include "app/data/notify/notify_backend.h"
#include "app/data/records/summary.h"
#include "app/data/records/task_item.h"

#include <QTimeZone>

namespace app {

// At most this many notices are pending after a planning.
inline constexpr int kMaxPendingNotices = 60;

struct PlannedNotice {
    Notice notice;
    // Local time in the planning's zone.
    QDateTime at;
};

// A stable id for a text: the low 31 bits of its 32-bit FNV-1a hash over UTF-8.
int noticeId(const QString& text);

// The given calendar day at hour:00 on the wall clock of tz; an hour past 23 rolls over into the next days.
// Days are counted on the calendar, so a change to or from summer time moves no reminder.
QDateTime wallClock(const QDate& day, int hour, const QTimeZone& tz);

// Every notice of one planning, in the order they are scheduled: events in list order (each by the first rule
// of its kind), then the user's own open tasks with a due date, then the digests of today and the six days
// after it. Only moments after now are kept, and no more than kMaxPendingNotices of them.
QList<PlannedNotice> planReminders(const QList<EventItem>& events, const QList<TaskItem>& tasks,
                                   const NotifSettings& settings, const QDateTime& now, const QTimeZone& tz);

// The morning digest's text for one day.
QString digestText(const QDate& day, const QList<EventItem>& events, const QList<TaskItem>& tasks);

}  // namespace app
