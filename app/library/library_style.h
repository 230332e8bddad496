#pragma once
// The sizes of the library's screens beside the Today page (today_style.h) that they share or that name a gap of
// their own: the shelf lists, the recordings page, the outbox banner, the space sheet and the memory lists.
#include "kit/style.h"

namespace app::library_style {

// The shelf lists (the phone's drawer and the desktop sidebar's section): the rows stand close together.
inline constexpr int kShelfRowGap = 2;
// The recordings page: the icon of the drill chip.
inline constexpr int kDrillIconPx = 18;
// The outbox banner: its icon a little under the kit's size, its text a little over the small one.
inline constexpr int kBannerIconPx = kit::metrics::iconSize - 2;
inline constexpr int kBannerTextPx = kit::metrics::smallPx + 1;
// The space sheet's kinds: the gap after the icon, and between the title and the subtitle.
inline constexpr int kKindIconGap = 12;
inline constexpr int kKindLineGap = 2;
// The memory lists: the gap in the header, the room above the collect button and its spinner's place and stroke.
inline constexpr int kMemoryHeaderGap = 8;
inline constexpr int kCollectTop = 4;
inline constexpr int kCollectSpinnerLeft = 16;
inline constexpr double kCollectSpinnerStroke = 2;
// An item's card: the gap before its buttons, between its lines, beside the word, and between the buttons.
inline constexpr int kItemGap = 8;
inline constexpr int kItemLineGap = 4;
inline constexpr int kItemWordGap = 8;
inline constexpr int kItemActionsGap = 2;

}  // namespace app::library_style
