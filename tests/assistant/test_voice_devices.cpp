// Voice input and reply playback through the plugins the host registers (Qt Multimedia, loaded from its library
// beside the application library), against a private PulseAudio daemon whose microphone is silent until the test
// speaks into it.
#include "app/assistant/voice_input.h"
#include "assistant/host_audio.h"
#include "recorder/audio_check.h"
#include "support/coro_test.h"
#include "support/pulse_daemon.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <memory>

namespace {

bool runTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Where the last sound above the speech threshold (-38 dBFS) ends in 16-kHz mono 16-bit samples, and their length,
// in seconds.
std::pair<double, double> speechEndOf(const QByteArray& pcm) {
    const qsizetype samples = pcm.size() / 2;
    qsizetype last = 0;
    for (qsizetype i = 0; i < samples; ++i)
        if (std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + 2 * i))) > 413) last = i + 1;
    return {last / 16000.0, samples / 16000.0};
}

QStringList voiceFiles() { return QDir(app::voiceFolder()).entryList(QDir::Files | QDir::Hidden); }

}  // namespace

class VoiceDevicesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::PulseDaemon> daemon_;
    QTemporaryDir dir_;

private slots:
    void initTestCase() {
        daemon_ = std::make_unique<testing::PulseDaemon>(QStringLiteral("full"), testing::PulseDaemon::Warm, 0);
        QVERIFY(!daemon_->server().isEmpty());
        qputenv("PULSE_SERVER", daemon_->server().toUtf8());
        testing::registerHostAudio();
    }
    void cleanupTestCase() {
        daemon_.reset();
        qunsetenv("PULSE_SERVER");
    }
    void cleanup() { QCOMPARE(voiceFiles(), QStringList()); }

    // A reply cut off by a tap falls silent at the speaker at once, also while the run's first player is still
    // starting (hence first in this file), and the stop does not wait for the media framework: the screen would
    // freeze under the tap.
    void aStoppedReplyFallsSilentAtOnce() {
        const QString mp3 = dir_.filePath(QStringLiteral("long_reply.mp3"));
        QVERIFY(runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                   QStringLiteral("sine=frequency=440:duration=4"),
                                                   QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"),
                                                   QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                                                   QStringLiteral("64k"), mp3}));
        const QString reply = QString::fromLatin1(readAll(mp3).toBase64());
        app::VoicePlayer voice;
        // First while the player starts, then while it plays.
        for (const int stopAfterMs : {300, 1500}) {
            QProcess ear;
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PULSE_SERVER"), daemon_->server());
            ear.setProcessEnvironment(env);
            ear.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("spk.monitor"), QStringLiteral("--rate=48000"),
                                                QStringLiteral("--channels=2"), QStringLiteral("--format=float32le"),
                                                QStringLiteral("--latency-msec=10")});
            QVERIFY(ear.waitForStarted());
            QVERIFY(ear.waitForReadyRead(10000));
            QElapsedTimer clock;
            clock.start();
            QByteArray raw = ear.readAllStandardOutput();
            const qint64 earAhead = raw.size() / 8 * 1000 / 48000;  // what the ear held when the clock started
            auto play = voice.play(reply);
            QTest::qWait(stopAfterMs);
            const qint64 stopAt = clock.elapsed() + earAhead;
            testing::run(voice.stop());
            const qint64 stopTook = clock.elapsed() + earAhead - stopAt;
            QTRY_VERIFY_WITH_TIMEOUT(play.isReady(), 100);
            QTest::qWait(1500);
            ear.terminate();
            QVERIFY(ear.waitForFinished(10000));
            raw += ear.readAllStandardOutput();
            const auto* samples = reinterpret_cast<const float*>(raw.constData());
            const std::size_t frames = std::size_t(raw.size()) / (2 * sizeof(float));
            std::vector<float> left(frames);
            for (std::size_t i = 0; i < frames; ++i) left[i] = samples[2 * i];
            constexpr std::size_t kWindow = 960;  // 20 ms
            qint64 heardUntil = -1;
            for (std::size_t at = 0; at + kWindow <= frames; at += kWindow)
                if (check::goertzel(left.data() + at, kWindow, 440) > 0.05) heardUntil = qint64(at / 48) + 20;
            const QString told = QStringLiteral("stopped at %1 ms in %2 ms, heard until %3 ms").arg(stopAt).arg(stopTook).arg(heardUntil);
            // Waiting for the media framework to let go of the source kept the reply playing for the better part of
            // a second; a stop that only pauses falls silent within the sound server's own latency. The margin is
            // wide on purpose: this holds what is heard, the time a stop takes is the benchmarks' business.
            QVERIFY2(heardUntil <= stopAt + 250, qPrintable(told));
            if (stopAfterMs > 1000) QVERIFY2(heardUntil > 0, qPrintable(told));
        }
    }

    void anUtteranceEndsInTheQuietAfterSpeechAndComesBackAsWav() {
        const QString speech = dir_.filePath(QStringLiteral("speech.wav"));
        QVERIFY(runTool(QStringLiteral("espeak-ng"),
                        {QStringLiteral("-v"), QStringLiteral("ru"), QStringLiteral("-w"), speech,
                         QStringLiteral("Орви, какие задачи на мне на этой неделе? И что мы обещали клиентам?")}));
        const QString speechPcm = dir_.filePath(QStringLiteral("speech.raw"));
        QVERIFY(runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                   speech, QStringLiteral("-f"), QStringLiteral("s16le"),
                                                   QStringLiteral("-ar"), QStringLiteral("16000"), speechPcm}));
        const double spoken = speechEndOf(readAll(speechPcm)).first;
        QVERIFY(spoken > 2.0);

        app::VoiceInput voice;
        bool ended = false;
        double loudest = 0.0;
        voice.onLevel = [&](double level) { loudest = std::max(loudest, level); };
        QVERIFY(testing::run(voice.start([&] { ended = true; })));
        QProcess speaker;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), daemon_->server());
        speaker.setProcessEnvironment(env);
        speaker.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("micfeed"), speech});
        QVERIFY(speaker.waitForStarted());
        // The pauses between words and phrases are no end; the quiet after the last word is.
        QVERIFY2(testing::waitUntil([&] { return speaker.state() == QProcess::NotRunning || ended; }, 30000),
                 "the speech played out");
        QVERIFY(!ended);
        QCOMPARE(speaker.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 10000);
        QVERIFY(loudest > 0.5);

        const auto audio = testing::run(voice.stop());
        QVERIFY(audio.has_value());
        const QByteArray wav = QByteArray::fromBase64(audio->toLatin1());
        const QString recorded = dir_.filePath(QStringLiteral("utterance.wav"));
        {
            QFile f(recorded);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(wav);
        }
        const auto probe = check::probe(recorded);
        QVERIFY(probe.ok);
        QCOMPARE(probe.format, QStringLiteral("wav"));
        QCOMPARE(probe.codec, QStringLiteral("pcm_s16le"));
        QCOMPARE(probe.sampleRate, 16000);
        QCOMPARE(probe.channels, 1);
        // All of the speech, then the quiet that ended it (less what the device still held at the stop).
        const auto [speechEnd, total] = speechEndOf(wav.mid(44));
        QVERIFY2(speechEnd > spoken - 0.05 && total - speechEnd > 1.0,
                 qPrintable(QStringLiteral("speech to %1 s of %2 s, %3 s spoken").arg(speechEnd).arg(total).arg(spoken)));
    }

    void aReplyPlaysToItsEnd() {
        const QString mp3 = dir_.filePath(QStringLiteral("reply.mp3"));
        QVERIFY(runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                   QStringLiteral("sine=frequency=440:duration=2"),
                                                   QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"),
                                                   QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                                                   QStringLiteral("64k"), mp3}));
        app::VoicePlayer voice;
        QElapsedTimer played;
        played.start();
        testing::run(voice.play(QString::fromLatin1(readAll(mp3).toBase64())), 30000);
        // Its end, not an early report: the reply lasts two seconds.
        QVERIFY2(played.elapsed() >= 1500, qPrintable(QString::number(played.elapsed())));
    }

    void aReplyThatCannotBePlayedFails_data() {
        QTest::addColumn<QString>("base64");
        QTest::newRow("junk text") << QStringLiteral("%%% not a reply %%%");
        QByteArray noise(8192, '\0');
        for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("bytes no decoder reads") << QString::fromLatin1(noise.toBase64());
    }
    void aReplyThatCannotBePlayedFails() {
        QFETCH(QString, base64);
        app::VoicePlayer voice;
        const auto error = testing::failureOf(voice.play(base64), 30000);
        QVERIFY(error.has_value());
    }
};

QTEST_MAIN(VoiceDevicesTest)
#include "test_voice_devices.moc"
