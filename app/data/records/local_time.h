#pragma once
// Local time for the instants that rows carry. Qt's own conversion asks the C library for every value, and with
// TZ unset glibc looks at /etc/localtime again on each of those calls, so a list of thousands of rows paid for
// thousands of file checks. Here the zone is obtained once (again only when TZ changes) and every value is
// converted through it: the same wall-clock time and offset as the C library gives.
#include <QDateTime>
#include <QTimeZone>

namespace app {

// The system's zone as the C library sees it now: TZ when set, otherwise the zone read once for the run.
// Invalid when Qt and the C library disagree about the current offset; localTime then asks the C library.
QTimeZone localZone();

// The instant on the local wall clock. A value already in local time is returned as it is.
QDateTime localTime(const QDateTime& t);

}  // namespace app
