#pragma once
// The sizes of the organiser's screens: the notification settings and the tasks list.
#include "kit/style.h"

namespace app::organiser_style {

// ---- notification settings ----
// The page's column: its margins, the gap between the cards and the space below the end.
inline constexpr int kPageGap = 12;
inline constexpr int kPageBottom = 40;
// One row of a card: its padding, the leading icon and the gap after it, the title and subtitle faces.
inline constexpr int kRowPaddingH = 16;
inline constexpr int kRowPaddingV = 12;
inline constexpr int kRowIconPx = 24;
inline constexpr int kRowIconGap = 14;
inline constexpr int kRowTitlePx = 15;
inline constexpr int kRowSubtitlePx = 13;
inline constexpr int kHourBoxWidth = 104;
inline constexpr int kHourBoxRadius = 14;
inline constexpr int kHourMenuRadius = 14;
inline constexpr int kNotePx = 13;
inline constexpr double kNoteLineHeight = 1.4;

// ---- tasks ----
inline constexpr int kHeaderTitlePx = 24;
inline constexpr int kHeaderTop = 12;
inline constexpr int kCardSpacing = 10;
inline constexpr int kCardRadius = kit::metrics::cardRadiusMedium;
inline constexpr int kCardPadding = 14;
inline constexpr int kToggleSize = 26;
inline constexpr int kToggleIconPx = 24;
inline constexpr int kTaskTextPx = 15;
inline constexpr double kTaskTextLineHeight = 1.3;
inline constexpr int kChipPx = 12;
inline constexpr int kChipPaddingH = 8;
inline constexpr int kChipPaddingV = 3;
inline constexpr int kChipRadius = 8;
inline constexpr double kChipFillOpacity = 0.12;
inline constexpr int kChipSpacing = 6;
inline constexpr int kEmptyTop = 64;
// Room under the last card for the phone layout's glass navigation and the orb.
inline constexpr int kListBottom = kit::metrics::bottomBarClearance;

}  // namespace app::organiser_style
