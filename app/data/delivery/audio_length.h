#pragma once
// The playing time of a recording file, read from its MPEG-4 boxes: the host writes fragments of about a second
// each, so the length is what its complete fragments hold, also when the file was cut short by a full disk or a
// crash. A recording's duration is taken from here, never from a clock: the file is what gets processed.
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

// Seconds of sound in the first audio track (else the first track) of an MPEG-4 file; none when the file cannot
// be read or is not MPEG-4. Reads only the boxes' headers and the small boxes that describe the samples.
std::optional<double> audioSeconds(const QString& path);

// The same, read on a worker thread (an hour of recording is some thousand fragments), in whole seconds rounded
// down.
QCoro::Task<std::optional<qint64>> audioWholeSeconds(QString path);

}  // namespace app
