// The host's recorder and its channel over a fake sound system, writing real files with the FFmpeg writer.
#include "audio_check.h"
#include "channel_rig.h"
#include "fake_capture.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <future>
#include <sys/resource.h>

using engine::MethodReply;
using Kind = engine::MethodReply::Kind;

// Registers fake::Setup as a meta-type, which QTest::addColumn and QFETCH need in order to carry
// it through data rows.
Q_DECLARE_METATYPE(fake::Setup)

namespace {

// A setup with both the microphone and the loopback device removed, so a start finds nothing to
// capture.
fake::Setup noDevices() {
    fake::Setup s;
    s.mic.reset();
    s.loopback.reset();
    return s;
}

// A failed start is an Error reply with code "audio", the reason as its message and no details.
// The first check that does not match ends the test.
void verifyStartFailed(const MethodReply& r, const char* reason) {
    QCOMPARE(r.kind, Kind::Error);
    QCOMPARE(r.code, QStringLiteral("audio"));
    QCOMPARE(r.message, QString::fromLatin1(reason));
    QVERIFY(r.details.isNull() || r.details.isUndefined());
}

// The same conditions as verifyStartFailed, returned as a bool so a QTRY loop can poll it without
// failing on the earlier successful replies.
bool isAudioError(const MethodReply& r, const QString& message) {
    return r.kind == Kind::Error && r.code == QLatin1String("audio") && r.message == message &&
           (r.details.isNull() || r.details.isUndefined());
}

// Reads the log under its mutex because it is polled while the recorder is still writing. Returns
// true once any written sample is not zero.
bool anySound(fake::WriteLog& log) {
    std::lock_guard lock(log.mutex);
    return std::any_of(log.samples.begin(), log.samples.end(), [](int16_t v) { return v != 0; });
}

// Seconds written at 48000 frames per second: 96000 stereo samples give 96000 / 2 / 48000 = 1.0.
// Before the channel count is set it reports 0 instead of dividing by zero.
double writtenSeconds(fake::WriteLog& log) {
    std::lock_guard lock(log.mutex);
    return log.channels ? static_cast<double>(log.samples.size()) / log.channels / 48000.0 : 0.0;
}

// A file size limit for this process stands in for a full disk: past it the real writer's writes fail as they
// do with no space left, without a file system of its own.
class FileSizeLimit {
public:
    // Saves the current limits and lowers only the soft limit, so the hard limit is left as it
    // was.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    // Restores the saved limits and the default SIGXFSZ action, so later tests write without a
    // size cap.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    // Copying is deleted so the saved limit is restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};

}  // namespace

class DesktopAudioChannel : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // Paths under the temporary directory, which is removed with the test object, along with every
    // recording in it.
    QString file(const QString& name) const { return dir_.filePath(name); }

private slots:
    // "file" covers argument errors and a missing folder, while "no_mic" covers no devices and an
    // unreachable sound system. leftover names the path that must not exist afterwards, and is
    // empty when there is none.
    void startFailsWithTheReason_data() {
        QTest::addColumn<fake::Setup>("setup");
        QTest::addColumn<QCborValue>("args");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("leftover");
        const QString missing = dir_.filePath(QStringLiteral("no-such-folder/rec_1.m4a"));
        QCborMap illTyped;
        illTyped.insert(QStringLiteral("path"), 42);
        illTyped.insert(QStringLiteral("loopback"), QStringLiteral("yes"));
        fake::Setup unreachable;
        unreachable.reachable = false;
        QTest::newRow("no arguments: empty path") << fake::Setup{} << QCborValue() << "file" << QString();
        QTest::newRow("arguments not a map") << fake::Setup{} << QCborValue(QStringLiteral("x")) << "file" << QString();
        QTest::newRow("ill-typed path and loopback") << fake::Setup{} << QCborValue(illTyped) << "file" << QString();
        QTest::newRow("folder that does not exist")
            << fake::Setup{} << ChannelRig::startArgs(missing) << "file" << missing;
        QTest::newRow("no devices at all") << noDevices() << ChannelRig::startArgs(file(QStringLiteral("nodev.m4a")))
                                           << "no_mic" << file(QStringLiteral("nodev.m4a"));
        QTest::newRow("sound system unreachable")
            << unreachable << ChannelRig::startArgs(file(QStringLiteral("unr.m4a"))) << "no_mic"
            << file(QStringLiteral("unr.m4a"));
    }
    void startFailsWithTheReason() {
        QFETCH(fake::Setup, setup);
        QFETCH(QCborValue, args);
        QFETCH(QString, reason);
        QFETCH(QString, leftover);
        // Each row gets a fresh rig built on its own fake platform.
        ChannelRig rig(fake::platform(setup));
        verifyStartFailed(rig.call(QStringLiteral("start"), args), qPrintable(reason));
        if (!leftover.isEmpty()) QVERIFY(!QFile::exists(leftover));
        // The recorder is left stopped and a later start may be tried at once.
        QCOMPARE(rig.call(QStringLiteral("level")).value.toDouble(), -160.0);
        // Repeating the same start proves the first failure left no state that would change the
        // second answer.
        verifyStartFailed(rig.call(QStringLiteral("start"), args), qPrintable(reason));
    }

    void recordsStereoMicLeftSystemRight() {
        ChannelRig rig(fake::platform(fake::Setup{}));
        const QString f = file(QStringLiteral("stereo.m4a"));
        QCOMPARE(rig.call(QStringLiteral("level")).value.toDouble(), -160.0);  // before any start
        const auto r = rig.call(QStringLiteral("start"), ChannelRig::startArgs(f));
        QCOMPARE(r.kind, Kind::Success);
        QCOMPARE(r.value, QCborValue(true));
        QElapsedTimer recording;
        recording.start();
        QTest::qWait(1500);
        const double level = rig.call(QStringLiteral("level")).value.toDouble();
        // The fake sources read above -20 dB yet below full scale.
        QVERIFY2(level > -20.0 && level < 0.0, qPrintable(QString::number(level)));
        // Read before the stop: finishing the file takes its own time, which the file does not hold.
        const double recorded = recording.elapsed() / 1000.0;
        // A successful stop answers null.
        QCOMPARE(rig.call(QStringLiteral("stop")).value, QCborValue(QCborValue::Null));
        QCOMPARE(rig.call(QStringLiteral("level")).value.toDouble(), -160.0);  // after stop

        const auto p = check::probe(f);
        QVERIFY(p.ok);
        QCOMPARE(p.codec, QStringLiteral("aac"));
        QCOMPARE(p.sampleRate, 48000);
        QCOMPARE(p.channels, 2);
        QVERIFY(p.format.contains(QStringLiteral("mp4")));
        // Decoded as two channels, the length must match the wall time up to the stop within 0.15
        // s. The left channel then carries the microphone's 440 Hz tone and the right the system's
        // 1000 Hz, each checked against the other tone.
        const auto pcm = check::decode(f, 2);
        QVERIFY2(std::abs(check::seconds(pcm) - recorded) < 0.15,
                 qPrintable(QStringLiteral("%1 of %2").arg(check::seconds(pcm)).arg(recorded)));
        // The 44.1-kHz stereo s16 system sound went through conversion, down-mix and the resampler.
        QVERIFY(check::toneShare(pcm[0], 440, 1000, 0.1) >= 0.98);
        QVERIFY(check::toneShare(pcm[1], 1000, 440, 0.1) >= 0.98);
    }

    // With one source the file has one channel: either loopback is switched off, or the setup has
    // no microphone and the system sound fills it.
    void oneSourceGivesAMonoFile_data() {
        QTest::addColumn<fake::Setup>("setup");
        QTest::addColumn<bool>("loopback");
        QTest::addColumn<double>("hz");
        QTest::addColumn<double>("other");
        fake::Setup noMic;
        noMic.mic.reset();
        QTest::newRow("loopback false: the microphone alone") << fake::Setup{} << false << 440.0 << 1000.0;
        QTest::newRow("no microphone: the system sound alone") << noMic << true << 1000.0 << 440.0;
    }
    void oneSourceGivesAMonoFile() {
        QFETCH(fake::Setup, setup);
        QFETCH(bool, loopback);
        QFETCH(double, hz);
        QFETCH(double, other);
        ChannelRig rig(fake::platform(setup));
        // The data tag names the file, with spaces turned into underscores.
        const QString f = file(QStringLiteral("mono-%1.m4a").arg(QTest::currentDataTag()).replace(' ', '_'));
        QCOMPARE(rig.call(QStringLiteral("start"), ChannelRig::startArgs(f, loopback)).kind, Kind::Success);
        QTest::qWait(800);
        rig.call(QStringLiteral("stop"));
        QCOMPARE(check::probe(f).channels, 1);
        const auto pcm = check::decode(f, 1);
        QVERIFY(check::toneShare(pcm[0], hz, other, 0.1) >= 0.98);
    }

    void secondStartFinalisesTheFirstFile() {
        ChannelRig rig(fake::platform(fake::Setup{}));
        const QString a = file(QStringLiteral("first.m4a"));
        const QString b = file(QStringLiteral("second.m4a"));
        QCOMPARE(rig.call(QStringLiteral("start"), ChannelRig::startArgs(a)).kind, Kind::Success);
        QElapsedTimer t;
        t.start();
        QTest::qWait(600);
        bool second = false;
        double firstSpan = 0;
        // The second start is invoked without waiting, so the elapsed time can be read as soon as
        // the call has been handed over.
        rig.app.invoke(QStringLiteral("start"), ChannelRig::startArgs(b), [&](const MethodReply& r) {
            second = r.kind == Kind::Success;
        });
        firstSpan = t.elapsed() / 1000.0;  // the first capture is stopped as the call is handled
        // The second start may take up to ten seconds to answer before the first file is examined.
        QTRY_VERIFY_WITH_TIMEOUT(second, 10000);
        // The first file is complete while the second still records.
        const auto first = check::decode(a, 2);
        QVERIFY2(std::abs(check::seconds(first) - firstSpan) < 0.15,
                 qPrintable(QStringLiteral("%1 of %2").arg(check::seconds(first)).arg(firstSpan)));
        QTest::qWait(400);
        rig.call(QStringLiteral("stop"));
        QVERIFY(check::seconds(check::decode(b, 2)) > 0.25);
    }

    void pauseDropsSamplesWithoutAGap() {
        auto log = std::make_shared<fake::WriteLog>();
        ChannelRig rig(fake::platform(fake::Setup{}, log));
        const QString f = file(QStringLiteral("paused.m4a"));
        QCOMPARE(rig.call(QStringLiteral("start"), ChannelRig::startArgs(f)).kind, Kind::Success);
        QElapsedTimer wall;  // the file's time line runs from the start's answer
        wall.start();
        QTest::qWait(500);
        QElapsedTimer pausedFor;
        pausedFor.start();
        QCOMPARE(rig.call(QStringLiteral("pause")).value, QCborValue(QCborValue::Null));
        QTest::qWait(1000);
        // Still measured while paused.
        QVERIFY(rig.call(QStringLiteral("level")).value.toDouble() > -60.0);
        QCOMPARE(rig.call(QStringLiteral("resume")).value, QCborValue(QCborValue::Null));
        // The pause is measured up to the resume's answer, so the expected file length is wall
        // time minus that span, within 0.2 s.
        const double pausedSeconds = pausedFor.elapsed() / 1000.0;
        QTest::qWait(500);
        const double wallSeconds = wall.elapsed() / 1000.0;
        rig.call(QStringLiteral("stop"));
        std::lock_guard lock(log->mutex);
        int64_t next = 0;
        // Each write's start frame must equal the frames written before it, so the frames dropped
        // while paused leave no jump in the file's time line.
        for (const auto& [start, frames] : log->writes) {
            QCOMPARE(start, next);  // each write continues the time line exactly
            next += static_cast<int64_t>(frames);
        }
        const auto pcm = check::decode(f, 2);
        const double secs = check::seconds(pcm);
        QVERIFY2(std::abs(secs - (wallSeconds - pausedSeconds)) < 0.2, qPrintable(QStringLiteral("%1 of %2").arg(secs).arg(wallSeconds)));
        // No silent stretch where the pause was.
        QVERIFY(check::toneShare(pcm[0], 440, 1000, 0.1) >= 0.98);
        // The file is finalised exactly once, at the stop.
        QCOMPARE(log->finalized, 1);
    }

    void pauseAndResumeWhileIdleChangeNothing() {
        auto log = std::make_shared<fake::WriteLog>();
        ChannelRig rig(fake::platform(fake::Setup{}, log, false));
        // Pausing while nothing records answers null, and so does stopping.
        QCOMPARE(rig.call(QStringLiteral("pause")).value, QCborValue(QCborValue::Null));
        QCOMPARE(rig.call(QStringLiteral("stop")).value, QCborValue(QCborValue::Null));  // nothing recording
        // The next start clears the flag: samples are written.
        QCOMPARE(rig.call(QStringLiteral("start"), ChannelRig::startArgs(file(QStringLiteral("idle.m4a")))).kind,
                 Kind::Success);
        QTest::qWait(300);
        rig.call(QStringLiteral("stop"));
        std::lock_guard lock(log->mutex);
        QVERIFY(!log->writes.empty());
        // Resuming with nothing running still answers null.
        QCOMPARE(rig.call(QStringLiteral("resume")).value, QCborValue(QCborValue::Null));
    }

    void otherNamesAreNotImplementedAndTheChannelGoesOn() {
        ChannelRig rig(fake::platform(fake::Setup{}));
        // Method names are matched case by case, so "Start" is not "start". Unknown names leave
        // the channel answering normally.
        QCOMPARE(rig.call(QStringLiteral("Start")).kind, Kind::NotImplemented);
        QCOMPARE(rig.call(QStringLiteral("volume")).kind, Kind::NotImplemented);
        QCOMPARE(rig.call(QStringLiteral("level")).value.toDouble(), -160.0);
    }

    void callsDuringAStartWaitTheirTurnInOrder() {
        fake::Setup slow;
        // The fake takes 400 ms to connect, long enough for the following calls to queue behind
        // the start.
        slow.connectDelayMs = 400;
        ChannelRig rig(fake::platform(slow));
        const QString f = file(QStringLiteral("queued.m4a"));
        QStringList order;
        bool startOk = false;
        double levelDuring = 0;
        bool fileDoneAtStop = false;
        // The event loop keeps running meanwhile: a timer fires while the start waits.
        int ticks = 0;
        QTimer ui;
        connect(&ui, &QTimer::timeout, &ui, [&] { ++ticks; });
        ui.start(20);
        rig.app.invoke(QStringLiteral("start"), ChannelRig::startArgs(f), [&](const MethodReply& r) {
            order << QStringLiteral("start");
            startOk = r.kind == Kind::Success;
        });
        rig.app.invoke(QStringLiteral("level"), {}, [&](const MethodReply& r) {
            order << QStringLiteral("level");
            levelDuring = r.value.toDouble();
        });
        rig.app.invoke(QStringLiteral("stop"), {}, [&](const MethodReply&) {
            order << QStringLiteral("stop");
            fileDoneAtStop = QFile::exists(f);
        });
        rig.app.invoke(QStringLiteral("level"), {}, [&](const MethodReply&) { order << QStringLiteral("level"); });
        // No reply arrives inside invoke itself; all four come later from the event loop.
        QVERIFY(order.isEmpty());
        QTRY_COMPARE(order.size(), 4);
        // Replies come in call order, and the stop's reply comes only after the file exists.
        QCOMPARE(order, (QStringList{"start", "level", "stop", "level"}));
        QVERIFY(startOk);
        QVERIFY(fileDoneAtStop);
        // At a 20-ms interval, ten ticks show the loop kept running through the start's wait.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        Q_UNUSED(levelDuring);
    }

    void startThatRunsOutOfTimeLeavesNoFile() {
        // The writer creates the file and then takes longer than the whole wait: until the start gives up.
        auto log = std::make_shared<fake::WriteLog>();
        ChannelRig rig(fake::platform(fake::Setup{}, log, true));
        // Points the fake writer at the recorder's stopRequested flag; the open stays busy until
        // that flag is raised.
        log->holdOpenUntil = &rig.recorder->stopRequested;
        const QString f = file(QStringLiteral("late.m4a"));
        QElapsedTimer t;
        t.start();
        // The call is given 120 s, so the start's own limit, about five seconds by the elapsed
        // check, runs out first and answers with reason "start".
        verifyStartFailed(rig.call(QStringLiteral("start"), ChannelRig::startArgs(f), 120000), "start");
        QVERIFY(t.elapsed() >= 4900);
        // The file the writer had already created is gone after that failure.
        QVERIFY(!QFile::exists(f));
        QCOMPARE(rig.call(QStringLiteral("level")).value.toDouble(), -160.0);
    }

    void stopBeforeTheFirstPassStillFinalises() {
        // Drives the recorder directly, without the channel, so stop follows start with no
        // event-loop turn in between.
        kelvora::DesktopAudioRecorder rec(fake::platform(fake::Setup{}));
        const std::string f = file(QStringLiteral("instant.m4a")).toStdString();
        std::string reason;
        QVERIFY(rec.start(f, kelvora::SystemSound::recorded, &reason));
        rec.stop();
        const auto p = check::probe(QString::fromStdString(f));
        QVERIFY(p.ok);
        // Even this at-once stop leaves a playable stereo file, and the level returns to the
        // floor.
        QCOMPARE(p.channels, 2);
        QCOMPARE(rec.level(), -160.0);
    }

    void lostOrStalledMicrophoneKeepsTheSystemSound() {
        auto log = std::make_shared<fake::WriteLog>();
        fake::Setup setup;
        ChannelRig rig(fake::platform(setup, log, false));
        QCOMPARE(rig.call(QStringLiteral("start"), ChannelRig::startArgs(file(QStringLiteral("lost.m4a")))).kind,
                 Kind::Success);
        QTest::qWait(300);
        // A stalled microphone delivers nothing. The sample count taken half a second later marks
        // where the loss begins.
        setup.controls->micStalled = true;
        QTest::qWait(500);
        std::size_t stalledAt;
        {
            std::lock_guard lock(log->mutex);
            stalledAt = log->samples.size();
        }
        setup.controls->micLost = true;
        QTest::qWait(500);
        rig.call(QStringLiteral("stop"));
        std::lock_guard lock(log->mutex);
        QCOMPARE(log->channels, 2);
        // After the loss, half a second of system sound on the right and silence on the left.
        const std::size_t after = (log->samples.size() - stalledAt) / 2;
        // The log is interleaved stereo, so halving the sample count since stalledAt gives frames.
        // More than 14400 frames, 0.3 s, must have followed.
        QVERIFY2(after > 48000 * 3 / 10, qPrintable(QString::number(after)));
        double left = 0, right = 0;
        // The last 9600 frames, 0.2 s, are summed per side: the left must be all zeros and the
        // right must not.
        for (std::size_t i = log->samples.size() - 2 * 9600; i < log->samples.size(); i += 2) {
            left += std::abs(log->samples[i]);
            right += std::abs(log->samples[i + 1]);
        }
        QCOMPARE(left, 0.0);
        QVERIFY(right > 0.0);
    }

    // Each way of ending reports its own word through level: "disk" for a full disk and "device"
    // for a lost sound server.
    void captureThatEndsByItselfIsToldAtTheNextLevel_data() {
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<QString>("why");
        QTest::newRow("the disk is full") << true << "disk";
        QTest::newRow("the sound server is gone") << false << "device";
    }
    void captureThatEndsByItselfIsToldAtTheNextLevel() {
        QFETCH(bool, diskFull);
        QFETCH(QString, why);
        auto log = std::make_shared<fake::WriteLog>();
        fake::Setup setup;
        ChannelRig rig(fake::platform(setup, log));
        const QString f = file(QStringLiteral("ended-%1.m4a").arg(why));
        if (diskFull) log->diskFullAfterFrames = 48000;  // one second reaches the file
        QCOMPARE(rig.call(QStringLiteral("start"), ChannelRig::startArgs(f)).kind, Kind::Success);
        if (!diskFull) {
            // The server is dropped only after half a second has reached the log, so the file has
            // content to check.
            QTRY_VERIFY_WITH_TIMEOUT(writtenSeconds(*log) >= 0.5, 10000);
            setup.controls->serverLost = true;
        }
        // The end is reported in place of a level reading, polled until it shows.
        QTRY_VERIFY_WITH_TIMEOUT(isAudioError(rig.call(QStringLiteral("level")), why), 10000);
        {
            // Told only once the file is complete.
            std::lock_guard lock(log->mutex);
            QCOMPARE(log->finalized, 1);
        }
        // The error keeps coming on every level call until stop.
        QVERIFY(isAudioError(rig.call(QStringLiteral("level")), why));  // until the application stops it
        QCOMPARE(rig.call(QStringLiteral("stop")).value, QCborValue(QCborValue::Null));
        // After the stop, level is a success again at the -160 floor.
        const auto level = rig.call(QStringLiteral("level"));
        QCOMPARE(level.kind, Kind::Success);
        QCOMPARE(level.value.toDouble(), -160.0);

        const auto pcm = check::decode(f, 2);
        const double secs = check::seconds(pcm);
        if (diskFull) {
            // With the fake disk full after 48000 frames, the file holds one second within 0.05 s.
            QVERIFY2(std::abs(secs - 1.0) < 0.05, qPrintable(QString::number(secs)));  // what reached the file
        } else {
            // When the server is lost, the file must hold what the log received.
            const double given = writtenSeconds(*log);
            QVERIFY2(std::abs(secs - given) < 0.05, qPrintable(QStringLiteral("%1 of %2").arg(secs).arg(given)));
        }
        QVERIFY(check::toneShare(pcm[0], 440, 1000, 0.1) >= 0.98);
        // The next recording starts afresh.
        setup.controls->serverLost = false;
        log->diskFullAfterFrames = -1;
        // With both faults cleared, a fresh start succeeds and level answers normally.
        QCOMPARE(rig.call(QStringLiteral("start"), ChannelRig::startArgs(file(QStringLiteral("after-%1.m4a").arg(why)))).kind,
                 Kind::Success);
        QCOMPARE(rig.call(QStringLiteral("level")).kind, Kind::Success);
        rig.call(QStringLiteral("stop"));
    }

    void fullDiskEndsTheCaptureWithAPlayableFile() {
        const QString f = file(QStringLiteral("full.m4a"));
        kelvora::DesktopAudioRecorder rec(fake::platform(fake::Setup{}));
        {
            FileSizeLimit limit(40000);  // about two seconds of stereo
            std::string reason;
            QVERIFY2(rec.start(f.toStdString(), kelvora::SystemSound::recorded, &reason), reason.c_str());
            // endedBy turns non-null once the capture ends by itself, and here the reason must be
            // "disk". The limit is lifted only when the scope closes, after stop.
            QTRY_VERIFY_WITH_TIMEOUT(rec.endedBy() != nullptr, 20000);
            QCOMPARE(std::string(rec.endedBy()), std::string("disk"));
            rec.stop();
        }
        // The file stays within the limit yet still probes as valid and holds over a second, with
        // the system tone on the right.
        QVERIFY(QFileInfo(f).size() <= 40000);
        QVERIFY(check::probe(f).ok);
        const auto pcm = check::decode(f, 2);
        QVERIFY2(check::seconds(pcm) > 1.0, qPrintable(QString::number(check::seconds(pcm))));
        QVERIFY(check::toneShare(pcm[1], 1000, 440, 0.1) >= 0.98);
    }

    void lateFirstSamplesStartTheFileAndTheEndWaitsForTheirDelay() {
        // Devices that start delivering a second late, as a freshly started sound server's do, and then run in
        // real time: their samples begin the file, and the stop waits for the second they still owe.
        fake::Setup late;
        // Both fake devices stay silent for their first second.
        late.mic->wakeAfterMs = 1000;
        late.loopback->wakeAfterMs = 1000;
        auto log = std::make_shared<fake::WriteLog>();
        ChannelRig rig(fake::platform(late, log));
        const QString f = file(QStringLiteral("late.m4a"));
        QCOMPARE(rig.call(QStringLiteral("start"), ChannelRig::startArgs(f)).kind, Kind::Success);
        QElapsedTimer recording;
        recording.start();
        // First waits for real sound in the log, then until two seconds have passed since the
        // start's answer.
        QTRY_VERIFY_WITH_TIMEOUT(anySound(*log), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(recording.elapsed() >= 2000, 10000);
        const double recorded = recording.elapsed() / 1000.0;
        rig.call(QStringLiteral("stop"));
        {
            std::lock_guard lock(log->mutex);
            int64_t next = 0;
            for (const auto& [start, frames] : log->writes) {
                QCOMPARE(start, next);
                next += static_cast<int64_t>(frames);
            }
        }
        const auto pcm = check::decode(f, 2);
        QVERIFY2(std::abs(check::seconds(pcm) - recorded) < 0.15,
                 qPrintable(QStringLiteral("%1 of %2").arg(check::seconds(pcm)).arg(recorded)));
        // Sound from the first windows to the last, on both sides: no silence in front, nothing cut at the end.
        QCOMPARE(check::toneShare(pcm[0], 440, 1000, 0.1), 1.0);
        // Both sides must be entirely tone, with a share of exactly 1.0, not merely 0.98.
        QCOMPARE(check::toneShare(pcm[1], 1000, 440, 0.1), 1.0);
    }

    // Accepted texts give whole seconds, and -1 marks a rejected one. 2147483 is the largest n
    // with n × 1000 ≤ 2147483647, and 2147484 is one past it.
    void selfTestSeconds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");  // -1: not usable
        QTest::newRow("5") << "5" << 5;
        QTest::newRow("leading space and plus") << " +5" << 5;
        QTest::newRow("stops at the first non-digit") << "5x" << 5;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("largest") << "2147483" << 2147483;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("too large for the wait") << "2147484" << -1;
        QTest::newRow("huge") << "99999999999999999999" << -1;
        QTest::newRow("sign alone") << "+" << -1;
    }
    void selfTestSeconds() {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        const auto got = kelvora::selfTestSeconds(text.toStdString());
        // A rejected text comes back empty, compared here as -1.
        QCOMPARE(got.value_or(-1), seconds);
    }

    void selfTestExitCodes() {
        const std::string ok = file(QStringLiteral("self.m4a")).toStdString();
        // Success exits 0 with a stereo file. A bad seconds text exits 1 with no file made, and so
        // do a missing folder and a setup without devices.
        QCOMPARE(kelvora::runAudioSelfTest(ok, "1", fake::platform(fake::Setup{})), 0);
        QCOMPARE(check::probe(QString::fromStdString(ok)).channels, 2);
        const std::string bad = file(QStringLiteral("bad.m4a")).toStdString();
        QCOMPARE(kelvora::runAudioSelfTest(bad, "abc", fake::platform(fake::Setup{})), 1);
        QVERIFY(!QFile::exists(QString::fromStdString(bad)));
        QCOMPARE(kelvora::runAudioSelfTest(file(QStringLiteral("nope/x.m4a")).toStdString(), "5",
                                           fake::platform(fake::Setup{})),
                 1);
        QCOMPARE(kelvora::runAudioSelfTest(bad, "1", fake::platform(noDevices())), 1);
    }

    void selfTestFailsWhenTheCaptureEndsEarly_data() {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("the disk is full") << true;
        QTest::newRow("the sound server is gone") << false;
    }
    void selfTestFailsWhenTheCaptureEndsEarly() {
        QFETCH(bool, diskFull);
        auto log = std::make_shared<fake::WriteLog>();
        fake::Setup setup;
        // The fake disk fills after 24000 frames, half a second.
        if (diskFull) log->diskFullAfterFrames = 24000;
        const std::string f = file(QStringLiteral("early-%1.m4a").arg(diskFull)).toStdString();
        // Far longer than the test may take: a self-test that waited it out would time out here.
        auto code = std::async(std::launch::async,
                               [&] { return kelvora::runAudioSelfTest(f, "600", fake::platform(setup, log)); });
        // The server is dropped only once half a second has been written.
        if (!diskFull) {
            QTRY_VERIFY_WITH_TIMEOUT(writtenSeconds(*log) >= 0.5, 10000);
            setup.controls->serverLost = true;
        }
        // Six hundred seconds would far exceed this 60-s wait, so a ready future shows the
        // self-test returned when the capture ended.
        QCOMPARE(code.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        // Ending early counts as failure, exit code 1, yet what was captured stays in the file,
        // more than 0.25 s.
        QCOMPARE(code.get(), 1);
        QVERIFY(check::seconds(check::decode(QString::fromStdString(f), 2)) > 0.25);
    }
};

QTEST_GUILESS_MAIN(DesktopAudioChannel)
#include "test_desktop_audio_channel.moc"
