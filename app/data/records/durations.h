#pragma once
// Lengths of recordings and moments in them as the screens write them.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace app {

// "MM:SS" below an hour, "H:MM:SS" from an hour on; none gives the empty text, a negative length reads as 0.
QString fmtDuration(std::optional<qint64> seconds);
QString fmtMs(qint64 ms);

}  // namespace app
