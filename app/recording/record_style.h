#pragma once
// The record page's sizes and its fixed colours, which stay the same in both themes.
#include <QMargins>
#include <QRgb>

namespace app::record_style {

inline constexpr QMargins kPageMargins{20, 12, 20, 24};

// The top row: the collapse button and, in the centre, the state dot and word.
inline constexpr int kTopRowHeight = 48;
inline constexpr int kCollapseSize = 44;
inline constexpr int kCollapseIcon = 24;
inline constexpr double kCollapseOutline = 1;
inline constexpr int kStateDot = 8;
inline constexpr int kStateGap = 8;
inline constexpr int kStatePx = 14;
inline constexpr int kStateWeight = 800;
inline constexpr double kStateLetterSpacing = 112;  // "REC" and "ПАУЗА", in percent of the normal spacing

// The mode chip and the recorded time below it.
inline constexpr int kChipGap = 14;
inline constexpr int kModeIcon = 18;
inline constexpr int kTimeGap = 10;
inline constexpr int kTimePx = 44;
inline constexpr int kTimeWeight = 700;

// The assistant orb fills the free height; below it the level bars.
inline constexpr int kOrbSize = 210;
inline constexpr int kOrbAreaMin = 150;

// The level bars: each bar kBarWidth wide with kBarGap on either side; 6 high at silence and 6 + 34 at full
// level, eased over kBarMs.
inline constexpr int kBarCount = 9;
inline constexpr int kBarsHeight = 40;
inline constexpr int kBarWidth = 4;
inline constexpr int kBarGap = 2;
inline constexpr double kBarMin = 6;
inline constexpr double kBarSpan = 34;
inline constexpr int kBarMs = 120;
inline constexpr QRgb kBarViolet = 0xFF8B7CFF;
inline constexpr QRgb kBarTeal = 0xFF4FD1C5;
// What every bar shows at the start, and while paused.
inline constexpr double kBarStart = 0.2;
inline constexpr double kBarPaused = 0.1;
// The level a host figure in dBFS gives: (dB + 55) / 55 within these.
inline constexpr double kLevelFloor = 0.08;
inline constexpr double kLevelCeiling = 1.0;
inline constexpr double kLevelRangeDb = 55.0;

inline constexpr int kStatusGap = 12;
inline constexpr int kStatusPx = 13;

// The three mark buttons.
inline constexpr int kMarksGap = 18;
inline constexpr int kMarkHeight = 84;
inline constexpr int kMarkSpacing = 10;
inline constexpr int kMarkRadius = 20;
inline constexpr int kMarkIcon = 26;
inline constexpr int kMarkLabelPx = 13;
inline constexpr int kMarkLabelWeight = 700;
inline constexpr int kMarkCountPx = 12;
inline constexpr int kMarkCountWeight = 800;
inline constexpr int kMarkInnerGap = 4;
inline constexpr double kMarkPressedAlpha = 0.10;
inline constexpr double kMarkDisabledOpacity = 0.45;

// The controls at the bottom: the square pause button and the wide finish button, or the progress indicator.
inline constexpr int kControlsGap = 16;
inline constexpr int kControlHeight = 64;
inline constexpr int kControlSpacing = 12;
inline constexpr int kControlIcon = 28;
inline constexpr int kFinishIcon = 24;
inline constexpr int kFinishLabelPx = 16;
inline constexpr int kProgressSize = 36;
inline constexpr double kProgressStroke = 3.5;

// The soft glow behind the content: violet into teal into nothing, its centre this share of the height above
// the middle, its radius this share of the larger side.
inline constexpr QRgb kGlowViolet = 0xFF8B7CFF;
inline constexpr QRgb kGlowTeal = 0xFF4FD1C5;
inline constexpr double kGlowRise = 0.12;
inline constexpr double kGlowRadius = 0.62;
inline constexpr double kGlowAlphaDark = 0.22;
inline constexpr double kGlowAlphaLight = 0.16;
inline constexpr double kGlowTealAt = 0.45;
inline constexpr double kGlowTealAlpha = 0.45;  // of the violet's alpha

// Messages, in milliseconds.
inline constexpr int kMarkSnackMs = 1000;
inline constexpr int kNoMicSnackMs = 4000;
inline constexpr int kSpaceEndSnackMs = 6000;
inline constexpr int kQueuedSnackMs = 8000;

}  // namespace app::record_style
