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
        QVERIFY(testing::waitUntil([&] { return speaker.state() == QProcess::NotRunning || ended; }, 30000));
        QVERIFY(!ended);
        QCOMPARE(speaker.exitCode(), 0);
        QVERIFY(testing::waitUntil([&] { return ended; }, 10000));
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
