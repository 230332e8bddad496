#pragma once
// The desktop shell's sizes: sidebar, splitters and recording bar. The pane widths and their limits are rules of
// the desk state and stay in Desk.
#include <QColor>
#include <QMargins>

namespace app::desk_style {

// The sidebar: header, record button, the extra buttons and the list of entries.
inline constexpr QMargins kSidebarMargins{14, 18, 14, 12};
inline constexpr int kHeaderSpacing = 10;
inline constexpr int kHeaderOrb = 30;
inline constexpr int kProductNamePx = 19;
inline constexpr int kHeaderGap = 16;
inline constexpr int kRecordHeight = 48;
inline constexpr int kExtraButtonHeight = 40;
inline constexpr int kExtraButtonGap = 8;
// The extra buttons' labels: smaller than the kit's, so "Встреча по ссылке" fits the default width.
inline constexpr double kExtraButtonLabelPx = 13.5;
inline constexpr int kExtraButtonLabelWeight = 600;
inline constexpr int kListGap = 18;
inline constexpr int kListSpacing = 2;

// A sidebar entry.
inline constexpr int kEntryHeight = 44;
inline constexpr int kEntryWidthHint = 160;
inline constexpr int kEntryIcon = 21;
inline constexpr int kEntryRadius = 12;
inline constexpr int kEntryInset = 12;      // left of the icon, and between icon and label
inline constexpr int kEntryEndInset = 8;    // right of the label
inline constexpr double kEntryLabelPx = 14.5;
inline constexpr int kEntryWeight = 600;
inline constexpr int kEntryWeightSelected = 800;
inline constexpr double kEntryTintDark = 0.18;
inline constexpr double kEntryTintLight = 0.12;
inline constexpr int kEntryTintMs = 200;

// A splitter's line inside its grip: idle, and widened in the accent while hovered or dragged.
inline constexpr double kSplitLine = 1;
inline constexpr double kSplitLineActive = 3;
inline constexpr double kSplitAccentAlpha = 0.8;
inline constexpr int kSplitMs = 120;
inline constexpr int kSplitHeightHint = 10;

// The recording bar.
inline constexpr QMargins kBarMargins{12, 8, 8, 9};
inline constexpr int kBarSpacing = 4;
inline constexpr int kTimeGap = 2;           // either side of the elapsed time
inline constexpr double kBarTintDark = 0.12;
inline constexpr double kBarTintLight = 0.08;
inline constexpr double kBarBorderAlpha = 0.35;
inline constexpr int kBarBorder = 1;
inline constexpr int kStatePx = 14;
inline constexpr int kStateWeight = 800;
inline constexpr int kTimePx = 14;
inline constexpr int kTimeWeight = 700;
inline constexpr int kTimeSlack = 2;         // beyond the measured width of the time
inline constexpr int kStateIcon = 18;
inline constexpr int kStateDotInset = 4;
inline constexpr int kStateDot = 10;
inline constexpr int kLevelWidth = 70;       // the level meter; its height is the kit's bar height
inline constexpr int kButtonHeight = 36;     // the bar's text buttons and the diameter of its icon buttons
inline constexpr int kButtonIcon = 18;
inline constexpr int kButtonPad = 7;
inline constexpr int kButtonIconGap = 4;
inline constexpr int kButtonRadius = 12;
inline constexpr int kButtonSlack = 1;      // beyond the measured width of the full label
inline constexpr double kButtonLabelPx = 13.5;
inline constexpr int kButtonWeight = 700;
inline constexpr double kButtonPressedAlpha = 0.12;
inline constexpr double kButtonDisabledOpacity = 0.45;
// The unsent-file message carries the only way to that file.
inline constexpr int kQueuedSnackMs = 12000;

inline QColor withAlpha(QColor c, double a) {
    c.setAlphaF(a);
    return c;
}

}  // namespace app::desk_style
