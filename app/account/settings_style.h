#pragma once
// The settings page's and the storage sheet's sizes, and the avatar's colours.
#include "kit/style.h"

#include <QRgb>

namespace app::settings_style {

// The account header: a 64-px avatar with the first letter in the display face on a diagonal gradient.
inline constexpr int kAvatar = 64;
inline constexpr int kAvatarLetterPx = 26;
inline constexpr QRgb kAvatarFrom = 0xFF4FD1C5;  // top left
inline constexpr QRgb kAvatarTo = 0xFF8B7CFF;    // bottom right
inline constexpr QRgb kAvatarLetter = 0xFF0F1015;
inline constexpr int kNamePx = 20;
inline constexpr int kEmailPx = 13;
inline constexpr int kHeaderGap = 14;
inline constexpr int kNameGap = 2;
inline constexpr int kNameWeight = 600;

// Groups: a caption in the display face above a card of rows split by dividers that start under the titles.
inline constexpr int kCaptionPx = 13;
inline constexpr int kCaptionWeight = 500;
inline constexpr int kCaptionIndent = kit::metrics::spacingLarge - 4;
inline constexpr int kCaptionAbove = 20;
inline constexpr int kCaptionBelow = 8;
inline constexpr int kGroupInset = 2;
inline constexpr int kDividerIndent = 56;
inline constexpr int kRowInset = 14;  // with the card's 2-px inset and the 22-px icon the titles start at 54
inline constexpr int kRowIcon = kit::metrics::iconSize - 2;
inline constexpr int kRowGap = 16;
inline constexpr int kRowHeight = 64;
inline constexpr int kRowHeightSingle = 56;
inline constexpr int kVersionPx = 12;
// The theme switch's sun and moon.
inline constexpr int kThemeIcon = kit::metrics::iconSize - 4;

// The name dialog: each field under its label.
inline constexpr int kDialogGap = kit::metrics::spacing + 4;
inline constexpr int kFieldLabelGap = 6;

// The storage sheet: the two figures side by side, the note, the retention chips and the clean-up button.
inline constexpr int kSheetTitlePx = 18;
inline constexpr int kStatsGap = kit::metrics::spacing + 2;
inline constexpr int kStatLabelPx = 12;
inline constexpr int kStatValuePx = 16;
inline constexpr int kStatPaddingH = kit::metrics::cardPadding - 2;
inline constexpr int kStatPaddingV = kit::metrics::cardPadding - 4;
inline constexpr int kStatLineGap = 4;
inline constexpr int kCleanLabelPx = 14;  // the long label fits a phone-wide sheet
inline constexpr int kStatRadius = 18;
inline constexpr int kNotePx = 13;
inline constexpr double kNoteLineHeight = 1.4;
inline constexpr int kSectionGap = 16;
inline constexpr int kBlockGap = kSectionGap + 4;  // above the retention chips and above the clean-up button
inline constexpr int kChipsAbove = kit::metrics::spacing + 2;

}  // namespace app::settings_style
