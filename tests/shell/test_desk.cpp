// The desktop state: used widths from wanted widths and the window, the drag limits, stored widths read back
// after a restart (clamped, a bad value ignored), the splitters' drag and double click, and the panel's scope.
#include "app/assistant/orvi_panel.h"
#include "app/shell/desk_layout.h"
#include "app/shell/desk_rec_bar.h"
#include "app/shell/desk_sidebar.h"
#include "app/shell/desk_splitter.h"
#include "app/ui/desk.h"
#include "core/preferences.h"
#include "kit/progress.h"
#include "support/coro_test.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using app::Desk;

class TestDesk : public QObject {
    Q_OBJECT
    QTemporaryDir prefs_;

private slots:
    // Each test row starts from an empty preferences folder and the default widths. The temporary
    // folder lives as long as the test object, so keys from the previous row are removed one by
    // one rather than by making a new folder.
    void init() {
        core::Preferences::instance().useFolder(prefs_.path());
        for (const QString& k : core::Preferences::instance().keys()) core::Preferences::instance().remove(k);
        Desk::reset();
    }

    void usedWidths_data() {
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("chat");
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("usedSide");
        QTest::addColumn<double>("usedChat");
        // The used panel width is the smaller of the wanted width and the window minus the
        // sidebar's 190 minimum and the centre's 460. Here 1100 - 190 - 460 = 450, so 400 is kept.
        // The sidebar then gets at most 1100 - 400 - 460 = 240, which keeps 232.
        QTest::newRow("defaults at 1100") << 232.0 << 400.0 << 1100.0 << 232.0 << 400.0;
        // The panel gets min(720, 1100 - 190 - 460) = 450. The sidebar gets min(380, 1100 - 450 -
        // 460) = 190.
        QTest::newRow("widest wanted at 1100: panel first, sidebar the rest") << 380.0 << 720.0 << 1100.0 << 190.0 << 450.0;
        QTest::newRow("widest wanted at 1920") << 380.0 << 720.0 << 1920.0 << 380.0 << 720.0;
        // The panel's room is 800 - 190 - 460 = 150, which is below its 320 minimum, so 320 is
        // used. The sidebar's room, 800 - 320 - 460 = 20, likewise gives way to 190, and the sum
        // overflows the window.
        QTest::newRow("a window too narrow keeps the minimums") << 300.0 << 500.0 << 800.0 << 190.0 << 320.0;
    }
    void usedWidths() {
        QFETCH(double, side);
        QFETCH(double, chat);
        QFETCH(double, w);
        QFETCH(double, usedSide);
        QFETCH(double, usedChat);
        Desk::sideW().set(side);
        Desk::chatW().set(chat);
        QCOMPARE(Desk::chatFor(w), usedChat);
        QCOMPARE(Desk::sideFor(w), usedSide);
        // What is wanted is not changed by a narrow window.
        QCOMPARE(Desk::sideW().value(), side);
        QCOMPARE(Desk::chatW().value(), chat);
    }

    // Both drags start from the defaults, sidebar 232 and panel 400. The sidebar adds dx and the
    // panel subtracts it, since a move to the right narrows the panel. Each result is clamped to
    // its own range and to what the window leaves the centre.
    void dragLimits_data() {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("chat");
        // The sidebar is clamped up to 190. The panel gets 1400 - 232 - 460 = 708, not its 720
        // maximum.
        QTest::newRow("far left: sidebar 190, panel up to where the centre keeps 460") << 1400.0 << -1000.0 << 190.0 << 708.0;
        QTest::newRow("far right: sidebar 380, panel 320") << 1600.0 << 1000.0 << 380.0 << 320.0;
        // At 1100 the sidebar may grow only to 1100 - 400 - 460 = 240, short of its 380 maximum.
        QTest::newRow("far right at 1100: the centre keeps 460") << 1100.0 << 1000.0 << 240.0 << 320.0;
        QTest::newRow("a small move") << 1400.0 << 10.0 << 242.0 << 390.0;
    }
    void dragLimits() {
        QFETCH(double, w);
        QFETCH(double, dx);
        QFETCH(double, side);
        QFETCH(double, chat);
        QCOMPARE(Desk::dragSide(w, dx), side);
        QCOMPARE(Desk::dragChat(w, dx), chat);
    }

    void storedWidthsSurviveARestart_data() {
        QTest::addColumn<QJsonValue>("side");
        QTest::addColumn<QJsonValue>("chat");
        QTest::addColumn<double>("wantSide");
        QTest::addColumn<double>("wantChat");
        QTest::newRow("as stored") << QJsonValue(300.0) << QJsonValue(500.0) << 300.0 << 500.0;
        // Stored 1000 is clamped to the sidebar's 380 maximum, and stored 100 to the panel's 320
        // minimum.
        QTest::newRow("out of range is clamped") << QJsonValue(1000.0) << QJsonValue(100.0) << 380.0 << 320.0;
        QTest::newRow("missing gives the defaults") << QJsonValue(QJsonValue::Undefined) << QJsonValue(QJsonValue::Undefined) << 232.0 << 400.0;
        // A string and a boolean are not read as widths, so the defaults stand.
        QTest::newRow("not a number gives the defaults") << QJsonValue(QStringLiteral("wide")) << QJsonValue(true) << 232.0 << 400.0;
    }
    // Each row expects a fresh load. That relies on init's Desk::reset() clearing the once-per-run
    // guard that the last check exercises.
    void storedWidthsSurviveARestart() {
        QFETCH(QJsonValue, side);
        QFETCH(QJsonValue, chat);
        QFETCH(double, wantSide);
        QFETCH(double, wantChat);
        auto& p = core::Preferences::instance();
        if (!side.isUndefined()) p.set(QStringLiteral("desk_side_w"), side);
        if (!chat.isUndefined()) p.set(QStringLiteral("desk_chat_w"), chat);
        // A fresh process reads the file again.
        p.useFolder(prefs_.path());
        testing::run(Desk::loadSizes());
        QCOMPARE(Desk::sideW().value(), wantSide);
        QCOMPARE(Desk::chatW().value(), wantChat);
        // Once per run: a second load does not read again.
        p.set(QStringLiteral("desk_side_w"), 200.0);
        testing::run(Desk::loadSizes());
        QCOMPARE(Desk::sideW().value(), wantSide);
    }

    void splitterDragStoresAtTheEndAndDoubleClickResets() {
        QWidget window;
        window.resize(1400, 800);
        auto* side = new app::DeskSplitter(app::DeskSplitter::Pane::Sidebar, &window);
        side->setGeometry(232, 0, 7, 800);
        auto* chat = new app::DeskSplitter(app::DeskSplitter::Pane::Chat, &window);
        chat->setGeometry(993, 0, 7, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The press at x 3 and the move to x 43 make a drag of 40 px, so 232 becomes 272.
        QTest::mousePress(side, Qt::LeftButton, {}, QPoint(3, 100));
        QTest::mouseMove(side, QPoint(43, 100));
        QCOMPARE(Desk::sideW().value(), 272.0);
        QVERIFY(side->dragging());
        // Nothing is stored during the drag.
        QVERIFY(!core::Preferences::instance().contains(QStringLiteral("desk_side_w")));
        QTest::mouseRelease(side, Qt::LeftButton, {}, QPoint(43, 100));
        QVERIFY(!side->dragging());
        QCOMPARE(core::Preferences::instance().value(QStringLiteral("desk_side_w")).toDouble(), 272.0);
        QCOMPARE(core::Preferences::instance().value(QStringLiteral("desk_chat_w")).toDouble(), 400.0);

        // The panel's splitter: to the right narrows the panel.
        QTest::mousePress(chat, Qt::LeftButton, {}, QPoint(3, 100));
        // A 50 px move to the right takes the panel from 400 to 350.
        QTest::mouseMove(chat, QPoint(53, 100));
        QTest::mouseRelease(chat, Qt::LeftButton, {}, QPoint(53, 100));
        QCOMPARE(Desk::chatW().value(), 350.0);
        QCOMPARE(core::Preferences::instance().value(QStringLiteral("desk_chat_w")).toDouble(), 350.0);

        // A double click on either splitter restores that pane's default and stores it at once.
        QTest::mouseDClick(side, Qt::LeftButton, {}, QPoint(3, 100));
        QCOMPARE(Desk::sideW().value(), 232.0);
        QCOMPARE(core::Preferences::instance().value(QStringLiteral("desk_side_w")).toDouble(), 232.0);
        QTest::mouseDClick(chat, Qt::LeftButton, {}, QPoint(3, 100));
        QCOMPARE(Desk::chatW().value(), 400.0);
        QCOMPARE(core::Preferences::instance().value(QStringLiteral("desk_chat_w")).toDouble(), 400.0);
    }

    // The sidebar is given no parent of its own; DeskLayout takes all three panes into the window.
    void layoutUsesTheWindowWidth() {
        // The row sits in a narrower parent than the window: the widths still follow the window.
        QWidget window;
        window.resize(1100, 700);
        Desk::sideW().set(380);
        Desk::chatW().set(720);
        auto* sidebar = new app::DeskSidebar({});
        auto* centre = new QWidget;
        auto* panel = new QWidget;
        auto* row = new app::DeskLayout(sidebar, centre, panel, &window);
        row->setGeometry(0, 0, 1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(sidebar->width(), 190);
        QCOMPARE(panel->width(), 450);
        // The centre takes what is left after the sidebar, the panel and 14 px of gaps: 1100 - 190
        // - 450 - 14 = 446.
        QCOMPARE(centre->width(), 1100 - 190 - 450 - 14);
        Desk::chatW().set(400);
        // No event-loop turn is needed: a change of the wanted width reaches the panel's size at
        // once.
        QCOMPARE(panel->width(), 400);
    }

    void levelMeterIsAFixedBarThatNeverSlides() {
        // Without a value the kit's bar would show its sliding segment; the meter always has one.
        app::DeskRecBar bar({});
        auto* meter = bar.findChild<kit::ProgressBar*>();
        QVERIFY(meter);
        // Equal minimum and maximum sizes pin the meter at 70 by 6 whatever the bar's layout
        // offers.
        QCOMPARE(meter->minimumSize(), QSize(70, 6));
        QCOMPARE(meter->maximumSize(), QSize(70, 6));
        QCOMPARE(meter->value(), std::optional<double>(0.0));
        QCOMPARE(bar.levelValue(), 0.0);
    }

    // The panel's scope follows a fixed order. An open recording wins with its own id. Next, a
    // selection that names a known folder gives "f:" and the folder id. Anything else gives
    // "library", including built-in views and an id such as "gone" that is in no folder.
    void panelScope() {
        QList<app::Folder> folders(1);
        folders[0].id = QStringLiteral("s1");
        auto rec = std::make_shared<app::Recording>();
        rec->id = QStringLiteral("r9");
        QCOMPARE(app::OrviPanel::scopeFor(rec, QStringLiteral("s1"), folders), QStringLiteral("r9"));
        QCOMPARE(app::OrviPanel::scopeFor(nullptr, QStringLiteral("s1"), folders), QStringLiteral("f:s1"));
        for (const char* s : {"all", "inbox", "fav", "gone"})
            QCOMPARE(app::OrviPanel::scopeFor(nullptr, QString::fromLatin1(s), folders), QStringLiteral("library"));
    }
};

// QTEST_MAIN builds the application and runs every private slot, with init before each and each
// data row separately. The moc include is required because the Q_OBJECT class is declared in this
// .cpp file.
QTEST_MAIN(TestDesk)
#include "test_desk.moc"
