// The kit's interactive controls report what the user did, once.
#include "kit/chip.h"
#include "kit/choice.h"
#include "kit/drop_down.h"
#include "kit/list_row.h"
#include "kit/on_screen.h"
#include "kit/progress.h"
#include "kit/refresh.h"
#include "kit/swipe_row.h"
#include "kit/text.h"
#include "support/coro_test.h"

#include <QAbstractItemView>
#include <cstdlib>
#include <QSignalSpy>
#include <QtTest>
#include <qcoro/qcorotimer.h>

class KitControls : public QObject {
    Q_OBJECT

private slots:
    // A motion scale of zero lets positions be checked right after each call. The spinner case
    // raises it to 1 for its own run and sets it back.
    void initTestCase() { kit::motion().scale = 0; }

    void swipeDismissesOnlyWhereAllowed() {
        kit::SwipeRow row(new QWidget);
        row.resize(300, 60);
        // A side set to nullopt takes no swipe. The StartToEnd swipe below dismisses nothing,
        // while EndToStart still dismisses.
        row.setSide(kit::SwipeRow::Direction::StartToEnd, std::nullopt);
        QSignalSpy dismissed(&row, &kit::SwipeRow::dismissed);
        row.swipe(kit::SwipeRow::Direction::StartToEnd);
        QCOMPARE(dismissed.count(), 0);
        row.swipe(kit::SwipeRow::Direction::EndToStart);
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(dismissed.first().first().value<kit::SwipeRow::Direction>(), kit::SwipeRow::Direction::EndToStart);
        // A dismissal slides the content by the full row width of 300 to the left, and restore()
        // brings it back to 0.
        QCOMPARE(row.content()->x(), -300);
        row.restore();
        QCOMPARE(row.content()->x(), 0);
    }

    void refreshRunsOnceAtATime() {
        kit::RefreshArea area;
        int runs = 0;
        area.setOnRefresh([&]() -> QCoro::Task<> {
            ++runs;
            QTimer t;
            t.setSingleShot(true);
            t.start(0);
            // Awaiting the zero-length timer suspends the handler, so the first refresh is still
            // running when the second is asked for.
            co_await t;
        });
        auto first = area.refresh();
        QVERIFY(area.refreshing());
        auto second = area.refresh();  // asked for while one runs: ignored
        // The ignored request is driven to its end first. The count of 1 afterwards shows it never
        // reached the handler.
        testing::run(std::move(second));
        testing::run(std::move(first));
        QCOMPARE(runs, 1);
        QVERIFY(!area.refreshing());
        // F5 starts a refresh too. It runs asynchronously, hence the polling comparisons.
        QTest::keyClick(&area, Qt::Key_F5);
        QTRY_COMPARE(runs, 2);
        QTRY_VERIFY(!area.refreshing());
    }

    void refreshFailureReachesTheCaller() {
        kit::RefreshArea area;
        area.setOnRefresh([]() -> QCoro::Task<> {
            throw std::runtime_error("offline");
            co_return;
        });
        // An exception thrown in the handler comes out of awaiting refresh(), and refreshing() is
        // cleared even so.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testing::run(area.refresh()));
        QVERIFY(!area.refreshing());
    }

    // The list of a drop-down opens as one opaque panel: its edges are the card fill or its outline, nothing
    // see-through or darker along the top.
    void aDropDownsListIsOneSolidPanel() {
        QWidget window;
        window.resize(300, 400);
        auto* hours = new kit::DropDown(&window);
        hours->addItems({QStringLiteral("07:00"), QStringLiteral("08:00"), QStringLiteral("09:00")});
        hours->setGeometry(20, 20, 120, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        hours->showPopup();
        // The list view's top-level window is the popup panel.
        QWidget* popup = hours->view()->window();
        QTRY_VERIFY(popup->isVisible());
        const QImage shot = popup->grab().toImage();
        const QColor card = kit::color(kit::Role::Card), line = kit::color(kit::Role::Line);
        // Colours count as near when the sum of the channel differences stays under 24. For
        // example, (250,250,250) against (255,255,255) gives 15 and passes.
        auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
        };
        // Samples the top four rows at the middle column. Each pixel must be fully opaque and
        // close to the card fill or the outline colour.
        for (int y = 0; y < 4; ++y) {
            const QColor c = shot.pixelColor(shot.width() / 2, y);
            QVERIFY2(c.alpha() == 255 && (near(c, card) || near(c, line)), qPrintable(QStringLiteral("row %1: %2").arg(y).arg(c.name(QColor::HexArgb))));
        }
        hours->hidePopup();
    }

    void menuOpensWhereItFitsInTheWindow_data() {
        QTest::addColumn<QRect>("button");
        QTest::addColumn<QPoint>("expected");
        // A window of 420 × 800 and a menu of 220 × 300.
        QTest::newRow("room on the right: from the button's left edge, under it") << QRect(20, 10, 40, 40) << QPoint(20, 50);
        // From x 380, a menu 220 wide would reach 600, past 420. Aligning the right edges gives
        // 420-220 = 200.
        QTest::newRow("at the right edge: right edges aligned") << QRect(380, 10, 40, 40) << QPoint(200, 50);
        // Below the button the menu would reach 780+300 = 1080, past 800, so it opens above:
        // 740-300 = 440.
        QTest::newRow("near the bottom: above the button") << QRect(380, 740, 40, 40) << QPoint(200, 440);
    }
    void menuOpensWhereItFitsInTheWindow() {
        QFETCH(QRect, button);
        QFETCH(QPoint, expected);
        QCOMPARE(kit::MenuButton::menuPlace(button, QSize(220, 300), QRect(0, 0, 420, 800)), expected);
    }

    void aMenuAtTheWindowsRightEdgeOpensInsideIt() {
        QWidget window;
        window.resize(420, 600);
        auto* more = new kit::MenuButton(QStringLiteral("more_vert"), QStringLiteral("Ещё"), &window);
        // Puts the button 4 px in from the window's right edge, where a menu aligned to the
        // button's left edge would run out.
        more->move(420 - more->width() - 4, 8);
        more->addEntry(QStringLiteral("Поделиться транскриптом"), 1);
        more->addEntry(QStringLiteral("Положить на полку"), 2);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(more->entries()->isVisible());
        // The window's rectangle in global coordinates, since the menu is its own top-level widget
        // placed on the screen.
        const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
        QVERIFY2(inside.contains(more->entries()->geometry()), "the menu runs past the window");
        more->entries()->close();
    }

    void menuEntriesCarryValues() {
        kit::MenuButton menu(QStringLiteral("more_vert"), QStringLiteral("Ещё"));
        menu.addEntry(QStringLiteral("Переименовать"), QStringLiteral("rename"));
        menu.addEntry(QStringLiteral("Удалить"), QStringLiteral("delete"))->setEnabled(false);
        QSignalSpy chosen(&menu, &kit::MenuButton::triggered);
        QVERIFY(menu.triggerValue(QStringLiteral("rename")));
        // triggerValue fails and emits nothing for a disabled entry or an unknown value, so only
        // "rename" is signalled.
        QVERIFY(!menu.triggerValue(QStringLiteral("delete")));
        QVERIFY(!menu.triggerValue(QStringLiteral("none")));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first(), QVariant(QStringLiteral("rename")));
    }

    void choicesSignalRealChangesOnly() {
        kit::TabBar tabs({QStringLiteral("Конспект"), QStringLiteral("Задачи")});
        QSignalSpy changed(&tabs, &kit::TabBar::currentChanged);
        // 0 is already current and 5 lies past the two labels, so only setCurrent(1) signals a
        // change.
        tabs.setCurrent(0);
        tabs.setCurrent(5);
        tabs.setCurrent(1);
        QCOMPARE(changed.count(), 1);
        // A plain chip toggles to checked on a click, while an Action chip stays unchecked.
        kit::Chip chip(QStringLiteral("Лекции"));
        chip.click();
        QVERIFY(chip.isChecked());
        kit::Chip action(QStringLiteral("Новая полка"), kit::Chip::Kind::Action);
        action.click();
        QVERIFY(!action.isChecked());
    }

    void aClickPicksTheOptionUnderIt() {
        const QStringList labels = {QStringLiteral("Система"), QStringLiteral("Светлая"), QStringLiteral("Тёмная")};
        kit::TabBar tabs(labels);
        kit::SegmentedControl segments(labels);
        kit::TabBar scrolling(labels);
        scrolling.setScrollable(true);
        scrolling.resize(300, scrolling.height());
        // Past the last tab of a scrolling bar there is nothing to pick.
        QTest::mouseClick(&scrolling, Qt::LeftButton, {}, QPoint(299, scrolling.height() / 2));
        QCOMPARE(scrolling.current(), 0);
        for (kit::OptionRow* row : QList<kit::OptionRow*>{&tabs, &segments, &scrolling}) {
            row->resize(300, row->height());
            QSignalSpy changed(row, &kit::OptionRow::currentChanged);
            // In a scrolling bar each tab is as wide as its label, so the last one starts before two thirds.
            const int last = row == &scrolling ? row->sizeHint().width() - 5 : 295;
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(last, row->height() / 2));
            QCOMPARE(row->current(), 2);
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(last, row->height() / 2));
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, row->height() / 2));
            QCOMPARE(row->current(), 0);
            QCOMPARE(changed.count(), 2);  // the second click on the current option changed nothing
            // After shrinking to a single label, index 0 is still the current one.
            row->setLabels({QStringLiteral("Одна")});
            QCOMPARE(row->current(), 0);
        }
    }

    void barFillTakesItsInkOnTheLineTrack() {
        kit::ProgressBar bar;
        bar.setFixedSize(70, 6);
        bar.setValue(0.5);
        bar.setInk(QColor(Qt::red));
        auto pixel = [&](int x) { return bar.grab().toImage().pixelColor(x, 3); };
        // 70 px at value 0.5 fills up to x 35, so x 17 shows the ink and x 52 shows the
        // line-coloured track. Row 3 is the middle of the 6 px height.
        QCOMPARE(pixel(17), QColor(Qt::red));
        QCOMPARE(pixel(52), kit::color(kit::Role::Line));
        // A value above 1 is clamped to 1.0.
        bar.setValue(1.7);
        QCOMPARE(bar.value(), std::optional<double>(1.0));
    }

    // A spinner steps alone over a copy of what lies beneath it, and stops while no window is on screen.
    void aSpinnerTurnsAloneAndOnlyWhileAWindowIsOnScreen() {
        kit::motion().scale = 1;
        // Counts the window's own paints, to show that the spinner's steps never repaint what lies
        // beneath it.
        struct Beneath : QWidget {
            int paints = 0;
            void paintEvent(QPaintEvent*) override { ++paints; }
        } window;
        auto* ring = new kit::ProgressRing(20, 2, &window);
        ring->move(30, 30);
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(kit::onScreen().value());
        QVERIFY(kit::Ticker::ticking(ring));
        // Counts the paint events that reach the ring, one per spinner step.
        struct Count : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) ++paints;
                return false;
            }
        } steps;
        ring->installEventFilter(&steps);
        QTRY_VERIFY(steps.paints >= 3);
        const int beneath = window.paints;
        QTRY_VERIFY(steps.paints >= 8);
        // Five or more steps later, the window beneath has not been painted again.
        QCOMPARE(window.paints, beneath);

        // Minimizing takes the only window off screen, so the ticker stops. Restoring starts it
        // again.
        window.showMinimized();
        QTRY_VERIFY(!kit::onScreen().value());
        QVERIFY(!kit::Ticker::ticking(ring));
        window.showNormal();
        QTRY_VERIFY(kit::onScreen().value());
        QTRY_VERIFY(kit::Ticker::ticking(ring));
        // hide() takes effect at once, with no polling needed.
        window.hide();
        QVERIFY(!kit::onScreen().value());
        QVERIFY(!kit::Ticker::ticking(ring));
        kit::motion().scale = 0;
    }

    void labelCutsAfterItsLines() {
        kit::TextLabel label(QStringLiteral("Очень длинное описание записи, которое не помещается в две строки и должно "
                                            "закончиться многоточием"),
                             kit::text(14));
        label.setMaxLines(1);
        // Heights are measured for a width of 160, where this text needs more than two lines.
        const int one = label.heightForWidth(160);
        label.setMaxLines(2);
        const int two = label.heightForWidth(160);
        // Two lines must be taller than one, and at most twice as tall.
        QVERIFY(two > one && two <= 2 * one);
        label.resize(160, two);
        label.grab();
        // At two lines and 160 px wide, the painted text is cut short.
        QVERIFY(label.elided());
        // A limit of 0 lifts the cap, so the full text is taller than two lines. At width 2000 it
        // fits and is not cut.
        label.setMaxLines(0);
        QVERIFY(label.heightForWidth(160) > two);
        label.resize(2000, label.heightForWidth(2000));
        label.grab();
        QVERIFY(!label.elided());
    }
};

QTEST_MAIN(KitControls)
#include "test_kit_controls.moc"
