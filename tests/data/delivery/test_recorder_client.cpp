// The application's Recorder over the real channel handler of the host, on an in-process messenger, over the
// fake sound system (real files through the FFmpeg writer).
#include "app/data/delivery/audio_length.h"
#include "app/data/delivery/recorder.h"
#include "core/clock.h"
#include "recorder/channel_rig.h"
#include "recorder/fake_capture.h"
#include "support/coro_test.h"

#include <QFile>
#include <cmath>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

class RecorderClient : public QObject {
    Q_OBJECT
    QTemporaryDir home_;

private slots:
    void initTestCase() {
        // The recordings folder lies under the documents folder of this private home.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral(".config")).toUtf8());
    }

    // The clock counts 40 s of recording (60 s with 20 paused), the host wrote a second or two: the recorded time
    // shown leaves the pause out, and the stop gives the file's length, which is what gets processed.
    void theStopGivesTheFilesLengthNotTheClocks() {
        core::ManualClock clock(QDateTime::currentDateTime());
        core::setClock(&clock);
        ChannelRig rig(fake::platform(fake::Setup{}));
        app::Recorder rec(&rig.messenger);
        QVERIFY(!rec.isPaused());
        QVERIFY(testing::run(rec.start()));
        QCOMPARE(app::Recorder::running(), 1);
        QVERIFY(rec.path && rec.path->contains(QStringLiteral("/Documents/Kelvora/recordings/rec_")));
        clock.advance(20s);
        testing::run(rec.pause());
        QVERIFY(rec.isPaused());
        clock.advance(20s);
        testing::run(rec.resume());
        QVERIFY(!rec.isPaused());
        clock.advance(20s);
        QCOMPARE(rec.elapsed(), std::chrono::microseconds(40s));
        // The first fragment, a second of sound, is on disk.
        QTRY_COMPARE_GE_WITH_TIMEOUT(app::audioSeconds(*rec.path).value_or(0), 1.0, 20000);
        const auto done = testing::run(rec.stop());
        core::setClock(nullptr);
        QVERIFY(done);
        QCOMPARE(done->path, *rec.path);
        const auto length = app::audioSeconds(done->path);
        QVERIFY(length);
        QCOMPARE(done->seconds.value_or(-1), qint64(std::floor(*length)));
        QVERIFY(*done->seconds >= 1 && *done->seconds < 40);
        QCOMPARE(app::Recorder::running(), 0);
        QFile::remove(done->path);
    }

    // The host answers "level" with the error "audio" once its capture has ended by itself; other failures of a
    // level call are only failures.
    void anAudioErrorOnLevelEndsTheCaptureOnce() {
        engine::Messenger messenger;
        engine::MethodChannel host(&messenger, QStringLiteral("kelvora/desktop_audio"));
        int levels = 0;
        host.setMethodCallHandler([&](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> r) {
            if (call.method != QLatin1String("level")) return r->success(QCborValue(QCborValue::Null));
            if (++levels == 1) return r->error(QStringLiteral("busy"), QStringLiteral("later"));
            r->error(QStringLiteral("audio"), QStringLiteral("disk"));
        });
        core::ManualClock clock(QDateTime::currentDateTime());
        core::setClock(&clock);
        app::Recorder rec(&messenger);
        // Recording, as far as the time shown is concerned.
        rec.path = QStringLiteral("/nowhere/rec_1.m4a");
        rec.stopwatch.start();
        QStringList failed;
        QStringList ended;
        connect(&rec, &app::Recorder::levelFailed, this, [&](const QString& m) { failed << m; });
        connect(&rec, &app::Recorder::captureEnded, this, [&](const QString& m) {
            ended << m;
            clock.advance(5s);  // the time shown stands still from here
        });
        rec.startAmplitude();
        QTRY_COMPARE_GE(levels, 4);
        rec.stopAmplitude();
        core::setClock(nullptr);
        QCOMPARE(failed, QStringList{QStringLiteral("later")});
        QCOMPARE(ended, QStringList{QStringLiteral("disk")});
        QCOMPARE(rec.elapsed(), std::chrono::microseconds(0));
        host.setMethodCallHandler({});
    }

    void failedStartLeavesNoPathAndNoFile() {
        fake::Setup none;
        none.mic.reset();
        none.loopback.reset();
        ChannelRig rig(fake::platform(none));
        app::Recorder rec(&rig.messenger);
        QVERIFY(!testing::run(rec.start()));
        QVERIFY(!rec.path);
        QVERIFY(!rec.isPaused());
        QCOMPARE(app::Recorder::running(), 0);
        QVERIFY(!testing::run(rec.stop()));
        testing::run(rec.dispose());
        QDir folder(home_.filePath(QStringLiteral("Documents/Kelvora/recordings")));
        QVERIFY(folder.entryList({QStringLiteral("rec_*")}, QDir::Files).isEmpty());
    }

    void noHostOnTheChannelIsThrown() {
        engine::Messenger messenger;
        app::Recorder rec(&messenger);
        // Caught inside a coroutine: the harness waits for a task that ends normally.
        auto thrown = [](app::Recorder* r) -> QCoro::Task<bool> {
            try {
                co_await r->start();
            } catch (const engine::MethodError&) {
                co_return true;
            }
            co_return false;
        };
        QVERIFY(testing::run(thrown(&rec)));
        QVERIFY(!rec.path);
    }

    void cancelDeletesTheFileAfterTheHostClosedIt() {
        ChannelRig rig(fake::platform(fake::Setup{}));
        app::Recorder rec(&rig.messenger);
        QVERIFY(testing::run(rec.start()));
        const QString file = *rec.path;
        QTRY_VERIFY(QFile::exists(file));
        testing::run(rec.cancel());
        QVERIFY(!QFile::exists(file));
        QVERIFY(!testing::run(rec.stop()));
        QCOMPARE(app::Recorder::running(), 0);
    }

    void levelStreamsWhileListenedTo() {
        ChannelRig rig(fake::platform(fake::Setup{}));
        app::Recorder rec(&rig.messenger);
        QVERIFY(testing::run(rec.start()));
        QList<double> levels;
        auto c = connect(&rec, &app::Recorder::level, this, [&](double db) { levels << db; });
        QTest::qWait(700);
        QVERIFY2(levels.size() >= 3 && levels.size() <= 7, qPrintable(QString::number(levels.size())));
        QVERIFY(levels.last() > -30.0);
        disconnect(c);
        const auto seen = levels.size();
        QTest::qWait(400);
        QCOMPARE(levels.size(), seen);  // no listener, no ticks
        testing::run(rec.stop());
        QFile::remove(*rec.path);
    }

    void aSlowLevelReplyIsNeverOverlapped() {
        engine::Messenger messenger;
        engine::MethodChannel host(&messenger, QStringLiteral("kelvora/desktop_audio"));
        std::vector<std::shared_ptr<engine::MethodResult>> held;
        host.setMethodCallHandler([&](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> r) {
            if (call.method == QLatin1String("level")) held.push_back(std::move(r));
        });
        app::Recorder rec(&messenger);
        QList<double> levels;
        auto c = connect(&rec, &app::Recorder::level, this, [&](double db) { levels << db; });
        QTest::qWait(600);  // five ticks
        QCOMPARE(held.size(), std::size_t(1));
        held.front()->success(QCborValue(QCborValue::Null));
        QTRY_COMPARE_WITH_TIMEOUT(levels.size(), 1, 1000);
        QCOMPARE(levels.first(), -160.0);  // a null level is silence
        QTRY_COMPARE_WITH_TIMEOUT(held.size(), std::size_t(2), 1000);
        disconnect(c);
        rec.startAmplitude();  // ticking on request, without a listener
        held.back()->success(QCborValue(-12.5));
        QTRY_COMPARE(held.size(), std::size_t(3));
        rec.stopAmplitude();
        held.back()->success(QCborValue(-12.5));
        QTest::qWait(300);
        QCOMPARE(held.size(), std::size_t(3));
        host.setMethodCallHandler({});
    }
};

QTEST_GUILESS_MAIN(RecorderClient)
#include "test_recorder_client.moc"
