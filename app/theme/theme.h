#pragma once
// The application's look: the palette Kv in its dark and light variants, the theme built from it, the persisted
// theme mode, colour texts and the shelf colours. The kit's style is filled from here.
#include "core/observable.h"
#include "kit/style.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

class QWidget;

namespace app {

// The palette. Every view reaches the one in force through kv().
struct Kv {
    QColor bg;          // page and app-bar background, snack-bar text, fade end of gradients
    QColor card;        // cards, input fill, sheets, dialogs, chips, outlined-button fill, the other side's bubble
    QColor line;        // borders, dividers, outlines of inputs, chips and outlined buttons
    QColor text;        // main text and icons, app-bar foreground, snack-bar background
    QColor muted;       // secondary text, hints, inactive items
    QColor glass;       // translucent fill of the phone-layout bottom navigation
    QColor accent;      // primary: filled buttons, focused input border, selected chips, own bubble, snack action
    QColor onAccent;    // text and icons on accent fills
    QColor accentText;  // accent-coloured text and icons on cards and background (selected item, links)
    QColor info;        // blue for definitions in a summary
    QColor onInfo;
    QColor tint;        // start of accent-tinted hero cards (gradient to card)
    QColor tintLine;    // border of tinted cards and banners
    QColor tintText;    // secondary text on tinted cards
    QColor inverse;     // high-contrast button fill
    QColor onInverse;   // text on inverse
    QColor danger;      // errors, delete, alerts, recording indicator
    QColor success;     // done, correct, completed steps
    QColor warning;     // important marks, partly correct answers
    QColor teal;        // photo marks and figures, open-task circle

    static Kv dark();
    static Kv light();
    // Slot by slot, from a (t = 0) to b (t = 1).
    static Kv mix(const Kv& a, const Kv& b, double t);
    [[nodiscard]] kit::Style kitStyle(bool dark) const;
    bool operator==(const Kv&) const = default;
};

// Colours outside the palette that more than one view draws; each stays the same in both themes.
//
// The recording red: the recording bar, its level meter and state dot; the record page and the recording tile.
inline constexpr QRgb kRecordingRed = 0xFFFF5A6E;
// The assistant's violet: the orb's body and glow (ui/orvi_orb), the desktop frame's upper glow (its colours
// beside it in theme/desktop_frame_style.h), and a shelf whose colour text is malformed (the shelves' default,
// as the data layer's Folder gives it).
inline constexpr QRgb kOrviViolet = 0xFF8B7CFF;

enum class Brightness { Light, Dark };

// What a brightness looks like: its palette and the toolkit palette (labels take their text colour from it; the
// kit's sheet goes only to the widgets it is for).
struct Theme {
    Brightness brightness = Brightness::Light;
    Kv kv;
    QPalette palette;
    [[nodiscard]] bool isDark() const { return brightness == Brightness::Dark; }
};
Theme buildTheme(Brightness b);

// The palette of the theme in force (mid-change during the animated change of theme) and its brightness.
const Kv& kv(const QWidget* context = nullptr);
bool isDark(const QWidget* context = nullptr);

// "#RRGGBB" or "RRGGBB" → the opaque colour; anything else raises core::Error.
QColor hexColor(const QString& text);
// The colour of a text from outside (a shelf row): the fallback when it is malformed, so a view never fails to
// draw because of a bad value.
QColor colorOr(const QString& text, const QColor& fallback);
QColor shelfColor(const QString& text);

// The ten colours given to new shelves, and the one a new shelf takes when `existing` shelves exist before it.
const QStringList& shelfPalette();
QString shelfPaletteColor(int existing);

// The theme mode: "system" (the desktop's preference, light when it has none), "light" or "dark".
class ThemeController {
public:
    static core::Observable<QString>& mode();
    // Reads "theme_mode": exactly "system", "light" or "dark"; anything else (or nothing) is "system".
    static void load();
    // Publishes the mode first, so the theme changes even when it cannot be stored; then stores it. Whether it
    // was stored.
    static bool set(const QString& mode);
    // Which fonts install loads: all, or only those of the start-up screens (the application adds the rest once
    // its first frame is out; see kit::loadStartFonts).
    enum class Fonts { All, StartScreens };
    // Applies the theme in force now and follows the mode and the desktop from then on (changes animate over
    // 200 ms). Loads the fonts asked for, even when already installed; the rest is done once.
    static void install(Fonts fonts = Fonts::All);
    [[nodiscard]] static bool isDark();
    [[nodiscard]] static QColor scaffoldColor();
};

}  // namespace app
