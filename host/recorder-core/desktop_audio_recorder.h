#pragma once
#include <string>

namespace kelvora {

// The native recorder of the microphone and the system sound. Free of Qt, so the Windows console program links
// it too. Placeholder until the capture core arrives: it cannot start.
class DesktopAudioRecorder {
public:
    DesktopAudioRecorder() = default;
    ~DesktopAudioRecorder() { stop(); }
    DesktopAudioRecorder(const DesktopAudioRecorder&) = delete;
    DesktopAudioRecorder& operator=(const DesktopAudioRecorder&) = delete;

    bool start(const std::string& path, bool loopback, std::string* error);
    void stop();
    [[nodiscard]] double level() const { return -160.0; }
};

// The command-line self-test: records for the given seconds into path; the process exit code.
int runAudioSelfTest(const std::string& path, const std::string& seconds);

}  // namespace kelvora
