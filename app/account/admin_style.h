#pragma once
// The admin panel's sizes: tiles, the daily bar chart, the mode chips and the user rows.

namespace app::admin_style {

inline constexpr int kSectionPx = 17;  // section titles, display face
inline constexpr int kSectionAbove = 14;
inline constexpr int kTileGap = 10;
inline constexpr int kTileRadius = 16;
inline constexpr int kTilePaddingH = 14;
inline constexpr int kTilePaddingV = 12;
inline constexpr int kTileLineGap = 2;
inline constexpr double kTileLabelPx = 12.5;
inline constexpr int kTileLabelWeight = 600;
inline constexpr double kValuePx = 24;  // shrinks until the text fits the tile
inline constexpr double kValueMinPx = 9;
inline constexpr double kValueStepPx = 0.5;
inline constexpr double kCaptionPx = 12;
inline constexpr int kErrorPx = 14;

// The chart: bars of n × kBarSpan ÷ max + kBarFloor in a row of kBarsHeight, 1.5 px clear on each side.
inline constexpr int kBarsHeight = 70;
inline constexpr double kBarSpan = 66;
inline constexpr double kBarFloor = 4;
inline constexpr double kBarGap = 1.5;
inline constexpr double kBarRadius = 3;
inline constexpr double kBarFade = 0.45;  // every day but today
inline constexpr double kBarsDatePx = 11;

inline constexpr double kModePx = 12.5;
inline constexpr int kModeHeight = 26;
inline constexpr int kModePaddingH = 10;
inline constexpr int kModeRadius = 13;
inline constexpr int kModeGap = 6;

inline constexpr int kUserGap = 8;
inline constexpr int kUserPaddingH = 14;
inline constexpr int kUserPaddingV = 10;
inline constexpr int kUserLineGap = 2;
inline constexpr int kUserTitlePx = 14;
inline constexpr int kUserSubtitlePx = 12;
inline constexpr int kRefusalPx = 15;

}  // namespace app::admin_style
