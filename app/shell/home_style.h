#pragma once
// The home screen's own sizes (the panes and the sidebar have theirs beside the desktop shell).

namespace app::home_style {

// A support reply is announced in at most this many lines.
inline constexpr int kSupportReplyLines = 2;

}  // namespace app::home_style
