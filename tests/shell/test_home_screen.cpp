// The home screen over the real services against the fake backend: the layout by window width (1099 phone, 1100
// the three panes) and what it keeps across a switch, the start-up steps and their failures, the announcement of a
// finished summary in front and behind, support replies, and a tapped notice's target.
#include "app/ui/glass_nav.h"
#include "shell/home_rig.h"

#include <QStackedWidget>

using testing::HomeRig;

namespace {
QWidget* shownTab(app::HomeScreen* home) {
    auto* tabs = home->findChild<QStackedWidget*>(QStringLiteral("homeTabs"));
    return tabs ? tabs->currentWidget() : nullptr;
}
}  // namespace

class TestHomeScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::motion().scale = 0; }

    void layoutFollowsTheWindowWidth() {
        HomeRig rig;
        auto* home = rig.show(1099);
        QVERIFY(!home->wide());
        QVERIFY(home->glassNav());
        QVERIFY(!home->deskLayout());
        QTest::qWait(50);
        QVERIFY(!app::DesktopFrame::wide().value());

        // A tab chosen in the phone bar...
        auto entries = home->glassNav()->entries();
        QCOMPARE(entries.size(), 4);
        QTest::mouseClick(entries[2], Qt::LeftButton);
        QCOMPARE(home->tab(), 2);
        QCOMPARE(shownTab(home)->objectName(), QStringLiteral("tasksScreen"));
        QVERIFY(shownTab(home)->property("placeholder").toBool());

        // ... is the one the sidebar and the centre show at 1100.
        rig.frame->resize(1100, 800);
        QTRY_VERIFY(home->wide());
        QTRY_VERIFY(app::DesktopFrame::wide().value());
        QTRY_COMPARE(home->width(), 1100);
        QVERIFY(home->deskLayout() && home->sidebar() && home->centreNavigator());
        QVERIFY(!home->glassNav());
        QCOMPARE(home->sidebar()->current(), 2);
        QCOMPARE(shownTab(home)->objectName(), QStringLiteral("tasksScreen"));
        QTRY_COMPARE(home->sidebar()->width(), 232);
        QCOMPARE(home->deskLayout()->panel()->width(), 400);

        // Non-admin: five entries in this order.
        QStringList labels;
        for (auto* e : home->sidebar()->entries()) labels << e->label();
        QCOMPARE(labels, (QStringList{"Сегодня", "Записи", "Календарь", "Задачи", "Профиль"}));
        // An admin profile rebuilds the sidebar with "English" before "Профиль".
        app::Profile admin;
        admin.isAdmin = true;
        app::Repo::me().set(admin);
        labels.clear();
        for (auto* e : home->sidebar()->entries()) labels << e->label();
        QCOMPARE(labels, (QStringList{"Сегодня", "Записи", "Календарь", "Задачи", "English", "Профиль"}));

        // The calendar, chosen in the sidebar, stays shown in the phone layout with no bar entry marked.
        auto* calendar = home->sidebar()->entries()[2];
        QTest::mouseClick(calendar, Qt::LeftButton);
        QCOMPARE(home->tab(), 4);
        rig.frame->resize(1099, 800);
        QTRY_VERIFY(!home->wide());
        QTRY_VERIFY(!app::DesktopFrame::wide().value());
        QCOMPARE(shownTab(home)->objectName(), QStringLiteral("calendarScreen"));
        for (auto* e : home->glassNav()->entries()) QVERIFY(!e->isChecked());
        app::Repo::me().set(std::nullopt);
    }

    void desktopPagesOpenInTheCentreAndTabsReturnToTheFirstPage() {
        HomeRig rig;
        auto* home = rig.show(1280);
        QTRY_VERIFY(home->wide());
        auto* meeting = home->findChild<QAbstractButton*>(QStringLiteral("deskMeeting"));
        QVERIFY(meeting);
        QTest::mouseClick(meeting, Qt::LeftButton);
        QCOMPARE(home->centreNavigator()->depth(), 2);
        QCOMPARE(home->centreNavigator()->top()->objectName(), QStringLiteral("meetingScreen"));
        QCOMPARE(home->rootNavigator()->depth(), 1);  // sidebar and panel stay in place
        QTest::mouseClick(home->sidebar()->entries()[1], Qt::LeftButton);
        QCOMPARE(home->centreNavigator()->depth(), 1);
        QCOMPARE(home->tab(), 1);
    }

    void disposalClearsTheDesktopFlagAndTheSelectedShelf() {
        HomeRig rig;
        auto* home = rig.show(1280);
        QTRY_VERIFY(app::DesktopFrame::wide().value());
        app::Desk::shelf().set(QStringLiteral("some-shelf"));
        delete home;
        rig.home = nullptr;
        QVERIFY(!app::DesktopFrame::wide().value());
        QCOMPARE(app::Desk::shelf().value(), QStringLiteral("all"));
    }

    void startUpStepsRunInOrderAndFailuresStaySilent() {
        HomeRig rig;
        // The ping, the upcoming events and the pending uploads all fail once.
        rig.backend->failNext(QStringLiteral("/rest/v1/activity"), 1);
        rig.backend->failNext(QStringLiteral("/rest/v1/summaries"), 1);
        auto* home = rig.show(390);
        const QStringList before{"activity", "lifecycle", "me", "sizes", "uploads", "outbox", "notification",
                                 "afterFrame", "recordings", "tasks", "support", "events"};
        // The update check comes after the first frame, behind every other step.
        QCOMPARE(home->startupSteps().mid(0, before.size()), before);
        QTRY_COMPARE(home->startupSteps().size(), before.size() + 1);
        QCOMPARE(home->startupSteps().last(), QStringLiteral("update"));
        QVERIFY(rig.watching());
        QTRY_VERIFY(rig.backend->count("POST", QStringLiteral("/rest/v1/activity")) >= 1);
        QVERIFY(rig.backend->count("GET", QStringLiteral("/rest/v1/summaries")) >= 1);
        QVERIFY(rig.snacks()->texts().isEmpty());
        QCOMPARE(home->rootNavigator()->depth(), 1);

        // Back in front: the ping again.
        const int pings = rig.backend->count("POST", QStringLiteral("/rest/v1/activity"));
        core::Lifecycle::instance().setInFront(false);
        core::Lifecycle::instance().setInFront(true);
        QTRY_COMPARE(rig.backend->count("POST", QStringLiteral("/rest/v1/activity")), pings + 1);
    }

    void aFinishedSummaryIsAnnounced() {
        HomeRig rig;
        const QString done = rig.addRecording(QStringLiteral("Старая"), QStringLiteral("ready"));
        const QString id = rig.addRecording(QStringLiteral("Планёрка"), QStringLiteral("processing"));
        auto* home = rig.show(1280);
        QVERIFY(rig.watching());
        // The first list announces nothing, not even its ready rows.
        QVERIFY(rig.snacks()->texts().isEmpty());

        rig.backend->updateRow(QStringLiteral("recordings"), id, {{"status", "ready"}});
        QTRY_COMPARE(rig.snacks()->texts(), QStringList{QStringLiteral("Итог готов: Планёрка")});
        auto* bar = rig.snacks()->bars().first();
        QVERIFY(bar->persistent());
        QCOMPARE(bar->actionText(), QStringLiteral("Открыть"));
        QVERIFY(rig.notices.shown.isEmpty());
        QVERIFY(rig.snacks()->triggerAction(QStringLiteral("Итог готов: Планёрка")));
        QTRY_COMPARE(home->centreNavigator()->depth(), 2);
        QCOMPARE(home->centreNavigator()->top()->objectName(), QStringLiteral("recordingScreen"));
        QCOMPARE(home->centreNavigator()->top()->property("recordingId").toString(), id);

        // Not in front: the desktop notice instead, no snack bar. Leaving "ready" and coming back announces again.
        rig.snacks()->clear();
        core::Lifecycle::instance().setInFront(false);
        rig.backend->updateRow(QStringLiteral("recordings"), done, {{"status", "processing"}});
        QTest::qWait(300);
        rig.backend->updateRow(QStringLiteral("recordings"), done, {{"status", "ready"}});
        QTRY_COMPARE(rig.notices.shown.size(), 1);
        QCOMPARE(rig.notices.shown[0].title, QStringLiteral("Итог готов"));
        QCOMPARE(rig.notices.shown[0].text, QStringLiteral("Старая"));
        QVERIFY(rig.snacks()->texts().isEmpty());
        core::Lifecycle::instance().setInFront(true);
    }

    void onlyTheLastNewSupportReplyIsAnnounced() {
        HomeRig rig;
        auto reply = [&](const QString& text) {
            rig.backend->insertRow(QStringLiteral("support_messages"),
                                   QJsonObject{{"user_id", rig.uid}, {"direction", "out"}, {"text", text}});
        };
        reply(QStringLiteral("старый ответ"));
        rig.show(390);
        QVERIFY(rig.watching());
        QVERIFY(rig.snacks()->texts().isEmpty());
        reply(QStringLiteral("новый ответ"));
        QTRY_COMPARE(rig.snacks()->texts(), QStringList{QStringLiteral("Ответ поддержки: новый ответ")});
        QVERIFY(rig.snacks()->bars().first()->persistent());
        QVERIFY(rig.snacks()->triggerAction(QStringLiteral("Ответ поддержки: новый ответ")));
        QTRY_COMPARE(rig.home->rootNavigator()->top()->objectName(), QStringLiteral("supportScreen"));
    }

    void aTappedNoticeOpensItsTargetOnce() {
        HomeRig rig;
        app::Notifications::openRecording.set(QStringLiteral("support"));
        auto* home = rig.show(390);
        QTRY_COMPARE(home->rootNavigator()->depth(), 2);
        QCOMPARE(home->rootNavigator()->top()->objectName(), QStringLiteral("supportScreen"));
        QVERIFY(!app::Notifications::openRecording.value());
        QTest::qWait(100);
        QCOMPARE(home->rootNavigator()->depth(), 2);
        // Tapped later: a recording id opens its screen.
        app::Notifications::openRecording.set(QStringLiteral("rec-7"));
        QCOMPARE(home->rootNavigator()->depth(), 3);
        QCOMPARE(home->rootNavigator()->top()->property("recordingId").toString(), QStringLiteral("rec-7"));
        QVERIFY(!app::Notifications::openRecording.value());
    }

    void thePhoneOrbOpensTheRecordPage() {
        HomeRig rig;
        auto* home = rig.show(390);
        auto* orb = home->glassNav()->orbButton();
        QTest::mouseClick(orb, Qt::LeftButton);
        QTRY_COMPARE(home->rootNavigator()->depth(), 2);
        QCOMPARE(home->rootNavigator()->top()->objectName(), QStringLiteral("recordScreen"));
        QCOMPARE(home->rootNavigator()->top()->property("mode").toString(), QStringLiteral("meeting"));
    }
};

int main(int argc, char** argv) {
    testing::isolateHome();
    QApplication app(argc, argv);
    TestHomeScreen t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_home_screen.moc"
