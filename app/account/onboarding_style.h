#pragma once
// The questionnaire's sizes.
#include "kit/style.h"

namespace app::onboarding_style {

// Both steps: one column, at most this wide, centred; the step buttons sit below the scrolling part.
inline constexpr int kColumnMaxWidth = 720;
inline constexpr int kFadeMs = 250;

// Step 0: the head.
inline constexpr int kOrbSize = 96;
inline constexpr int kAfterOrb = 12;
inline constexpr int kGreetingPx = 24;
inline constexpr int kAfterGreeting = 8;
inline constexpr double kLeadLineHeight = 1.4;
inline constexpr int kAfterLead = 24;
inline constexpr int kFieldLabelPx = 14;
inline constexpr int kFieldLabelWeight = 600;
inline constexpr int kAfterFieldLabel = 6;
inline constexpr int kAfterField = 14;
inline constexpr int kNotePx = 12;
inline constexpr int kAfterNote = 22;
inline constexpr int kHeadingPx = 16;
inline constexpr int kAfterHeading = 12;

// The role cards: three columns from this width of the view, two below it.
inline constexpr int kWideFrom = 560;
inline constexpr int kCardGap = 10;
inline constexpr int kCardPadding = 14;
inline constexpr int kCardRadius = 20;
inline constexpr int kCardIcon = 26;
inline constexpr int kCardTitlePx = 15;
inline constexpr int kCardSubtitlePx = 12;
inline constexpr int kCardMinHeight = 118;
inline constexpr double kPickedLine = 2;
inline constexpr double kPickedFillDark = 0.22;
inline constexpr double kPickedFillLight = 0.12;
inline constexpr int kPickMs = 200;

// Step 1.
inline constexpr int kTitlePx = 22;
inline constexpr int kAfterTitle = 8;
inline constexpr int kBlockGap = 14;
inline constexpr int kBlockPadding = 16;
inline constexpr int kBlockHeadGap = kit::metrics::spacing + 2;
inline constexpr int kBlockTitlePx = 16;
inline constexpr int kBlockIcon = 22;
inline constexpr int kBlockSectionGap = kit::metrics::spacing + 4;  // under the head and under the chips
inline constexpr int kCaptionPx = 13;
inline constexpr int kOwnMark = 16;
inline constexpr int kOwnMarkGap = 6;

}  // namespace app::onboarding_style
