#pragma once
// The sizes and fixed colours of the result view: its waiting text, header, action row, banners, heart and ask
// button; and, each in a namespace of its own, those of the processing view, the summary and tasks tabs and the
// board photo card.
#include "kit/style.h"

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

// ---- the processing view ----
namespace processing_view {

// The column: never wider than this, centred in a wider pane.
inline constexpr int kColumnMaxWidth = 560;
inline constexpr int kOrb = 140;
inline constexpr int kTitlePx = 20;
inline constexpr int kHintPx = 14;
inline constexpr double kHintLine = 1.4;
inline constexpr int kStepGap = 10;
inline constexpr int kSectionGap = 20;
// A failed upload's text over its retry; the queued note a little nearer the steps than a section.
inline constexpr int kUploadGap = kit::metrics::spacing + 4;
inline constexpr int kQueuedTop = kSectionGap - 4;
// A step card.
inline constexpr int kStepIcon = 20;
inline constexpr int kStepPaddingH = 16;
inline constexpr int kStepPaddingV = 14;
inline constexpr int kStepBarGap = 12;
inline constexpr int kStepRowGap = kit::metrics::spacing + 2;
// The error card.
inline constexpr int kErrorHeadingPx = 17;
inline constexpr int kErrorPadding = 20;
inline constexpr int kErrorGap = kit::metrics::spacing + 2;
inline constexpr int kErrorTextPx = kit::metrics::bodyPx - 1;

}  // namespace processing_view

// ---- the summary tab ----
namespace summary_tab {

inline constexpr int kBodyPx = 15;
inline constexpr int kSummaryPx = 16;
inline constexpr double kSummaryLineHeight = 1.55;
inline constexpr double kBodyLineHeight = 1.45;
inline constexpr double kImportantLineHeight = 1.4;
inline constexpr int kHeadingPx = 14;
inline constexpr int kHeadingWeight = 500;
inline constexpr int kEventTitlePx = 15;
inline constexpr double kEventTitleLineHeight = 1.3;
inline constexpr int kEventDatePx = 13;
inline constexpr double kEventGradientEnd = 0.8;
inline constexpr int kEventRadius = kit::metrics::cardRadiusMedium;
// An event card: the icon, the title over the date, and the calendar button beside them.
inline constexpr QMargins kEventMargins{kit::metrics::cardPadding, kit::metrics::cardPadding - 2,
                                        kit::metrics::cardPadding - 4, kit::metrics::cardPadding - 2};
inline constexpr int kEventColumnGap = kit::metrics::spacing + 4;
inline constexpr int kEventRowGap = kit::metrics::spacing + 2;
inline constexpr int kEventTextGap = 2;
// Narrower event cards put their calendar button under the texts.
inline constexpr int kEventNarrowFrom = 440;
inline constexpr int kFormulaRadius = 12;
inline constexpr int kImportantRadius = 14;
inline constexpr double kFormulaBorderAlpha = 0.35;
inline constexpr double kImportantFillAlpha = 0.12;
inline constexpr double kImportantBorderAlpha = 0.35;
inline constexpr int kStarPx = 18;
inline constexpr int kBoxPadding = 12;
// A key point's text beside its time mark; the boxes of formulas and of what is important.
inline constexpr int kPointGap = kit::metrics::spacing + 4;
inline constexpr QMargins kFormulaPadding{kBoxPadding + 2, kBoxPadding - 2, kBoxPadding + 2, kBoxPadding - 2};
inline constexpr QMargins kImportantPadding{kBoxPadding, kBoxPadding - 2, kBoxPadding, kBoxPadding - 2};
// The explanations card: its icon, and each entry's topic over its answer.
inline constexpr int kExplanationsIconPx = 20;
inline constexpr int kExplanationTop = 4;
inline constexpr int kExplanationGap = 4;
inline constexpr int kBlockGap = 24;
inline constexpr int kRowGap = 10;

}  // namespace summary_tab

// ---- the tasks tab ----
namespace tasks_tab {

inline constexpr int kCardRadius = kit::metrics::cardRadiusMedium;
inline constexpr int kCardSpacing = 10;
inline constexpr int kToggleSize = 40;
inline constexpr int kTextPx = 15;
inline constexpr double kTextLineHeight = 1.3;
// Between a task's text and the line under it.
inline constexpr int kTextGap = 2;
inline constexpr int kMetaPx = kit::metrics::smallPx;
inline constexpr int kMetaWeight = 600;
inline constexpr int kEmptyTop = 48;
inline constexpr int kBottom = 24;

}  // namespace tasks_tab

// ---- a board photo card ----
namespace figure_card {

inline constexpr int kCardRadius = kit::metrics::cardRadiusMedium;
// The picture and the caption row inside the card's one-pixel outline.
inline constexpr int kCardInset = 1;
inline constexpr QMargins kCaptionRowMargins{kit::metrics::cardPadding - 2, 10, 10, 10};
inline constexpr int kCaptionPx = 14;
inline constexpr double kCaptionLineHeight = 1.35;
inline constexpr int kCameraPx = 16;
// The picture's place: the width it asks for, and what it shows while it has no picture.
inline constexpr int kImageHintWidth = 320;
inline constexpr int kStateIconPx = 40;
inline constexpr int kRingPx = 28;
inline constexpr double kRingStroke = 2;
inline constexpr int kMarkPx = 12;
inline constexpr int kMarkHeight = 26;
inline constexpr int kMarkPaddingH = 8;
inline constexpr int kMarkRadius = 9;
// The widest the card is shown, for a picture decoded before the card is laid out.
inline constexpr int kCardDecodeWidth = 640;

}  // namespace figure_card

}  // namespace app::ready_style
