// Reply playback over the fake player: when a play completes, what a second play does to the first, and that no
// reply file is left on any path.
#include "app/assistant/voice_input.h"
#include "core/error.h"
#include "engine/plugin_registry.h"
#include "plugins/fake_audio_player.h"
#include "support/coro_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

namespace {

using testing::run;

// Raw bytes for a reply. Embedded zero bytes are kept, because QByteArrayLiteral takes its size
// from the literal. The tests compare files against these bytes through Latin-1, which maps each
// byte to one character, so the match is byte for byte.
const QByteArray kReply = QByteArrayLiteral("ID3\x04\0\0\0\0\0\0 a reply as it arrives");

// Registers the fake playback for the lifetime of one test and removes it afterwards. The
// shared_ptr keeps the fake alive for inspection. Copying is deleted because each copy would
// remove the same registration.
struct Rig {
    std::shared_ptr<plugins::FakeAudioPlayback> playback = std::make_shared<plugins::FakeAudioPlayback>();
    Rig() { engine::PluginRegistry::instance().set<plugins::AudioPlayback>(playback); }
    ~Rig() { engine::PluginRegistry::instance().remove(QString::fromLatin1(plugins::AudioPlayback::kName)); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;
    // Valid only once a play has got far enough for the fake to create a player; until then `last`
    // is null.
    plugins::FakeAudioPlayer& player() { return *playback->last; }
};

// Hidden entries are included, so a dot-named leftover would also fail the cleanup check.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

// Gives an empty string when the file is missing. That lets a deleted reply file show up as a
// mismatch instead of an error.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// Lets the event loop run, so that an ended playback would have completed.
void settle() {
    // Runs only what is already queued and moves no clock. A play that is still pending afterwards
    // is therefore waiting on the player, not on pending events.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

class VoicePlayerTest : public QObject {
    Q_OBJECT

private slots:
    // Checked after every test, whichever way its plays ended.
    void cleanup() { QCOMPARE(filesIn(app::voiceFolder()), QStringList()); }

    void aPlayCompletesWhenThePlayerFinishes() {
        Rig rig;
        app::VoicePlayer voice;
        auto play = voice.play(QString::fromLatin1(kReply.toBase64()));
        settle();
        // The reply file is written and handed to the player, but the play stays open until the
        // player reports its end.
        QVERIFY(!play.isReady());
        const QString file = rig.player().source;
        // The reply file lies directly in the voice folder, not in a subfolder, and its
        // six-character suffix differs from play to play.
        QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(app::voiceFolder()).absoluteFilePath());
        QVERIFY2(QRegularExpression(QStringLiteral("/orvi_reply_[A-Za-z0-9]{6}\\.mp3$")).match(file).hasMatch(),
                 qPrintable(file));
        QCOMPARE(readAll(file), QString::fromLatin1(kReply));
        QVERIFY(rig.player().playing());
        rig.player().reportFinished();
        // Completing the play deletes its file; the next line checks that.
        run(std::move(play));
        QVERIFY(!QFile::exists(file));
    }

    // The second play takes over the one player (created stays 1). The first play completes rather
    // than fails, and its file is gone before the second ends.
    void aSecondPlayCompletesTheFirstAndOnlyItIsHeard() {
        Rig rig;
        app::VoicePlayer voice;
        auto first = voice.play(QString::fromLatin1(QByteArrayLiteral("first reply").toBase64()));
        const QString firstFile = rig.player().source;
        auto second = voice.play(QString::fromLatin1(QByteArrayLiteral("second reply").toBase64()));
        run(std::move(first));
        settle();
        QVERIFY(!second.isReady());
        QVERIFY(!QFile::exists(firstFile));
        QCOMPARE(readAll(rig.player().source), QStringLiteral("second reply"));
        QVERIFY(rig.player().playing());
        QCOMPARE(rig.playback->created, 1);
        rig.player().reportFinished();
        run(std::move(second));
    }

    // A stop with nothing playing completes at once. A stop during a play completes that play and
    // leaves the player paused, not playing.
    void stopEndsAPlayAndLeavesTheNextOneToItsPlayer() {
        Rig rig;
        app::VoicePlayer voice;
        run(voice.stop());  // nothing plays: nothing happens
        auto play = voice.play(QString::fromLatin1(kReply.toBase64()));
        run(voice.stop());
        run(std::move(play));
        QVERIFY(!rig.player().playing());
        // A later play waits for its own end again.
        auto next = voice.play(QString::fromLatin1(kReply.toBase64()));
        settle();
        QVERIFY(!next.isReady());
        rig.player().reportFinished();
        run(std::move(next));
    }

    void aPlayThatCannotBePlayedThrows_data() {
        QTest::addColumn<QString>("base64");
        QTest::addColumn<QString>("failure");  // what the player reports, if it is asked at all
        QTest::addColumn<bool>("withPlugin");
        QTest::newRow("not Base64") << QStringLiteral("bm90IGJhc2U2NA==!?") << QString() << true;
        QTest::newRow("Base64 with a line break") << QStringLiteral("SUQz\nBAA=") << QString() << true;
        QTest::newRow("not Latin-1") << QStringLiteral("SUQzБАА=") << QString() << true;
        // Here decoding succeeds, and the failure comes from the player after the play is already
        // waiting.
        QTest::newRow("the player fails on it") << QString::fromLatin1(kReply.toBase64()) << QStringLiteral("no decoder")
                                                << true;
        QTest::newRow("no audio-playback plugin") << QString::fromLatin1(kReply.toBase64()) << QString() << false;
    }
    void aPlayThatCannotBePlayedThrows() {
        QFETCH(QString, base64);
        QFETCH(QString, failure);
        QFETCH(bool, withPlugin);
        Rig rig;
        if (!withPlugin) engine::PluginRegistry::instance().remove(QString::fromLatin1(plugins::AudioPlayback::kName));
        app::VoicePlayer voice;
        // The play is started first, so that in the player row the failure arrives while it is
        // pending.
        auto play = voice.play(base64);
        if (!failure.isEmpty()) {
            settle();
            QVERIFY(!play.isReady());
            rig.player().reportFailure(failure);
        } else if (withPlugin) {
            QVERIFY(rig.player().source.isEmpty());  // never got as far as the player
        }
        // The failure must carry a non-empty message in every row.
        const auto error = testing::failureOf(std::move(play));
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
    }

    void releasingThePlayerCompletesAPlayStillUnderWay_data() {
        QTest::addColumn<bool>("dispose");
        QTest::newRow("dispose") << true;
        QTest::newRow("destroyed") << false;
    }
    // In the dispose row the object is destroyed after dispose as well. The play is awaited only
    // after the release, so it must have been completed by the release and not by any report from
    // the player.
    void releasingThePlayerCompletesAPlayStillUnderWay() {
        QFETCH(bool, dispose);
        Rig rig;
        auto voice = std::make_unique<app::VoicePlayer>();
        auto play = voice->play(QString::fromLatin1(kReply.toBase64()));
        if (dispose) run(voice->dispose());
        voice.reset();
        run(std::move(play));
        QVERIFY(!rig.playback->last);  // the player went with it
    }
};

QTEST_MAIN(VoicePlayerTest)
#include "test_voice_player.moc"
