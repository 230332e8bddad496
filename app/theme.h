#pragma once
#include "core/observable.h"

#include <QColor>
#include <QString>

namespace app {

// The persisted theme mode: "system", "light" or "dark". (The palette and the kit's style arrive with the look.)
class ThemeController {
public:
    static core::Observable<QString>& mode();
    // Reads "theme_mode" from preferences; anything else than the three values is "system".
    static void load();
    static bool isDark();
    static QColor scaffoldColor();
};

}  // namespace app
