// Recording from the desktop layout, end to end: the sidebar's record button opens the start sheet, the session
// records through the host's real channel handler over the fake sound system, the bar over the centre pane shows
// the state, time, level and marks, and a stop arrives in the fake backend as a row whose audio is uploaded and
// opens in the centre pane. Also: a second request while recording, a recorder that cannot start, the discard
// dialog and a stop while the backend cannot register the recording.
#include "app/data/delivery/outbox.h"
#include "app/data/delivery/rec_session.h"
#include "app/data/delivery/uploader.h"
#include "app/result/recording_screen.h"
#include "app/routes/routes.h"
#include "app/ui/start_sheet.h"
#include "core/clock.h"
#include "core/launch.h"
#include "plugins/file_revealer.h"
#include "recorder/channel_rig.h"
#include "recorder/fake_capture.h"
#include "shell/home_rig.h"
#include "support/snack_log.h"

#include <QDir>
#include <QTemporaryDir>

using testing::HomeRig;
using testing::SnackLog;

namespace {
QString docs() { return QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings"); }

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}
}  // namespace

class TestHomeRecording : public QObject {
    Q_OBJECT
    std::unique_ptr<ChannelRig> host_;
    app::RecSession& s = app::RecSession::i();

    void startFromTheSidebar(app::HomeScreen* home) {
        QTest::mouseClick(home->sidebar()->recordButton(), Qt::LeftButton);
        app::StartSheetView* sheet = nullptr;
        QTRY_VERIFY((sheet = home->findChild<app::StartSheetView*>()) != nullptr);
        // The sheet covers the centre pane only.
        QVERIFY(home->centreNavigator()->isAncestorOf(sheet));
        QCOMPARE(sheet->pickedMode(), QStringLiteral("meeting"));
        sheet->confirm();
        QTRY_VERIFY_WITH_TIMEOUT(s.recorder() != nullptr, 10000);
    }

    // The home screen in the desktop layout with a recording under way and some sound in its file; the bar.
    app::DeskRecBar* startRecording(HomeRig& rig) {
        app::HomeScreen* home = rig.show(1280);
        if (!QTest::qWaitFor([&] { return home->wide(); })) {
            qWarning("the home screen did not take the wide layout");
            return nullptr;
        }
        if (!testing::run(s.start(QStringLiteral("meeting")))) return nullptr;
        app::DeskRecBar* bar = home->recBar();
        if (!QTest::qWaitFor([&] { return bar->isVisible() && QFileInfo(*s.recorder()->path).size() > 0; }, 10000)) {
            qWarning("no recording bar with some sound in its file");
            return nullptr;
        }
        return bar;
    }

private slots:
    void initTestCase() { kit::motion().scale = 0; }
    void init() {
        host_ = std::make_unique<ChannelRig>(fake::platform(fake::Setup{}));
        app::RecSession::useMessenger(&host_->messenger);
    }
    void cleanup() {
        if (s.recorder()) testing::run(s.discard());

        app::RecSession::useMessenger(nullptr);
        host_.reset();
        app::Outbox::items().set({});
        QDir(docs()).removeRecursively();
    }

    // A page opened in the phone layout moves into the centre pane when the window is widened and back over the
    // whole window when it narrows; a recording of the session started there has its bar in either layout.
    void pagesFollowTheLayoutAndARecordingKeepsItsBar() {
        HomeRig rig;
        auto* home = rig.show(390);
        app::routes::openMeeting(home);
        QCOMPARE(home->rootNavigator()->depth(), 2);
        QWidget* meeting = home->rootNavigator()->top();
        rig.frame->resize(1280, 800);
        QTRY_VERIFY(home->wide());
        QCOMPARE(home->rootNavigator()->depth(), 1);
        QCOMPARE(home->centreNavigator()->top(), meeting);
        QVERIFY(testing::run(s.start(QStringLiteral("auto"))));
        QTRY_VERIFY(home->recBar()->isVisible());
        rig.frame->resize(390, 800);
        QTRY_VERIFY(!home->wide());
        QCOMPARE(home->rootNavigator()->top(), meeting);
        QTRY_VERIFY(home->recBar() && home->recBar()->isVisible());
        QVERIFY(home->recBar()->mapTo(home, QPoint(0, 0)).y() < meeting->mapTo(home, QPoint(0, 0)).y());
        // All of it within the phone's width, «Стоп» included.
        QAbstractButton* stop = home->recBar()->buttons().last();
        QTRY_VERIFY(stop->mapTo(home, QPoint(stop->width(), 0)).x() <= home->width());
    }

    void aRecordingStartedInTheDesktopLayoutArrivesUploaded() {
        HomeRig rig;
        auto* home = rig.show(1280);
        QTRY_VERIFY(home->wide());
        auto* bar = home->recBar();
        QVERIFY(bar && !bar->isVisible());

        startFromTheSidebar(home);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->stateText(), QStringLiteral("Идёт запись"));
        QTRY_VERIFY(bar->levelValue() > 0.5);  // the fake tone is loud
        rig.clock.advance(std::chrono::seconds(3599));
        QTRY_COMPARE(bar->timeText(), QStringLiteral("59:59"));
        rig.clock.advance(std::chrono::seconds(1));
        QTRY_COMPARE(bar->timeText(), QStringLiteral("1:00:00"));

        // Marks count on their buttons.
        auto buttons = bar->buttons();
        for (int i = 0; i < 3; ++i) QTest::mouseClick(buttons[0], Qt::LeftButton);
        QTRY_COMPARE(buttons[0]->text(), QStringLiteral("Важно · 3"));
        QCOMPARE(buttons[1]->text(), QStringLiteral("Не понял"));

        // A second request while recording starts nothing.
        testing::run(app::HomeScreen::record(home));
        QVERIFY(rig.shownSnacks().contains(QStringLiteral("Запись уже идёт — управление в полосе сверху")));
        QCOMPARE(app::Recorder::running(), 1);

        QTest::mouseClick(buttons[4], Qt::LeftButton);  // "Стоп"
        QTRY_COMPARE_WITH_TIMEOUT(home->centreNavigator()->depth(), 2, 15000);
        auto* page = home->centreNavigator()->top();
        QCOMPARE(page->objectName(), QStringLiteral("recordingScreen"));
        auto* screen = qobject_cast<app::RecordingScreen*>(page);
        QVERIFY(screen);
        const QString id = screen->recordingId();
        const auto row = rig.backend->row(QStringLiteral("recordings"), id);
        QVERIFY(row);
        QCOMPARE(row->value("mode").toString(), QStringLiteral("meeting"));
        QCOMPARE(row->value("marks").toArray().size(), 3);
        QTRY_VERIFY(!bar->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(rig.backend->row(QStringLiteral("recordings"), id)->value("status").toString(),
                                  QLatin1String("queued"), 20000);
        const auto done = *rig.backend->row(QStringLiteral("recordings"), id);
        const QByteArray uploaded = rig.backend->object(QStringLiteral("audio"), done.value("audio_path").toString()).value_or(QByteArray());
        QVERIFY(!uploaded.isEmpty());
        QCOMPARE(uploaded, fileBytes(done.value("local_audio").toString()));
    }

    void discardAsksFirst() {
        HomeRig rig;
        auto* bar = startRecording(rig);
        QVERIFY(bar);
        auto* home = rig.home;
        QTest::mouseClick(bar->buttons()[3], Qt::LeftButton);
        kit::Dialog* dialog = nullptr;
        QTRY_VERIFY((dialog = home->findChild<kit::Dialog*>()) != nullptr);
        QVERIFY(dialog->trigger(QStringLiteral("Продолжить запись")));
        QTest::qWait(100);
        QVERIFY(s.recorder());
        QTest::mouseClick(bar->buttons()[3], Qt::LeftButton);
        QVERIFY2(testing::waitUntil([&] {
            dialog = nullptr;
            for (auto* d : home->findChildren<kit::Dialog*>())
                if (!d->isClosing()) dialog = d;
            return dialog != nullptr;
        }), "the discard question again");
        const QString file = *s.recorder()->path;
        QVERIFY(dialog->trigger(QStringLiteral("Удалить")));
        QTRY_VERIFY(!s.recorder());
        QVERIFY(!QFile::exists(file));
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(rig.backend->rows(QStringLiteral("recordings")).size(), 0);
    }

    void aStopThatCannotRegisterKeepsTheFileAndSaysSo() {
        HomeRig rig;
        auto* home = rig.show(1280);
        QTRY_VERIFY(home->wide());
        QVERIFY(testing::run(s.start(QStringLiteral("meeting"))));
        QTRY_VERIFY(home->recBar()->isVisible() && QFileInfo(*s.recorder()->path).size() > 0);
        rig.backend->failNext(QStringLiteral("/rest/v1/recordings"), 50, 503);
        QTest::mouseClick(home->recBar()->buttons()[4], Qt::LeftButton);
        const QString prefix = QStringLiteral("Нет связи с сервером (VPN?)");
        QVERIFY2(testing::waitUntil(
                     [&] {
                         for (const QString& t : rig.snacks()->texts())
                             if (t.startsWith(prefix)) return true;
                         return false;
                     },
                     20000),
                 "the no-connection snack");
        kit::SnackBar* snack = nullptr;
        for (auto* b : rig.snacks()->bars())
            if (b->text().startsWith(prefix)) snack = b;
        QCOMPARE(snack->actionText(), QStringLiteral("Показать файл"));
        QCOMPARE(home->centreNavigator()->depth(), 1);  // no recording screen
        QCOMPARE(app::Outbox::items().value().size(), 1);
        const QString file = app::Outbox::items().value().first().value("path").toString();
        QVERIFY(QFile::exists(file));
        rig.backend->clearFaults();

        // No file manager, and a folder opener that finds nothing to open folders with: the path is shown.
        QTemporaryDir bin;
        const QString opener = bin.filePath(QStringLiteral("xdg-open"));
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
        script.close();
        QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        SnackLog log(rig.snacks());
        snack->triggerAction();
        const QString shown = QStringLiteral("Не удалось открыть папку. Файл записи: ") + file;
        QTRY_VERIFY_WITH_TIMEOUT(log.seen.contains(shown), 20000);
        qputenv("PATH", path);
    }

    // A full disk ends the host's capture: the bar learns it at its next level poll, says so, and the recording
    // goes to the service as a stop would send it.
    void aCaptureThatEndsByItselfIsSavedAndSaysWhy() {
        HomeRig rig;
        bool ended = false;
        host_->host.setMethodCallHandler([&](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> r) {
            if (ended && call.method == QLatin1String("level")) return r->error(QStringLiteral("audio"), QStringLiteral("disk"));
            kelvora::handleDesktopAudioCall(*host_->recorder, call, std::move(r));
        });
        auto* bar = startRecording(rig);
        QVERIFY(bar);
        SnackLog log(rig.snacks());
        host_->recorder->stop();
        ended = true;
        QTRY_VERIFY_WITH_TIMEOUT(log.seen.contains(QStringLiteral("Запись остановлена: нет места на диске")), 20000);
        QTRY_VERIFY(!bar->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(rig.home->centreNavigator()->depth(), 2, 15000);
        QCOMPARE(rig.backend->rows(QStringLiteral("recordings")).size(), 1);
        host_->host.setMethodCallHandler({});
    }

    // Signing out does not wait for the recording: it stops, and the bar goes with it.
    void signingOutEndsTheRecordingAndTheBar() {
        HomeRig rig;
        auto* bar = startRecording(rig);
        QVERIFY(bar);
        testing::run(rig.client->auth().signOut());
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 20000);
        QVERIFY(!bar->isVisible());
        QCOMPARE(app::Recorder::running(), 0);
        QCOMPARE(app::Outbox::items().value().size(), 1);
        QCOMPARE(app::Outbox::items().value().first().value("uid").toString(), rig.uid);
        QVERIFY(rig.backend->rows(QStringLiteral("recordings")).isEmpty());
    }

    void aRequestWhileAStartSettlesStartsNothing() {
        HomeRig rig;
        auto* home = rig.show(1280);
        QTRY_VERIFY(home->wide());
        core::launch([]() -> QCoro::Task<> { co_await app::RecSession::i().start(QStringLiteral("lesson")); }());
        QVERIFY(s.starting());
        testing::run(app::HomeScreen::record(home, QStringLiteral("call")));
        QVERIFY(rig.shownSnacks().contains(QStringLiteral("Запись уже идёт — управление в полосе сверху")));
        QTRY_VERIFY_WITH_TIMEOUT(s.recorder() != nullptr, 10000);
        QCOMPARE(app::Recorder::running(), 1);
        QCOMPARE(s.mode(), QStringLiteral("lesson"));
    }

    void aRecorderThatCannotStartSaysSo() {
        fake::Setup none;
        none.reachable = false;
        app::RecSession::useMessenger(nullptr);
        host_ = std::make_unique<ChannelRig>(fake::platform(none));
        app::RecSession::useMessenger(&host_->messenger);
        HomeRig rig;
        auto* home = rig.show(1280);
        QTRY_VERIFY(home->wide());
        testing::run(app::HomeScreen::record(home));
        // The host gives the capture up to five seconds to say whether it started; a busy machine takes them all.
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.shownSnacks().contains(QStringLiteral("Нет доступа к микрофону или звуку компьютера")), 15000);
        QVERIFY(!s.recorder());
        QVERIFY(!home->recBar()->isVisible());
    }
};

int main(int argc, char** argv) {
    testing::isolateHome();
    // The desktop's own file revealer, as the host registers it, with no file manager to ask: revealing a file
    // falls back to the folder opener.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    plugins::registerFileRevealer();
    QApplication app(argc, argv);
    TestHomeRecording t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_home_recording.moc"
