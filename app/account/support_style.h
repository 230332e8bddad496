#pragma once
// The sizes of the support chat.
#include <QMargins>

namespace app::support_style {

// The title bar: the name beside the orb, over the promise of an answer.
inline constexpr int kNamePx = 17;

// The empty conversation: the orb with glow, the heading, the text and the topic chips.
inline constexpr int kHeroOrb = 88;
inline constexpr int kHeadingPx = 20;
inline constexpr int kChipsGap = 8;

// The conversation: bubbles of at most this share of the screen's width, date lines between the days.
inline constexpr QMargins kListMargins{16, 8, 16, 16};
inline constexpr int kListSpacing = 8;
inline constexpr int kDatePx = 12;
inline constexpr int kDateGap = 8;
inline constexpr double kBubbleMaxShare = 0.8;
inline constexpr QMargins kBubblePadding{14, 10, 14, 8};
inline constexpr int kBubbleRadius = 18;
inline constexpr int kHeaderPx = 12;
inline constexpr int kHeaderGap = 4;
inline constexpr int kTextPx = 15;
inline constexpr double kTextLineHeight = 1.4;
inline constexpr int kTimePx = 11;
inline constexpr int kTimeGap = 2;
inline constexpr double kTimeOpacity = 0.7;

// The composer: the message field (1 to 6 lines, at most 4000 characters) and the send button.
inline constexpr QMargins kComposerMargins{12, 8, 12, 12};
inline constexpr int kComposerSpacing = 8;
inline constexpr int kComposerMaxLines = 6;
inline constexpr int kComposerMaxChars = 4000;
inline constexpr int kSendSize = 44;
inline constexpr int kSpinnerPx = 20;
inline constexpr double kSpinnerStroke = 2;

}  // namespace app::support_style
