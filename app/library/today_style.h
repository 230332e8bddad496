#pragma once
// The sizes of the Today page.
#include "kit/style.h"

namespace app::today_style {

// The column: side margins, the gap between blocks and the room left under the end for the phone bar.
inline constexpr int kSide = kit::metrics::cardMarginH + 4;
inline constexpr int kTop = 20;
inline constexpr int kBlockGap = 14;
inline constexpr int kBottom = kit::metrics::bottomBarClearance;
// The header: the orb, the date and the greeting.
inline constexpr int kOrbSize = 72;
inline constexpr int kOrbGap = 16;
inline constexpr int kDatePx = 14;
inline constexpr int kGreetingPx = 20;
inline constexpr int kHeaderLineGap = 4;
// The quick row: four buttons share a phone's width.
inline constexpr int kQuickHeight = 48;
inline constexpr int kQuickPaddingH = 6;
inline constexpr double kQuickLabelPx = 14;
// Cards.
inline constexpr int kCardRadius = kit::metrics::cardRadiusMedium;
inline constexpr int kCardPadding = 16;
// The name card: its heading, the lead under it and the room above the field.
inline constexpr int kNameHeadingPx = 17;
inline constexpr int kNameLeadPx = kit::metrics::smallPx + 1;
inline constexpr int kNameRowTop = 4;
// The ask box: a little flatter than the other cards, its icon further from its text.
inline constexpr int kAskPaddingV = kCardPadding - 2;
inline constexpr int kAskIconGap = kit::metrics::spacing + 4;
inline constexpr int kAskPx = 15;
// The sections: their headings, the gap between rows, and the line of an empty list. Texts outside a card stand a
// little in from the column's edge.
inline constexpr int kSectionPx = 16;
inline constexpr int kSectionTop = 8;
inline constexpr int kSectionBelow = 2;
inline constexpr int kTextIndent = 4;
inline constexpr int kRowGap = 10;
inline constexpr int kRecentEmptyPx = kit::metrics::bodyPx - 1;
// The event card: its close button takes the top right corner, so the padding is narrower there and the title
// keeps clear of it.
inline constexpr int kEventPaddingTop = kCardPadding - 4;
inline constexpr int kEventPaddingRight = kCardPadding - 6;
inline constexpr int kEventTitlePx = 16;
inline constexpr int kEventTitleRight = kCardPadding - 6;
inline constexpr int kEventButtonsTop = 4;
inline constexpr double kEventButtonPx = 14;
inline constexpr int kCloseDiameter = 32;
// The task row.
inline constexpr int kTaskPaddingH = 14;
inline constexpr int kTaskPaddingV = 10;
// The done button's own padding stands in for most of the row's on the left.
inline constexpr int kTaskPaddingLeft = kTaskPaddingH - 8;
inline constexpr int kTaskGap = 4;
inline constexpr int kTaskLineGap = 2;
inline constexpr int kTaskTextPx = 15;
inline constexpr int kDoneDiameter = 36;
// The glow behind the page, partly outside it at the top right.
inline constexpr int kGlowRadius = 260;
inline constexpr int kGlowOutside = 90;
inline constexpr double kGlowAlphaLight = 0.16;
inline constexpr double kGlowAlphaDark = 0.24;

}  // namespace app::today_style
