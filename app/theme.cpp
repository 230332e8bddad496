/*
 * Keeps the theme mode as a process-wide observable read from preferences; darkness and the
 * scaffold fill derive from it, and only an exact "dark" counts as dark.
 */
#include "app/theme.h"

#include "core/preferences.h"

namespace app {

core::Observable<QString>& ThemeController::mode() {
    static core::Observable<QString> m(QStringLiteral("system"));
    return m;
}

void ThemeController::load() {
    const QString v = core::Preferences::instance().string(QStringLiteral("theme_mode")).value_or(QString());
    mode().set(v == QLatin1String("light") || v == QLatin1String("dark") ? v : QStringLiteral("system"));
}

// "system" is not resolved here, so it draws as light.
bool ThemeController::isDark() { return mode().value() == QLatin1String("dark"); }

QColor ThemeController::scaffoldColor() { return isDark() ? QColor(0xFF0B0C10) : QColor(0xFFF6F7FB); }

}  // namespace app
