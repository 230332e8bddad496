#pragma once
// The two seams of the recorder: where sound comes from (a capture backend and its devices) and where the AAC
// file goes (a writer). Each platform supplies one of each; tests supply fakes. Free of Qt.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kelvora {

// A device's own sample format, as the sound system delivers it (no conversion on the system's side).
struct DeviceFormat {
    int channels = 1;
    int sampleRate = 48000;
    int bitsPerSample = 32;
    bool isFloat = true;
};

enum class SourceKind { Microphone, Loopback };

class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;
    [[nodiscard]] virtual DeviceFormat format() const = 0;
    // Called once per packet; data is the packet's interleaved frames in format(), or null for a silent packet.
    using Packet = std::function<void(const void* data, std::size_t frames)>;
    // Hands over every packet that is waiting, oldest first, and returns without waiting for more.
    virtual void drain(const Packet& packet) = 0;
    // True once the device has failed for good (removed, the sound server gone); it delivers nothing more.
    [[nodiscard]] virtual bool lost() const = 0;
};

// One per capture thread, created and destroyed on that thread; it owns the connection to the sound system.
class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;
    // Reaches the sound system, within about 2 s; false when it cannot.
    virtual bool connect() = 0;
    // Opens the default source of that kind at its own rate and channel count; null when there is none, when it
    // fails to open, or (microphone) when the default source only mirrors an output.
    virtual std::unique_ptr<CaptureDevice> open(SourceKind kind) = 0;
    // Each pass of the capture loop, before the devices are drained: run the backend's own events, never blocking.
    virtual void pump() {}
    // Each pass, after the devices were drained.
    virtual void afterDrain() {}
    // The time between passes. Each pass wakes the process, so a backend whose system hands sound over in larger
    // blocks takes it less often.
    [[nodiscard]] virtual std::chrono::milliseconds passInterval() const { return std::chrono::milliseconds(10); }
};

// An AAC track in an MPEG-4 file at 48 kHz.
class AacFileWriter {
public:
    virtual ~AacFileWriter() = default;
    // False when the file cannot be created or set up; whatever it created by then is removed again.
    virtual bool open(const std::string& path, int channels) = 0;
    // Interleaved signed 16-bit frames; startFrame is their position in the file's time line at 48 kHz. False
    // only when the batch could not even be taken (no memory for it): the time line then does not advance. A
    // failure to write what was taken shows in failed().
    virtual bool write(const int16_t* interleaved, std::size_t frames, int64_t startFrame) = 0;
    // True once the file could not be written (a full disk, a drive that went away): what reached it before
    // stays playable, and nothing more will.
    [[nodiscard]] virtual bool failed() const = 0;
    // Completes and closes the file.
    virtual void finalize() = 0;
};

struct CapturePlatform {
    std::function<std::unique_ptr<CaptureBackend>()> backend;
    std::function<std::unique_ptr<AacFileWriter>()> writer;
};

// The platform's own backend and writer: libpulse and FFmpeg on Linux, WASAPI and Media Foundation on Windows.
CapturePlatform defaultCapturePlatform();

}  // namespace kelvora
