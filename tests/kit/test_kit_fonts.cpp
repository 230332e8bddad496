// The committed fonts load from the kit's resources, the display face covers Latin and Cyrillic, and an icon name
// resolves to the same glyph the font's own ligature forms.
#include "kit/icon.h"
#include "kit/style.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

class KitFonts : public QObject {
    Q_OBJECT

private slots:
    // The fonts must be loaded before any case, because the rest only query the font database.
    void initTestCase() { QVERIFY(kit::loadFonts()); }

    void familiesAreThere() {
        const QStringList families = QFontDatabase::families();
        for (const char* f : {"Manrope", "Unbounded", "Material Icons Round"})
            QVERIFY2(families.contains(QString::fromLatin1(f)), f);
        // The bold style of Unbounded must exist for the weight-700 row below to match a real
        // face.
        const QStringList styles = QFontDatabase::styles(QStringLiteral("Unbounded"));
        QVERIFY2(styles.contains(QStringLiteral("Bold")), qPrintable(styles.join(',')));
    }

    void displayFaceCoversLatinAndCyrillic_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::newRow("Unbounded bold") << QStringLiteral("Unbounded") << 700;
        QTest::newRow("Unbounded medium") << QStringLiteral("Unbounded") << 500;
        QTest::newRow("Manrope semibold") << QStringLiteral("Manrope") << 600;
    }
    void displayFaceCoversLatinAndCyrillic() {
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFont f(family);
        f.setPixelSize(20);
        f.setWeight(static_cast<QFont::Weight>(weight));
        // Without merging, Qt cannot borrow missing glyphs from other fonts. inFont and the family
        // check then see only the requested face.
        f.setStyleStrategy(QFont::NoFontMerging);
        // QFontInfo reports the family actually matched, so a fallback face would fail here.
        QCOMPARE(QFontInfo(f).family(), family);
        const QFontMetrics fm(f);
        for (const QChar c : QStringLiteral("AzЖёщЯ«»—№")) QVERIFY2(fm.inFont(c), qPrintable(QString(c)));
    }

    void iconNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("codepoint");
        QTest::newRow("plain") << QStringLiteral("mic") << 0xE029u;
        QTest::newRow("rounded suffix is the same glyph") << QStringLiteral("mic_rounded") << 0xE029u;
        QTest::newRow("filled") << QStringLiteral("favorite") << 0xE87Du;
        QTest::newRow("outlined is its own name") << QStringLiteral("favorite_border") << 0xE07Fu;
        QTest::newRow("unknown") << QStringLiteral("no_such_icon") << 0u;
    }
    void iconNames() {
        QFETCH(QString, name);
        QFETCH(uint, codepoint);
        const auto cp = kit::iconCodepoint(name);
        // A name with no code point compares as 0, which is what the "unknown" row expects.
        QCOMPARE(cp ? uint(*cp) : 0u, codepoint);
    }

    // The table was read from the font's ligatures: shaping the name must give the glyph of the code point.
    void ligatureAndCodepointAgree() {
        const QFont f = kit::iconFont(24);
        const QRawFont raw = QRawFont::fromFont(f);
        QVERIFY(raw.isValid());
        for (const char* n : {"mic", "favorite_border", "delete_outline", "check_circle", "chevron_right"}) {
            const QString name = QString::fromLatin1(n);
            QTextLayout layout(name, f);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const auto runs = layout.glyphRuns();
            // The whole name must shape into one run of exactly one glyph, that is a ligature.
            // Otherwise each letter would give its own glyph.
            QCOMPARE(runs.size(), 1);
            QCOMPARE(runs.first().glyphIndexes().size(), 1);
            const char32_t cp = *kit::iconCodepoint(name);
            // The glyph the raw font maps to the code point. value(0) yields 0 if none exists, so
            // a missing mapping cannot pass.
            const auto expected = raw.glyphIndexesForString(QString::fromUcs4(&cp, 1));
            QCOMPARE(runs.first().glyphIndexes().first(), expected.value(0));
        }
    }

    void iconDrawsInk() {
        const QPixmap pm = kit::iconPixmap(QStringLiteral("favorite"), Qt::black, 24);
        const QImage img = pm.toImage();
        int inked = 0;
        // Counts the pixels of the 24×24 image (576 in all) whose alpha is above 128.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) inked += qAlpha(img.pixel(x, y)) > 128;
        // A heart covers a good part of its square; a missing glyph box or nothing would not.
        QVERIFY2(inked > 150 && inked < 500, qPrintable(QString::number(inked)));
    }
};

QTEST_MAIN(KitFonts)
#include "test_kit_fonts.moc"
