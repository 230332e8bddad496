#include "host/recorder-core/desktop_audio_recorder.h"

namespace kelvora {

bool DesktopAudioRecorder::start(const std::string&, bool, std::string* error) {
    if (error) *error = "recorder unavailable";
    return false;
}

void DesktopAudioRecorder::stop() {}

int runAudioSelfTest(const std::string&, const std::string&) { return 1; }

}  // namespace kelvora
