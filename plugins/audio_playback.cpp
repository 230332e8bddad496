#include "plugins/audio_playback.h"

#include "engine/engine.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

namespace plugins {
namespace {

// Silent unless switched on with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcPlayback, "kelvora.plugins.audio", QtCriticalMsg)

// Loads the library at the first player and keeps it: it is never unloaded, since the media framework's threads
// and statics outlive any safe point for that. A library that fails to load is not tried again.
class LibraryAudioPlayback : public AudioPlayback {
public:
    explicit LibraryAudioPlayback(QString path) : library_(std::move(path)) {}

    AudioPlayer* createPlayer(QObject* parent) override {
        if (!create_ && !failed_) {
            if (library_.load()) create_ = reinterpret_cast<AudioPlayerCreate>(library_.resolve(kAudioPlayerCreateEntry));
            failed_ = !create_;
            if (failed_) qCWarning(lcPlayback) << "the audio player library did not load:" << library_.errorString();
        }
        return create_ ? create_(parent) : nullptr;
    }

private:
    QLibrary library_;
    AudioPlayerCreate create_ = nullptr;
    bool failed_ = false;
};

}  // namespace

void registerAudioPlayback(engine::PluginRegistrar* registrar) {
    const QString appLibrary = registrar->engine()->project().appLibraryPath;
    const QString path = QFileInfo(appLibrary).dir().filePath(QString::fromLatin1(kAudioPlayerLibrary));
    registrar->publish(std::static_pointer_cast<void>(std::make_shared<LibraryAudioPlayback>(path)));
}

}  // namespace plugins
