#pragma once
// The sizes of the chat with Орви, in a page and in the desktop assistant panel.
#include <QMargins>
#include <QRgb>

namespace app::assistant_style {

// The title bar: the name, with the scope under it and the spoken-conversation action at the end.
inline constexpr int kNamePx = 16;

// The empty conversation: a large orb, the heading, the hint and the starter questions.
inline constexpr QMargins kEmptyMargins{20, 12, 20, 12};
inline constexpr int kHeroOrb = 96;
inline constexpr int kHeroGap = 8;
inline constexpr int kHeadingPx = 20;
inline constexpr int kHintPx = 14;
inline constexpr int kHintWeight = 500;
inline constexpr double kHintLineHeight = 1.35;
inline constexpr int kStartersGap = 16;
inline constexpr int kStarterHeight = 44;
inline constexpr int kStarterGap = 8;
inline constexpr int kStarterPx = 14;
inline constexpr int kStarterWeight = 600;
// The starters stand in a column no wider than this, so they do not stretch across a wide page.
inline constexpr int kStartersMaxWidth = 440;

// The conversation: bubbles of at most this share of the chat's own width.
inline constexpr QMargins kListMargins{16, 12, 16, 16};
inline constexpr int kListSpacing = 10;
inline constexpr double kBubbleMaxShare = 0.82;
inline constexpr QMargins kBubblePadding{14, 10, 14, 10};
inline constexpr int kBubbleRadius = 18;
// The corner towards the speaker is sharper, as a tail.
inline constexpr int kBubbleTailRadius = 6;
inline constexpr int kBubblePx = 15;
inline constexpr double kBubbleLineHeight = 1.4;
// The copy button under an answer, this far below the bubble.
inline constexpr int kCopySize = 30;
inline constexpr int kCopyGap = 2;
inline constexpr int kTypingOrb = 18;
inline constexpr int kTypingSpacing = 8;
inline constexpr int kTypingPx = 14;

// The composer: the question field, dictation and send.
inline constexpr QMargins kComposerMargins{12, 8, 12, 12};
inline constexpr int kComposerSpacing = 6;
inline constexpr int kComposerMinLines = 1;
inline constexpr int kComposerMaxLines = 5;
inline constexpr int kActionSize = 44;
inline constexpr int kActionIconPx = 22;
inline constexpr int kSpinnerPx = 20;
inline constexpr double kSpinnerStroke = 2;
// Dictation while it records: a white stop icon on the recording red.
inline constexpr QRgb kListeningFill = 0xFFFF5A6E;
inline constexpr QRgb kListeningIcon = 0xFFFFFFFF;

inline constexpr int kNoticeMs = 4000;

}  // namespace app::assistant_style
