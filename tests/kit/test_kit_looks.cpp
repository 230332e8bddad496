// The kit's controls as painted, read back from their pixels: a disabled button takes no hover, a busy one shows
// its indicator alone, a label font of its own is measured and cut with it, a chip's icon keeps its own size and
// colour, a list row's dot has the size it was given, and a label's margins stand around its text.
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/icon.h"
#include "kit/list_row.h"
#include "kit/text.h"
#include "support/pixels.h"

#include <QApplication>
#include <QEnterEvent>
#include <QtTest>

using testing::boxNotOf;
using testing::boxOf;
using testing::glyphBox;
using testing::paintOf;

namespace {

// Sends a synthetic enter event at the widget's centre. The local, scene and global positions all
// come from that one point, so a hover look appears without moving a real pointer.
void enter(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QEnterEvent e(at, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
}

}  // namespace

class KitLooks : public QObject {
    Q_OBJECT

private slots:
    // A motion scale of zero makes transitions settle at once, so a paint taken right after a
    // state change already shows the end state. The fonts must load, or every measured glyph box
    // would be off.
    void initTestCase() {
        kit::motion().scale = 0;
        QVERIFY(kit::loadFonts());
    }

    // Both rows run the same check, once on a text button and once on an icon-only button.
    void aDisabledButtonTakesNoHover_data() {
        QTest::addColumn<bool>("icon");
        QTest::newRow("button") << false;
        QTest::newRow("icon button") << true;
    }
    void aDisabledButtonTakesNoHover() {
        QFETCH(bool, icon);
        std::unique_ptr<QAbstractButton> b;
        if (icon) b = std::make_unique<kit::IconButton>(QStringLiteral("search"), QStringLiteral("Поиск"));
        else b = std::make_unique<kit::Button>(QStringLiteral("Удалить"), kit::Button::Kind::Outlined);
        // Icon buttons get a 44 px square and text buttons a 160 by 44 box, so each has room to
        // paint its content.
        b->resize(icon ? 44 : 160, 44);
        const QImage idle = paintOf(b.get());
        enter(b.get());
        QVERIFY(paintOf(b.get()) != idle);  // the highlight shows while enabled
        // Disabled under the pointer, and entered while disabled: the picture of a disabled button at rest.
        b->setEnabled(false);
        // The button is disabled while the enter is still in effect, and this paint must equal
        // that of a button that was never hovered.
        const QImage hovered = paintOf(b.get());
        // A second button built the same way as the first; its disabled paint is the reference
        // picture of a disabled button at rest.
        auto rest = icon ? std::unique_ptr<QAbstractButton>(new kit::IconButton(QStringLiteral("search"), QStringLiteral("Поиск")))
                         : std::unique_ptr<QAbstractButton>(new kit::Button(QStringLiteral("Удалить"), kit::Button::Kind::Outlined));
        rest->resize(b->size());
        rest->setEnabled(false);
        QCOMPARE(hovered, paintOf(rest.get()));
        // Entering a button that is already disabled must leave its picture unchanged too.
        enter(rest.get());
        QCOMPARE(paintOf(rest.get()), hovered);
    }

    void aBusyButtonShowsItsIndicatorAlone() {
        kit::Button b(QStringLiteral("Получить код"));
        b.setIconName(QStringLiteral("mail"));
        b.resize(372, 52);
        // Busy is set before disabling, and the shown text is then empty even though the label is
        // kept: setBusy(false) at the end brings it back.
        b.setBusy(true);
        b.setEnabled(false);
        QCOMPARE(b.shownText(), QString());
        const QImage img = paintOf(&b);
        // Inside the rounded ends, everything but the indicator is the fill.
        const QRect inner = b.rect().adjusted(kit::metrics::buttonRadius, 2, -kit::metrics::buttonRadius, -2);
        // The fill colour is sampled at the inner box's left edge at mid height. Every pixel that
        // differs from it by more than 12 is ink, and their bounding box must be the indicator
        // alone: 19 to 22 px square, centred within 2 px.
        const QRect ink = boxNotOf(img, img.pixelColor(inner.left(), b.height() / 2), 12, inner);
        QVERIFY2(ink.width() <= 22 && ink.height() <= 22 && ink.width() >= 19 && ink.height() >= 19,
                 qPrintable(QStringLiteral("%1×%2").arg(ink.width()).arg(ink.height())));
        QVERIFY(qAbs(ink.center().x() - b.width() / 2) <= 2);
        QVERIFY(qAbs(ink.center().y() - b.height() / 2) <= 2);
        b.setBusy(false);
        QCOMPARE(b.shownText(), QStringLiteral("Получить код"));
    }

    void aLabelFontOfItsOwnIsMeasuredAndCut() {
        const QString label = QStringLiteral("Встреча по ссылке");
        kit::Button b(label, kit::Button::Kind::Outlined);
        b.setIconName(QStringLiteral("video_call"));
        b.setLeftAligned(true);
        // The width with the kit's default label font is taken first, as the baseline that the
        // smaller font must beat.
        const int kitWidth = b.sizeHint().width();
        // A size of 13.5 with weight 600, which must come back as QFont::DemiBold.
        b.setLabelFont(13.5, 600);
        QCOMPARE(b.labelFont().weight(), QFont::DemiBold);
        QVERIFY(b.sizeHint().width() < kitWidth);
        // At exactly its size hint the whole label fits. At 12 px narrower it must be cut and end
        // with the ellipsis character U+2026.
        b.resize(b.sizeHint());
        QCOMPARE(b.shownText(), label);
        b.resize(b.sizeHint().width() - 12, 40);
        QVERIFY(b.shownText() != label);
        QVERIFY(b.shownText().endsWith(QChar(0x2026)));
    }

    void aChipIconKeepsItsOwnSizeAndColour() {
        // The icon's own colour. Pixels within 40 of it are taken as the icon's ink, so its box is
        // measured without the label.
        const QColor own(0xFF, 0x8A, 0x65);
        kit::Chip chip(QStringLiteral("Лекция"));
        chip.setIconName(QStringLiteral("school"));
        chip.setIconLook(16, own);
        chip.resize(chip.sizeHint());
        // The reference is the glyph drawn alone at 16 px, and the chip's icon must match it
        // within 1 px in both directions.
        const QRect expected = glyphBox(QStringLiteral("school"), 16);
        QRect icon = boxOf(paintOf(&chip), own, 40);
        QVERIFY(!icon.isEmpty());
        QVERIFY2(qAbs(icon.width() - expected.width()) <= 1 && qAbs(icon.height() - expected.height()) <= 1,
                 qPrintable(QStringLiteral("%1×%2, alone %3×%4").arg(icon.width()).arg(icon.height())
                                .arg(expected.width()).arg(expected.height())));
        // On the accent fill the icon goes on-accent with the label; its own colour is gone.
        chip.setChecked(true);
        const QImage on = paintOf(&chip);
        QVERIFY(boxOf(on, own, 40).isEmpty());
        // The search covers only the left padding plus 16 px, where the icon sits. The label is
        // painted in the same on-accent colour and would otherwise widen the box.
        icon = boxOf(on, kit::color(kit::Role::OnAccent), 40, QRect(0, 0, kit::metrics::chipPaddingH + 16, chip.height()));
        QVERIFY(qAbs(icon.height() - expected.height()) <= 1);
    }

    void aListRowDotHasTheSizeItWasGiven_data() {
        QTest::addColumn<int>("diameter");
        // The default row calls setLeadingDot without a size and expects 10 px; the other row
        // passes 16 explicitly.
        QTest::newRow("default") << 10;
        QTest::newRow("radius 8") << 16;
    }
    void aListRowDotHasTheSizeItWasGiven() {
        QFETCH(int, diameter);
        const QColor shelf(0x3D, 0xD6, 0xC6);
        kit::ListRow row(QStringLiteral("Работа"));
        if (diameter == 10) row.setLeadingDot(shelf);
        else row.setLeadingDot(shelf, diameter);
        row.resize(300, row.sizeHint().height());
        // The dot is found by its colour within tolerance 40, and its box must be within 1 px of
        // the diameter both ways.
        const QRect dot = boxOf(paintOf(&row), shelf, 40);
        QVERIFY2(qAbs(dot.width() - diameter) <= 1 && qAbs(dot.height() - diameter) <= 1,
                 qPrintable(QStringLiteral("%1×%2").arg(dot.width()).arg(dot.height())));
    }

    void aLabelsMarginsStandAroundItsText() {
        kit::TextLabel label(QStringLiteral("Положить на полку"), kit::text(18, 700, QColor(Qt::red)));
        const QSize bare = label.sizeHint();
        // Margins of 12 left and right, 4 top and 12 bottom add 24 to the width and 16 to the
        // height, both in the size hint and in heightForWidth.
        label.setContentsMargins(12, 4, 12, 12);
        QCOMPARE(label.sizeHint(), bare + QSize(24, 16));
        QCOMPARE(label.heightForWidth(400), bare.height() + 16);
        label.resize(400, label.heightForWidth(400));
        // The red text is found within tolerance 80. Its ink must start 12 to 14 px from the left
        // and at least 4 px from the top, and end above the 12 px bottom margin.
        const QRect ink = boxOf(paintOf(&label), Qt::red, 80);
        QVERIFY2(ink.left() >= 12 && ink.left() <= 14 && ink.top() >= 4 && ink.bottom() < label.height() - 12,
                 qPrintable(QStringLiteral("ink at %1,%2 to %3").arg(ink.left()).arg(ink.top()).arg(ink.bottom())));
    }
};

QTEST_MAIN(KitLooks)
#include "test_kit_looks.moc"
