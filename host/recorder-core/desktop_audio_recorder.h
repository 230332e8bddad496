#pragma once
// The native recorder of the microphone and the system sound: one capture at a time, on a thread of its own that
// shares only the atomics below and the error text with its owner. Free of Qt, so the Windows console program
// links it too.
#include "host/recorder-core/capture_device.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace kelvora {

enum CaptureState : int32_t { starting = 0, capturing = 1, failed = -1 };

// Why a capture ended before it was stopped: it could no longer write its file, or every source it recorded was
// gone (the sound server died, the devices were removed).
enum class CaptureEnd : int32_t { none = 0, disk = 1, device = 2 };

// Whether a capture records the system sound beside the microphone (on the right channel, in stereo).
enum class SystemSound { skipped, recorded };

// Something an owner keeps with the recorder (the channel's queue of calls); it goes before the capture stops.
struct RecorderAttachment {
    virtual ~RecorderAttachment() = default;
};

class DesktopAudioRecorder {
public:
    explicit DesktopAudioRecorder(CapturePlatform platform = defaultCapturePlatform());
    ~DesktopAudioRecorder();
    DesktopAudioRecorder(const DesktopAudioRecorder&) = delete;
    DesktopAudioRecorder& operator=(const DesktopAudioRecorder&) = delete;

    // Finishes any running capture, then starts one and waits (10-ms polls, at most 500) for the capture thread's
    // verdict. On failure reason is "no_mic", "file" or "start", and any file the failed start created is gone.
    bool start(const std::string& path, SystemSound systemSound, std::string* reason);
    // Ends the capture: the thread finishes the file and releases the devices before it is joined.
    void stop();

    // start in steps, for a caller that must keep its event loop running while the devices open: launch, then
    // poll verdictPending() every 10 ms (at most 500 times), then settle.
    bool launch(const std::string& path, SystemSound systemSound, std::string* reason);
    [[nodiscard]] bool verdictPending() const { return state.load() == CaptureState::starting; }
    bool settle(std::string* reason);

    [[nodiscard]] double level() const { return levelDb.load(); }
    // "disk" or "device" once the capture has ended by itself (its file is then already complete), else null;
    // until the next stop or start.
    [[nodiscard]] const char* endedBy() const;
    [[nodiscard]] const CapturePlatform& platform() const { return platform_; }

    std::thread thread;
    std::atomic<bool> stopRequested{false};
    // When stop() asked for the end (steady clock ticks): the file's time line ends there, however late the
    // capture thread sees it.
    std::atomic<int64_t> stoppedAt{0};
    std::atomic<bool> paused{false};
    std::atomic<double> levelDb{-160.0};
    std::atomic<int32_t> state{CaptureState::starting};
    // Written by the capture thread once it has finished the file of a capture that ended by itself.
    std::atomic<CaptureEnd> ended{CaptureEnd::none};
    // Written by the capture thread before it publishes failed; read only after that, or after the join.
    std::string error;
    // Set by the capture thread once its writer created the file; read only after the join.
    bool createdFile = false;

    std::unique_ptr<RecorderAttachment> attachment;

private:
    CapturePlatform platform_;
    std::string path_;
};

// The body of the capture thread.
void captureThreadMain(DesktopAudioRecorder& recorder, std::string path, SystemSound systemSound);

// The self-test's seconds: leading white space, one sign, then digits up to the first other character. None when
// there are no digits, or the number is negative or above 2,147,483 (the wait in milliseconds fits 32 bits).
std::optional<int> selfTestSeconds(const std::string& text);

// The command-line self-test: records for the given seconds into path, with the system sound; the process exit code
// (0, or 1 when recording cannot start, when the seconds are not a usable whole number, or when the capture ended
// before its time: the file then holds what was recorded up to that point). Prints nothing.
int runAudioSelfTest(const std::string& path, const std::string& seconds);
int runAudioSelfTest(const std::string& path, const std::string& seconds, CapturePlatform platform);

}  // namespace kelvora
