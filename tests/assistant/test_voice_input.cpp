// Voice input over the fake capture and a manual clock: where an utterance ends, the level it shows, the WAV it
// yields, and its temporary file, which is private and gone after every way an utterance ends.
#include "app/assistant/voice_input.h"
#include "core/clock.h"
#include "core/error.h"
#include "engine/plugin_registry.h"
#include "plugins/fake_audio_capture.h"
#include "support/coro_test.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <QtTest>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using testing::run;
using Script = QList<QPair<double, int>>;  // (dBFS, ms) pieces of audio, in order

struct Rig {
    std::shared_ptr<plugins::FakeAudioRecording> recording = std::make_shared<plugins::FakeAudioRecording>();
    std::shared_ptr<plugins::FakePermissions> permissions = std::make_shared<plugins::FakePermissions>();
    core::ManualClock clock;
    QDateTime startedAt = clock.now();
    QByteArray fed;  // every sample delivered to the voice input
    int ends = 0;
    std::optional<qint64> endedAtMs;  // audio time of the first end

    Rig() {
        auto& registry = engine::PluginRegistry::instance();
        registry.set<plugins::AudioRecording>(recording);
        registry.set<plugins::Permissions>(permissions);
        core::setClock(&clock);
    }
    ~Rig() {
        core::setClock(nullptr);
        auto& registry = engine::PluginRegistry::instance();
        registry.remove(QString::fromLatin1(plugins::AudioRecording::kName));
        registry.remove(QString::fromLatin1(plugins::Permissions::kName));
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    bool start(app::VoiceInput& voice) {
        return run(voice.start([this] {
            ++ends;
            if (!endedAtMs) endedAtMs = startedAt.msecsTo(clock.now());
        }));
    }

    // Delivers audio as the device would: 100 ms at a time, in two uneven pieces (the first of an odd size), the
    // clock moving with the audio.
    void feed(double dbfs, int ms) {
        for (int t = 0; t < ms; t += 100) {
            clock.advance(100ms);
            const QByteArray block = plugins::FakeAudioCapture::tone(dbfs, 100);
            recording->last->feed(block.left(1001));
            recording->last->feed(block.mid(1001));
            fed += block;
            QCoreApplication::processEvents();
        }
    }
    void play(const Script& script) {
        for (const auto& [dbfs, ms] : script) feed(dbfs, ms);
    }
};

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

// How many of this process's open files lie in the folder, named or not.
int openFilesIn(const QString& folder) {
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(folder + QLatin1Char('/'))) ++n;
    return n;
}

quint32 u32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 u16(const QByteArray& b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

}  // namespace

class VoiceInputTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(!app::voiceFolder().isEmpty()); }
    void cleanup() { QCOMPARE(filesIn(app::voiceFolder()), QStringList()); }

    void theUtteranceEndsByItsLevels_data() {
        QTest::addColumn<Script>("script");
        QTest::addColumn<qint64>("endsAt");  // ms of audio at the end; -1: not ended
        QTest::addColumn<bool>("speech");
        QTest::newRow("8 s of silence go on") << Script{{-160, 8000}} << qint64(-1) << false;
        QTest::newRow("8.1 s of silence end it without speech") << Script{{-160, 8100}} << qint64(8100) << false;
        QTest::newRow("a level of -39 dBFS is no speech") << Script{{-39, 8100}} << qint64(8100) << false;
        QTest::newRow("speech then 1.2 s of quiet go on") << Script{{-20, 1000}, {-45, 1200}} << qint64(-1) << true;
        QTest::newRow("speech then 1.3 s of quiet end it") << Script{{-20, 1000}, {-45, 1300}} << qint64(2300) << true;
        QTest::newRow("speech late in the 8 s keeps it going")
            << Script{{-160, 7500}, {-30, 300}, {-160, 1200}} << qint64(-1) << true;
        QTest::newRow("speech with short pauses goes on")
            << Script{{-20, 900}, {-60, 1100}, {-20, 900}, {-60, 1100}} << qint64(-1) << true;
        QTest::newRow("continuous speech goes on for 28 s") << Script{{-12, 28000}} << qint64(-1) << true;
        QTest::newRow("continuous speech ends after 28 s") << Script{{-12, 28100}} << qint64(28100) << true;
    }
    void theUtteranceEndsByItsLevels() {
        QFETCH(Script, script);
        QFETCH(qint64, endsAt);
        QFETCH(bool, speech);
        Rig rig;
        app::VoiceInput voice;
        QVERIFY(rig.start(voice));
        rig.play(script);
        QCOMPARE(rig.endedAtMs.value_or(-1), endsAt);
        // Recording goes on after the end, and the end is told once (quiet from here on meets every rule).
        rig.play({{-160, 9000}});
        QCOMPARE(rig.ends, 1);
        QVERIFY(voice.recording());

        const auto audio = run(voice.stop());
        QVERIFY(!voice.recording());
        QCOMPARE(audio.has_value(), speech);
        if (!audio) return;
        const auto wav = QByteArray::fromBase64Encoding(audio->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(wav);
        const QByteArray& w = wav.decoded;
        QCOMPARE(w.size(), 44 + rig.fed.size());
        QCOMPARE(w.left(4), QByteArray("RIFF"));
        QCOMPARE(u32(w, 4), quint32(36 + rig.fed.size()));
        QCOMPARE(w.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(u32(w, 16), 16u);
        QCOMPARE(u16(w, 20), 1);       // PCM
        QCOMPARE(u16(w, 22), 1);       // mono
        QCOMPARE(u32(w, 24), 16000u);  // samples per second
        QCOMPARE(u32(w, 28), 32000u);  // bytes per second
        QCOMPARE(u16(w, 32), 2);
        QCOMPARE(u16(w, 34), 16);
        QCOMPARE(w.mid(36, 4), QByteArray("data"));
        QCOMPARE(u32(w, 40), quint32(rig.fed.size()));
        QVERIFY(w.mid(44) == rig.fed);
    }

    void theLevelIsShownFromMinus55To0Dbfs_data() {
        QTest::addColumn<double>("dbfs");
        QTest::addColumn<double>("shown");
        QTest::newRow("silence") << -160.0 << 0.0;
        QTest::newRow("-55 dBFS") << -55.0 << 0.0;
        QTest::newRow("-32.5 dBFS") << -32.5 << 0.5;
        QTest::newRow("-10 dBFS") << -10.0 << 1.0;
        QTest::newRow("full scale") << 0.0 << 1.0;
    }
    void theLevelIsShownFromMinus55To0Dbfs() {
        QFETCH(double, dbfs);
        QFETCH(double, shown);
        Rig rig;
        app::VoiceInput voice;
        QList<double> levels;
        voice.onLevel = [&](double level) { levels << level; };
        QVERIFY(rig.start(voice));
        rig.feed(dbfs, 300);
        QCOMPARE(levels.size(), 3);  // one for each 100 ms
        for (double level : levels) QVERIFY2(std::abs(level - shown) < 1e-3, qPrintable(QString::number(level)));
        run(voice.cancel());
        QCOMPARE(levels.size(), 4);
        QCOMPARE(levels.last(), 0.0);
    }

    void withoutThePermissionNothingStarts() {
        Rig rig;
        rig.permissions->microphone = false;
        app::VoiceInput voice;
        QVERIFY(!rig.start(voice));
        QCOMPARE(rig.permissions->asked, 1);
        QVERIFY(!voice.recording());
        QCOMPARE(rig.recording->last->starts, 0);
    }

    void withoutAPermissionsPluginTheMicrophoneIsGranted() {
        Rig rig;
        engine::PluginRegistry::instance().remove(QString::fromLatin1(plugins::Permissions::kName));
        app::VoiceInput voice;
        QVERIFY(rig.start(voice));
        QVERIFY(voice.recording());
        run(voice.cancel());
    }

    void aDeviceThatCannotStartThrows_data() {
        QTest::addColumn<bool>("withPlugin");
        QTest::newRow("the capture refuses to start") << true;
        QTest::newRow("no audio-recording plugin") << false;
    }
    void aDeviceThatCannotStartThrows() {
        QFETCH(bool, withPlugin);
        Rig rig;
        rig.recording->failStart = true;
        if (!withPlugin) engine::PluginRegistry::instance().remove(QString::fromLatin1(plugins::AudioRecording::kName));
        app::VoiceInput voice;
        bool thrown = false;
        try {
            rig.start(voice);
        } catch (const core::Error& e) {
            thrown = !e.message().isEmpty();
        }
        QVERIFY(thrown);
        QVERIFY(!voice.recording());
        QVERIFY(!run(voice.stop()).has_value());
    }

    void aStartWhileRecordingChangesNothingAndASecondStopFindsNone() {
        Rig rig;
        app::VoiceInput voice;
        QVERIFY(rig.start(voice));
        rig.feed(-20, 500);
        QVERIFY(rig.start(voice));
        QCOMPARE(rig.recording->created, 1);
        QCOMPARE(rig.recording->last->starts, 1);
        rig.feed(-20, 500);
        // The end callback and a tap both stop: the first takes the audio, the second finds none.
        auto first = voice.stop();
        auto second = voice.stop();
        QVERIFY(run(std::move(first)).has_value());
        QVERIFY(!run(std::move(second)).has_value());
        QCOMPARE(rig.recording->last->stops, 1);
        QVERIFY(!rig.recording->last->active());
        // The next utterance starts afresh: no speech heard yet.
        QVERIFY(rig.start(voice));
        rig.feed(-160, 300);
        QVERIFY(!run(voice.stop()).has_value());
    }

    void aDeviceThatStopsDeliveringEndsTheUtterance() {
        Rig rig;
        app::VoiceInput voice;
        QVERIFY(rig.start(voice));
        rig.feed(-20, 400);
        emit rig.recording->last->failed(QStringLiteral("unplugged"));
        QTRY_COMPARE(rig.ends, 1);
        const auto audio = run(voice.stop());
        QVERIFY(audio.has_value());
        QCOMPARE(QByteArray::fromBase64(audio->toLatin1()).size(), 44 + rig.fed.size());
    }

    void theFileIsPrivateAndGoneHoweverTheUtteranceEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("stop after speech") << QStringLiteral("stop");
        QTest::newRow("cancel") << QStringLiteral("cancel");
        QTest::newRow("dispose") << QStringLiteral("dispose");
        QTest::newRow("destroyed while recording") << QStringLiteral("destroy");
    }
    void theFileIsPrivateAndGoneHoweverTheUtteranceEnds() {
        QFETCH(QString, how);
        Rig rig;
        auto voice = std::make_unique<app::VoiceInput>();
        QVERIFY(rig.start(*voice));
        rig.feed(-20, 300);

        // The file is open in the voice folder and, where the system can, has no name at all (nothing to find
        // or leave behind); a name it has is one no one can guess.
        const QString folder = app::voiceFolder();
        QCOMPARE(openFilesIn(folder), 1);
        const QStringList files = filesIn(folder);
        QVERIFY(files.size() <= 1);
        for (const QString& name : files)
            QVERIFY2(QRegularExpression(QStringLiteral("^orvi_voice_[A-Za-z0-9]{6}\\.wav$")).match(name).hasMatch(),
                     qPrintable(name));
        // Not in the shared temporary folder itself, but in a folder of this user alone, under a name that differs
        // from run to run.
        QVERIFY(QDir(folder) != QDir(QDir::tempPath()));
        QVERIFY(QDir(QDir::tempPath()).entryList({QStringLiteral("orvi_*")}).isEmpty());
        QVERIFY(QRegularExpression(QStringLiteral("/kelvora-voice-[A-Za-z0-9]{6}$")).match(folder).hasMatch());
        const auto rights = QFileInfo(folder).permissions();
        QVERIFY(rights.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!(rights & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                            QFile::WriteOther | QFile::ExeOther)));

        if (how == QLatin1String("stop")) QVERIFY(run(voice->stop()).has_value());
        else if (how == QLatin1String("cancel")) run(voice->cancel());
        else if (how == QLatin1String("dispose")) run(voice->dispose());
        else voice.reset();
        QCOMPARE(filesIn(folder), QStringList());
        QCOMPARE(openFilesIn(folder), 0);
        if (voice) QVERIFY(!voice->recording());
    }
};

QTEST_MAIN(VoiceInputTest)
#include "test_voice_input.moc"
