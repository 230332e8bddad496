#pragma once
// The sizes of the organiser's screens: the notification settings, the tasks list and the calendar.
#include "kit/style.h"

#include <QColor>

namespace app::organiser_style {

// ---- notification settings ----
// The page's column: its margins, the gap between the cards and the space below the end.
inline constexpr int kPageGap = 12;
inline constexpr int kPageBottom = 40;
// One row of a card: its padding, the leading icon and the gap after it, the title and subtitle faces and the
// gap between them.
inline constexpr int kRowPaddingH = 16;
inline constexpr int kRowPaddingV = 12;
inline constexpr int kRowIconPx = 24;
inline constexpr int kRowIconGap = 14;
inline constexpr int kRowTitlePx = 15;
inline constexpr int kRowSubtitlePx = 13;
inline constexpr int kRowTextGap = 2;
inline constexpr int kHourBoxWidth = 104;
inline constexpr int kHourBoxHeight = kit::metrics::buttonHeightSmall + 4;
inline constexpr int kHourBoxRadius = 14;
inline constexpr int kNotePx = 13;
inline constexpr double kNoteLineHeight = 1.4;

// ---- tasks ----
// The header: the title and the add button, a little nearer the right edge than the cards; the filter bar under it.
inline constexpr int kHeaderTitlePx = 24;
inline constexpr int kHeaderTop = 12;
inline constexpr int kHeaderRight = kit::metrics::cardMarginH - 4;
inline constexpr int kFilterBottom = kit::metrics::spacingLarge - 4;
// A card: the done mark, the text with its chips, the chevron.
inline constexpr int kCardSpacing = 10;
inline constexpr int kCardRadius = kit::metrics::cardRadiusMedium;
inline constexpr int kCardPadding = 14;
inline constexpr int kTaskRowGap = kit::metrics::spacing + 4;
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
inline constexpr double kEmptyLineHeight = 1.4;
// Room under the last card for the phone layout's glass navigation and the orb.
inline constexpr int kListBottom = kit::metrics::bottomBarClearance;

// ---- calendar ----
// The lesson green and the deadline amber stay the same in both themes; events take the accent text.
inline constexpr QRgb kLessonGreen = 0xFF4CD39B;
inline constexpr QRgb kDeadlineAmber = 0xFFFFB74D;
// The header: one row that wraps, its items this far apart; the period title keeps one width so the arrows stay
// put while the months change.
inline constexpr int kCalHeaderTop = 12;
inline constexpr int kCalHeaderGap = 8;
inline constexpr int kCalTitleWidth = 170;
inline constexpr int kCalTitlePx = 18;
inline constexpr int kCalTitleMinPx = 13;
inline constexpr int kCalHeaderButtonPx = 14;
inline constexpr int kCalRefreshDiameter = 40;
// The month grid: weekday labels, then rows of day cells (a 48-px cell in a 52-px row; an empty place keeps the
// row's height). The selection fill's opacity differs by theme so that it reads alike on both backgrounds.
inline constexpr int kCalWeekdayPx = 12;
inline constexpr int kCalWeekdayBelow = 4;
inline constexpr int kCalRowHeight = 52;
inline constexpr int kCalCellHeight = 48;
inline constexpr int kCalCellRadius = 14;
inline constexpr int kCalNumberPx = 15;
inline constexpr int kCalNumberTop = 6;
inline constexpr int kCalNumberHeight = 22;
inline constexpr int kCalDotPx = 6;
inline constexpr int kCalDotGap = 3;
inline constexpr int kCalDotsBottom = 9;
inline constexpr double kCalSelectedDark = 0.28;
inline constexpr double kCalSelectedLight = 0.16;
inline constexpr double kCalTodayOutline = 1.5;
// The legend under the grid: each dot drawn a pixel inside its box, so its edge is not cut.
inline constexpr int kCalLegendPx = 12;
inline constexpr int kCalLegendGap = 14;
inline constexpr int kCalLegendDotInset = 1;
inline constexpr int kCalLegendDotBox = kCalDotPx + 2 * kCalLegendDotInset;
inline constexpr int kCalLegendDotGap = 6;
// The day titles: under the grid, and over each day of the week view.
inline constexpr int kCalDayTitlePx = 17;
inline constexpr int kCalWeekDayTitlePx = 15;
inline constexpr int kCalSectionGap = 14;
// The cards of a day: a leading column of fixed width (a time, "весь день" or the check box), the title and a
// one-line subtitle.
inline constexpr int kCalCardGap = 8;
inline constexpr int kCalCardRadius = 16;
inline constexpr int kCalCardPaddingH = 12;
inline constexpr int kCalCardPaddingV = 10;
inline constexpr int kCalLeadWidth = 52;
inline constexpr int kCalLeadPx = 13;
inline constexpr double kCalLeadLineHeight = 1.25;
inline constexpr int kCalCardTitlePx = 14;
inline constexpr double kCalCardTitleLineHeight = 1.3;
inline constexpr double kCalSubtitlePx = 12.5;
inline constexpr int kCalCardTextGap = 2;
inline constexpr int kCalCheckSize = 28;
inline constexpr int kCalEmptyPx = 14;
// The subscription dialog: its content at most this wide, the address in a bordered box.
inline constexpr int kCalLinkMaxWidth = 460;
inline constexpr int kCalLinkGap = 12;
inline constexpr double kCalLinkPx = 12.5;
inline constexpr int kCalLinkBoxRadius = 12;
inline constexpr int kCalLinkBoxPadding = 12;
inline constexpr int kCalLinkBoxPaddingV = kCalLinkBoxPadding - 2;
inline constexpr int kCalLinkActionHeight = kit::metrics::buttonHeightSmall + 4;
inline constexpr int kCalLinkActionPx = 14;
inline constexpr double kCalLinkLineHeight = 1.4;

}  // namespace app::organiser_style
