/*
 * Registers the audio-playback factory: registerAudioPlayback builds a LibraryAudioPlayback for
 * the path mediaLibraryPath gives and publishes it, and each createPlayer asks its
 * MediaLibraryEntry for a player through kAudioPlayerCreateEntry.
 */
#include "plugins/audio_playback.h"

#include "engine/plugin_registry.h"
#include "plugins/media_library.h"

namespace plugins {
namespace {

class LibraryAudioPlayback : public AudioPlayback {
public:
    explicit LibraryAudioPlayback(QString path) : create_(std::move(path), kAudioPlayerCreateEntry) {}

    // The parent is handed on, and whatever make gives, null included, goes back to the caller.
    AudioPlayer* createPlayer(QObject* parent) override { return create_.make<AudioPlayer>(parent); }

private:
    MediaLibraryEntry create_;
};

}  // namespace

void registerAudioPlayback(engine::PluginRegistrar* registrar) {
    const auto playback = std::make_shared<LibraryAudioPlayback>(mediaLibraryPath(registrar));
    registrar->publish(std::static_pointer_cast<void>(playback));
}

}  // namespace plugins
