/*
 * Exports one event to the user's calendar by writing an iCalendar file and handing it to the URL
 * launcher plugin. add turns an EventItem into a start, an end and a description. ics then writes
 * the text from icsText through QSaveFile into a per-user folder and opens it. escape keeps each
 * title and description within a single property line. fmtEventDate separately labels an event's
 * date relative to today.
 */
#include "app/data/calendar/calendar.h"

#include "core/clock.h"
#include "core/config.h"
#include "plugins/url_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <chrono>

namespace app {

namespace {

// Each export overwrites the same file name, so only the latest event stays on disk.
const QString kFileName = QStringLiteral("kelvora_event.ics");

QString utcStamp(const QDateTime& t) {
    // Converted to UTC and marked with Z, so the value needs no time zone property.
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss")) + QLatin1Char('Z');
}

QString dateValue(const QDateTime& t) {
    // All-day values use the local calendar date, so a late-evening start keeps its local day even
    // when UTC has already moved on.
    return QStringLiteral(";VALUE=DATE:") + t.toLocalTime().date().toString(QStringLiteral("yyyyMMdd"));
}

// A folder only this user can enter. On Windows the temporary folder already is one; elsewhere /tmp is shared,
// so the user's runtime folder is used (the cache folder where there is none).
QString privateFolder() {
#ifdef Q_OS_WIN
    return QDir::tempPath();
#else
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!base.isEmpty()) base = QDir(base).filePath(QStringLiteral("kelvora"));
    else base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // mkpath also succeeds when the folder already exists; an empty base or a failure gives no
    // path, so no file is written.
    if (base.isEmpty() || !QDir().mkpath(base)) return {};
    QFileInfo fi(base);
    // A symlink in the folder's place is refused, so the file cannot be written somewhere else.
    if (fi.isSymLink() || !fi.isDir()) return {};
    // Owner-only permissions are applied on every call, also to an existing folder; if they cannot
    // be set, no path is given.
    if (!QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return {};
    return base;
#endif
}

}  // namespace

QString CalendarService::escape(const QString& text) {
    QString out;
    // Eight spare characters leave room for a few escapes without regrowing the string.
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case ';': out += QStringLiteral("\\;"); break;
        case ',': out += QStringLiteral("\\,"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r':
            out += QStringLiteral("\\n");
            // A CR LF pair yields a single escaped n instead of two, so text with Windows line
            // ends has no doubled breaks.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            break;
        // Tab is kept although its code is below 0x20.
        case '\t': out += c; break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) break;
            out += c;
        }
    }
    return out;
}

QString CalendarService::icsText(const QString& title, const QString& description, const QDateTime& start,
                                 const QDateTime& end, bool allDay) {
    // The UID comes from the current time in microseconds, so two exports differ unless they fall
    // in the same microsecond.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const QStringList lines{
        QStringLiteral("BEGIN:VCALENDAR"),
        QStringLiteral("VERSION:2.0"),
        QStringLiteral("PRODID:-//Kelvora//RU"),
        QStringLiteral("BEGIN:VEVENT"),
        QStringLiteral("UID:") + QString::number(micros) + QLatin1Char('@') + core::config().calendarUidDomain,
        QStringLiteral("DTSTAMP:") + utcStamp(core::now()),
        QStringLiteral("DTSTART") + (allDay ? dateValue(start) : QStringLiteral(":") + utcStamp(start)),
        QStringLiteral("DTEND") + (allDay ? dateValue(end) : QStringLiteral(":") + utcStamp(end)),
        QStringLiteral("SUMMARY:") + escape(title),
        QStringLiteral("DESCRIPTION:") + escape(description),
        QStringLiteral("END:VEVENT"),
        QStringLiteral("END:VCALENDAR"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

QString CalendarService::filePath() {
    const QString folder = privateFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(kFileName);
}

QCoro::Task<bool> CalendarService::ics(QString title, QString description, QDateTime start, QDateTime end,
                                       bool allDay) {
    const auto launcher = plugins::urlLauncher();
    // Without a launcher nothing is written.
    if (!launcher) co_return false;
    const QString path = filePath();
    if (path.isEmpty()) co_return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) co_return false;
    file.write(icsText(title, description, start, end, allDay).toUtf8());
    // commit replaces the file only after a complete write, so a failed write leaves the previous
    // export in place.
    if (!file.commit()) co_return false;
    co_return launcher->launch(QUrl::fromLocalFile(path));
}

QCoro::Task<bool> CalendarService::add(EventItem event, std::optional<QString> recordingTitle) {
    // An event without a time becomes an all-day event.
    const bool allDay = !event.time.has_value();
    const QDateTime start = event.start();
    // The next calendar day, not 24 hours: a day with a clock change is 23 or 25 hours long.
    const QDateTime end = allDay ? QDateTime(start.date().addDays(1), QTime(0, 0)) : start.addSecs(3600);
    const QString description = recordingTitle
                                    ? QStringLiteral("Из записи «") + *recordingTitle + QStringLiteral("» — Келвора")
                                    : QStringLiteral("Из записи Келвора");
    co_return co_await ics(event.title, description, start, end, allDay);
}

QString fmtEventDate(const EventItem& event) {
    const QDate today = core::now().toLocalTime().date();
    // Counts calendar days between local dates, so an event tomorrow morning is "завтра" even when
    // it is fewer than 24 hours away; past events (negative days) and later ones get the formatted
    // date.
    const qint64 days = today.daysTo(event.date.date());
    QString label;
    if (days == 0) label = QStringLiteral("сегодня");
    else if (days == 1) label = QStringLiteral("завтра");
    else if (days == 2) label = QStringLiteral("послезавтра");
    else label = QLocale(QLocale::Russian).toString(event.date.date(), QStringLiteral("ddd, d MMM"));
    if (event.time) label += QStringLiteral(", ") + *event.time;
    return label;
}

}  // namespace app
