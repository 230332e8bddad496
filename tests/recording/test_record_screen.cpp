// The phone layout's record page over the host's real channel handler (the fake sound system, and once the
// private PulseAudio daemon), the real outbox and uploader against the fake backend on loopback: the free-space
// question and watch with an injected volume figure, a recording that reaches the recording screen with its
// marks and photos, and every way a stop, a start or leaving can end.
#include "app/data/delivery/outbox.h"
#include "app/data/delivery/rec_session.h"
#include "app/data/delivery/recorder.h"
#include "app/data/delivery/uploader.h"
#include "app/data/repo/repo.h"
#include "app/data/storage/device_storage.h"
#include "app/data/update/updater.h"
#include "app/recording/record_levels.h"
#include "app/recording/record_marks.h"
#include "app/recording/record_screen.h"
#include "app/recording/record_space.h"
#include "app/result/recording_screen.h"
#include "app/ui/orvi_orb.h"
#include "app/routes/routes.h"
#include "core/clock.h"
#include "engine/plugin_registry.h"
#include "kit/kit.h"
#include "plugins/fake_file_selector.h"
#include "recorder/channel_rig.h"
#include "recorder/fake_capture.h"
#include "support/backend_rig.h"
#include "support/coro_test.h"
#include "support/private_home.h"
#include "support/pulse_daemon.h"
#include "support/snack_log.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <qcoro/qcorotimer.h>
#include <QtTest>

using app::RecordScreen;
using app::record_space::kMiB;

namespace {

QString docs() { return QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings"); }
QStringList recFiles() { return QDir(docs()).entryList({QStringLiteral("rec_*")}, QDir::Files); }

// Recorded time moves only when a test says so; waits (snack bars, retries) pass at once without moving it, so a
// message shown between two marks does not add to the time they carry.
class TestClock : public core::Clock {
public:
    [[nodiscard]] QDateTime now() const override { return now_; }
    QCoro::Task<> delay(std::chrono::milliseconds) override {
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        co_await turn;
    }
    void advance(std::chrono::seconds s) { now_ = now_.addSecs(s.count()); }

private:
    QDateTime now_ = QDateTime::currentDateTime();
};

// The window the page opens over: a navigator whose root page stands for the screen before it.
class PageRig : public testing::BackendRig {
public:
    PageRig() : BackendRig({.requestDeadline = std::chrono::milliseconds(5000)}) {
        core::setClock(&clock);
        app::DeviceStorage::setVolumeQuery([this](const QString&) {
            ++spaceAsked;
            return free;
        });
        nav.resize(390, 844);
        nav.show();
        if (!QTest::qWaitForWindowExposed(&nav)) qWarning("window not exposed");
        log = std::make_unique<testing::SnackLog>(kit::SnackHost::of(&nav));
    }
    ~PageRig() override {
        while (nav.canPop()) nav.pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool settled = testing::waitUntil(
            [] {
                for (const QString& id : app::Uploader::state().value().keys())
                    if (app::Uploader::isRunning(id)) return false;
                return !app::Outbox::recordingInHand();
            },
            20000);
        if (!settled) qWarning("uploads still running as the rig goes");
        app::Uploader::state().set({});
        app::Outbox::items().set({});
        app::DeviceStorage::setVolumeQuery({});
        core::setClock(nullptr);
    }

    RecordScreen* open(const QString& mode = QStringLiteral("lecture"), std::optional<QString> folderId = std::nullopt) {
        app::routes::openRecordPage(nav.top(), mode, folderId);
        return qobject_cast<RecordScreen*>(nav.top());
    }
    // Opens the page and waits until it records and its file has some sound.
    RecordScreen* recording(const QString& mode = QStringLiteral("lecture"), std::optional<QString> folderId = std::nullopt) {
        RecordScreen* page = open(mode, folderId);
        if (!page) return nullptr;
        if (!QTest::qWaitFor([&] { return page->started(); }, 20000)) {
            qWarning("the record page did not start");
            return nullptr;
        }
        if (!QTest::qWaitFor([&] { return QFileInfo(page->recordingPath().value_or(QString())).size() > 0; }, 20000)) {
            qWarning("the recording's file stayed empty");
            return nullptr;
        }
        return page;
    }
    bool saw(const QString& text) const { return log->seen.contains(text); }
    // The recording screen that took the page's place, once it is there.
    app::RecordingScreen* recordingScreen(int timeoutMs = 20000) {
        app::RecordingScreen* screen = nullptr;
        const bool there =
            QTest::qWaitFor([&] { return (screen = qobject_cast<app::RecordingScreen*>(nav.top())) != nullptr; }, timeoutMs);
        if (!there) qWarning("no recording screen took the page's place");
        return there ? screen : nullptr;
    }
    QList<kit::Dialog*> dialogs() const {
        QList<kit::Dialog*> open;
        for (kit::Overlay* o : kit::Overlay::openIn(const_cast<kit::Navigator*>(&nav)))
            if (auto* d = qobject_cast<kit::Dialog*>(o); d && !d->isClosing()) open << d;
        return open;
    }
    QJsonObject onlyRow() const {
        const QJsonArray rows = backend->rows(QStringLiteral("recordings"));
        return rows.size() == 1 ? rows[0].toObject() : QJsonObject();
    }

    TestClock clock;
    std::optional<qint64> free = 2048 * kMiB;
    int spaceAsked = 0;
    kit::Navigator nav{new kit::Page};
    std::unique_ptr<testing::SnackLog> log;
};

void press(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

// Ticks up to just before the next look at the free space. The ticks also run on their own, so the count is the
// page's; each tick's look is made at once.
void tickUntilJustBefore(RecordScreen* page) {
    while ((page->ticks() + 1) % 30 != 0) page->onTick();
}
// Ticks on to the next look.
void tickToTheNextLook(RecordScreen* page) {
    tickUntilJustBefore(page);
    page->onTick();
}
void back(QWidget* page) { QTest::keyClick(page, Qt::Key_Escape); }

}  // namespace

class TestRecordScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<ChannelRig> host_;
    std::shared_ptr<plugins::FakeFileSelector> picker_ = std::make_shared<plugins::FakeFileSelector>();

    void hostOver(kelvora::CapturePlatform platform) {
        host_ = std::make_unique<ChannelRig>(std::move(platform));
        engine::Messenger::setMain(&host_->messenger);
    }

private slots:
    void initTestCase() {
        kit::motion().scale = 0;
        engine::PluginRegistry::instance().set<plugins::FileSelector>(picker_);
    }
    void init() { hostOver(fake::platform(fake::Setup{})); }
    void cleanup() {
        engine::Messenger::setMain(nullptr);
        host_.reset();
        picker_->openAnswer.reset();
        picker_->opened.clear();
        QDir(docs()).removeRecursively();
    }

    // ---- rules ----

    void theSpaceLeftIsToldInHoursOrMinutes_data() {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<QString>("left");
        QTest::newRow("300 MiB, twenty hours") << 300 * kMiB << QStringLiteral("20.0 ч");
        QTest::newRow("exactly an hour") << 15 * kMiB << QStringLiteral("1.0 ч");
        QTest::newRow("a byte short of an hour") << 15 * kMiB - 1 << QStringLiteral("60 мин");
        QTest::newRow("10 MiB, forty minutes") << 10 * kMiB << QStringLiteral("40 мин");
        QTest::newRow("nothing") << qint64(0) << QStringLiteral("0 мин");
    }
    void theSpaceLeftIsToldInHoursOrMinutes() {
        QFETCH(qint64, free);
        QFETCH(QString, left);
        QCOMPARE(app::record_space::recordingTimeLeft(free), left);
        QVERIFY(app::record_space::lowSpaceText(free).contains(QStringLiteral(" — это примерно ") + left + QStringLiteral(" записи.\n\n")));
    }

    void levelsKeepNineWithinTheirRange_data() {
        QTest::addColumn<double>("dBFS");
        QTest::addColumn<double>("level");
        QTest::newRow("the idle host") << -160.0 << 0.08;
        QTest::newRow("-55 dBFS and lower") << -55.0 << 0.08;
        QTest::newRow("half way") << -27.5 << 0.5;
        QTest::newRow("full scale") << 0.0 << 1.0;
        QTest::newRow("above full scale") << 6.0 << 1.0;
    }
    void levelsKeepNineWithinTheirRange() {
        QFETCH(double, dBFS);
        QFETCH(double, level);
        QCOMPARE(app::recordLevel(dBFS), level);
        QList<double> levels(9, 0.2);
        app::pushLevel(levels, app::recordLevel(dBFS));
        QCOMPARE(levels.size(), 9);
        QCOMPARE(levels.last(), level);
    }

    // ---- free space ----

    void aLowVolumeAsksBeforeRecording_data() {
        QTest::addColumn<std::optional<qint64>>("free");
        QTest::addColumn<bool>("asks");
        QTest::newRow("exactly 400 MiB asks") << std::optional<qint64>(400 * kMiB) << true;
        QTest::newRow("one byte more does not") << std::optional<qint64>(400 * kMiB + 1) << false;
        QTest::newRow("unknown space does not") << std::optional<qint64>() << false;
    }
    void aLowVolumeAsksBeforeRecording() {
        QFETCH(std::optional<qint64>, free);
        QFETCH(bool, asks);
        PageRig rig;
        rig.free = free;
        RecordScreen* page = rig.open();
        QVERIFY(page);
        if (asks) {
            QTRY_COMPARE(rig.dialogs().size(), 1);
            kit::Dialog* dialog = rig.dialogs().first();
            QCOMPARE(dialog->objectName(), QStringLiteral("lowSpaceDialog"));
            QVERIFY(dialog->findChild<kit::TextLabel*>() != nullptr);
            QStringList texts;
            for (auto* l : dialog->findChildren<kit::TextLabel*>()) texts << l->text();
            QVERIFY(texts.contains(QStringLiteral("Мало памяти на телефоне")));
            QVERIFY(texts.contains(app::record_space::lowSpaceText(*free)));
            // Tapping beside it does not close it, and nothing records meanwhile.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
            QTest::qWait(50);
            QCOMPARE(rig.dialogs().size(), 1);
            QVERIFY(!page->started());
            QVERIFY(dialog->trigger(QStringLiteral("Записывать")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(page->started(), 20000);
        QVERIFY(rig.dialogs().isEmpty());
    }

    void freeingSpaceDeletesProcessedAudioAndRecordsAnyway() {
        PageRig rig;
        rig.free = 300 * kMiB;
        QDir().mkpath(docs());
        const QString old = docs() + QStringLiteral("/rec_1000.m4a");
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(QByteArray(3 * kMiB, 'a')) == 3 * kMiB);
        f.close();
        rig.backend->insertRow(QStringLiteral("recordings"),
                               {{"user_id", rig.uid}, {"status", "ready"}, {"mode", "lecture"}, {"local_audio", old},
                                {"recorded_at", "2024-01-01T10:00:00Z"}});
        RecordScreen* page = rig.open();
        QTRY_COMPARE(rig.dialogs().size(), 1);
        QVERIFY(rig.dialogs().first()->trigger(QStringLiteral("Освободить место")));
        QTRY_VERIFY_WITH_TIMEOUT(page->started(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.saw(QStringLiteral("Освобождено 3 МБ")), 20000);
        QVERIFY(!QFile::exists(old));
    }

    // Every thirtieth tick looks at the space, paused or not; below 40 MiB the page stops and saves.
    void theTimerWatchesTheSpaceEveryThirtyTicks() {
        PageRig rig;
        RecordScreen* page = rig.recording(QStringLiteral("lecture"));
        QVERIFY(page);
        QCOMPARE(rig.spaceAsked, 1);  // before the recording
        tickUntilJustBefore(page);
        QCOMPARE(rig.spaceAsked, 1 + page->ticks() / 30);  // the 29th tick does not look
        page->onTick();
        QCOMPARE(page->ticks() % 30, 0);
        QCOMPARE(rig.spaceAsked, 1 + page->ticks() / 30);

        page->togglePause();
        QTRY_VERIFY(page->paused());
        const int asked = rig.spaceAsked;
        tickToTheNextLook(page);
        QCOMPARE(rig.spaceAsked, asked + 1);
        page->togglePause();
        QTRY_VERIFY(!page->paused());

        // Exactly 40 MiB, and an unknown figure, leave the recording alone.
        for (const std::optional<qint64> free : {std::optional<qint64>(40 * kMiB), std::optional<qint64>()}) {
            rig.free = free;
            tickToTheNextLook(page);
            QVERIFY(!page->stopping());
        }
        rig.free = 40 * kMiB - 1;
        tickToTheNextLook(page);
        QVERIFY(page->stopping());
        QVERIFY(rig.saw(QStringLiteral("Память телефона заканчивается — Орви остановила и сохранила запись")));
        QVERIFY(rig.recordingScreen());
        QCOMPARE(rig.onlyRow().value("mode").toString(), QStringLiteral("lecture"));
    }

    // ---- a recording ----

    // Under the private sound server: the level moves the bars, marks carry recorded whole seconds without the
    // pause, a board photo is copied into the recordings folder, and the stop leaves the recording screen in
    // the page's place with all of it on the recording.
    void aRecordingReachesTheRecordingScreenWithItsMarksAndPhotos() {
        testing::PulseDaemon daemon;
        QVERIFY(!daemon.server().isEmpty());
        qputenv("PULSE_SERVER", daemon.server().toUtf8());
        hostOver(kelvora::defaultCapturePlatform());
        PageRig rig;
        app::Folder shelf;
        shelf.id = QStringLiteral("f1");
        shelf.name = QStringLiteral("Математический анализ, второй семестр");
        app::Repo::folders().set({shelf});
        QTemporaryDir pictures;
        const QString picked = pictures.filePath(QStringLiteral("board.png"));
        QImage board(64, 48, QImage::Format_RGB32);
        board.fill(Qt::darkGreen);
        QVERIFY(board.save(picked));
        picker_->openAnswer = QStringList{picked};

        RecordScreen* page = rig.recording(QStringLiteral("lecture"), QStringLiteral("f1"));
        QVERIFY(page);
        QCOMPARE(page->chipText(), QStringLiteral("Лекция · Математический анализ, второй семестр"));
        QCOMPARE(page->stateText(), QStringLiteral("REC"));
        QCOMPARE(page->statusText(), QStringLiteral("Орви слушает — экран можно выключить"));
        // The daemon's tones are loud.
        QTRY_COMPARE_GT_WITH_TIMEOUT(page->levels().last(), 0.5, 20000);
        QCOMPARE(page->levels().size(), 9);

        const auto marks = page->markButtons();
        rig.clock.advance(std::chrono::seconds(7));
        press(marks[1]);  // "Важно!" at 00:07
        QVERIFY(rig.saw(QStringLiteral("Отметила как важное")));
        press(page->pauseButton());
        QTRY_VERIFY(page->paused());
        QCOMPARE(page->stateText(), QStringLiteral("ПАУЗА"));
        QCOMPARE(page->statusText(), QStringLiteral("Запись на паузе"));
        QCOMPARE(page->pauseButton()->accessibleName(), QStringLiteral("Продолжить"));
        QCOMPARE(page->levelBars()->levels(), QList<double>(9, 0.1));
        QVERIFY(!page->orb()->level());
        rig.clock.advance(std::chrono::seconds(10));
        page->onTick();
        QCOMPARE(page->timeText(), QStringLiteral("00:07"));
        press(marks[2]);  // "Не понял" while paused: the time the pause began
        press(page->pauseButton());
        QTRY_VERIFY(!page->paused());
        rig.clock.advance(std::chrono::seconds(3));
        press(marks[0]);  // "Фото доски"
        QTRY_COMPARE(page->marks().size(), 3);
        QCOMPARE(picker_->opened.size(), 1);
        QCOMPARE(picker_->opened.first().types.first().extensions,
                 (QStringList{"jpg", "jpeg", "png", "bmp", "webp", "gif", "tif", "tiff", "apng"}));
        QCOMPARE(marks[0]->count(), 1);
        QCOMPARE(marks[1]->count(), 1);
        QCOMPARE(marks[2]->count(), 1);
        page->onTick();
        QCOMPARE(page->timeText(), QStringLiteral("00:10"));
        const QString photo = page->marks()[2].toObject().value("path").toString();
        QVERIFY(QFileInfo(photo).fileName().startsWith(QStringLiteral("photo_")));
        QCOMPARE(QFileInfo(photo).absolutePath(), QFileInfo(docs()).absoluteFilePath());
        QVERIFY(QFile::exists(picked));  // the picked original stays where it was

        const QString file = *page->recordingPath();
        press(page->finishButton());
        QVERIFY(page->progress()->isVisible());
        app::RecordingScreen* screen = rig.recordingScreen();
        QVERIFY(screen);
        QCOMPARE(rig.nav.depth(), 2);
        const QJsonObject row = rig.onlyRow();
        QCOMPARE(row.value("id").toString(), screen->recordingId());
        QCOMPARE(row.value("mode").toString(), QStringLiteral("lecture"));
        QCOMPARE(row.value("folder_id").toString(), QStringLiteral("f1"));
        QCOMPARE(row.value("local_audio").toString(), file);
        const QJsonArray saved = row.value("marks").toArray();
        QCOMPARE(saved.size(), 3);
        QCOMPARE(saved[0].toObject(), (QJsonObject{{"type", "important"}, {"t", 7}}));
        QCOMPARE(saved[1].toObject(), (QJsonObject{{"type", "unclear"}, {"t", 7}}));
        QCOMPARE(saved[2].toObject().value("type").toString(), QStringLiteral("photo"));
        QCOMPARE(saved[2].toObject().value("t").toInteger(), qint64(10));
        QCOMPARE(saved[2].toObject().value("path").toString(), photo);
        // The audio and the photo go up; the photo's mark gets its key.
        QVERIFY2(testing::waitUntil([&] {
            const QJsonObject r = rig.onlyRow();
            return r.value("status") == QLatin1String("queued") &&
                   r.value("marks").toArray()[2].toObject().value("key").isString();
        }, 30000), "the recording queued with its photo's key");
        qunsetenv("PULSE_SERVER");
        // Going back from the recording leads to the screen before the record page.
        QVERIFY(rig.nav.pop());
        QCOMPARE(rig.nav.depth(), 1);
        app::Repo::folders().set({});
    }

    // Messages never lie over the page's own controls: staying announcements of other recordings and the mark
    // confirmations stand above the level bars, so quick taps on a mark button all reach it.
    void messagesLeaveTheControlsFreeForQuickTaps() {
        PageRig rig;
        RecordScreen* page = rig.recording();
        QVERIFY(page);
        kit::SnackHost* host = kit::SnackHost::of(page);
        for (const char* title : {"Итог готов: Лекция 1", "Итог готов: Лекция 2"})
            host->show({.text = QString::fromUtf8(title), .action = QStringLiteral("Открыть"), .persistent = true});
        app::MarkButton* important = page->markButtons()[1];
        for (int i = 0; i < 3; ++i) {
            // Where the finger lands on the window, whatever lies there.
            const QPoint at = important->mapTo(&rig.nav, important->rect().center());
            QWidget* hit = rig.nav.childAt(at);
            QVERIFY2(hit == important || important->isAncestorOf(hit), "a message lies over the mark button");
            press(hit);
        }
        QCOMPARE(important->count(), 3);
        const int controlsTop = page->levelBars()->mapTo(&rig.nav, QPoint(0, 0)).y();
        for (kit::SnackBar* bar : host->bars()) QVERIFY(bar->mapTo(&rig.nav, QPoint(0, bar->height())).y() <= controlsTop);
    }

    // The stop owns what it hands over: the page going meanwhile changes nothing, and an update waits for it.
    void aStopHandsOverAfterThePageHasGone() {
        PageRig rig;
        QPointer<RecordScreen> page = rig.recording(QStringLiteral("seminar"), QStringLiteral("f2"));
        QVERIFY(page);
        rig.clock.advance(std::chrono::seconds(4));
        page->mark(app::mark_type::kImportant);
        rig.backend->setDelay(QStringLiteral("/rest/v1/recordings"), 1500);
        page->stop();
        QVERIFY(page->stopping());
        QVERIFY(rig.nav.popPage(page));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!page);
        QVERIFY(app::Updater::recordingActive());
        bool handedOver = false;
        QVERIFY2(testing::waitUntil([&] {
            if (app::Updater::recordingActive()) return false;
            const QJsonObject row = rig.onlyRow();
            handedOver = !row.isEmpty() && app::Uploader::isRunning(row.value("id").toString());
            return true;
        }, 20000), "the stop's end");
        QVERIFY(handedOver);
        const QJsonObject row = rig.onlyRow();
        QCOMPARE(row.value("mode").toString(), QStringLiteral("seminar"));
        QCOMPARE(row.value("folder_id").toString(), QStringLiteral("f2"));
        QCOMPARE(row.value("marks").toArray(), (QJsonArray{QJsonObject{{"type", "important"}, {"t", 4}}}));
        QTRY_COMPARE_WITH_TIMEOUT(rig.onlyRow().value("status").toString(), QStringLiteral("queued"), 20000);
        QCOMPARE(app::Recorder::running(), 0);
    }

    void aStopWithoutAFileSaysSoAndCloses() {
        PageRig rig;
        RecordScreen* page = rig.recording();
        QVERIFY(page);
        QFile::remove(*page->recordingPath());  // the host's file is gone
        page->stop();
        QTRY_COMPARE_WITH_TIMEOUT(rig.nav.depth(), 1, 20000);
        QVERIFY(rig.saw(QStringLiteral("Запись не сохранилась")));
        QVERIFY(app::Outbox::items().value().isEmpty());
        QVERIFY(rig.backend->rows(QStringLiteral("recordings")).isEmpty());
    }

    // With the service down the page closes with its message; the entry keeps the mode picked on the chip.
    void aQueuedStopClosesThePageWithItsMessage() {
        PageRig rig;
        RecordScreen* page = rig.recording(QStringLiteral("interview"));
        QVERIFY(page);
        const QString file = *page->recordingPath();
        page->mark(app::mark_type::kUnclear);
        // The mode chip changes what the recording is, and the new mode goes with it.
        press(page->modeChip());
        QAbstractButton* call = nullptr;
        QTRY_VERIFY((call = rig.nav.findChild<QAbstractButton*>(QStringLiteral("mode:call"))) != nullptr);
        press(call);
        QTRY_COMPARE(page->currentMode(), QLatin1String("call"));
        QCOMPARE(page->chipText(), QStringLiteral("Звонок"));
        rig.backend->failNext(QStringLiteral("/rest/v1/recordings"), 50, 503);
        press(page->finishButton());
        QTRY_COMPARE_WITH_TIMEOUT(rig.nav.depth(), 1, 20000);
        QVERIFY(rig.saw(QStringLiteral(
            "Нет связи с сервером. Запись сохранена на устройстве и отправится сама, когда связь появится.")));
        QCOMPARE(app::Outbox::items().value().size(), 1);
        const QJsonObject entry = app::Outbox::items().value().first();
        QCOMPARE(entry.value("path").toString(), file);
        QCOMPARE(entry.value("mode").toString(), QStringLiteral("call"));
        QCOMPARE(entry.value("marks").toArray().size(), 1);
        QVERIFY(QFile::exists(file));
        rig.backend->clearFaults();
    }

    // A full disk or a lost sound server ends the host's capture; the page stops and hands over as a stop would.
    void aCaptureThatEndsByItselfIsHandedOver() {
        PageRig rig;
        bool ended = false;
        host_->host.setMethodCallHandler([&](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> r) {
            if (ended && call.method == QLatin1String("level")) return r->error(QStringLiteral("audio"), QStringLiteral("disk"));
            kelvora::handleDesktopAudioCall(*host_->recorder, call, std::move(r));
        });
        RecordScreen* page = rig.recording();
        QVERIFY(page);
        host_->recorder->stop();  // the capture thread finishes the file
        ended = true;
        QVERIFY(rig.recordingScreen());
        QVERIFY(rig.saw(QStringLiteral("Запись остановлена: нет места на диске")));
        QVERIFY(!rig.onlyRow().isEmpty());
    }

    // Signing out stops at once; the file waits in the outbox for the account that made it.
    void signingOutKeepsTheRecordingForItsAccount() {
        PageRig rig;
        RecordScreen* page = rig.recording(QStringLiteral("meeting"), QStringLiteral("f3"));
        QVERIFY(page);
        const QString file = *page->recordingPath();
        rig.backend->clearLog();
        testing::run(rig.client->auth().signOut());
        QTRY_VERIFY_WITH_TIMEOUT(rig.nav.depth() == 1 && !app::Outbox::recordingInHand(), 20000);
        QCOMPARE(app::Recorder::running(), 0);
        QCOMPARE(rig.backend->count("POST", QStringLiteral("/rest/v1/recordings")), 0);
        QCOMPARE(app::Outbox::items().value().size(), 1);
        const QJsonObject kept = app::Outbox::items().value().first();
        QCOMPARE(kept.value("path").toString(), file);
        QCOMPARE(kept.value("uid").toString(), rig.uid);
        QCOMPARE(kept.value("folderId").toString(), QStringLiteral("f3"));
    }

    // ---- starting and leaving ----

    void aRecorderThatCannotStartSaysNoMicrophone_data() {
        QTest::addColumn<bool>("hostAnswers");
        QTest::newRow("the host finds no devices") << true;
        QTest::newRow("no host on the channel") << false;
    }
    void aRecorderThatCannotStartSaysNoMicrophone() {
        QFETCH(bool, hostAnswers);
        fake::Setup none;
        none.mic.reset();
        none.loopback.reset();
        hostOver(fake::platform(none));
        engine::Messenger nobody;
        if (!hostAnswers) engine::Messenger::setMain(&nobody);
        PageRig rig;
        QPointer<RecordScreen> page = rig.open();
        QTRY_COMPARE_WITH_TIMEOUT(rig.nav.depth(), 1, 20000);
        QVERIFY(rig.saw(QStringLiteral("Нет доступа к микрофону")));
        QCOMPARE(app::Recorder::running(), 0);
        QVERIFY(recFiles().isEmpty());
    }

    // Back and collapse do nothing while a stop is handed over: the file may already be the outbox's.
    void leavingDuringAStopIsIgnored() {
        PageRig rig;
        RecordScreen* page = rig.recording();
        QVERIFY(page);
        rig.backend->setDelay(QStringLiteral("/rest/v1/recordings"), 1000);
        press(page->finishButton());
        QVERIFY(page->stopping());
        back(page);
        press(page->collapseButton());
        QTest::qWait(100);
        QVERIFY(rig.dialogs().isEmpty());
        QCOMPARE(rig.nav.top(), page);
        QVERIFY(rig.recordingScreen());
        QVERIFY(QFile::exists(rig.onlyRow().value("local_audio").toString()));
    }

    void leavingARecordingAsksFirst() {
        PageRig rig;
        RecordScreen* page = rig.recording();
        QVERIFY(page);
        const QString file = *page->recordingPath();
        back(page);
        QTRY_COMPARE(rig.dialogs().size(), 1);
        QVERIFY(rig.dialogs().first()->trigger(QStringLiteral("Продолжить запись")));
        QTRY_VERIFY(rig.dialogs().isEmpty());
        QCOMPARE(rig.nav.top(), page);
        QCOMPARE(app::Recorder::running(), 1);
        press(page->collapseButton());
        QTRY_COMPARE(rig.dialogs().size(), 1);
        QVERIFY(rig.dialogs().first()->trigger(QStringLiteral("Удалить")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.nav.depth(), 1, 20000);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(app::Recorder::running(), 0);
        QVERIFY(rig.backend->rows(QStringLiteral("recordings")).isEmpty());
        QVERIFY(app::Outbox::items().value().isEmpty());
    }

    // A stop that begins by itself while the discard question is open answers it: nothing is deleted.
    void aStopDuringTheDiscardQuestionKeepsTheRecording() {
        PageRig rig;
        RecordScreen* page = rig.recording();
        QVERIFY(page);
        const QString file = *page->recordingPath();
        back(page);
        QTRY_COMPARE(rig.dialogs().size(), 1);
        QPointer<kit::Dialog> question = rig.dialogs().first();
        rig.free = 10 * kMiB;
        tickToTheNextLook(page);
        QVERIFY(page->stopping());
        QVERIFY(!question || question->isClosing());
        QVERIFY(rig.recordingScreen());
        QCOMPARE(rig.onlyRow().value("local_audio").toString(), file);
        QVERIFY(QFile::exists(file));
    }

    // Before the recorder has started the page closes without a question; a start that succeeds after that
    // leaves nothing behind.
    void leavingBeforeTheStartClosesAtOnce() {
        std::shared_ptr<engine::MethodResult> held;
        engine::MethodCall heldCall;
        int stops = 0;
        host_->host.setMethodCallHandler([&](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> r) {
            if (call.method == QLatin1String("start") && !held) {
                held = std::move(r);
                heldCall = call;
                return;
            }
            if (call.method == QLatin1String("stop")) ++stops;
            kelvora::handleDesktopAudioCall(*host_->recorder, call, std::move(r));
        });
        PageRig rig;
        RecordScreen* page = rig.open();
        QTRY_VERIFY(held != nullptr);
        back(page);
        QTRY_COMPARE(rig.nav.depth(), 1);
        QVERIFY(rig.dialogs().isEmpty());
        // The host starts late, as a slow device makes it.
        kelvora::handleDesktopAudioCall(*host_->recorder, heldCall, held);
        held.reset();
        QTRY_COMPARE_GE_WITH_TIMEOUT(stops, 2, 20000);  // the cancel's, and the release's
        QTRY_COMPARE(recFiles(), QStringList());
        QCOMPARE(app::Recorder::running(), 0);
        QVERIFY(!app::Outbox::recordingInHand());
    }
};

int main(int argc, char** argv) {
    testing::isolateHome();
    QApplication a(argc, argv);
    TestRecordScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_record_screen.moc"
