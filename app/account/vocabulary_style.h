#pragma once
// The glossary page's sizes.

namespace app::vocabulary_style {

// The explanation over the field.
inline constexpr int kExplainPx = 14;
inline constexpr double kExplainLineHeight = 1.4;

// A row of the list: the term and its remove button.
inline constexpr int kTermPx = 15;
inline constexpr int kRowPaddingH = 16;
inline constexpr int kRowPaddingV = 6;
inline constexpr int kRemoveSize = 40;

}  // namespace app::vocabulary_style
