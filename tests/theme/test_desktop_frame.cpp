/*
 * Tests the frame that hosts the application's content on a desktop window. Below 760 px the
 * content fills the window; from 760 px it sits in a centred 640 px column; the shared wide flag
 * drops the column at once. A helper shows a dark-themed 1200 × 820 frame and waits for its first
 * backdrop draw, so the backdrop tests start from a known count of draws. Cleanup resets the wide
 * flag after each test, because it is state shared by every frame. Pixel checks read row 410,
 * beside and inside the column.
 */
#include "app/theme/desktop_frame.h"
#include "app/theme/theme.h"

#include <QtTest>
#include <memory>

namespace {

// A 1200 × 820 frame in the dark theme, shown and with its backdrop drawn; null when it never was.
std::unique_ptr<app::DesktopFrame> darkFrame(QWidget* content) {
    app::ThemeController::install();
    app::ThemeController::mode().set(QStringLiteral("dark"));
    auto frame = std::make_unique<app::DesktopFrame>(content);
    frame->resize(1200, 820);
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame.get())) {
        qWarning("window not exposed");
        return nullptr;
    }
    // Waiting for a first draw gives the tests a settled count; read earlier, a late first draw
    // would look like a redraw.
    if (!QTest::qWaitFor([&] { return frame->backdropDraws() > 0; }, 5000)) {
        qWarning("the frame drew no backdrop");
        return nullptr;
    }
    return frame;
}

}  // namespace

class DesktopFrameTest : public QObject {
    Q_OBJECT
private slots:
    // The wide flag is shared by every frame, so a row that sets it would otherwise carry it into
    // the next test.
    void cleanup() { app::DesktopFrame::wide().set(false); }

    void columnFromSevenSixty_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QRect>("child");
        QTest::newRow("759 fills the window") << 759 << false << QRect(0, 0, 759, 700);
        // The column is centred: (760 − 640) / 2 = 60 px on each side; at 1200 wide, (1200 − 640)
        // / 2 = 280.
        QTest::newRow("760 shows the centred 640 column") << 760 << false << QRect(60, 0, 640, 700);
        QTest::newRow("1200 centred column") << 1200 << false << QRect(280, 0, 640, 700);
        QTest::newRow("wide unframed at 1200") << 1200 << true << QRect(0, 0, 1200, 700);
        QTest::newRow("wide unframed at 760") << 760 << true << QRect(0, 0, 760, 700);
    }
    void columnFromSevenSixty() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(QRect, child);
        auto* content = new QWidget;
        app::DesktopFrame frame(content);
        app::DesktopFrame::wide().set(wide);
        frame.resize(width, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(content->geometry(), child);
        // The frame counts as framed only when the flag is off and the window is at least 760 px
        // wide.
        QCOMPARE(frame.framed(), !wide && width >= 760);
    }

    void wideFlagRelayoutsAtOnce() {
        auto* content = new QWidget;
        app::DesktopFrame frame(content);
        frame.resize(1280, 820);
        frame.show();
        // No wait follows the flag changes, so the relayout must happen inside the set call
        // itself.
        QCOMPARE(content->width(), 640);
        app::DesktopFrame::wide().set(true);
        QCOMPARE(content->width(), 1280);
        app::DesktopFrame::wide().set(false);
        QCOMPARE(content->width(), 640);
    }

    // The backdrop is drawn again only when it changes (theme, size); a repaint inside the column is the
    // scaffold fill alone.
    void backdropRedrawnOnlyWhenItChanges() {
        auto* content = new QWidget;
        const auto shown = darkFrame(content);
        QVERIFY(shown);
        app::DesktopFrame& frame = *shown;
        const int first = frame.backdropDraws();
        // A repaint inside the column must not count as a backdrop draw.
        content->repaint(QRect(100, 100, 120, 120));
        QCOMPARE(frame.backdropDraws(), first);
        const QImage dark = frame.grab().toImage();

        app::ThemeController::mode().set(QStringLiteral("light"));
        // The redraw after a theme change may come later, through the event loop, so the check
        // retries.
        QTRY_VERIFY(frame.backdropDraws() > first);
        const QImage light = frame.grab().toImage();
        // x 2 lies left of the column, in the backdrop, which differs between the two themes.
        QVERIFY(dark.pixel(2, 410) != light.pixel(2, 410));  // the backdrop beside the column
        // 280 + 320 = 600 is the column's centre at 1200 wide, where the scaffold colour shows.
        QCOMPARE(light.pixel(280 + 320, 410), app::ThemeController::scaffoldColor().rgb());

        const int themed = frame.backdropDraws();
        frame.resize(1000, 820);
        QTRY_VERIFY(frame.backdropDraws() > themed);
        // At 1000 wide the column starts at (1000 − 640) / 2 = 180, so x 179 is the edge line in
        // the light edge colour.
        QCOMPARE(frame.grab().toImage().pixel(180 - 1, 410), QColor(app::frame_style::kEdgeLight).rgb());
    }

    // On both sides the shadow is darkest at the column's edge and fades out over its blur width.
    void shadowFadesAwayFromTheColumn() {
        using app::frame_style::kShadowBlur;
        const auto frame = darkFrame(new QWidget);
        QVERIFY(frame);
        const QImage shot = frame->grab().toImage();
        const auto lightness = [&](int x) { return QColor(shot.pixel(x, 410)).lightness(); };
        for (int side : {-1, 1}) {
            // The left edge line is at 279, just before the column's first pixel; the right one at
            // 920, just after its last.
            const int edge = side < 0 ? 280 - 1 : 280 + 640;  // the one-pixel edge line beside the column
            const auto at = [&](int d) { return lightness(edge + side * d); };
            // Lightness must rise with distance: 2 px from the edge, then half the blur width,
            // then beyond it.
            QVERIFY2(at(2) < at(kShadowBlur / 2), side < 0 ? "left" : "right");
            QVERIFY2(at(kShadowBlur / 2) < at(kShadowBlur + 4), side < 0 ? "left" : "right");
        }
    }
};

// QTEST_MAIN builds the application object the widgets need and runs each private slot; the _data
// slots feed their rows.
QTEST_MAIN(DesktopFrameTest)
#include "test_desktop_frame.moc"
