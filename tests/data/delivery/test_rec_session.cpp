// The desktop recording session end to end: the real channel handler of the host over the fake sound system
// (real files), the real outbox and uploader against the fake backend over loopback.
#include "app/data/delivery/audio_length.h"
#include "app/data/delivery/rec_session.h"
#include "core/launch.h"
#include "data/delivery/delivery_rig.h"
#include "recorder/channel_rig.h"
#include "recorder/fake_capture.h"

#include <QSignalSpy>
#include <cmath>
#include <QtTest>

using testing::DeliveryRig;

namespace {

QString docs() { return QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings"); }

QStringList recFiles() { return QDir(docs()).entryList({QStringLiteral("rec_*")}, QDir::Files); }

}  // namespace

class RecSessionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ChannelRig> host_;
    // s refers to the process-wide RecSession::i(), so its state carries from test to test; init
    // and cleanup rebind and reset it around each one.
    app::RecSession& s = app::RecSession::i();

private slots:
    // Each test gets a fresh host channel over the fake sound system with the default setup, and
    // the session sends its calls through that host's messenger.
    void init() {
        host_ = std::make_unique<ChannelRig>(fake::platform(fake::Setup{}));
        app::RecSession::useMessenger(&host_->messenger);
    }
    // Order matters here: a live recording is discarded first, then the test waits up to 20 s for
    // the uploader to finish. The messenger is detached before host_ is destroyed, so the session
    // never keeps a pointer into a freed rig.
    void cleanup() {
        if (s.recorder()) testing::run(s.discard());
        QVERIFY2(testing::waitUntil([] { return app::Uploader::state().value().isEmpty(); }, 20000),
                 "the test's uploads ended");
        // A short pause lets replies and signals that are already queued run while the host still
        // exists.
        QTest::qWait(50);
        app::RecSession::useMessenger(nullptr);
        host_.reset();
        // Removing the recordings folder keeps recFiles() counts from leaking between tests.
        QDir(docs()).removeRecursively();
    }

    // The meter keeps a floor of 0.05 even for the idle value -160 dBFS. -27.5 lands exactly half
    // way, and anything at or above 0 dBFS is clamped to 1.0.
    void levelMapsOntoTheMeter_data() {
        QTest::addColumn<double>("dBFS");
        QTest::addColumn<double>("level");
        QTest::newRow("idle host") << -160.0 << 0.05;
        QTest::newRow("half way") << -27.5 << 0.5;
        QTest::newRow("full scale") << 0.0 << 1.0;
        QTest::newRow("above full scale") << 6.0 << 1.0;
    }
    void levelMapsOntoTheMeter() {
        QFETCH(double, dBFS);
        QFETCH(double, level);
        QCOMPARE(app::RecSession::levelFor(dBFS), level);
    }

    // Clock trace: 30 s recorded, 10 s paused (not counted), then 35.8 s gives 65.8, so the first
    // mark stores t=65. Another 4.5 s gives 70.3, so the second mark stores t=70. Mark times are
    // whole seconds of recorded time, rounded down.
    void marksCountRecordedSecondsAndTheStopCreatesTheRecording() {
        DeliveryRig rig;
        QSignalSpy changes(&s, &app::RecSession::changed);
        // The second argument becomes the row's folder_id. start yields a truthy result only when
        // the host began capturing.
        QVERIFY(testing::run(s.start(QStringLiteral("lecture"), QStringLiteral("shelf-1"))));
        QVERIFY(s.ticking());
        QCOMPARE(s.mode(), QStringLiteral("lecture"));
        QTRY_COMPARE_GT(s.level(), 0.5);  // the fake tone is loud
        rig.clock.advance(std::chrono::milliseconds(30000));
        testing::run(s.togglePause());
        QVERIFY(s.paused());
        rig.clock.advance(std::chrono::milliseconds(10000));
        testing::run(s.togglePause());
        QVERIFY(!s.paused());
        rig.clock.advance(std::chrono::milliseconds(35800));
        s.mark(QStringLiteral("important"));
        const int before = changes.size();
        QTRY_VERIFY(changes.size() - before >= 2);  // the twice-a-second tick
        rig.clock.advance(std::chrono::milliseconds(4500));
        s.mark(QStringLiteral("unclear"));
        // stop yields the new recording's id and also tears down the ticking, the recorder and the
        // level, which drops back to 0.
        const auto id = testing::run(s.stop());
        QVERIFY(id);
        QVERIFY(!s.recorder());
        QVERIFY(!s.ticking());
        QCOMPARE(s.level(), 0.0);
        const auto row = rig.row(*id);
        QCOMPARE(row.value("marks").toArray(),
                 (QJsonArray{QJsonObject{{"type", "important"}, {"t", 65}}, QJsonObject{{"type", "unclear"}, {"t", 70}}}));
        // The clock counted 70 s; the duration is what the file holds.
        const QString recorded = row.value("local_audio").toString();
        // The duration is taken from the file on disk, rounded down, not from the manual clock.
        // The fake host wrote only real seconds, so the value stays under the clock's 70.
        QCOMPARE(row.value("duration_sec").toInteger(-1), qint64(std::floor(app::audioSeconds(recorded).value_or(-1))));
        QVERIFY(row.value("duration_sec").toInteger() < 70);
        QCOMPARE(row.value("folder_id").toString(), QStringLiteral("shelf-1"));
        QCOMPARE(row.value("mode").toString(), QStringLiteral("lecture"));
        // "queued" appears only after the uploader has sent the audio. The 20 s timeout covers the
        // real upload over loopback.
        QTRY_COMPARE_WITH_TIMEOUT(rig.row(*id).value("status").toString(), QLatin1String("queued"), 20000);
        const QString file = row.value("local_audio").toString();
        // The stored object under the "audio" bucket at audio_path must equal the local file byte
        // for byte.
        QVERIFY(rig.backend->object(QStringLiteral("audio"), rig.row(*id).value("audio_path").toString()) ==
                [&] {
                    QFile f(file);
                    f.open(QIODevice::ReadOnly);
                    return f.readAll();
                }());
        // Mode, shelf and marks stay for the bar until the next start.
        QCOMPARE(s.marks().size(), 2);
    }

    // The first start is launched but not awaited, so it is still in progress when the second
    // arrives. The second start then reports success without creating a recorder. The mode stays
    // "meeting" and only one file and one row result.
    void twoQuickStartsGiveOneRecording() {
        DeliveryRig rig;
        bool first = false;
        auto starting = [](bool* out) -> QCoro::Task<> { *out = co_await app::RecSession::i().start(QStringLiteral("meeting")); };
        core::launch(starting(&first));
        QVERIFY(s.starting());
        QVERIFY(testing::run(s.start(QStringLiteral("call"))));
        QVERIFY(first);
        // Recorder::running() is a process-wide count of recorders that are capturing.
        QCOMPARE(app::Recorder::running(), 1);
        QCOMPARE(s.mode(), QStringLiteral("meeting"));
        // The test waits until the host has written audio, so the stop has a non-empty file to
        // hand over.
        QTRY_VERIFY(QFileInfo(*s.recorder()->path).size() > 0);
        const auto id = testing::run(s.stop());
        QVERIFY(id);
        QCOMPARE(rig.backend->rows(QStringLiteral("recordings")).size(), 1);
        QCOMPARE(recFiles().size(), 1);
        QCOMPARE(app::Recorder::running(), 0);
    }

    void aSecondStopWhileStoppingReturnsNothing() {
        DeliveryRig rig;
        QVERIFY(testing::run(s.start(QStringLiteral("lesson"))));
        QTRY_VERIFY(QFileInfo(*s.recorder()->path).size() > 0);
        std::optional<QString> first;
        bool done = false;
        auto stopping = [](std::optional<QString>* out, bool* d) -> QCoro::Task<> {
            *out = co_await app::RecSession::i().stop();
            *d = true;
        };
        core::launch(stopping(&first, &done));
        QVERIFY(s.stopping());
        // A stop that arrives while another stop is running yields nothing. Only the first stop
        // produces the id, and exactly one row is created.
        QVERIFY(!testing::run(s.stop()));
        QTRY_VERIFY(done);
        QVERIFY(first);
        QCOMPARE(rig.backend->rows(QStringLiteral("recordings")).size(), 1);
    }

    void noFileMeansNothingSentAndDiscardDeletesTheFile() {
        DeliveryRig rig;
        QVERIFY(testing::run(s.start(QStringLiteral("lesson"))));
        QTRY_VERIFY(QFile::exists(*s.recorder()->path));
        // With the host's file deleted, the stop has nothing to send: it yields no id and puts
        // nothing in the outbox.
        QFile::remove(*s.recorder()->path);  // the host's file is gone
        QVERIFY(!testing::run(s.stop()));
        QVERIFY(app::Outbox::items().value().isEmpty());

        QVERIFY(testing::run(s.start(QStringLiteral("lesson"))));
        const QString file = *s.recorder()->path;
        QTRY_VERIFY(QFile::exists(file));
        // discard deletes the file it started and clears the recorder. It never goes through the
        // outbox or the backend.
        testing::run(s.discard());
        QVERIFY(!QFile::exists(file));
        QVERIFY(!s.recorder());
        QVERIFY(app::Outbox::items().value().isEmpty());
        QCOMPARE(rig.backend->rows(QStringLiteral("recordings")).size(), 0);
    }

    // With neither microphone nor loopback available, start fails and leaves the session fully
    // idle. A following stop then yields nothing rather than a row.
    void aFailedStartStaysIdle() {
        fake::Setup none;
        none.mic.reset();
        none.loopback.reset();
        // This replaces the host from init, so the messenger must be rebound to the new rig.
        host_ = std::make_unique<ChannelRig>(fake::platform(none));
        app::RecSession::useMessenger(&host_->messenger);
        QVERIFY(!testing::run(s.start(QStringLiteral("lesson"))));
        QVERIFY(!s.recorder());
        QVERIFY(!s.starting());
        QVERIFY(!testing::run(s.stop()));
    }

    void withTheServiceDownAStopIsQueuedAndSentWhenItReturns() {
        DeliveryRig rig(true);
        // A 100 ms flush interval makes the outbox retry quickly once the service comes back. The
        // last line puts back the 120 s interval.
        app::Outbox::setFlushInterval(std::chrono::milliseconds(100));
        testing::run(app::Outbox::start());
        // Refusing new connections and dropping open ones makes the backend unreachable. In that
        // case the stop throws OutboxQueued with the kept file's path instead of returning an id.
        rig.proxy->setRefusing(true);
        rig.proxy->dropAll();
        QVERIFY(testing::run(s.start(QStringLiteral("interview"), QStringLiteral("shelf-2"))));
        // Real time passes so the host can begin writing. The clock then adds 8 s, and the mark
        // therefore carries t=8.
        QTest::qWait(300);
        rig.clock.advance(std::chrono::milliseconds(8000));
        s.mark(QStringLiteral("important"));
        QString queuedPath;
        try {
            testing::run(s.stop());
        } catch (const app::OutboxQueued& q) {
            queuedPath = q.path;
        }
        QVERIFY(!queuedPath.isEmpty());
        QVERIFY(!s.recorder());
        QVERIFY(QFile::exists(queuedPath));
        QCOMPARE(app::Outbox::items().value().size(), 1);
        // Once connections are accepted again, the outbox's next flush creates the row from the
        // kept path and metadata and empties itself.
        rig.proxy->setRefusing(false);
        QVERIFY2(testing::waitUntil([&] {
            const auto rows = rig.backend->rows(QStringLiteral("recordings"));
            return rows.size() == 1 && rows[0].toObject().value("status").toString() == QLatin1String("queued");
        }, 20000), "one recording, queued");
        const auto row = rig.backend->rows(QStringLiteral("recordings"))[0].toObject();
        QCOMPARE(row.value("local_audio").toString(), queuedPath);
        QCOMPARE(row.value("mode").toString(), QStringLiteral("interview"));
        QCOMPARE(row.value("folder_id").toString(), QStringLiteral("shelf-2"));
        QCOMPARE(row.value("marks").toArray(), (QJsonArray{QJsonObject{{"type", "important"}, {"t", 8}}}));
        QVERIFY(app::Outbox::items().value().isEmpty());
        app::Outbox::setFlushInterval(std::chrono::seconds(120));
    }

    // A full disk or a lost sound server ends the host's capture; the next level poll learns it, the session
    // stops and hands the file over with the length it really has, and says why.
    void aCaptureThatEndsByItselfIsStoppedAndHandedOver_data() {
        // reason is the message the host attaches to its "audio" error on "level". notice is the
        // text the session is expected to emit for that reason.
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("notice");
        QTest::newRow("full disk") << QStringLiteral("disk") << QStringLiteral("Запись остановлена: нет места на диске");
        QTest::newRow("sound server gone") << QStringLiteral("device") << QStringLiteral("Запись остановлена: звук пропал");
    }
    void aCaptureThatEndsByItselfIsStoppedAndHandedOver() {
        QFETCH(QString, reason);
        QFETCH(QString, notice);
        DeliveryRig rig;
        // The host as it answers once its capture has ended: "level" fails with the reason, the rest as before.
        bool ended = false;
        // The test wraps the real handler. After ended is set, only "level" answers with the
        // "audio" error; start, stop and every other call still reach the real recorder.
        host_->host.setMethodCallHandler([&](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> r) {
            if (ended && call.method == QLatin1String("level")) return r->error(QStringLiteral("audio"), reason);
            kelvora::handleDesktopAudioCall(*host_->recorder, call, std::move(r));
        });
        QSignalSpy endings(&s, &app::RecSession::endedByItself);
        QVERIFY(testing::run(s.start(QStringLiteral("lecture"))));
        const QString file = *s.recorder()->path;
        // Waiting for at least one second of audio guarantees the handed-over file has a length to
        // measure.
        QTRY_COMPARE_GE_WITH_TIMEOUT(app::audioSeconds(file).value_or(0), 1.0, 20000);
        // The clock claims 29 s while the file holds only the few real seconds written.
        // duration_sec below 29 therefore shows the file's length was used.
        rig.clock.advance(std::chrono::seconds(29));
        host_->recorder->stop();  // the capture thread finishes the file
        // The flag is raised only after the host has finished the file, so the failing level poll
        // that triggers the stop finds a complete file.
        ended = true;
        QTRY_COMPARE_WITH_TIMEOUT(endings.size(), 1, 20000);
        QCOMPARE(endings[0][0].toString(), notice);
        // endedByItself carries the notice text and a StopOutcome, whose id names the row that was
        // created.
        const auto outcome = endings[0][1].value<app::StopOutcome>();
        QVERIFY(outcome.id);
        QVERIFY(!s.recorder());
        const QJsonObject row = rig.row(*outcome.id);
        QCOMPARE(row.value("local_audio").toString(), file);
        QCOMPARE(row.value("duration_sec").toInteger(-1), qint64(std::floor(app::audioSeconds(file).value_or(-1))));
        QVERIFY(row.value("duration_sec").toInteger() < 29);
        QTRY_COMPARE_WITH_TIMEOUT(rig.row(*outcome.id).value("status").toString(), QLatin1String("queued"), 20000);
    }

    // Signing out does not wait for a recording: it stops at once, and its file waits in the outbox for the
    // account that made it, sent neither under the old session nor into the account that signs in next.
    void signingOutStopsTheRecordingAndKeepsItForItsAccount() {
        DeliveryRig rig;
        // rig.uid is the account signed in at start. The same address later signs back in and must
        // get this id again.
        const QString ann = rig.uid;
        QVERIFY(testing::run(s.start(QStringLiteral("meeting"), QStringLiteral("shelf-3"))));
        const QString file = *s.recorder()->path;
        QTRY_COMPARE_GE_WITH_TIMEOUT(app::audioSeconds(file).value_or(0), 1.0, 20000);
        // The log is cleared so the POST count below covers only what happens after sign-out.
        rig.backend->clearLog();
        // Sign-out stops the capture without posting anything. The file stays in the outbox tagged
        // with the uid, path and folderId of the account that recorded it.
        testing::run(rig.client->auth().signOut());
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 20000);
        QCOMPARE(app::Recorder::running(), 0);
        QCOMPARE(rig.count("POST", QStringLiteral("/rest/v1/recordings")), 0);
        QCOMPARE(app::Outbox::items().value().size(), 1);
        const QJsonObject kept = app::Outbox::items().value().first();
        QCOMPARE(kept.value("path").toString(), file);
        QCOMPARE(kept.value("uid").toString(), ann);
        QCOMPARE(kept.value("folderId").toString(), QStringLiteral("shelf-3"));
        QVERIFY(QFile::exists(file));

        rig.signIn(QStringLiteral("bob@example.com"));
        // Under a different account, the flush sends nothing, because the item's uid does not
        // match.
        QCOMPARE(testing::run(app::Outbox::flush()), 0);
        QVERIFY(rig.backend->rows(QStringLiteral("recordings")).isEmpty());

        testing::run(rig.client->auth().signOut());
        // Back under the original account, the same item is sent as one row owned by that user.
        QCOMPARE(rig.signIn(QStringLiteral("ann@example.com")), ann);
        QCOMPARE(testing::run(app::Outbox::flush()), 1);
        const auto rows = rig.backend->rows(QStringLiteral("recordings"));
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows[0].toObject();
        QCOMPARE(row.value("user_id").toString(), ann);
        QCOMPARE(row.value("local_audio").toString(), file);
        QCOMPARE(row.value("mode").toString(), QStringLiteral("meeting"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.row(row.value("id").toString()).value("status").toString(), QLatin1String("queued"), 20000);
    }
};

int main(int argc, char** argv) {
    // The home is isolated before the application and the test exist, so docs() and cleanup's
    // removeRecursively work under it.
    testing::isolateHome();
    QCoreApplication a(argc, argv);
    RecSessionTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_rec_session.moc"
