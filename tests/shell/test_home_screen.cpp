// The home screen over the real services against the fake backend: the layout by window width (1099 phone, 1100
// the three panes) and what it keeps across a switch, the start-up steps and their failures, the announcement of a
// finished summary in front and behind, support replies, and a tapped notice's target.
#include "app/assistant/orvi_panel.h"
#include "app/data/delivery/outbox.h"
#include "app/organiser/tasks_screen.h"
#include "app/recording/record_screen.h"
#include "app/result/recording_screen.h"
#include "app/routes/routes.h"
#include "app/ui/glass_nav.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/start_sheet.h"
#include "plugins/fake_file_selector.h"
#include "shell/home_rig.h"

#include <QJsonDocument>
#include <QStackedWidget>

using testing::HomeRig;

namespace {
// The recording a recording screen was opened for; empty when the page is not one.
QString openedRecording(QWidget* page) {
    auto* screen = qobject_cast<app::RecordingScreen*>(page);
    return screen ? screen->recordingId() : QString();
}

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
        QVERIFY(qobject_cast<app::TasksScreen*>(shownTab(home)));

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

    void importsCarryTheirShelfAndMode() {
        HomeRig rig;
        app::Folder shelf;
        shelf.id = QStringLiteral("f1");
        shelf.name = QStringLiteral("Физика");
        shelf.color = QStringLiteral("#FF8A65");
        app::Repo::folders().set({shelf});
        // Every dialog picks the same file; each import makes one row from it.
        auto files = std::make_shared<plugins::FakeFileSelector>();
        files->openAnswer = QStringList{HomeRig::writeRecording(QStringLiteral("picked.m4a"))};
        engine::PluginRegistry::instance().set<plugins::FileSelector>(files);
        const auto unregister = qScopeGuard(
            [] { engine::PluginRegistry::instance().remove(QString::fromLatin1(plugins::FileSelector::kName)); });
        auto lastRow = [&] {
            const QJsonArray rows = rig.backend->rows(QStringLiteral("recordings"));
            return rows.isEmpty() ? QJsonObject() : rows.last().toObject();
        };
        auto rowCount = [&] { return rig.backend->rows(QStringLiteral("recordings")).size(); };
        auto* home = rig.show(1280);
        QTRY_VERIFY(home->wide());
        auto* import = home->findChild<QAbstractButton*>(QStringLiteral("deskImport"));
        QVERIFY(import);
        // The sidebar's import goes onto the selected shelf; "all" is none.
        struct Case {
            QString selected;
            std::optional<QString> folder;
        };
        for (const Case& c : {Case{QStringLiteral("f1"), QStringLiteral("f1")}, Case{QStringLiteral("all"), std::nullopt}}) {
            home->selectTab(1);
            app::Desk::shelf().set(c.selected);
            const qsizetype before = rowCount();
            QTest::mouseClick(import, Qt::LeftButton);
            QTRY_COMPARE(rowCount(), before + 1);
            const QJsonObject row = lastRow();
            QCOMPARE(row.value(QStringLiteral("folder_id")).toString(), c.folder.value_or(QString()));
            QCOMPARE(row.value(QStringLiteral("mode")).toString(), QStringLiteral("auto"));
            QCOMPARE(row.value(QStringLiteral("source")).toString(), QStringLiteral("import"));
            QCOMPARE(home->centreNavigator()->depth(), 1);  // no page of its own
        }

        // The Today page's call import: the sheet over the whole window, its choice handed to the import.
        home->selectTab(0);
        home->importCall();
        app::StartSheetView* sheet = nullptr;
        QTRY_VERIFY((sheet = home->findChild<app::StartSheetView*>()) != nullptr);
        QVERIFY(!home->centreNavigator()->isAncestorOf(sheet));
        QCOMPARE(sheet->pickedMode(), QStringLiteral("call"));
        sheet->pickFolder(QStringLiteral("f1"));
        const qsizetype before = rowCount();
        sheet->confirm();
        QTRY_COMPARE(rowCount(), before + 1);
        const QJsonObject row = lastRow();
        QCOMPARE(row.value(QStringLiteral("mode")).toString(), QStringLiteral("call"));
        QCOMPARE(row.value(QStringLiteral("source")).toString(), QStringLiteral("call"));
        QCOMPARE(row.value(QStringLiteral("folder_id")).toString(), QStringLiteral("f1"));
        QCOMPARE(files->opened.size(), 3);
        // The uploads end before the backend goes.
        QTRY_VERIFY_WITH_TIMEOUT(app::Uploader::state().value().isEmpty(), 20000);
        app::Repo::folders().set({});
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

    void eachStartUpStepDoesItsPart() {
        HomeRig rig;
        // An upload an earlier run left unfinished, a recording the outbox still holds, an upcoming meeting and
        // stored pane widths.
        const QString copy = HomeRig::writeRecording(QStringLiteral("imp_1.m4a"));
        const QString pending = rig.backend
                                    ->insertRow(QStringLiteral("recordings"),
                                                QJsonObject{{"user_id", rig.uid}, {"status", "uploading"}, {"mode", "auto"},
                                                            {"title", "Импорт"}, {"local_audio", copy}})
                                    .value(QStringLiteral("id"))
                                    .toString();
        const QString queued = HomeRig::writeRecording(QStringLiteral("rec_queued.m4a"));
        const QJsonObject entry{{"source", "desktop"}, {"path", queued}, {"mode", "lesson"}, {"folderId", QJsonValue()},
                                {"dur", 42}, {"marks", QJsonArray()}, {"timeline", QJsonValue()},
                                {"at", "2025-03-01T09:00:00.000Z"}};
        core::Preferences::instance().set(QString::fromLatin1(app::Outbox::kKey),
                                          QString::fromUtf8(QJsonDocument(QJsonArray{entry}).toJson(QJsonDocument::Compact)));
        const QString met = rig.addRecording(QStringLiteral("Планёрка"), QStringLiteral("ready"));
        const QString day = QDate::currentDate().addDays(3).toString(QStringLiteral("yyyy-MM-dd"));
        rig.backend->insertRow(QStringLiteral("summaries"),
                               QJsonObject{{"recording_id", met},
                                           {"events", QJsonArray{QJsonObject{{"title", "Созвон с клиентом"}, {"date", day},
                                                                             {"time", "15:00"}, {"kind", "meeting"}}}}});
        core::Preferences::instance().set(QString::fromLatin1(app::Desk::kSideKey), 300.0);

        rig.show(390);
        // The activity ping reached the service.
        QTRY_VERIFY(rig.backend->count("POST", QStringLiteral("/rest/v1/activity")) >= 1);
        // The pane widths were read.
        QTRY_COMPARE(app::Desk::sideW().value(), 300.0);
        // The unfinished upload is sent again: seen running, or already through (a small file can be sent between
        // two looks).
        QTRY_VERIFY(app::Uploader::state().value().contains(pending) ||
                    rig.backend->row(QStringLiteral("recordings"), pending)->value(QStringLiteral("status")).toString() ==
                        QStringLiteral("queued"));
        // The outbox started: the queued recording became a row of its own and left the queue.
        QTRY_VERIFY(app::Outbox::items().value().isEmpty());
        QTRY_VERIFY([&] {
            for (const QJsonValue& r : rig.backend->rows(QStringLiteral("recordings")))
                if (r.toObject().value(QStringLiteral("local_audio")).toString() == queued) return true;
            return false;
        }());
        // The three live watches joined.
        QTRY_VERIFY(rig.backend->liveChannelCount() >= 3);
        // Reminders were planned from the loaded events.
        QTRY_VERIFY([&] {
            for (const app::Notice& n : rig.notices.scheduled)
                if (n.title == QStringLiteral("Через час: Созвон с клиентом") && n.payload == met) return true;
            return false;
        }());
        // The update feed was asked for.
        QTRY_COMPARE(rig.feedRequests, 1);
        QVERIFY(rig.snacks()->texts().isEmpty());

        // Back in front: the ping again.
        const int pings = rig.backend->count("POST", QStringLiteral("/rest/v1/activity"));
        core::Lifecycle::instance().setInFront(false);
        core::Lifecycle::instance().setInFront(true);
        QTRY_COMPARE(rig.backend->count("POST", QStringLiteral("/rest/v1/activity")), pings + 1);
    }

    void startUpFailuresStaySilent() {
        HomeRig rig;
        // The ping, the upcoming events and the pending uploads all fail once.
        rig.backend->failNext(QStringLiteral("/rest/v1/activity"), 1);
        rig.backend->failNext(QStringLiteral("/rest/v1/summaries"), 1);
        auto* home = rig.show(390);
        QVERIFY(rig.watching());
        QTRY_VERIFY(rig.backend->count("POST", QStringLiteral("/rest/v1/activity")) >= 1);
        QVERIFY(rig.backend->count("GET", QStringLiteral("/rest/v1/summaries")) >= 1);
        QVERIFY(rig.snacks()->texts().isEmpty());
        QCOMPARE(home->rootNavigator()->depth(), 1);
    }

    void theUpdateCheckWaitsForTheFirstFrameOfAScreenStillShown() {
        HomeRig rig;
        // Gone before the event loop ran: the check queued after the first frame never starts.
        delete new app::HomeScreen;
        QTest::qWait(300);
        QCOMPARE(rig.feedRequests, 0);
        rig.show(390);
        QTRY_COMPARE(rig.feedRequests, 1);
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
        QCOMPARE(openedRecording(home->centreNavigator()->top()), id);

        // Not in front: the desktop notice instead, no snack bar. Leaving "ready" and coming back announces again.
        rig.snacks()->clear();
        core::Lifecycle::instance().setInFront(false);
        rig.backend->updateRow(QStringLiteral("recordings"), done, {{"status", "processing"}});
        QTRY_COMPARE(home->duties()->statusOf(done), std::optional<QString>(QStringLiteral("processing")));
        rig.backend->updateRow(QStringLiteral("recordings"), done, {{"status", "ready"}});
        QTRY_COMPARE(rig.notices.shown.size(), 1);
        QCOMPARE(rig.notices.shown[0].title, QStringLiteral("Итог готов"));
        QCOMPARE(rig.notices.shown[0].text, QStringLiteral("Старая"));
        QVERIFY(rig.snacks()->texts().isEmpty());
        core::Lifecycle::instance().setInFront(true);
    }

    // The panel talks about the recording on screen, ready or still processing, under its current title; a result
    // the user is looking at is not announced, and opening a recording already on screen opens no second copy.
    void thePanelAndTheAnnouncementsFollowTheRecordingOnScreen() {
        HomeRig rig;
        const QString one = rig.addRecording(QStringLiteral("Лекция 1"), QStringLiteral("ready"));
        const QString two = rig.addRecording(QStringLiteral("Лекция 2"), QStringLiteral("processing"));
        auto* home = rig.show(1280);
        QVERIFY(rig.watching());
        auto* panel = qobject_cast<app::OrviPanel*>(home->deskLayout()->panel());
        QVERIFY(panel);
        app::routes::openRecording(home, one);
        QTRY_COMPARE(panel->scopeKey(), one);
        app::routes::openRecording(home, two);
        QTRY_COMPARE(panel->scopeKey(), two);

        rig.backend->updateRow(QStringLiteral("recordings"), two, {{"status", "ready"}});
        QTRY_COMPARE(home->duties()->statusOf(two), std::optional<QString>(QStringLiteral("ready")));
        QVERIFY(rig.snacks()->texts().isEmpty());
        QVERIFY(rig.notices.shown.isEmpty());
        app::routes::openRecording(home, two);
        QCOMPARE(home->centreNavigator()->depth(), 3);
        rig.backend->updateRow(QStringLiteral("recordings"), two, {{"title", "Семинар"}});
        QTRY_COMPARE(panel->chat()->subtitleLabel()->text(), QStringLiteral("Семинар"));

        // Back on the first recording: its chat again.
        QVERIFY(home->centreNavigator()->pop());
        QTRY_COMPARE(panel->scopeKey(), one);

        // Announced while elsewhere, then opened from the list: the announcement's action shows that same page.
        home->selectTab(1);
        QTRY_COMPARE(panel->scopeKey(), QStringLiteral("library"));
        rig.backend->updateRow(QStringLiteral("recordings"), two, {{"status", "processing"}});
        QTRY_COMPARE(home->duties()->statusOf(two), std::optional<QString>(QStringLiteral("processing")));
        rig.backend->updateRow(QStringLiteral("recordings"), two, {{"status", "ready"}});
        QTRY_COMPARE(rig.snacks()->texts(), QStringList{QStringLiteral("Итог готов: Семинар")});
        app::routes::openRecording(home, two);
        QCOMPARE(home->centreNavigator()->depth(), 2);
        QVERIFY(rig.snacks()->triggerAction(QStringLiteral("Итог готов: Семинар")));
        QCOMPARE(home->centreNavigator()->depth(), 2);
        QCOMPARE(openedRecording(home->centreNavigator()->top()), two);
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
        // In front, the snack alone tells of it.
        QVERIFY(rig.notices.shown.isEmpty());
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
        QCOMPARE(openedRecording(home->rootNavigator()->top()), QStringLiteral("rec-7"));
        QVERIFY(!app::Notifications::openRecording.value());
    }

    void theSidebarButtonsShowTheirWholeLabelsAtTheDefaultWindowSize() {
        HomeRig rig;
        auto* home = rig.show(1200, 820);
        QTRY_VERIFY(home->sidebar());
        for (const char* name : {"deskImport", "deskMeeting"}) {
            auto* b = home->sidebar()->findChild<kit::Button*>(QString::fromLatin1(name));
            QVERIFY(b);
            QTRY_COMPARE(b->width(), 232 - 28);
            QCOMPARE(b->labelFont(), kit::baseFont(13.5, 600));
            QCOMPARE(b->shownText(), b->text());
        }
    }

    void thePhoneBarHoldsTheOrbWithItsWholeGlow() {
        HomeRig rig;
        auto* home = rig.show(390, 844);
        auto* nav = home->glassNav();
        auto* orb = nav->orbButton()->orb();
        QTRY_VERIFY(orb->isVisible());
        // Nothing of the orb's widget, which holds the glow, lies outside the bar's widget, or that outside the page.
        const QRect inNav(orb->mapTo(nav, QPoint(0, 0)), orb->rect().size());
        QVERIFY2(nav->rect().contains(inNav), qPrintable(QStringLiteral("orb top %1").arg(inNav.top())));
        QVERIFY(nav->parentWidget()->rect().contains(nav->geometry()));
        // Beside the orb, above the bar, the page takes the pointer; the orb and the bar take theirs.
        const QPoint besideOrb(20, nav->barRect().top() - 10);
        QVERIFY(!nav->isAncestorOf(rig.frame->childAt(nav->mapTo(rig.frame, besideOrb))) &&
                rig.frame->childAt(nav->mapTo(rig.frame, besideOrb)) != nav);
        QCOMPARE(rig.frame->childAt(nav->orbButton()->mapTo(rig.frame, nav->orbButton()->rect().center())), nav->orbButton());
        QVERIFY(nav->isAncestorOf(rig.frame->childAt(nav->mapTo(rig.frame, nav->barRect().center()))) ||
                rig.frame->childAt(nav->mapTo(rig.frame, nav->barRect().center())) == nav);
    }

    void thePhoneOrbOpensTheRecordPage() {
        HomeRig rig;
        auto* home = rig.show(390);
        auto* orb = home->glassNav()->orbButton();
        // Taken as it opens: without a host to record with, the page closes again soon after.
        std::optional<app::RecordScreen*> opened;
        QObject watch;
        connect(home->rootNavigator(), &kit::Navigator::stackChanged, &watch, [&] {
            if (auto* page = qobject_cast<app::RecordScreen*>(home->rootNavigator()->top()); page && !opened) opened = page;
        });
        QTest::mouseClick(orb, Qt::LeftButton);
        QTRY_VERIFY(opened.has_value());
        QCOMPARE((*opened)->mode, QStringLiteral("meeting"));
        QVERIFY(!(*opened)->folderId);
    }
};

int main(int argc, char** argv) {
    testing::isolateHome();
    QApplication app(argc, argv);
    TestHomeScreen t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_home_screen.moc"
