// The palette's colour texts, the persisted mode, the shelf colours and the theme applied to the toolkit.
#include "app/theme/desktop_frame.h"
#include "app/theme/theme.h"
#include "core/error.h"
#include "core/preferences.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/style.h"
#include "kit/system_scheme.h"

#include <QApplication>
#include <QDBusVariant>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Registered so std::optional<bool> can be a column in portalValues' data table.
Q_DECLARE_METATYPE(std::optional<bool>)

class ThemeTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // With scale 0, theme changes reach the kit's colours at once; the fade test switches it to 1
    // for its own checks. The folder lasts for the whole test case.
    void initTestCase() {
        kit::motion().scale = 0;
        QVERIFY(dir_.isValid());
    }

    // Each test points the preferences back at the same folder. This also undoes the unwritable
    // folder the storing-failure test sets, but values stored by earlier tests stay.
    void init() { core::Preferences::instance().useFolder(dir_.filePath(QStringLiteral("prefs"))); }

    void hexColorReadsSixDigits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("argb");
        // Six hex digits, with or without one leading # and in either case, give an opaque colour
        // (alpha FF).
        QTest::newRow("with #") << QStringLiteral("#E0533D") << 0xFFE0533Du;
        QTest::newRow("without #") << QStringLiteral("E0533D") << 0xFFE0533Du;
        QTest::newRow("lower case") << QStringLiteral("#8b7cff") << 0xFF8B7CFFu;
    }
    void hexColorReadsSixDigits() {
        QFETCH(QString, text);
        QFETCH(uint, argb);
        QCOMPARE(app::hexColor(text).rgba(), argb);
        QCOMPARE(app::shelfColor(text).rgba(), argb);
    }

    // Every text that is not exactly six hex digits after at most one # must be refused.
    void malformedColourRaisesAndViewsFallBack_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("not hex") << QStringLiteral("zz");
        QTest::newRow("empty") << QString();
        QTest::newRow("only #") << QStringLiteral("#");
        QTest::newRow("three digits would be transparent") << QStringLiteral("#FFF");
        QTest::newRow("eight digits") << QStringLiteral("#FFE0533D");
        QTest::newRow("hex then junk") << QStringLiteral("#E0533Dzz");
        QTest::newRow("two #") << QStringLiteral("##E0533D");
        QTest::newRow("sign") << QStringLiteral("-E0533D");
    }
    void malformedColourRaisesAndViewsFallBack() {
        QFETCH(QString, text);
        // hexColor throws; shelfColor falls back to 0xFF8B7CFF; colorOr returns the fallback it
        // was given.
        QVERIFY_THROWS_EXCEPTION(core::Error, app::hexColor(text));
        QCOMPARE(app::shelfColor(text).rgba(), 0xFF8B7CFFu);
        QCOMPARE(app::colorOr(text, Qt::red), QColor(Qt::red));
    }

    void loadTakesOnlyTheExactNames_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("mode");
        QTest::newRow("dark") << QJsonValue(QStringLiteral("dark")) << QStringLiteral("dark");
        QTest::newRow("light") << QJsonValue(QStringLiteral("light")) << QStringLiteral("light");
        QTest::newRow("system") << QJsonValue(QStringLiteral("system")) << QStringLiteral("system");
        // Only the exact lower-case names load. A case variant, another word, a number or no value
        // loads as system.
        QTest::newRow("capital Dark") << QJsonValue(QStringLiteral("Dark")) << QStringLiteral("system");
        QTest::newRow("night") << QJsonValue(QStringLiteral("night")) << QStringLiteral("system");
        QTest::newRow("a number") << QJsonValue(1) << QStringLiteral("system");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("system");
    }
    void loadTakesOnlyTheExactNames() {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, mode);
        auto& prefs = core::Preferences::instance();
        if (stored.isUndefined()) prefs.remove(QStringLiteral("theme_mode"));
        else prefs.set(QStringLiteral("theme_mode"), stored);
        // The mode is first set to light, so a row expecting system proves that load replaces the
        // value rather than keeping it.
        app::ThemeController::mode().set(QStringLiteral("light"));
        app::ThemeController::load();
        QCOMPARE(app::ThemeController::mode().value(), mode);
    }

    void setStoresTheMode() {
        // set returns true when the mode was stored. Moving the mode to system before load shows
        // that load reads the stored dark back.
        QVERIFY(app::ThemeController::set(QStringLiteral("dark")));
        QCOMPARE(core::Preferences::instance().string(QStringLiteral("theme_mode")), QStringLiteral("dark"));
        app::ThemeController::mode().set(QStringLiteral("system"));
        app::ThemeController::load();
        QCOMPARE(app::ThemeController::mode().value(), QStringLiteral("dark"));
    }

    void setChangesTheThemeEvenWhenItCannotBeStored() {
        // A folder below a plain file can never be created.
        QFile blocker(dir_.filePath(QStringLiteral("plain-file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The preferences folder would lie below a plain file, so storing fails and set must
        // return false.
        core::Preferences::instance().useFolder(dir_.filePath(QStringLiteral("plain-file/prefs")));
        app::ThemeController::install();
        app::ThemeController::mode().set(QStringLiteral("light"));
        int changes = 0;
        QObject context;
        app::ThemeController::mode().subscribe(&context, [&](const QString&) { ++changes; });
        QVERIFY(!app::ThemeController::set(QStringLiteral("dark")));
        // Exactly one change notice comes for the switch to dark, even though storing failed.
        QCOMPARE(changes, 1);
        QCOMPARE(app::ThemeController::mode().value(), QStringLiteral("dark"));
        QVERIFY(app::ThemeController::isDark());
        // The toolkit follows at once (animations are off here).
        QCOMPARE(QApplication::palette().color(QPalette::Window), app::Kv::dark().bg);
        QVERIFY(kit::style().dark);
        QCOMPARE(kit::color(kit::Role::Accent), app::Kv::dark().accent);
        QCOMPARE(app::kv().card, app::Kv::dark().card);
        // Storing still fails here, so the result is ignored; only the switch back to light
        // matters.
        app::ThemeController::set(QStringLiteral("light"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), app::Kv::light().bg);
        QCOMPARE(app::ThemeController::scaffoldColor(), app::Kv::light().bg);
    }

    void changeOfThemeFadesPaintedColours() {
        app::ThemeController::install();
        app::ThemeController::mode().set(QStringLiteral("light"));
        QTRY_COMPARE(kit::color(kit::Role::Bg), app::Kv::light().bg);
        // Turning animations on makes the kit's colours fade. Each style revision records the Bg
        // colour shown at that step.
        kit::motion().scale = 1;
        QList<QColor> seen;
        QObject context;
        kit::styleRevision().subscribe(&context, [&](int) { seen.append(kit::color(kit::Role::Bg)); });
        app::ThemeController::mode().set(QStringLiteral("dark"));
        // Qt's own widgets switch at once; the painted ones fade over the 200 ms.
        QCOMPARE(QApplication::palette().color(QPalette::Window), app::Kv::dark().bg);
        // Right after the switch, the Qt palette is already dark while the kit's Bg has not yet
        // arrived.
        QVERIFY(kit::color(kit::Role::Bg) != app::Kv::dark().bg);
        QVERIFY(kit::style().dark);
        QTRY_COMPARE(kit::color(kit::Role::Bg), app::Kv::dark().bg);
        // Animations go off again so later tests see theme changes at once.
        kit::motion().scale = 0;
        const QColor light = app::Kv::light().bg, dark = app::Kv::dark().bg;
        // A colour in between has a red channel strictly between the two backgrounds' reds;
        // light's background is the redder one here.
        const bool between = std::any_of(seen.begin(), seen.end(), [&](const QColor& c) {
            return c.red() < light.red() && c.red() > dark.red();
        });
        QVERIFY2(between, "no colour between the two themes was shown");
    }

    void kitRolesFollowThePaletteSlots() {
        // The kit's roles are filled by position: a slot out of order would colour every control wrongly.
        const app::Kv k = app::Kv::dark();
        // Roles are spread across the list so that a shifted slot shows up; glass is also checked
        // as an exact ARGB value, alpha included.
        const kit::Style s = k.kitStyle(true);
        QCOMPARE(s.color(kit::Role::Bg), k.bg);
        QCOMPARE(s.color(kit::Role::Glass), k.glass);
        QCOMPARE(s.color(kit::Role::AccentText), k.accentText);
        QCOMPARE(s.color(kit::Role::TintText), k.tintText);
        QCOMPARE(s.color(kit::Role::OnInverse), k.onInverse);
        QCOMPARE(s.color(kit::Role::Teal), k.teal);
        QCOMPARE(k.glass.rgba(), 0xD11A1C24u);
    }

    void mixRunsSlotBySlot() {
        const app::Kv a = app::Kv::light(), b = app::Kv::dark();
        // At 0 the mix gives a, at 1 it gives b, and at 0.5 the background's red lies strictly
        // between the two.
        QCOMPARE(app::Kv::mix(a, b, 0), a);
        QCOMPARE(app::Kv::mix(a, b, 1), b);
        const QColor mid = app::Kv::mix(a, b, 0.5).bg;
        QVERIFY(mid.red() < a.bg.red() && mid.red() > b.bg.red());
    }

    void shelfColours_data() {
        QTest::addColumn<int>("existing");
        QTest::addColumn<QString>("colour");
        // The palette has ten entries and the index wraps: 10 gives entry 0, 23 gives entry 3.
        QTest::newRow("first shelf") << 0 << QStringLiteral("#4F8BFF");
        QTest::newRow("tenth") << 9 << QStringLiteral("#7A8CA3");
        QTest::newRow("eleventh starts again") << 10 << QStringLiteral("#4F8BFF");
        QTest::newRow("twenty-fourth") << 23 << QStringLiteral("#8B7CFF");
    }
    void shelfColours() {
        QFETCH(int, existing);
        QFETCH(QString, colour);
        QCOMPARE(app::shelfPalette().size(), 10);
        QCOMPARE(app::shelfPaletteColor(existing), colour);
        // Every palette entry is a colour text the shelves can read back.
        QCOMPARE(app::hexColor(colour).name(QColor::HexRgb).toUpper(), colour);
    }

    void portalValues_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<std::optional<bool>>("dark");
        // A portal value of 1 means dark, 2 light and 0 no preference. A doubly wrapped variant
        // and a bare value are read too; a non-number gives none.
        QTest::newRow("prefer dark") << QVariant::fromValue(QDBusVariant(QVariant(1u))) << std::optional<bool>(true);
        QTest::newRow("prefer light") << QVariant::fromValue(QDBusVariant(QVariant(2u))) << std::optional<bool>(false);
        QTest::newRow("no preference") << QVariant::fromValue(QDBusVariant(QVariant(0u))) << std::optional<bool>();
        QTest::newRow("wrapped twice (older portals)")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u))))) << std::optional<bool>(true);
        QTest::newRow("bare value") << QVariant(1u) << std::optional<bool>(true);
        QTest::newRow("not a number") << QVariant::fromValue(QDBusVariant(QVariant(QStringLiteral("dark"))))
                                      << std::optional<bool>();
    }
    void portalValues() {
        QFETCH(QVariant, value);
        QFETCH(std::optional<bool>, dark);
        QCOMPARE(kit::SystemScheme::fromPortalValue(value), dark);
    }

    void systemModeWithoutAPreferenceIsLight() {
        app::ThemeController::mode().set(QStringLiteral("system"));
        // The answer follows the desktop the test runs on, so the test is skipped when that
        // desktop states a preference.
        if (kit::SystemScheme::instance().prefersDark().has_value()) QSKIP("this desktop states a preference");
        QVERIFY(!app::ThemeController::isDark());
    }

    void overlaysOpenInsideTheFramedColumn() {
        auto* column = new QWidget;
        // The control sits two levels below the column, so the overlay root must be found by
        // walking up to the column.
        auto* control = new QWidget(new QWidget(column));
        app::DesktopFrame frame(column);
        frame.resize(1280, 820);
        frame.show();
        QVERIFY(frame.framed());
        QCOMPARE(kit::overlayRoot(control), column);
        auto* bar = kit::showSnack(control, QStringLiteral("Полка создана"));
        // The bar's parent is a host whose parent is the column, and that host lies within the
        // column's rectangle.
        QCOMPARE(bar->parentWidget()->parentWidget(), column);
        QVERIFY(column->rect().contains(bar->parentWidget()->geometry()));
    }

    void displayStyle() {
        const kit::TextStyle s = kit::display(14, 500, kit::Role::Muted);
        // display sets the Unbounded family at the given pixel size. Weight 500 maps to Medium and
        // 700 to Bold; the line height is 1.25.
        QCOMPARE(s.font.family(), QStringLiteral("Unbounded"));
        QCOMPARE(s.font.pixelSize(), 14);
        QCOMPARE(s.font.weight(), QFont::Medium);
        QCOMPARE(s.lineHeight, 1.25);
        QCOMPARE(kit::display(20, 700, QColor(Qt::red)).font.weight(), QFont::Bold);
    }
};

QTEST_MAIN(ThemeTest)
#include "test_theme.moc"
