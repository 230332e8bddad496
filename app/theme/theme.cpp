/*
 * Defines the two palettes and turns the persisted theme mode into what the application shows.
 * ThemeController keeps the mode. ThemeApplier, a singleton made on first use, installs once and
 * then follows every change of the mode or of the desktop's scheme. On each change it switches the
 * Qt palette and the toolkit style at once, and fades the kit's colours from the palette on screen
 * to the target by animation. kv() hands views the palette on screen, which mid-fade is a mix of
 * the two; colour-text parsing and the rotating shelf colours sit beside them.
 */
#include "app/theme/theme.h"

#include "core/error.h"
#include "core/preferences.h"
#include "kit/system_scheme.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QVariantAnimation>
#include <QWidget>
#include <array>

namespace app {

// Silent unless switched on with QT_LOGGING_RULES: the application writes no log of its own.
Q_LOGGING_CATEGORY(lcTheme, "kelvora.theme", QtCriticalMsg)

namespace {

using Slot = QColor Kv::*;
// Pointers to each Kv colour member in declaration order; mix and kitStyle walk this list, so a
// slot added to Kv must be added here too, and its position is the index of the kit role it fills.
constexpr std::array<Slot, 20> kSlots = {
    &Kv::bg,       &Kv::card,   &Kv::line,     &Kv::text,     &Kv::muted,   &Kv::glass,     &Kv::accent,
    &Kv::onAccent, &Kv::accentText, &Kv::info, &Kv::onInfo,   &Kv::tint,    &Kv::tintLine,  &Kv::tintText,
    &Kv::inverse,  &Kv::onInverse, &Kv::danger, &Kv::success, &Kv::warning, &Kv::teal};
static_assert(kSlots.size() == kit::kRoleCount, "every palette slot fills one kit role");

// Palette entries are written as ARGB numbers, as the design gives them.
QColor argb(QRgb v) { return QColor::fromRgba(v); }

// Linear interpolation per channel, alpha included, in floating point; t = 0.5 between black and
// white gives grey at 0.5 in each channel.
QColor mixColor(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Maps the palette onto Qt roles for the widgets Qt draws itself; tooltips swap text and
// background, and disabled text in the three text roles takes muted.
QPalette paletteFor(const Kv& k) {
    QPalette p;
    p.setColor(QPalette::Window, k.bg);
    p.setColor(QPalette::WindowText, k.text);
    p.setColor(QPalette::Base, k.card);
    p.setColor(QPalette::AlternateBase, k.bg);
    p.setColor(QPalette::Text, k.text);
    p.setColor(QPalette::Button, k.card);
    p.setColor(QPalette::ButtonText, k.text);
    p.setColor(QPalette::Highlight, k.accent);
    p.setColor(QPalette::HighlightedText, k.onAccent);
    p.setColor(QPalette::PlaceholderText, k.muted);
    p.setColor(QPalette::ToolTipBase, k.text);
    p.setColor(QPalette::ToolTipText, k.bg);
    p.setColor(QPalette::Link, k.accentText);
    p.setColor(QPalette::LinkVisited, k.accentText);
    p.setColor(QPalette::BrightText, k.danger);
    p.setColor(QPalette::Light, k.card);
    p.setColor(QPalette::Midlight, k.line);
    p.setColor(QPalette::Mid, k.line);
    p.setColor(QPalette::Dark, k.line);
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 80));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, k.muted);
    return p;
}

// Applies themes to the application: at once on install, animated afterwards.
class ThemeApplier : public QObject {
public:
    // Heap-allocated on the first call and kept for the rest of the process, so the subscriptions
    // made in install stay connected.
    static ThemeApplier& instance() {
        static auto* a = new ThemeApplier;
        return *a;
    }

    // The reference stays valid in both cases, but shown_'s contents change on every animation
    // tick, so callers should read it when painting rather than keep a copy.
    const Kv& shown() const {
        if (installed_) return shown_;
        // Before the theme is applied (tests, tools) the palette is simply the one the mode asks for.
        static const Kv darkKv = Kv::dark(), lightKv = Kv::light();
        return ThemeController::isDark() ? darkKv : lightKv;
    }
    bool dark() const { return dark_; }

    // The first apply comes last, after the subscriptions, and without a fade, so the first frame
    // already carries the right palette.
    void install(ThemeController::Fonts fonts) {
        if (fonts == ThemeController::Fonts::All) kit::loadFonts();
        else kit::loadStartFonts();
        if (installed_) return;
        installed_ = true;
        QApplication::setFont(kit::baseFont(kit::metrics::bodyPx, 400));
        ThemeController::mode().subscribe(this, [this](const QString&) { follow(); });
        connect(&kit::SystemScheme::instance(), &kit::SystemScheme::changed, this, [this] { follow(); });
        applyNow(ThemeController::isDark());
    }

    // Goes on even when the brightness is unchanged if a fade is running, restarting it from the
    // colours on screen; a flip back mid-fade likewise starts from the half-mixed palette, so
    // colours do not jump.
    void follow() {
        const bool dark = ThemeController::isDark();
        if (dark == dark_ && anim_.state() != QAbstractAnimation::Running) return;
        // When kit::animMs yields zero for the 200 ms, the change applies at once with no fade.
        const int ms = kit::animMs(kThemeChangeMs);
        if (ms == 0) {
            applyNow(dark);
            return;
        }
        // The palette on screen now, which mid-fade is already a mix.
        from_ = shown_;
        target_ = dark ? Kv::dark() : Kv::light();
        dark_ = dark;
        const Theme t = buildTheme(dark ? Brightness::Dark : Brightness::Light);
        // Widgets that Qt draws from the palette and style sheet switch at once; the painted ones (cards, chips,
        // the frame, the orb) fade slot by slot.
        applyToolkit(t);
        publish();  // the kit learns the new brightness at once; its colours follow tick by tick
        // Stopped before it is restarted, so a running fade starts again at 0 with the new ends.
        anim_.stop();
        anim_.setDuration(ms);
        anim_.start();
    }

private:
    static constexpr int kThemeChangeMs = 200;

    // Starts light until install applies the real theme. Each tick of the 0→1 animation rebuilds
    // shown_ from from_ and target_ and publishes it; at 0.5 every slot is halfway between the two
    // palettes.
    ThemeApplier() : shown_(Kv::light()) {
        anim_.setStartValue(0.0);
        anim_.setEndValue(1.0);
        connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            shown_ = Kv::mix(from_, target_, v.toDouble());
            publish();
        });
    }

    // Stops any fade first, so a later tick cannot overwrite the palette set here.
    void applyNow(bool dark) {
        anim_.stop();
        dark_ = dark;
        shown_ = dark ? Kv::dark() : Kv::light();
        applyToolkit(buildTheme(dark ? Brightness::Dark : Brightness::Light));
        publish();
    }

    // Does nothing without a QApplication, since only widgets take a palette and a style sheet.
    static void applyToolkit(const Theme& t) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        QApplication::setPalette(t.palette);
        // Not the application's sheet: only the widgets it is for carry it (see kit::toolkitStyle).
        kit::applyToolkitStyle(t.kv.kitStyle(t.isDark()));
        // Qt tells the widgets inside windows of the new palette, but not the windows, from which those widgets
        // take it: they learn it here (a sheet on the application did it by polishing every widget again).
        QEvent changed(QEvent::ApplicationPaletteChange);
        for (QWidget* w : QApplication::topLevelWidgets()) QCoreApplication::sendEvent(w, &changed);
    }

    // The kit style is set even without a QApplication; only the repaint of the windows needs
    // widgets. During a fade this runs on every tick.
    void publish() {
        kit::setStyle(shown_.kitStyle(dark_));
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        for (QWidget* w : QApplication::topLevelWidgets()) w->update();
    }

    bool installed_ = false;
    bool dark_ = false;
    // shown_ is what views read; from_ and target_ are the two ends of the running fade.
    Kv shown_, from_, target_;
    QVariantAnimation anim_;
};

}  // namespace

Kv Kv::dark() {
    return {
        .bg = argb(0xFF0F1015),
        .card = argb(0xFF1A1C24),
        .line = argb(0xFF2A2D3A),
        .text = argb(0xFFF2F1EE),
        .muted = argb(0xFF9A9DAB),
        .glass = argb(0xD11A1C24),
        .accent = argb(0xFF8B7CFF),
        .onAccent = argb(0xFF0F1015),
        .accentText = argb(0xFFB3A9FF),
        .info = argb(0xFF6EA8FF),
        .onInfo = argb(0xFF0F1015),
        .tint = argb(0xFF2B2560),
        .tintLine = argb(0xFF3A3478),
        .tintText = argb(0xFFC9C6E8),
        .inverse = argb(0xFFF2F1EE),
        .onInverse = argb(0xFF0F1015),
        .danger = argb(0xFFFF7A90),
        .success = argb(0xFF6FE0B0),
        .warning = argb(0xFFFFB86B),
        .teal = argb(0xFF4FD1C5),
    };
}

Kv Kv::light() {
    return {
        .bg = argb(0xFFF4F4F8),
        .card = argb(0xFFFFFFFF),
        .line = argb(0xFFE3E4EC),
        .text = argb(0xFF14151B),
        .muted = argb(0xFF5F6273),
        .glass = argb(0xD1FFFFFF),
        .accent = argb(0xFF5B4BDB),
        .onAccent = argb(0xFFFFFFFF),
        .accentText = argb(0xFF5B4BDB),
        .info = argb(0xFF2F6FEB),
        .onInfo = argb(0xFFFFFFFF),
        .tint = argb(0xFFECE8FF),
        .tintLine = argb(0xFFD6CFFF),
        .tintText = argb(0xFF4E4398),
        .inverse = argb(0xFF14151B),
        .onInverse = argb(0xFFFFFFFF),
        .danger = argb(0xFFC0263F),
        .success = argb(0xFF1F7A50),
        .warning = argb(0xFFC2620F),
        .teal = argb(0xFF0E8A80),
    };
}

// t is clamped to 0..1, so a value outside that range gives one of the two palettes and never an
// overshoot: t = 2 gives b.
Kv Kv::mix(const Kv& a, const Kv& b, double t) {
    Kv k;
    for (Slot s : kSlots) k.*s = mixColor(a.*s, b.*s, qBound(0.0, t, 1.0));
    return k;
}

// darkTheme is passed apart from the colours because mid-fade the colours alone do not tell the
// brightness.
kit::Style Kv::kitStyle(bool darkTheme) const {
    kit::Style s;
    // The kit's roles are declared in the palette's slot order.
    for (size_t i = 0; i < kSlots.size(); ++i) s.colors[i] = this->*kSlots[i];
    s.dark = darkTheme;
    return s;
}

// Always the pure palette of the brightness, never the mid-fade mix; the Qt palette is derived
// from it.
Theme buildTheme(Brightness b) {
    Theme t;
    t.brightness = b;
    t.kv = b == Brightness::Dark ? Kv::dark() : Kv::light();
    t.palette = paletteFor(t.kv);
    return t;
}

// Every caller gets the same application-wide palette, whatever widget it passes.
const Kv& kv(const QWidget*) { return ThemeApplier::instance().shown(); }

// Follows the mode directly, so mid-fade it already reports the target brightness while kv() still
// returns mixed colours.
bool isDark(const QWidget*) { return ThemeController::isDark(); }

// Example: "#4f8bff" captures "4f8bff", which reads as 0x4F8BFF and is OR'd with 0xFF000000 for
// full opacity.
QColor hexColor(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const auto m = re.match(text);
    // Exactly six digits: a shorter text would read as a colour with a transparent alpha, a longer one would not
    // fit the opaque form.
    if (!m.hasMatch()) throw core::Error(QStringLiteral("Неверный цвет: «%1»").arg(text));
    return QColor::fromRgba(0xFF000000u | m.captured(1).toUInt(nullptr, 16));
}

// Only core::Error is caught; the failure goes to the debug log, which this category keeps silent
// unless switched on.
QColor colorOr(const QString& text, const QColor& fallback) {
    try {
        return hexColor(text);
    } catch (const core::Error& e) {
        qCDebug(lcTheme) << "colour text replaced by the fallback:" << e.message();
        return fallback;
    }
}

// An empty text fails the pattern too and so gives the violet.
QColor shelfColor(const QString& text) { return colorOr(text, QColor::fromRgba(kOrviViolet)); }

const QStringList& shelfPalette() {
    static const QStringList colours = {
        QStringLiteral("#4F8BFF"), QStringLiteral("#E07B2E"), QStringLiteral("#2FA36B"), QStringLiteral("#8B7CFF"),
        QStringLiteral("#D6487A"), QStringLiteral("#3FB8AF"), QStringLiteral("#C79A1E"), QStringLiteral("#6A7BFF"),
        QStringLiteral("#E0533D"), QStringLiteral("#7A8CA3"),
    };
    return colours;
}

// Cycles through the ten colours; the double modulo keeps negative counts in range: existing = 12
// gives index 2 ("#2FA36B"), and existing = -1 gives (-1 % 10 + 10) % 10 = 9.
QString shelfPaletteColor(int existing) {
    const auto n = shelfPalette().size();
    return shelfPalette().at(((existing % n) + n) % n);
}

core::Observable<QString>& ThemeController::mode() {
    static core::Observable<QString> m(QStringLiteral("system"));
    return m;
}

// The match is case-sensitive: a stored "Dark" is unknown and becomes "system".
void ThemeController::load() {
    const QString v = core::Preferences::instance().string(QStringLiteral("theme_mode")).value_or(QString());
    const bool known = v == QLatin1String("system") || v == QLatin1String("light") || v == QLatin1String("dark");
    mode().set(known ? v : QStringLiteral("system"));
}

// An unknown mode is published and stored as "system", so a stored value always reads back through
// load unchanged.
bool ThemeController::set(const QString& m) {
    const bool known = m == QLatin1String("system") || m == QLatin1String("light") || m == QLatin1String("dark");
    const QString value = known ? m : QStringLiteral("system");
    mode().set(value);
    try {
        core::Preferences::instance().set(QStringLiteral("theme_mode"), value);
        return true;
    } catch (const core::Error& e) {
        // The mode still applies for this run; the caller learns it was not kept.
        qCWarning(lcTheme) << "theme mode not stored:" << e.message();
        return false;
    }
}

void ThemeController::install(Fonts fonts) { ThemeApplier::instance().install(fonts); }

bool ThemeController::isDark() {
    const QString& m = mode().value();
    if (m == QLatin1String("dark")) return true;
    if (m == QLatin1String("light")) return false;
    return kit::SystemScheme::instance().prefersDark().value_or(false);
}

// The page background of the palette on screen, so the desktop frame's column fill fades along
// with the theme.
QColor ThemeController::scaffoldColor() { return kv().bg; }

}  // namespace app
