/*
 * Builds the local reminders of one planning from events, tasks and settings. A Planner holds now,
 * the zone and the growing list; planEvent and planReminders offer it candidate moments, and
 * Planner::at drops any moment that is not after now or that comes once the cap is reached. The
 * cap is checked at each append, so whatever is offered first wins: events, then tasks, then
 * digests. Evening and morning moments come from wallClock and follow the zone's calendar, while a
 * timed meeting's hour-before is real time.
 */
#include "app/data/notify/notify_plan.h"

namespace app {
namespace {

// One title for every digest; digests of different days still get different ids, because the id
// also covers the day's text and the moment.
const QString kDigestTitle = QStringLiteral("Доброе утро! План на сегодня");

// Tests and homework share one rule: a notice on the evening before and one on the morning of the
// day.
bool isTestKind(const QString& kind) {
    return kind == QLatin1String("test") || kind == QLatin1String("homework");
}

// Open, assigned to the user and dated; the task reminders and the digest's count both use it, so
// the two agree.
bool reminds(const TaskItem& t) { return !t.done && t.forMe && t.dueDate.has_value(); }

class Planner {
public:
    Planner(const QDateTime& now, const QTimeZone& tz) : now_(now), tz_(tz) {}

    // Keeps a notice when its moment is still ahead and the cap allows it.
    void at(const QDateTime& when, const QString& title, const QString& text, const std::optional<QString>& payload) {
        // An invalid moment, or one equal to now, is dropped; once kMaxPendingNotices entries are
        // held, every later candidate is ignored.
        if (!when.isValid() || when <= now_ || out_.size() >= kMaxPendingNotices) return;
        // The stamp includes milliseconds, and the id hashes title, text and stamp, so the same
        // texts at the same moment give the same id.
        const QString stamp = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        out_.append(PlannedNotice{Notice{noticeId(title + text + stamp), title, text, payload}, when});
    }

    // The day before, at eveningHour on tz's wall clock; with eveningHour 21, a test on day D is
    // announced on D-1 at 21:00.
    [[nodiscard]] QDateTime evening(const QDate& day, const NotifSettings& s) const {
        return wallClock(day.addDays(-1), s.eveningHour, tz_);
    }
    [[nodiscard]] QDateTime morning(const QDate& day, const NotifSettings& s) const {
        return wallClock(day, s.morningHour, tz_);
    }
    [[nodiscard]] QDate today() const { return now_.toTimeZone(tz_).date(); }
    [[nodiscard]] const QTimeZone& zone() const { return tz_; }

    // Moves the list out, so call it once, after every candidate has been offered.
    QList<PlannedNotice> take() { return std::move(out_); }

private:
    QDateTime now_;
    QTimeZone tz_;
    QList<PlannedNotice> out_;
};

void planEvent(Planner& p, const EventItem& e, const NotifSettings& s) {
    const QDate day = e.date.date();
    const std::optional<QString> payload = e.recordingId;
    if (isTestKind(e.kind)) {
        if (!s.tests) return;
        p.at(p.evening(day, s), QStringLiteral("Завтра: ") + e.title,
             QStringLiteral("Повторим? Откройте конспект и пройдите тест"), payload);
        // Only the morning notice shows the time, inserted between the word and the colon.
        const QString when = e.time ? QStringLiteral(" в ") + *e.time : QString();
        p.at(p.morning(day, s), QStringLiteral("Сегодня") + when + QStringLiteral(": ") + e.title,
             QStringLiteral("Удачи! Конспект — в Келвора"), payload);
    } else if (e.kind == QLatin1String("meeting")) {
        if (!s.meetings) return;
        if (e.time) {
            // The start is a wall-clock time of the user's zone; the hour before it is an hour of real time.
            const QDateTime local = e.start();
            // start() carries the date and time without the planning zone, so they are rebuilt on
            // p.zone()'s wall clock before the hour is subtracted; a 10:00 start gives 09:00
            // unless that hour crosses a clock change.
            const QDateTime start(local.date(), local.time(), p.zone());
            p.at(start.addSecs(-3600), QStringLiteral("Через час: ") + e.title,
                 QStringLiteral("Посмотрите, о чём договорились в прошлый раз"), payload);
        } else {
            // An untimed meeting has no start to count back from, so it gets only the morning
            // notice.
            p.at(p.morning(day, s), QStringLiteral("Сегодня: ") + e.title, QStringLiteral("Из записи в Келвора"),
                 payload);
        }
    } else {
        // Every other kind is gated by the deadlines switch and gets only the evening-before
        // notice.
        if (!s.deadlines) return;
        p.at(p.evening(day, s), QStringLiteral("Завтра: ") + e.title, QStringLiteral("Напоминание из записи"),
             payload);
    }
}

}  // namespace

int noticeId(const QString& text) {
    quint32 h = 2166136261u;
    for (const char c : text.toUtf8()) {
        h ^= static_cast<quint8>(c);
        h *= 16777619u;
    }
    // The mask clears the sign bit, so the id is never negative.
    return static_cast<int>(h & 0x7FFFFFFFu);
}

QDateTime wallClock(const QDate& day, int hour, const QTimeZone& tz) {
    // Floor division, so a negative hour lands on an earlier day rather than on an invalid time.
    const int days = hour >= 0 ? hour / 24 : -((23 - hour) / 24);
    // Example: hour -1 gives days -1 and h 23, the previous day at 23:00; hour 25 gives days 1 and
    // h 1, the next day at 01:00.
    const int h = hour - days * 24;
    return QDateTime(day.addDays(days), QTime(h, 0), tz);
}

QString digestText(const QDate& day, const QList<EventItem>& events, const QList<TaskItem>& tasks) {
    QStringList titles;
    for (const auto& e : events)
        if (e.date.date() == day) titles.append(e.title);
    int due = 0;
    for (const auto& t : tasks)
        if (reminds(t) && t.dueDate->date() == day) ++due;
    QStringList parts;
    if (!titles.isEmpty()) parts.append(titles.join(QStringLiteral(", ")));
    if (due > 0) parts.append(QStringLiteral("задач на сегодня: ") + QString::number(due));
    // Event titles come first, then the task count; with neither, a fixed greeting is used.
    return parts.isEmpty() ? QStringLiteral("Ничего срочного — хорошего дня") : parts.join(QStringLiteral(" · "));
}

QList<PlannedNotice> planReminders(const QList<EventItem>& events, const QList<TaskItem>& tasks,
                                   const NotifSettings& settings, const QDateTime& now, const QTimeZone& tz) {
    Planner p(now, tz);
    for (const auto& e : events) planEvent(p, e, settings);
    if (settings.deadlines) {
        for (const auto& t : tasks) {
            if (!reminds(t)) continue;
            const QDate day = t.dueDate->date();
            p.at(p.evening(day, settings), QStringLiteral("Срок завтра"), t.text, t.recordingId);
            p.at(p.morning(day, settings), QStringLiteral("Срок сегодня"), t.text, t.recordingId);
        }
    }
    if (settings.digest) {
        const QDate today = p.today();
        // Seven digests, today and the six days after it; today's is dropped by at() once its
        // morning hour has passed.
        for (int i = 0; i < 7; ++i) {
            const QDate day = today.addDays(i);
            p.at(p.morning(day, settings), kDigestTitle, digestText(day, events, tasks), std::nullopt);
        }
    }
    return p.take();
}

}  // namespace app
