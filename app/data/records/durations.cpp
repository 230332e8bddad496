/*
 * Formats a length in seconds: a negative value clamps to 0, minutes and seconds are zero-padded
 * to two digits and hours are not, so 3725 gives "1:02:05"; fmtMs drops the sub-second part first.
 */
#include "app/data/records/durations.h"

#include <algorithm>

namespace app {

QString fmtDuration(std::optional<qint64> seconds) {
    if (!seconds) return {};
    const qint64 s = std::max<qint64>(*seconds, 0);
    const qint64 h = s / 3600, m = (s % 3600) / 60, x = s % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h == 0) return two(m) + QLatin1Char(':') + two(x);
    return QString::number(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(x);
}

QString fmtMs(qint64 ms) { return fmtDuration(ms / 1000); }

}  // namespace app
