#pragma once
// The assistant panel's sizes.
#include <QMargins>

namespace app::assistant_style {

inline constexpr QMargins kPanelMargins{16, 14, 16, 16};

// The title row: a small orb, the name and the scope under it.
inline constexpr int kTitleSpacing = 10;
inline constexpr int kTitleOrb = 34;
inline constexpr int kNamePx = 16;
inline constexpr int kScopePx = 12;
inline constexpr int kScopeWeight = 500;

// The empty conversation: a large orb, the heading, the hint and the starter questions.
inline constexpr int kHeroOrb = 96;
inline constexpr int kHeroGap = 8;
inline constexpr int kHeadingPx = 20;
inline constexpr int kHintPx = 14;
inline constexpr int kHintWeight = 500;
inline constexpr double kHintLineHeight = 1.35;
inline constexpr int kStartersGap = 16;
inline constexpr int kStarterHeight = 40;
inline constexpr int kStarterGap = 6;
inline constexpr int kNoteWeight = 600;

}  // namespace app::assistant_style
