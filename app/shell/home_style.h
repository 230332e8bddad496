#pragma once
// The home screen's own sizes (the panes and the sidebar have theirs beside the desktop shell).
#include <QMargins>

namespace app::home_style {

// The note that stands for the shelf list under the sidebar's "Записи" until the recordings page brings it.
inline constexpr QMargins kShelvesNoteMargins{12, 18, 12, 8};
inline constexpr int kShelvesNoteSpacing = 4;
inline constexpr int kShelvesHeadingWeight = 800;
inline constexpr int kShelvesNoteWeight = 500;

// A support reply is announced in at most this many lines.
inline constexpr int kSupportReplyLines = 2;

}  // namespace app::home_style
