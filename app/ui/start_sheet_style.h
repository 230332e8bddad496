#pragma once
// The start sheet's sizes.
#include <QMargins>

namespace app::start_sheet_style {

// The sheet: opens at three quarters of the height and drags between these fractions.
inline constexpr double kInitialFraction = 0.75;
inline constexpr double kMinFraction = 0.4;
inline constexpr double kMaxFraction = 0.95;

// The scrolling part and the footer under it.
inline constexpr QMargins kBodyMargins{16, 4, 16, 8};
inline constexpr int kBodySpacing = 8;
inline constexpr QMargins kFooterMargins{16, 8, 16, 16};
inline constexpr int kHeadingPx = 20;
inline constexpr int kModeRowHeight = 44;
inline constexpr int kModeIcon = 16;
// All modes shown: no "Ещё" chip.
inline constexpr int kModeCount = 8;

// A shelf tile.
inline constexpr int kTileWidth = 240;
inline constexpr int kTileHeight = 52;
inline constexpr int kTileRadius = 16;
inline constexpr int kTilePadding = 16;
inline constexpr int kTileGap = 12;
inline constexpr int kDot = 14;
inline constexpr int kTileIcon = 20;
inline constexpr int kCheckIcon = 20;
inline constexpr int kCheckGap = 8;
inline constexpr double kLine = 1.0;
inline constexpr double kLinePicked = 1.5;
inline constexpr double kTintDark = 0.22;
inline constexpr double kTintLight = 0.12;
inline constexpr int kNameWeight = 600;
inline constexpr int kNameWeightPicked = 800;

// The start button and the orb on it.
inline constexpr int kStartHeight = 60;
inline constexpr int kStartPadding = 16;
inline constexpr int kOrb = 26;
inline constexpr int kOrbMic = 14;

}  // namespace app::start_sheet_style
