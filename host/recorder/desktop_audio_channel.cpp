#include "host/recorder/desktop_audio_channel.h"

namespace kelvora {

void handleDesktopAudioCall(DesktopAudioRecorder&, const engine::MethodCall&, std::shared_ptr<engine::MethodResult> result) {
    result->notImplemented();
}

}  // namespace kelvora
