#pragma once
// The kit's look: colour roles, fonts and every size the controls use. The application fills the colours from its
// palette and calls setStyle on a change of theme; controls read the style when they paint, so a change repaints
// them without rebuilding anything.
#include "core/observable.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <array>
#include <optional>

class QStyle;
class QWidget;

namespace kit {

// Colour roles, named as the application's palette names its slots.
enum class Role {
    Bg,          // page background; snack-bar text
    Card,        // cards, inputs, sheets, dialogs, chips
    Line,        // borders, dividers, outlines
    Text,        // main text and icons; snack-bar fill
    Muted,       // secondary text, hints, inactive items
    Glass,       // translucent bottom navigation
    Accent,      // filled buttons, focused input border, selected chips, snack-bar action
    OnAccent,    // text and icons on accent fills
    AccentText,  // accent-coloured text on cards and background
    Info,
    OnInfo,
    Tint,        // start of tinted hero cards
    TintLine,    // border of tinted cards
    TintText,    // secondary text on tinted cards
    Inverse,     // high-contrast button fill
    OnInverse,
    Danger,
    Success,
    Warning,
    Teal,
};
inline constexpr int kRoleCount = 20;

struct Style {
    std::array<QColor, kRoleCount> colors;
    bool dark = false;
    QString baseFamily = QStringLiteral("Manrope");
    QString displayFamily = QStringLiteral("Unbounded");
    QString iconFamily = QStringLiteral("Material Icons Round");

    [[nodiscard]] QColor color(Role r) const { return colors[static_cast<int>(r)]; }
    void setColor(Role r, QColor c) { colors[static_cast<int>(r)] = c; }
};

// The style in force (a neutral light style until the application sets one).
const Style& style();
void setStyle(const Style& s);
// Notified after every setStyle, also during an animated change of theme.
core::Observable<int>& styleRevision();
inline QColor color(Role r) { return style().color(r); }

// A colour given either by role (followed on a change of theme) or fixed.
struct Ink {
    Ink(Role r = Role::Text) : role(r) {}  // NOLINT: a role reads naturally where an ink is expected
    Ink(QColor c) : role(Role::Text), fixed(c) {}  // NOLINT
    Role role;
    std::optional<QColor> fixed;
    [[nodiscard]] QColor resolve() const { return fixed ? *fixed : color(role); }
};

// Text styles: the base text face (Manrope) and the display face (Unbounded).
struct TextStyle {
    QFont font;
    Ink ink;
    double lineHeight = 0;  // multiple of the font size; 0 = the font's own
};
QFont baseFont(double px, int weight = 400);
QFont displayFont(double px, int weight = 700);
TextStyle text(double px, int weight = 400, Ink ink = Role::Text, double lineHeight = 0);
TextStyle display(double px, int weight = 700, Ink ink = Role::Text);

// Loads the committed fonts from the kit's resources (each once); true when all of them loaded.
bool loadFonts();
// Loads only the faces the start-up screens draw with (Manrope regular, medium and bold, Unbounded bold, the icon
// font); true when those loaded. Every font added makes Qt look its fonts up afresh at the next text, so the
// application adds the rest with loadFonts in one go once its first frame is out.
bool loadStartFonts();

// Animation switch: durations scale by this factor and snack durations by snackScale. Widget tests and the
// screenshot tool set the factor to 0.
struct Motion {
    double scale = 1.0;
    double snackScale = 1.0;
};
Motion& motion();
int animMs(int ms);

// Sizes. Screens use these names instead of numbers of their own.
namespace metrics {
inline constexpr int cardRadius = 22;
inline constexpr int cardRadiusSmall = 18;
inline constexpr int cardRadiusMedium = 20;
inline constexpr int cardMarginH = 16;
inline constexpr int cardMarginV = 6;
inline constexpr int cardPadding = 16;
inline constexpr int inputRadius = 18;
inline constexpr double inputFocusWidth = 1.5;
inline constexpr int inputHeight = 52;
inline constexpr int inputPaddingH = 16;
inline constexpr int buttonRadius = 18;
inline constexpr int buttonMinWidth = 48;
inline constexpr int buttonHeight = 52;
inline constexpr int buttonHeightSmall = 40;
inline constexpr int buttonHeightLarge = 56;
inline constexpr int buttonPaddingH = 20;
inline constexpr int buttonLabelPx = 15;
inline constexpr int buttonLabelWeight = 700;
inline constexpr int busyIndicator = 22;
inline constexpr double busyStroke = 2;
inline constexpr int iconButtonSize = 44;
inline constexpr int chipRadius = 14;
inline constexpr int chipHeight = 36;
inline constexpr int chipPaddingH = 14;
inline constexpr int chipLabelPx = 14;
inline constexpr double chipOutlineSelected = 1.5;
inline constexpr int sheetRadius = 28;
inline constexpr int sheetMaxWidth = 560;
inline constexpr double sheetMaxHeight = 0.75;
inline constexpr int sheetHandleWidth = 40;
inline constexpr int sheetHandleHeight = 4;
inline constexpr int sheetPadding = 20;
inline constexpr int dialogRadius = 24;
inline constexpr int dialogMaxWidth = 400;
inline constexpr int dialogMargin = 24;
inline constexpr int dialogPadding = 24;
inline constexpr int snackRadius = 16;
inline constexpr int snackInsetLeft = 16;
inline constexpr int snackInsetRight = 16;
inline constexpr int snackInsetTop = 0;
inline constexpr int snackInsetBottom = 104;
inline constexpr int snackTextPx = 15;
inline constexpr int snackTextWeight = 600;
inline constexpr int snackMaxLines = 3;
inline constexpr int snackDefaultMs = 4000;
inline constexpr int snackMaxShown = 3;
inline constexpr int snackSpacing = 8;
inline constexpr int scrimAlpha = 110;
inline constexpr int appBarHeight = 56;
inline constexpr int appBarTitlePx = 18;
inline constexpr double tabUnderlineWidth = 2.5;
inline constexpr int tabHeight = 44;
inline constexpr int segmentHeight = 40;
inline constexpr int segmentRadius = 14;
inline constexpr int switchWidth = 52;
inline constexpr int switchHeight = 32;
inline constexpr int ringSize = 28;
inline constexpr double ringStroke = 3;
inline constexpr int barHeight = 6;
inline constexpr int iconSize = 24;
inline constexpr int spacing = 8;
inline constexpr int spacingLarge = 16;
inline constexpr int pagePadding = 20;
inline constexpr int bottomBarClearance = 140;
inline constexpr int swipeThreshold = 96;
inline constexpr int refreshPull = 72;
inline constexpr int bodyPx = 15;
inline constexpr int smallPx = 13;
inline constexpr int captionPx = 12;
inline constexpr int durationShort = 150;
inline constexpr int durationMedium = 250;
}  // namespace metrics

// The kit's sheet for the controls that Qt draws itself (tooltips, scroll areas and bars, menus, plain inputs and
// text selections), generated from the style.
QString styleSheet(const Style& s);

// What a control may tell its focus mark (drawn for it by toolkitStyle): that it is filled with the accent, so
// the ring takes the colour drawn on the accent, and the radius of its corners when it is neither round nor
// rounded like a button (a radius beyond half its height makes a pill).
inline constexpr const char* kFocusOnAccent = "kitFocusOnAccent";
inline constexpr const char* kFocusRadius = "kitFocusRadius";

// The application's widget style: Fusion, with the kit's sheet on the few widgets it is for. Tooltips, scroll
// bars, menus and plain inputs (combo and spin boxes, time and date edits) each carry the sheet themselves; scroll
// areas and the pages in them get the sheet's transparent, frameless look from their palette and frame. A sheet set
// on the application would make every widget pay for style-sheet styling each time it is polished or moved.
QStyle* toolkitStyle();
// Installs toolkitStyle on the application (once) and gives the widgets it styles the sheet in the colours of s;
// those already shown change at once. It also gives every control the keyboard's rules: Enter presses a focused
// button as Space does, and a control reached by the keyboard shows a focus mark.
void applyToolkitStyle(const Style& s);

}  // namespace kit
