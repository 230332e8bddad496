#pragma once
// The sizes of the spoken conversation: the orb and what it shows by phase, the lines under it, the summing-up
// column and the feedback after an English talk.
#include <QMargins>

namespace app::voice_style {

inline constexpr int kTitlePx = 17;
// The conversation column, centred.
inline constexpr int kColumnMaxWidth = 560;
inline constexpr QMargins kColumnMargins{20, 12, 20, 24};
inline constexpr int kControlsGap = 8;
inline constexpr int kAfterControls = 8;

// The orb: breathing (no level), with glow; its centre shows the phase.
inline constexpr int kOrb = 180;
inline constexpr int kMicIcon = 48;
inline constexpr int kWaveIcon = 48;
inline constexpr int kSpeakerIcon = 44;
inline constexpr int kMarkAlpha = 230;  // white at 90 %
inline constexpr int kRingBox = 200;
inline constexpr double kRingStroke = 2;
// The scale by phase, animated.
inline constexpr int kScaleMs = 120;
inline constexpr double kListenSwing = 0.25;
inline constexpr double kThinkingScale = 0.92;
inline constexpr double kSpeakingScale = 1.08;
// Taps count within the orb's disc and this much around it.
inline constexpr int kTapSlack = 16;

inline constexpr int kStatusPx = 17;
inline constexpr int kErrorPx = 14;
inline constexpr int kLinePx = 15;
inline constexpr double kLineHeight = 1.4;
inline constexpr int kLinesGap = 6;
inline constexpr int kBeforeLines = 6;
inline constexpr double kTimingPx = 11.5;

// Summing up an English talk.
inline constexpr int kFinishOrb = 110;
inline constexpr int kFinishGap = 18;

// The feedback view.
inline constexpr QMargins kFeedbackMargins{20, 8, 20, 24};
inline constexpr double kFeedbackLineHeight = 1.4;
inline constexpr int kFeedbackOrb = 84;
inline constexpr int kFeedbackTitlePx = 19;
inline constexpr int kHeadingPx = 16;
inline constexpr int kSectionGap = 22;
inline constexpr int kItemGap = 8;
inline constexpr int kCheckIcon = 20;
inline constexpr int kCheckGap = 10;
inline constexpr QMargins kMistakePadding{14, 12, 14, 12};
inline constexpr int kMistakeRadius = 16;
// Between what was said, the correction and the note.
inline constexpr int kMistakeLineGap = 4;
inline constexpr int kNotePx = 13;
inline constexpr int kDoneHeight = 52;

}  // namespace app::voice_style
