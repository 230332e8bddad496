// The audio-playback plugin as the host registers it: Qt Multimedia is loaded at the first player made (and the
// media framework at its first file), never by the window or the application library themselves.
#include "engine/engine.h"
#include "plugins/audio_playback.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Whether a library whose file name contains `name` is mapped into this process.
bool mapped(const QString& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return QString::fromUtf8(maps.readAll()).contains(name);
}

std::shared_ptr<plugins::AudioPlayback> registered(const QString& appLibrary) {
    engine::Project project;
    project.appLibraryPath = appLibrary;
    engine::Engine eng(project);
    plugins::registerAudioPlayback(eng.registrarForPlugin(QString::fromLatin1(plugins::AudioPlayback::kName)));
    return plugins::audioPlayback();
}

}  // namespace

class AudioPlaybackTest : public QObject {
    Q_OBJECT

private slots:
    void aMissingLibraryMakesNoPlayer() {
        QTemporaryDir empty;
        const auto playback = registered(empty.filePath(QStringLiteral("app.so")));
        QVERIFY(playback);
        QVERIFY(!playback->createPlayer(nullptr));
        QVERIFY(!playback->createPlayer(nullptr));  // and asks no more
        QVERIFY(!mapped(QStringLiteral("Qt6Multimedia")));
    }

    void theLibraryLoadsAtTheFirstPlayerAndTheMediaFrameworkAtItsFirstFile() {
        // No sound server for this process to reach (nor to start): nothing is played here.
        qputenv("PULSE_SERVER", "unix:/nonexistent/native");
        const auto playback = registered(qEnvironmentVariable("KELVORA_APP_LIBRARY"));
        QVERIFY(!mapped(QStringLiteral("audio_player.so")));
        QVERIFY(!mapped(QStringLiteral("Qt6Multimedia")));
        std::unique_ptr<plugins::AudioPlayer> first(playback->createPlayer(nullptr));
        QVERIFY(first);
        QVERIFY(mapped(QStringLiteral("audio_player.so")));
        QVERIFY(mapped(QStringLiteral("Qt6Multimedia")));
        QCOMPARE(first->state(), plugins::AudioPlayer::State::Stopped);
        QCOMPARE(first->duration(), 0);
        QVERIFY(!mapped(QStringLiteral("gstreamer")));
        std::unique_ptr<plugins::AudioPlayer> second(playback->createPlayer(nullptr));
        QVERIFY(second && second.get() != first.get());
        QTemporaryDir dir;
        first->setSource(dir.filePath(QStringLiteral("none.m4a")));
        QVERIFY(mapped(QStringLiteral("gstreamer")));
    }

    // The full set of libraries each loads, not only its own direct needs.
    void neitherTheWindowNorTheApplicationLinksQtMultimedia_data() {
        QTest::addColumn<QString>("library");
        QTest::newRow("application") << qEnvironmentVariable("KELVORA_APP_LIBRARY");
        QTest::newRow("window") << qEnvironmentVariable("KELVORA_WINDOW_LIBRARY");
    }
    void neitherTheWindowNorTheApplicationLinksQtMultimedia() {
        QFETCH(QString, library);
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {library});
        QVERIFY(ldd.waitForFinished(30000));
        const QString all = QString::fromUtf8(ldd.readAllStandardOutput());
        QVERIFY2(all.contains(QStringLiteral("libQt6Widgets")), qPrintable(all));  // ldd has read it
        QVERIFY2(!all.contains(QStringLiteral("Multimedia")) && !all.contains(QStringLiteral("gst")), qPrintable(all));
    }
};

QTEST_MAIN(AudioPlaybackTest)
#include "test_audio_playback.moc"
