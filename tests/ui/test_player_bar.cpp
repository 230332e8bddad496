// The player bar and its controller over the fake audio player: what the bar shows before and after the player
// reports, which moves seek (the user's, never the bar's own mirroring), the speed switch, a time tap while paused,
// and what is left once the bar has gone. Then one real playback of a recorded file through the Qt Multimedia
// player under a private PulseAudio daemon, heard at the daemon's speaker.
#include "app/ui/player_bar.h"
#include "core/clock.h"
#include "engine/engine.h"
#include "kit/button.h"
#include "kit/snack.h"
#include "plugins/audio_playback.h"
#include "plugins/fake_audio_player.h"
#include "recorder/audio_check.h"
#include "support/pulse_daemon.h"
#include "support/snack_log.h"

#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

using plugins::AudioPlayer;
using plugins::FakeAudioPlayback;
using plugins::FakeAudioPlayer;

namespace {

const QString kPath = QStringLiteral("/home/anna/.local/share/Kelvora/recordings/r1.m4a");

// A bar over the fake player, shown at a phone's width so that mouse presses land.
struct Rig {
    std::shared_ptr<FakeAudioPlayback> playback = std::make_shared<FakeAudioPlayback>();
    std::unique_ptr<app::PlayerController> controller;
    std::unique_ptr<app::AudioPlayerBar> bar;
    QPointer<FakeAudioPlayer> player;

    Rig() {
        engine::PluginRegistry::instance().set<plugins::AudioPlayback>(playback);
        controller = std::make_unique<app::PlayerController>();
        player = playback->last;
        bar = std::make_unique<app::AudioPlayerBar>(kPath, controller.get());
        bar->resize(390, bar->sizeHint().height());
        bar->show();
    }
    [[nodiscard]] bool showsPause() const { return bar->playButton()->iconName() == QStringLiteral("pause_rounded"); }
};

int pressAt(QSlider* s, double share) {
    const QPoint at(int(7 + share * (s->width() - 18)), s->height() / 2);
    QTest::mousePress(s, Qt::LeftButton, {}, at);
    return at.x();
}

}  // namespace

class PlayerBarTest : public QObject {
    Q_OBJECT

private slots:
    void beforeTheLengthTheBarShowsNothingPlayed() {
        Rig rig;
        QVERIFY(rig.player);
        QCOMPARE(rig.player->source, kPath);
        QCOMPARE(rig.player->state(), AudioPlayer::State::Stopped);  // the source is set, nothing plays
        QCOMPARE(rig.bar->timeText(), QStringLiteral("00:00 / 00:00"));
        QCOMPARE(rig.bar->slider()->minimum(), 0);
        QCOMPARE(rig.bar->slider()->maximum(), 1);
        QCOMPARE(rig.bar->slider()->value(), 0);
        QVERIFY(!rig.showsPause());
        QCOMPARE(rig.bar->speedButton()->text(), QStringLiteral("1×"));
    }

    // The bar follows the player's reports and never seeks by itself, also when a report lies past the end.
    void reportsAreMirroredWithoutSeeking() {
        Rig rig;
        rig.player->reportDuration(125'400);
        QCOMPARE(rig.bar->slider()->maximum(), 125'400);
        QCOMPARE(rig.bar->timeText(), QStringLiteral("00:00 / 02:05"));
        rig.player->setState(AudioPlayer::State::Playing);
        QVERIFY(rig.showsPause());
        for (const qint64 ms : {1000, 61'000, 125'000}) rig.player->reportPosition(ms);
        QCOMPARE(rig.bar->slider()->value(), 125'000);
        QCOMPARE(rig.bar->timeText(), QStringLiteral("02:05 / 02:05"));
        rig.player->reportPosition(130'000);
        QCOMPARE(rig.bar->slider()->value(), 125'400);
        QCOMPARE(rig.bar->timeText(), QStringLiteral("02:05 / 02:05"));
        rig.player->reportDuration(0);  // a new file not read yet
        QCOMPARE(rig.bar->slider()->maximum(), 1);
        QCOMPARE(rig.bar->slider()->value(), 0);
        QVERIFY(rig.player->seeks.isEmpty());
    }

    // A press on the track seeks there at once, a drag on every move, a key by its step; a report arriving while
    // the handle is held leaves it under the finger.
    void theUsersMovesSeek() {
        Rig rig;
        rig.player->reportDuration(100'000);
        auto* s = rig.bar->slider();
        pressAt(s, 0.5);
        QCOMPARE(rig.player->seeks.size(), 1);
        QVERIFY(qAbs(rig.player->seeks[0] - 50'000) <= 1000);
        const int held = s->sliderPosition();
        rig.player->reportPosition(10'000);
        QCOMPARE(s->sliderPosition(), held);
        QTest::mouseMove(s, QPoint(int(7 + 0.75 * (s->width() - 18)), s->height() / 2));
        QCOMPARE(rig.player->seeks.size(), 2);
        QVERIFY(qAbs(rig.player->seeks[1] - 75'000) <= 1000);
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(int(7 + 0.75 * (s->width() - 18)), s->height() / 2));
        const qint64 from = rig.player->position();
        QTest::keyClick(s, Qt::Key_Right);
        QCOMPARE(rig.player->seeks.size(), 3);
        QCOMPARE(rig.player->seeks[2], from + 5000);
        QCOMPARE(s->value(), int(from + 5000));
    }

    void playAndPauseFollowThePlayer() {
        Rig rig;
        rig.bar->playButton()->click();
        QCOMPARE(rig.player->state(), AudioPlayer::State::Playing);
        QVERIFY(rig.showsPause());
        rig.bar->playButton()->click();
        QCOMPARE(rig.player->state(), AudioPlayer::State::Paused);
        QVERIFY(!rig.showsPause());
        QVERIFY(rig.player->seeks.isEmpty());  // resuming starts from where it is
    }

    void speedStepsAndReturnsToOne() {
        Rig rig;
        QStringList texts;
        QList<double> rates;
        for (int i = 0; i < 3; ++i) {
            rig.bar->speedButton()->click();
            texts << rig.bar->speedButton()->text();
            rates << rig.player->rate;
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("1.5×"), QStringLiteral("2×"), QStringLiteral("1×")}));
        QCOMPARE(rates, (QList<double>{1.5, 2.0, 1.0}));
    }

    // A time tap in the transcript while paused jumps there and plays.
    void aSeekWhilePausedPlaysFromThere() {
        Rig rig;
        rig.player->reportDuration(600'000);
        rig.bar->playButton()->click();
        rig.bar->playButton()->click();
        QVERIFY(!rig.showsPause());
        rig.controller->seek(42'000);
        QCOMPARE(rig.player->seeks, (QList<qint64>{42'000}));
        QCOMPARE(rig.player->state(), AudioPlayer::State::Playing);
        QVERIFY(rig.showsPause());
        QCOMPARE(rig.bar->slider()->value(), 42'000);
        QCOMPARE(rig.bar->timeText(), QStringLiteral("00:42 / 10:00"));
    }

    // The bar releases the player when it goes; the controller then does nothing. A newer bar of the same
    // controller takes the player over, and the older one going does not take it along.
    void theControllerOutlivesItsBarHarmlessly() {
        Rig rig;
        QCOMPARE(rig.controller->player(), rig.player.data());
        QCOMPARE(rig.player->parent(), rig.bar.get());
        auto newer = std::make_unique<app::AudioPlayerBar>(kPath, rig.controller.get());
        QCOMPARE(rig.player->parent(), newer.get());
        rig.bar.reset();
        QVERIFY(rig.player);
        rig.player->reportDuration(10'000);
        rig.controller->seek(3000);
        QVERIFY(newer->playButton()->isEnabled());
        QCOMPARE(newer->playButton()->iconName(), QStringLiteral("pause_rounded"));
        QCOMPARE(newer->timeText(), QStringLiteral("00:03 / 00:10"));
        newer.reset();
        QVERIFY(!rig.player);
        QVERIFY(!rig.controller->player());
        rig.controller->seek(5000);  // nothing to reach: must not touch the freed player
        QCOMPARE(rig.playback->created, 1);
    }

    // The recording's length, as its header shows it, stands in the bar too: the length reckoned from a fragmented
    // file is short by up to a second, and only a longer one than the recording's replaces it.
    void theRecordingsLengthIsTheBarsToo() {
        Rig rig;
        rig.bar->setKnownLength(17'000);
        QCOMPARE(rig.bar->timeText(), QStringLiteral("00:00 / 00:17"));
        rig.player->reportDuration(16'400);
        QCOMPARE(rig.bar->timeText(), QStringLiteral("00:00 / 00:17"));
        QCOMPARE(rig.bar->slider()->maximum(), 17'000);
        rig.player->reportDuration(17'600);
        QCOMPARE(rig.bar->slider()->maximum(), 17'600);
    }

    // Playing that shows no progress within its time (a seek included) is said, and a fresh player of the same
    // file, speed and place waits for the next press, which plays.
    void aPlayerThatDoesNotStartIsToldAndCanBeStartedAgain() {
        core::ManualClock clock;
        core::setClock(&clock);
        struct Restore {
            ~Restore() { core::setClock(nullptr); }
        } restore;
        Rig rig;
        rig.player->reportDuration(16'000);
        rig.bar->speedButton()->click();
        rig.bar->playButton()->click();
        QVERIFY(rig.showsPause());
        pressAt(rig.bar->slider(), 0.5);
        QTest::mouseRelease(rig.bar->slider(), Qt::LeftButton);
        testing::SnackLog snacks(kit::SnackHost::of(rig.bar.get()));
        QTRY_COMPARE(snacks.seen, QStringList{app::AudioPlayerBar::stuckText()});
        QCOMPARE(clock.waits.back(), std::chrono::milliseconds(app::AudioPlayerBar::kStartTimeoutMs));
        QVERIFY(!rig.player);
        QVERIFY(!rig.showsPause());
        QCOMPARE(rig.playback->created, 2);
        QPointer<FakeAudioPlayer> fresh = rig.playback->last;
        QCOMPARE(rig.controller->player(), fresh.data());
        QCOMPARE(fresh->source, kPath);
        QCOMPARE(fresh->rate, 1.5);
        QVERIFY(qAbs(fresh->position() - 8000) <= 1000);

        // Started again, it moves on: nothing more is said.
        rig.bar->playButton()->click();
        fresh->reportPosition(fresh->position() + 200);
        QTest::qWait(20);
        QCOMPARE(snacks.seen.size(), 1);
        QVERIFY(rig.showsPause());
        QCOMPARE(rig.playback->created, 2);
    }

    // Without the platform's player the bar is shown with nothing to press, and the controller is inert.
    void withoutThePluginNothingIsPressable() {
        engine::PluginRegistry::instance().remove(QString::fromLatin1(plugins::AudioPlayback::kName));
        app::PlayerController controller;
        QVERIFY(!controller.player());
        controller.seek(1000);
        app::AudioPlayerBar bar(kPath, &controller);
        QVERIFY(!bar.playButton()->isEnabled());
        QVERIFY(!bar.slider()->isEnabled());
        QCOMPARE(bar.timeText(), QStringLiteral("00:00 / 00:00"));
    }

    // Last, as it leaves the process's sound server set: a file the recorder made, played by the library the
    // registered plugin loads, reaches the daemon's speaker.
    void aRecordedFileIsHeardAtTheSpeaker() {
        testing::PulseDaemon daemon;
        QVERIFY(!daemon.server().isEmpty());
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), daemon.server());
        // Two seconds: the daemon's microphone tone (440 Hz) on the left, its system sound (1000 Hz) on the right.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("recorded.m4a"));
        QProcess recorder;
        recorder.setProcessEnvironment(env);
        recorder.start(qEnvironmentVariable("KELVORA_BIN"), {QStringLiteral("--audio-selftest"), file, QStringLiteral("2")});
        QVERIFY(recorder.waitForFinished(60000));
        QCOMPARE(recorder.exitCode(), 0);

        // The media framework reads the server at its first player.
        qputenv("PULSE_SERVER", daemon.server().toUtf8());
        engine::Project project;
        project.appLibraryPath = qEnvironmentVariable("KELVORA_APP_LIBRARY");
        engine::Engine eng(project);
        plugins::registerAudioPlayback(eng.registrarForPlugin(QString::fromLatin1(plugins::AudioPlayback::kName)));
        app::PlayerController controller;
        QVERIFY2(controller.player(), "the audio player library did not load");
        app::AudioPlayerBar bar(file, &controller);
        // The recorder's fragmented file states no length: the one reckoned from its fragments falls short by at
        // most the last fragment (under a second) until playback has reached the end.
        QTRY_VERIFY_WITH_TIMEOUT(bar.slider()->maximum() > 1000, 30000);
        QVERIFY2(bar.slider()->maximum() <= 2100, qPrintable(QString::number(bar.slider()->maximum())));

        // The speaker, heard at its monitor: its own 1000 Hz plays there all along, 440 Hz only from the file.
        QProcess ear;
        ear.setProcessEnvironment(env);
        ear.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("spk.monitor"), QStringLiteral("--rate=48000"),
                                            QStringLiteral("--channels=2"), QStringLiteral("--format=float32le"),
                                            QStringLiteral("--latency-msec=20")});
        QVERIFY(ear.waitForStarted());
        bar.playButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(controller.player()->playing(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(bar.slider()->value() >= 1000, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller.player()->playing(), 30000);  // to its end
        QVERIFY2(qAbs(bar.slider()->maximum() - 2000) <= 100, qPrintable(QString::number(bar.slider()->maximum())));
        QCOMPARE(bar.slider()->value(), bar.slider()->maximum());
        QCOMPARE(bar.timeText(), QStringLiteral("00:02 / 00:02"));
        // A time tap after the end plays on from its moment, not from the start.
        QList<qint64> since;
        connect(controller.player(), &AudioPlayer::positionChanged, &bar, [&since](qint64 ms) { since << ms; });
        const auto told = [&] {
            QStringList shown;
            for (const qint64 ms : since) shown << QString::number(ms);
            return QStringLiteral("playing %1, positions %2").arg(controller.player()->playing()).arg(shown.join(u' '));
        };
        controller.seek(1000);
        QTRY_VERIFY2_WITH_TIMEOUT(controller.player()->playing(), qPrintable(told()), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(bar.slider()->value() >= 1500, qPrintable(told()), 30000);
        QVERIFY2(std::all_of(since.begin(), since.end(), [](qint64 ms) { return ms >= 1000; }), qPrintable(told()));
        ear.terminate();
        QVERIFY(ear.waitForFinished(10000));

        const QByteArray raw = ear.readAllStandardOutput();
        const auto* samples = reinterpret_cast<const float*>(raw.constData());
        const std::size_t frames = std::size_t(raw.size()) / (2 * sizeof(float));
        std::vector<float> left(frames);
        for (std::size_t i = 0; i < frames; ++i) left[i] = samples[2 * i];
        constexpr std::size_t kWindow = 4800;  // 100 ms
        int heard = 0;
        for (std::size_t at = 0; at + kWindow <= frames; at += kWindow)
            if (check::goertzel(left.data() + at, kWindow, 440) > 0.1) ++heard;
        // More than a second of the file's tone, at about the half scale it was recorded at.
        QVERIFY2(heard >= 10, qPrintable(QStringLiteral("440 Hz in %1 windows of %2").arg(heard).arg(frames / kWindow)));
    }
};

QTEST_MAIN(PlayerBarTest)
#include "test_player_bar.moc"
