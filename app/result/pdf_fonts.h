#pragma once
// The faces a PDF is set in, loaded from the application's resources the first time a document is built (never at
// start-up): Manrope for the body, Roboto Italic for examples, Unbounded for the title and headings, and Noto Sans
// then Noto Sans Math for the characters those lack.
#include <QFont>
#include <QStringList>

namespace app::pdf {

enum class Face { body, bold, italic, display };

// Loads every face (each file once per process). Throws core::Error naming the file that is missing or unreadable.
void loadFonts();

// A face at a size in points, unhinted, so advances are the design's; shaping is off (the layout turns it on for
// the scripts that need it).
QFont font(Face face, double size);

}  // namespace app::pdf
