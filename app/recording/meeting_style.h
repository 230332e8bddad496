#pragma once
// The sizes of the meeting screen.
#include "kit/style.h"

namespace app::meeting_style {

// The page's column: the gap between its pieces, the extra space after the introduction and below the end.
inline constexpr int kGap = 12;
inline constexpr int kIntroAfter = 4;
inline constexpr int kPageBottom = 40;
inline constexpr double kIntroLineHeight = 1.45;
inline constexpr double kStatusLineHeight = 1.4;
// The snapshot button's label.
inline constexpr double kSampleLabelPx = 13;
inline constexpr int kSampleLabelWeight = 600;
// How long the notice that recording could not start stays.
inline constexpr int kNoSoundMs = 4000;

}  // namespace app::meeting_style
