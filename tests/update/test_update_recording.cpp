// The self-update's wait for a recording, over the host's real channel handler and the fake sound system and the
// real session, outbox and uploader against the fake backend: the program may end only once a stopped recording
// has been handed over (its row made and its upload begun, or its entry queued), not when the host closed the file.
#include "app/data/delivery/rec_session.h"
#include "app/data/update/updater.h"
#include "core/launch.h"
#include "data/delivery/delivery_rig.h"
#include "recorder/channel_rig.h"
#include "recorder/fake_capture.h"

#include <QtTest>

using testing::DeliveryRig;

class UpdateRecordingTest : public QObject {
    Q_OBJECT

private slots:
    void theUpdateWaitsUntilTheStoppedRecordingIsHandedOver_data() {
        QTest::addColumn<bool>("serviceDown");
        QTest::newRow("the row is made") << false;
        QTest::newRow("the service is down, the recording is queued") << true;
    }
    void theUpdateWaitsUntilTheStoppedRecordingIsHandedOver() {
        QFETCH(bool, serviceDown);
        ChannelRig host(fake::platform(fake::Setup{}));
        app::RecSession::useMessenger(&host.messenger);
        DeliveryRig rig;
        app::RecSession& s = app::RecSession::i();
        QVERIFY(!app::Updater::recordingActive());
        QVERIFY(testing::run(s.start(QStringLiteral("lesson"))));
        QVERIFY(app::Updater::recordingActive());
        QTRY_COMPARE_GT(QFileInfo(*s.recorder()->path).size(), 0);
        // Registering the recording takes a while after the host has closed its file.
        rig.backend->setDelay(QStringLiteral("/rest/v1/recordings"), 1500);
        if (serviceDown) rig.backend->failNext(QStringLiteral("/rest/v1/recordings"), 50, 503);
        core::launch([]() -> QCoro::Task<> { co_await app::RecSession::i().stop(); }());

        // The first moment the update would go ahead, the recording is already in safe hands.
        bool handedOver = false;
        QVERIFY2(testing::waitUntil([&] {
            if (app::Updater::recordingActive()) return false;
            const auto rows = rig.backend->rows(QStringLiteral("recordings"));
            handedOver = serviceDown ? app::Outbox::items().value().size() == 1
                                     : rows.size() == 1 && app::Uploader::isRunning(rows[0].toObject().value("id").toString());
            return true;
        }, 20000), "the update's go-ahead");
        QVERIFY(handedOver);
        QCOMPARE(app::Recorder::running(), 0);
        rig.backend->clearFaults();
        // Whatever was begun finishes while the backend is there.
        QVERIFY2(testing::waitUntil([&] {
            const auto rows = rig.backend->rows(QStringLiteral("recordings"));
            return serviceDown || (rows.size() == 1 && rows[0].toObject().value("status") == QLatin1String("queued"));
        }, 20000), "the recording queued");
        app::RecSession::useMessenger(nullptr);
        QDir(QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings")).removeRecursively();
    }
};

int main(int argc, char** argv) {
    testing::isolateHome();
    QCoreApplication a(argc, argv);
    UpdateRecordingTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_update_recording.moc"
