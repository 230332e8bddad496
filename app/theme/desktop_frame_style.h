#pragma once
// The desktop frame's look: the column, the backdrop around it and its two glows, the column's shadow and edges.
#include <QRgb>

namespace app::frame_style {

// The phone-sized column, and the window width from which it is shown centred instead of filling the window.
inline constexpr int kColumnWidth = 640;
inline constexpr int kFrameFrom = 760;

// The backdrop around the column: its fill in the dark and the light theme.
inline constexpr QRgb kBackdropDark = 0xFF08090C;
inline constexpr QRgb kBackdropLight = 0xFFE9EAF0;

// Two soft glows on the backdrop: the assistant's violet at the upper left and this teal at the lower right.
// Centres in alignment units of the window (-1 left or top, 1 right or bottom); the radius is a share of the
// window's shorter side; the opacity at the centre, fading to none at the radius.
inline constexpr QRgb kGlowTeal = 0xFF3DD6C6;
inline constexpr double kVioletGlowX = -1.1;
inline constexpr double kVioletGlowY = -0.9;
inline constexpr double kTealGlowX = 1.1;
inline constexpr double kTealGlowY = 0.9;
inline constexpr double kGlowRadius = 0.9;
inline constexpr double kGlowOpacityDark = 0.20;
inline constexpr double kGlowOpacityLight = 0.16;

// A black shadow around the column, drawn as translucent layers every kShadowStep pixels out to kShadowBlur.
inline constexpr int kShadowBlur = 40;
inline constexpr int kShadowStep = 2;
inline constexpr double kShadowOpacityDark = 0.45;
inline constexpr double kShadowOpacityLight = 0.08;

// The one-pixel lines along the column's sides.
inline constexpr QRgb kEdgeDark = 0xFF1E2029;
inline constexpr QRgb kEdgeLight = 0xFFD9DBE3;
inline constexpr int kEdgeWidth = 1;

}  // namespace app::frame_style
