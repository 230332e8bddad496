#pragma once
// The sizes and fixed colours of the shared widgets in this folder: the assistant orb, the phone layout's glass
// navigation, the shelf sheet and a conversation's title bar. Colours that views elsewhere share too are named in
// theme/theme.h.
#include "app/theme/theme.h"

#include <QMargins>
#include <QRgb>

namespace app::orb_style {

// One breath (and one turn of the gradient's centre) of the clock.
inline constexpr int kBreathMs = 4000;
// Without a level the orb breathes between kRestScale and kRestScale + kRestSwing; with one it swells from
// kLevelScale at silence by kLevelSwing at full level, up to kMaxScale.
inline constexpr double kRestScale = 0.97;
inline constexpr double kRestSwing = 0.05;
inline constexpr double kLevelScale = 0.94;
inline constexpr double kLevelSwing = 0.14;
inline constexpr double kMaxScale = 1.08;

// The body's radial gradient from its centre outwards; the same in both themes.
inline constexpr QRgb kCore = 0xFFE6FFFB;
inline constexpr QRgb kTeal = 0xFF4FD1C5;
inline constexpr QRgb kDeep = 0xFF2B2170;
inline constexpr QRgb kStops[4] = {kCore, kTeal, kOrviViolet, kDeep};
inline constexpr double kStopAt[4] = {0, 0.3, 0.64, 1};
// The gradient's centre circles by kFocusOrbit about (kFocusX, kFocusY), in alignment units of the body's box.
inline constexpr double kFocusOrbit = 0.15;
inline constexpr double kFocusX = -0.4;
inline constexpr double kFocusY = -0.45;

// The glow: the assistant's violet at this opacity per theme, reaching half the size beyond the rim.
inline constexpr QRgb kGlow = kOrviViolet;
inline constexpr double kGlowOpacityDark = 0.55;
inline constexpr double kGlowOpacityLight = 0.35;
// It is drawn as a radial falloff in place of a blur: kGlowSteps stops of exp(-kGlowFalloff t²) from
// kGlowInner of the rim outwards; the widget's margin keeps a kGlowRoom-th of the size for its visible part.
inline constexpr int kGlowSteps = 8;
inline constexpr double kGlowFalloff = 4.5;
inline constexpr double kGlowInner = 0.9;
inline constexpr int kGlowRoom = 3;

// The centre icon: this share of the diameter (never under kIconMinPx), in the body's light core.
inline constexpr double kIconShare = 0.42;
inline constexpr int kIconMinPx = 8;

}  // namespace app::orb_style

namespace app::glass_nav_style {

// The floating bar: its height and corners, its insets from the page's sides and bottom.
inline constexpr int kBarHeight = 72;
inline constexpr int kRadius = 28;
inline constexpr int kInsetH = 16;
inline constexpr int kInsetBottom = 12;
// Its shadow: kShadowLayers translucent layers, kShadowOffset lower than the bar, per theme this alpha each.
inline constexpr int kShadowLayers = 6;
inline constexpr int kShadowOffset = 3;
inline constexpr int kShadowAlphaDark = 10;
inline constexpr int kShadowAlphaLight = 4;

// The orb as the record button: its diameter, how far its disc reaches above the bar, the room it takes in the
// middle of the bar, and the hold that counts as a long press.
inline constexpr int kOrbSize = 62;
inline constexpr int kRise = 24;
inline constexpr int kOrbDrop = 2;  // the disc sits this much lower than kRise alone would put it
inline constexpr int kOrbGap = 76;
inline constexpr int kLongPressMs = 500;
// The caption "Запись" under the orb, inside the bar.
inline constexpr int kCaptionFromBottom = 24;
inline constexpr int kCaptionHeight = 18;

// An entry: an icon over a one-line label, inset from the bar's top and bottom.
inline constexpr int kEntryWidth = 64;
inline constexpr int kEntryHeight = 52;
inline constexpr int kEntryInsetV = 8;
inline constexpr int kEntryIcon = 24;
inline constexpr int kEntryIconGap = 3;  // between the icon and its label
inline constexpr int kEntryLabelGap = 4;  // what centring the pair reckons between them
inline constexpr int kEntryLabelLine = 14;
inline constexpr int kEntryLabelHeight = 16;
// The labels of the entries and of the orb.
inline constexpr double kLabelPx = 11.5;
inline constexpr int kLabelWeight = 600;
inline constexpr int kLabelWeightSelected = 800;

}  // namespace app::glass_nav_style

namespace app::folder_sheet_style {

// The move sheet: its height as a share of the view, its content's margins and its heading.
inline constexpr double kMaxHeight = 0.7;
inline constexpr QMargins kContentMargins{8, 4, 8, 16};
inline constexpr QMargins kHeadingMargins{12, 4, 12, 12};
inline constexpr int kHeadingPx = 18;
// A shelf row's colour dot: radius 8.
inline constexpr int kShelfDot = 16;
// The "Новая полка" row's label stands out in the accent text colour at this weight.
inline constexpr int kNewShelfWeight = 700;

}  // namespace app::folder_sheet_style

namespace app::title_bar_style {

// A conversation's title bar: the small orb, the name and the line under it, the actions at the end.
inline constexpr QMargins kMargins{16, 10, 8, 10};
inline constexpr QMargins kMarginsWithBack{4, 10, 8, 10};
inline constexpr int kSpacing = 10;
inline constexpr int kOrb = 34;
inline constexpr int kSubtitlePx = 12;
inline constexpr int kSubtitleWeight = 500;

}  // namespace app::title_bar_style
