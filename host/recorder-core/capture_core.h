#pragma once
// The platform-free heart of the capture: sample conversion, down-mix, the resampler to 48 kHz, the loopback gate,
// batching and mixing, and the level. Every backend feeds the same code, so what the tests pin down here holds
// on every platform.
#include "host/recorder-core/capture_device.h"

#include <deque>
#include <memory>
#include <vector>

namespace kelvora {

inline constexpr int kFileRate = 48000;
inline constexpr double kSilentLevelDb = -160.0;
// 50 ms of system sound must wait before the right channel opens; it never lags more than 300 ms behind.
inline constexpr std::size_t kGateOpenSamples = 2400;
inline constexpr std::size_t kLoopbackBacklog = 14400;

// One sample of a device packet as a float in [-1, 1]; widths the recorder does not know give 0.
float convertSample(const uint8_t* sample, const DeviceFormat& format);
// The average of each frame's channels; a null packet gives silence.
void downmix(const void* data, std::size_t frames, const DeviceFormat& format, std::vector<float>& out);
// clamp to [-1, 1], then to 16 bits rounded half away from zero (so -1.3 gives -32767, never -32768).
int16_t toPcm16(float x);
// The level of a batch: 20·log10(rms), or -160 when the batch is silent.
double levelDb(double sumOfSquares, std::size_t count);

// One source: its device, its format and the mono 48-kHz samples that wait to be mixed.
struct CaptureStream {
    std::unique_ptr<CaptureDevice> device;
    int channels = 1;
    int sampleRate = kFileRate;
    int bitsPerSample = 32;
    bool isFloat = true;
    double resamplePos = 0.0;
    float lastSample = 0.0f;
    std::deque<float> pending;

    // Takes the backend's default source of that kind; whether it is open.
    bool open(CaptureBackend& backend, SourceKind kind);
    // Takes the device's format (also for a device made elsewhere).
    void adopt(std::unique_ptr<CaptureDevice> d);
    [[nodiscard]] bool isOpen() const { return device != nullptr; }
    // Every waiting packet: down-mixed and resampled onto the queue.
    void drain();
    // Linear interpolation to 48 kHz, continuing across packets; it runs one input sample behind.
    void appendResampled(const float* samples, std::size_t n);
    void appendResampled(const std::vector<float>& samples) { appendResampled(samples.data(), samples.size()); }
    void close() { device.reset(); }

private:
    std::vector<float> mono_;
};

// Turns what waits in the two queues into one batch of the file's samples: microphone left and system sound
// right in stereo, their clamped sum in mono.
class BatchMixer {
public:
    explicit BatchMixer(int channels) : channels_(channels) {}
    [[nodiscard]] int channels() const { return channels_; }
    [[nodiscard]] bool gateOpen() const { return gate_; }

    struct Batch {
        std::size_t frames = 0;
        double levelDb = kSilentLevelDb;
    };
    // A null queue is a source that is not open (or was lost). out receives frames × channels samples. A batch of
    // 0 frames means the pass writes nothing and leaves the level as it was.
    Batch mix(std::deque<float>* mic, std::deque<float>* loopback, std::vector<int16_t>& out);

private:
    int channels_;
    bool gate_ = false;
};

}  // namespace kelvora
