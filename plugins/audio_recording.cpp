#include "plugins/audio_recording.h"

#include "plugins/media_library.h"
#include "plugins/platform_plugins.h"

namespace plugins {
namespace {

// The capture over Qt Multimedia lives in the playback's library: the first capture loads it (if playback has not).
class LibraryAudioRecording : public AudioRecording {
public:
    explicit LibraryAudioRecording(QString path) : create_(std::move(path), kAudioCaptureCreateEntry) {}

    AudioCapture* createCapture(QObject* parent) override { return create_.make<AudioCapture>(parent); }

private:
    MediaLibraryEntry create_;
};

}  // namespace

void registerAudioRecording(engine::PluginRegistrar* registrar) {
    const auto recording = std::make_shared<LibraryAudioRecording>(mediaLibraryPath(registrar));
    registrar->publish(std::static_pointer_cast<void>(recording));
}

}  // namespace plugins
