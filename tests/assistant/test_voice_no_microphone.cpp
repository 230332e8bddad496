// Voice input on a machine without a microphone (the sound server has only its speaker's monitor, which is no
// microphone): the start fails, and leaves nothing behind.
#include "app/assistant/voice_input.h"
#include "assistant/host_audio.h"
#include "support/coro_test.h"
#include "support/pulse_daemon.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class VoiceNoMicrophoneTest : public QObject {
    Q_OBJECT

private slots:
    void theStartFailsWithoutAFile() {
        testing::PulseDaemon daemon(QStringLiteral("nomic"));
        QVERIFY(!daemon.server().isEmpty());
        qputenv("PULSE_SERVER", daemon.server().toUtf8());
        testing::registerHostAudio();
        app::VoiceInput voice;
        const auto error = testing::failureOf(voice.start([] {}));
        QVERIFY(error.has_value());
        QVERIFY(!voice.recording());
        // The capture was made and refused to start: its library is there.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(maps.readAll().contains("audio_player.so"));
        QCOMPARE(QDir(app::voiceFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
        qunsetenv("PULSE_SERVER");
    }
};

QTEST_MAIN(VoiceNoMicrophoneTest)
#include "test_voice_no_microphone.moc"
