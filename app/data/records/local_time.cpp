#include "app/data/records/local_time.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

QTimeZone checkedSystemZone() {
    QTimeZone zone = QTimeZone::systemTimeZone();
    // A TZ value that Qt reads differently from the C library (or an unreadable zone file) must not change any
    // time shown: fall back to the C library's conversion then.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!zone.isValid() || zone.offsetFromUtc(now) != now.toLocalTime().offsetFromUtc()) return {};
    return zone;
}

}  // namespace

QTimeZone localZone() {
    // Per thread, so a list read on a worker thread needs no lock; TZ is compared on each call because the C
    // library follows it too.
    thread_local QByteArray seenTz;
    thread_local bool seenSet = false;
    thread_local bool known = false;
    thread_local QTimeZone zone;
    const char* tz = std::getenv("TZ");
    if (!known || seenSet != (tz != nullptr) || (tz && std::strcmp(seenTz.constData(), tz) != 0)) {
        seenSet = tz != nullptr;
        seenTz = tz ? QByteArray(tz) : QByteArray();
        zone = checkedSystemZone();
        known = true;
    }
    return zone;
}

QDateTime localTime(const QDateTime& t) {
    if (t.timeSpec() == Qt::LocalTime) return t;
    const QTimeZone zone = localZone();
    if (!zone.isValid()) return t.toLocalTime();
    // Converting an instant gives each value a copy of the zone's own data (some two hundred bytes, and two of
    // them for every row of a list), while a value made from its wall-clock time shares the zone. The wall clock
    // is the zone's for the instant; where it names another instant (an hour that repeats) or another offset,
    // the conversion has the last word.
    if (t.isValid()) {
        const qint64 ms = t.toMSecsSinceEpoch();
        const int offset = zone.offsetFromUtc(t);
        const QDateTime wall = QDateTime::fromMSecsSinceEpoch(ms + qint64(offset) * 1000, Qt::UTC);
        QDateTime shared(wall.date(), wall.time(), zone);
        if (shared.toMSecsSinceEpoch() == ms && shared.offsetFromUtc() == offset) return shared;
    }
    return t.toTimeZone(zone);
}

}  // namespace app
