#pragma once
// Export of one dated event to the user's calendar program: an iCalendar file opened with its default handler.
#include "app/data/records/summary.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

class CalendarService {
public:
    CalendarService() = delete;

    // Writes the event (all-day when it has no time; else one hour from its start) and opens it. True when the
    // file was written and a handler took it; false on any failure, including no URL-launching plugin.
    static QCoro::Task<bool> add(EventItem event, std::optional<QString> recordingTitle = std::nullopt);
    // Writes kelvora_event.ics with the given values and opens it. For an all-day event only the local dates of
    // start and end count (the end date is exclusive).
    static QCoro::Task<bool> ics(QString title, QString description, QDateTime start, QDateTime end, bool allDay);

    // The twelve CR LF joined lines of the file, without a break after the last one.
    static QString icsText(const QString& title, const QString& description, const QDateTime& start,
                           const QDateTime& end, bool allDay);
    // The value escaping of the file's texts: backslash, ";", "," and line breaks (CR LF, CR and LF alike);
    // other control characters are dropped, so a title can never start a property of its own.
    static QString escape(const QString& text);
    // The file's path: a folder of this user only (mode 0700), never a shared predictable name in /tmp.
    // Empty when no such folder can be made.
    static QString filePath();
};

// "сегодня", "завтра", "послезавтра" or «пт, 7 мар.» by calendar days from today, then ", <time>" when the event
// has one.
QString fmtEventDate(const EventItem& event);

}  // namespace app
