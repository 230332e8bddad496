#pragma once
// The login screen's sizes and its error colour.
#include <QRgb>

namespace app::login_style {

// One centred column, scrolling when needed.
inline constexpr int kColumnMaxWidth = 420;
inline constexpr int kColumnPadding = 24;

// The head: the orb with its glow, the product name in the display face and the two-line lead.
inline constexpr int kOrbSize = 110;
inline constexpr int kAfterOrb = 20;
inline constexpr int kTitlePx = 30;
inline constexpr int kAfterTitle = 10;
inline constexpr int kLeadPx = 15;
inline constexpr double kLeadLineHeight = 1.4;
inline constexpr int kAfterLead = 32;

// The fields, the error under them and the buttons.
inline constexpr int kAfterFields = 12;
inline constexpr int kErrorPx = 14;
inline constexpr int kErrorWeight = 500;
// The error text's red: a stronger one than the palette's danger, the same in both themes.
inline constexpr QRgb kErrorRed = 0xFFFF4D6D;
inline constexpr int kAfterError = 12;
inline constexpr int kButtonHeight = 52;
inline constexpr int kAfterButton = 8;
inline constexpr int kAfterChangeEmail = 16;

// The consent line under everything.
inline constexpr int kConsentPx = 12;

}  // namespace app::login_style
