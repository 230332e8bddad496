#pragma once
// The sizes and fixed colours of the result view: its waiting text, header, action row, banners, heart and ask
// button.
#include <QMargins>
#include <QRgb>

namespace app::ready_style {

// The waiting and failure columns: the orb with glow over a muted text.
inline constexpr int kWaitOrb = 72;
inline constexpr int kWaitTextPx = 15;
inline constexpr int kWaitGap = 18;
inline constexpr int kWaitTextWidth = 320;

// The header: the page's side margins, the chips' row over the title.
inline constexpr QMargins kHeaderMargins{20, 8, 20, 4};
inline constexpr int kHeaderRowGap = 10;
inline constexpr int kChipGap = 8;
// The mode pill: the mode's colour with its title in dark text, whatever the theme.
inline constexpr QRgb kModeInk = 0xFF0F1015;
inline constexpr int kModePx = 12;
inline constexpr int kModeHeight = 24;
inline constexpr int kModePadH = 10;
// The shelf chip, smaller than the kit's.
inline constexpr int kShelfChipHeight = 28;
inline constexpr int kShelfChipPx = 13;
inline constexpr int kDatePx = 13;
inline constexpr int kTitlePx = 21;

// The action row scrolls sideways.
inline constexpr int kActionRowHeight = 60;
inline constexpr int kActionHeight = 44;
inline constexpr int kActionIcon = 18;
inline constexpr int kActionGap = 8;
inline constexpr int kActionLabelPx = 14;
inline constexpr int kActionPadH = 20;

// Banners under the action row: cards with a tinted-line outline.
inline constexpr QMargins kBannerMargins{16, 4, 16, 8};
inline constexpr QMargins kBannerPadding{14, 12, 10, 12};
inline constexpr int kBannerRadius = 18;
inline constexpr int kBannerGap = 10;
inline constexpr int kBannerTextPx = 14;
inline constexpr int kPhotosTextWeight = 600;
inline constexpr int kBannerIcon = 22;
inline constexpr int kSuggestOrb = 26;
inline constexpr int kSuggestYesWeight = 800;
inline constexpr int kSuggestCloseIcon = 36;

// The heart in the app bar.
inline constexpr QRgb kHeart = 0xFFFF4D6D;

// The ask button floats over the bottom right, above the player bar.
inline constexpr int kAskHeight = 52;
inline constexpr int kAskOrb = 22;
inline constexpr int kAskPadLeft = 14;
inline constexpr int kAskPadRight = 20;
inline constexpr int kAskGap = 10;
inline constexpr int kAskPx = 15;
inline constexpr int kAskMargin = 16;
inline constexpr QRgb kAskInk = 0xFF0F1015;

// The speaker dialog: one labelled field per speaker in a column that scrolls past this height.
inline constexpr int kSpeakerLabelPx = 13;
inline constexpr int kSpeakerGap = 10;
inline constexpr int kSpeakersMaxHeight = 360;

}  // namespace app::ready_style
