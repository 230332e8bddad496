#pragma once
// The sizes of learning's screens: the English home, the English settings wizard and exam preparation.
#include <QMargins>

namespace app::learning_style {

// ---- the English home ----
// The page's column: its margins and the gap between its parts.
inline constexpr QMargins kHomeMargins{16, 16, 16, 24};
inline constexpr int kHomeGap = 12;
// The header: the orb, the title over the level and goal, the settings button.
inline constexpr int kHomeOrb = 56;
inline constexpr int kHeaderGap = 12;
inline constexpr int kHeaderTitleGap = 2;
inline constexpr int kHomeTitlePx = 21;
inline constexpr int kHomeMutedPx = 13;  // the level and goal, the schedule, a mode's description
// The panels behind the figures, the modes and the rows; a highlighted one is tinted by theme.
inline constexpr int kPanelRadius = 18;
inline constexpr double kModeTintDark = 0.22;
inline constexpr double kModeTintLight = 0.12;
// The week's figures: three tiles side by side.
inline constexpr int kStatGap = 8;
inline constexpr int kStatPadding = 12;
inline constexpr int kStatValuePx = 20;
inline constexpr int kStatLabelPx = 12;
// The schedule line under the figures.
inline constexpr int kScheduleGap = 8;
inline constexpr int kScheduleIcon = 18;
// A practice mode: the icon on a tinted square, the title with the "скоро" pill, the description.
inline constexpr int kModePadding = 14;
inline constexpr int kModeGap = 12;
inline constexpr int kModeIconBox = 44;
inline constexpr int kModeIconRadius = 12;
inline constexpr int kModeIcon = 24;
inline constexpr int kModeTextGap = 4;
inline constexpr int kModeTitleGap = 8;
inline constexpr int kModeTitlePx = 16;
inline constexpr double kModeTextLineHeight = 1.3;
inline constexpr int kBadgePaddingH = 8;
inline constexpr int kBadgePaddingV = 2;
inline constexpr int kBadgePx = 11;
inline constexpr int kModeChevron = 22;
// The mistakes and the words: a title with space above it, then one row each.
inline constexpr int kListAbove = 8;
inline constexpr int kListTitlePx = 16;
inline constexpr QMargins kItemPadding{14, 10, 8, 10};
inline constexpr int kItemTextGap = 2;
inline constexpr int kItemSubtitlePx = 13;
inline constexpr int kItemRemove = 36;
// The failure of the first read.
inline constexpr int kErrorPadding = 24;

// ---- the English settings wizard ----
// The step's column, centred and at most this wide, under a thin progress bar; the buttons below it.
inline constexpr int kSetupMaxWidth = 640;
inline constexpr int kSetupBarHeight = 3;
inline constexpr int kSetupPadding = 20;
inline constexpr QMargins kSetupButtonsMargins{16, 8, 16, 16};
// A step's heading and the gaps between its tiles and its groups.
inline constexpr int kStepTitlePx = 22;
inline constexpr int kStepTitleGap = 6;
inline constexpr double kStepLeadLineHeight = 1.4;
inline constexpr int kTileGap = 10;
inline constexpr int kGroupGap = 18;
// A choice tile; the selected one is tinted by theme.
inline constexpr int kTilePaddingH = 16;
inline constexpr int kTilePaddingV = 14;
inline constexpr int kTileIconGap = 12;
inline constexpr int kTileTextGap = 2;
inline constexpr int kTileSubtitlePx = 13;
inline constexpr int kTileRadius = 16;
inline constexpr int kTileIcon = 24;
inline constexpr double kTileTintDark = 0.20;
inline constexpr double kTileTintLight = 0.10;

// ---- preparation ----
// The page's title bar.
inline constexpr int kPrepareTitlePx = 17;
// A centred column: the busy orb over its texts, or the failure over its retry button.
inline constexpr int kCentredPaddingH = 28;
inline constexpr int kCentredPaddingV = 24;
inline constexpr int kCentredGap = 16;
inline constexpr int kBusyOrb = 110;
inline constexpr int kBusyLinePx = 17;
inline constexpr int kBusyNotePx = 14;
inline constexpr int kErrorPx = 15;
// The menu of kinds and the list of tickets to paste: a title over the entries or the field.
inline constexpr QMargins kMenuMargins{20, 16, 20, 24};
inline constexpr int kMenuGap = 12;
inline constexpr int kMenuTitlePx = 20;
inline constexpr QMargins kEntryPadding{16, 14, 14, 14};
inline constexpr int kEntryGap = 14;
inline constexpr int kEntryIconBox = 46;
inline constexpr int kEntryIconRadius = 14;
inline constexpr int kEntryIcon = 24;
inline constexpr int kEntryTextGap = 4;
inline constexpr int kEntryTitlePx = 16;
inline constexpr int kEntryTextPx = 13;
inline constexpr double kEntryTextLineHeight = 1.3;
inline constexpr int kEntryChevron = 22;
inline constexpr int kTicketsLeadPx = 14;
inline constexpr double kTicketsLeadLineHeight = 1.4;
inline constexpr int kTicketsGoHeight = 56;
// The quiz and the ticket answers scroll in one column.
inline constexpr QMargins kMaterialMargins{20, 16, 20, 32};
// The quiz: progress, the question, the option tiles, then the explanation and its source; the result.
inline constexpr int kQuizGap = 14;
inline constexpr int kQuizCounterPx = 13;
inline constexpr int kQuestionPx = 19;
inline constexpr double kQuestionLineHeight = 1.35;
inline constexpr int kExplainPx = 15;
inline constexpr double kExplainLineHeight = 1.45;
inline constexpr int kSourcePx = 13;
inline constexpr int kNextHeight = 54;
inline constexpr int kResultOrb = 96;
inline constexpr int kScorePx = 32;
inline constexpr int kVerdictPx = 15;
// A quiz option: the letter, the text and the check of the right answer.
inline constexpr int kOptionPaddingH = 16;
inline constexpr int kOptionPaddingV = 14;
inline constexpr int kOptionGap = 12;
inline constexpr int kOptionPx = 15;
inline constexpr double kOptionLineHeight = 1.3;
inline constexpr int kOptionCheck = 20;
inline constexpr int kOptionRadius = 16;
// The flip cards: the counter over the card in view, its front in the display face, its back in text.
inline constexpr int kCardsTop = 16;
inline constexpr int kCardsBottom = 24;
inline constexpr int kCardsCounterInset = 20;
inline constexpr int kCardsCounterGap = 14;
inline constexpr int kCardsCounterPx = 13;
inline constexpr double kCardWidthShare = 0.88;
inline constexpr int kCardPadding = 28;
inline constexpr int kCardRadius = 28;
inline constexpr int kCardFrontPx = 20;
inline constexpr int kCardBackPx = 17;
inline constexpr double kCardBackLineHeight = 1.45;
// The ticket answers: the headline over a card per ticket, which unfolds its answer and sources under the title.
inline constexpr int kTicketsGap = 12;
inline constexpr int kTicketsHeadlinePx = 15;
inline constexpr int kTicketRadius = 20;
inline constexpr int kTicketPaddingH = 16;
inline constexpr int kTicketPaddingV = 14;
inline constexpr int kTicketGap = 8;
inline constexpr int kTicketIconGap = 10;
inline constexpr int kTicketIcon = 22;
inline constexpr int kTicketTitlePx = 15;
inline constexpr int kTicketMoreIndent = 32;
inline constexpr int kTicketAnswerPx = 15;
inline constexpr double kTicketAnswerLineHeight = 1.45;
inline constexpr int kTicketSourcesPx = 13;

}  // namespace app::learning_style
