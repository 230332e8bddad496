#pragma once
// The update prompt's look: it draws with the kit's dialogs and snack bars, so only how long its message stays is
// its own.

namespace app::update_style {

// The download message stays while a slow download runs; it goes as soon as the download ends either way.
inline constexpr int kDownloadMessageMs = 120 * 1000;

}  // namespace app::update_style
