// The mode sheet over a root view: what it shows with and without a current mode, and that only a tapped chip
// calls back, after the sheet has closed.
#include "app/data/modes/modes.h"
#include "app/ui/mode_sheet.h"
#include "kit/overlay.h"
#include "kit/style.h"
#include "kit/text.h"
#include "support/pixels.h"

#include <QtTest>

namespace {

// Collects what the pick callback receives across one test.
struct Picks {
    QStringList ids;
    // Starts true and is ANDed on each call, so it stays true when no call comes and turns false
    // for good after one call made while the sheet was still open.
    bool sheetWasClosing = true;  // whether every call came after the sheet had closed
};

}  // namespace

// Each test opens the sheet over a fresh root sized 400×800 and checks both the chips shown and
// when the callback fires.
class ModeSheetTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> root_;
    Picks picks_;

    // The callback looks up the sheet by its object name at call time, so a sheet already deleted
    // counts as not closing; the return value is the last overlay opened, or null when it is
    // missing or is not a BottomSheet.
    kit::BottomSheet* open(std::optional<QString> current, std::optional<QString> title = std::nullopt) {
        auto onPick = [this](const QString& id) {
            picks_.ids << id;
            auto* sheet = root_->findChild<kit::BottomSheet*>(QStringLiteral("modeSheet"));
            picks_.sheetWasClosing = picks_.sheetWasClosing && sheet && sheet->isClosing();
        };
        if (title) app::showModeSheet(root_.get(), onPick, current, *title);
        else app::showModeSheet(root_.get(), onPick, current);
        const auto open = kit::Overlay::openIn(root_.get());
        return open.isEmpty() ? nullptr : qobject_cast<kit::BottomSheet*>(open.last());
    }
    // Chips come back in findChildren order, which the tests compare against the table order of
    // app::recModes().
    static QList<app::ModeChip*> chips(kit::BottomSheet* sheet) { return sheet->findChildren<app::ModeChip*>(); }

private slots:
    void initTestCase() { kit::motion().scale = 0; }
    void init() {
        // Picks are reset so each data row starts from no calls and a true flag.
        picks_ = {};
        root_ = std::make_unique<QWidget>();
        kit::markOverlayRoot(root_.get());
        root_->resize(400, 800);
        root_->show();
    }
    void cleanup() { root_.reset(); }

    // With no current mode the default title shows, no subtitle appears, and each chip keeps its
    // mode's own icon.
    void withoutCurrentTheEightModesInTableOrderUnmarked() {
        kit::BottomSheet* sheet = open(std::nullopt);
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<kit::TextLabel*>(QStringLiteral("title"))->text(), QStringLiteral("Что записываем?"));
        QVERIFY(!sheet->findChild<kit::TextLabel*>(QStringLiteral("subtitle")));
        QStringList shown, icons, expectedIcons;
        for (app::ModeChip* c : chips(sheet)) {
            QVERIFY(!c->isCurrent());
            shown << c->modeId();
            icons << c->leadingIcon();
        }
        for (const app::RecMode& m : app::recModes()) expectedIcons << m.icon;
        QCOMPARE(shown, (QStringList{"lesson", "lecture", "seminar", "meeting", "call", "interview", "sales", "tutor"}));
        QCOMPARE(icons, expectedIcons);
        // The chips wrap inside the sheet's width rather than running off its side.
        for (app::ModeChip* c : chips(sheet)) QVERIFY(sheet->rect().contains(c->mapTo(sheet, c->rect().bottomRight())));
    }

    void theCurrentModeIsCheckedAndOutlinedAndTappingItPicksIt() {
        // Passing a current mode and a title here also brings up the subtitle.
        kit::BottomSheet* sheet = open(QStringLiteral("call"), QStringLiteral("Тип записи"));
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<kit::TextLabel*>(QStringLiteral("title"))->text(), QStringLiteral("Тип записи"));
        auto* subtitle = sheet->findChild<kit::TextLabel*>(QStringLiteral("subtitle"));
        QVERIFY(subtitle);
        QCOMPARE(subtitle->text(), QStringLiteral("Орви перепишет итог под выбранный тип"));
        auto* call = sheet->findChild<app::ModeChip*>(QStringLiteral("mode:call"));
        QVERIFY(call && call->isCurrent());
        // The current chip shows a check in place of its mode icon; no other chip shows it.
        QCOMPARE(call->leadingIcon(), QStringLiteral("check"));
        for (app::ModeChip* c : chips(sheet))
            if (c != call) QVERIFY(!c->isCurrent() && c->leadingIcon() != QStringLiteral("check"));

        // The outline is drawn in the mode's colour, at the chip's middle height on its left edge; another chip
        // keeps the plain line.
        const QColor colour = app::modeById(QStringLiteral("call")).color;
        const QImage marked = testing::paintOf(call);
        // The pixel sampled is x = 0 at half the chip's height, matched within 40 of the mode
        // colour.
        QVERIFY(testing::near(marked.pixelColor(0, marked.height() / 2), colour, 40));
        auto* lecture = sheet->findChild<app::ModeChip*>(QStringLiteral("mode:lecture"));
        const QImage plain = testing::paintOf(lecture);
        QVERIFY(!testing::near(plain.pixelColor(0, plain.height() / 2), app::modeById(QStringLiteral("lecture")).color, 40));

        QTest::mouseClick(call, Qt::LeftButton);
        // Picks are read right after the click with no wait, so the callback runs during the
        // click, and the flag shows the sheet was already closing by then.
        QCOMPARE(picks_.ids, QStringList{QStringLiteral("call")});
        QVERIFY(picks_.sheetWasClosing);
        QTRY_VERIFY(kit::Overlay::openIn(root_.get()).isEmpty());
    }

    // Each row closes the sheet a different way, none of them by a chip.
    void closingItAnyOtherWayCallsNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("a click on the scrim") << "scrim";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("dragged down by its handle") << "drag";
    }
    void closingItAnyOtherWayCallsNothing() {
        QFETCH(QString, how);
        kit::BottomSheet* sheet = open(QStringLiteral("lecture"));
        QVERIFY(sheet);
        if (how == QLatin1String("scrim")) {
            // A point 5 px below the top of the sheet widget at its middle, which this row treats
            // as a click on the scrim.
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 5));
        } else if (how == QLatin1String("esc")) {
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else {
            // The handle is pressed at its centre, moved 700 px down with the left button held,
            // and released there; the move event is built and sent by hand so that it carries the
            // held button.
            QWidget* h = sheet->handle();
            const QPoint at = h->rect().center();
            const QPoint to = at + QPoint(0, 700);
            QTest::mousePress(h, Qt::LeftButton, {}, at);
            QMouseEvent move(QEvent::MouseMove, QPointF(to), h->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(h, &move);
            QTest::mouseRelease(h, Qt::LeftButton, {}, to);
        }
        QTRY_VERIFY(kit::Overlay::openIn(root_.get()).isEmpty());
        // A short wait after the overlays are gone lets any late callback land before picks are
        // checked.
        QTest::qWait(20);
        QVERIFY(picks_.ids.isEmpty());
    }
};

QTEST_MAIN(ModeSheetTest)
#include "test_mode_sheet.moc"
