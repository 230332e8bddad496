#pragma once
// The record page's rules for the free space on the volume of the recordings folder: the question before a
// recording when little is left, and the automatic stop when it runs out while recording.
#include <QString>
#include <QtGlobal>

namespace app::record_space {

inline constexpr qint64 kMiB = 1024 * 1024;
// At most this much free asks before recording.
inline constexpr qint64 kLowBytes = 400 * kMiB;
// Less than this free while recording stops and saves the recording.
inline constexpr qint64 kRunningOutBytes = 40 * kMiB;
// What an hour of recording takes.
inline constexpr qint64 kBytesPerHour = 15 * kMiB;
// The space is looked at again every this many one-second ticks.
inline constexpr int kCheckEveryTicks = 30;

[[nodiscard]] inline bool lowBeforeRecording(qint64 free) { return free <= kLowBytes; }
[[nodiscard]] inline bool runningOut(qint64 free) { return free < kRunningOutBytes; }

// How long the space lasts: "20.0 ч" from an hour on (one decimal, a point whatever the locale), else the
// rounded minutes, "40 мин".
QString recordingTimeLeft(qint64 free);
// The low-space dialog's text.
QString lowSpaceText(qint64 free);

}  // namespace app::record_space
