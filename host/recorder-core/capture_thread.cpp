#include "host/recorder-core/capture_core.h"
#include "host/recorder-core/desktop_audio_recorder.h"

#include <chrono>
#include <thread>

namespace kelvora {

void captureThreadMain(DesktopAudioRecorder& rec, std::string path, bool loopback) {
    using Clock = std::chrono::steady_clock;
    const CapturePlatform& platform = rec.platform();
    // The backend outlives the streams and the writer: they are declared after it.
    std::unique_ptr<CaptureBackend> backend = platform.backend ? platform.backend() : nullptr;
    CaptureStream mic;
    CaptureStream system;
    std::unique_ptr<AacFileWriter> writer;

    auto fail = [&](const char* reason) {
        mic.close();
        system.close();
        writer.reset();
        rec.error = reason;
        rec.state.exchange(CaptureState::failed);
    };

    if (!backend || !backend->connect()) return fail("no_mic");
    mic.open(*backend, SourceKind::Microphone);
    if (loopback) system.open(*backend, SourceKind::Loopback);
    if (!mic.isOpen() && !system.isOpen()) return fail("no_mic");
    const int channels = mic.isOpen() && system.isOpen() ? 2 : 1;
    writer = platform.writer ? platform.writer() : nullptr;
    if (!writer || !writer->open(path, channels)) return fail("file");
    rec.createdFile = true;
    rec.state.exchange(CaptureState::capturing);
    // The file's time line starts here, as the start is answered.
    const auto started = Clock::now();

    BatchMixer mixer(channels);
    std::vector<int16_t> batch;
    int64_t written = 0;
    bool aligned = false;
    CaptureEnd end = CaptureEnd::none;
    while (!rec.stopRequested.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        backend->pump();
        mic.drain();
        system.drain();
        backend->afterDrain();
        // A source that is gone for good is closed from now on: a lost microphone leaves the system sound driving
        // the batches with the left channel silent; with nothing left the capture ends.
        if (mic.isOpen() && mic.device->lost()) mic.close();
        if (system.isOpen() && system.device->lost()) system.close();
        if (!mic.isOpen() && !system.isOpen()) {
            end = CaptureEnd::device;
            break;
        }
        const auto b = mixer.mix(mic.isOpen() ? &mic.pending : nullptr, system.isOpen() ? &system.pending : nullptr,
                                 batch);
        if (b.frames == 0) continue;
        rec.levelDb.exchange(b.levelDb);
        const int16_t* samples = batch.data();
        std::size_t frames = b.frames;
        if (!aligned) {
            // The first samples: a source that woke late (a sound server that starts or resumes a suspended
            // device) delivers less than the time since the start, so the file begins with that gap in silence;
            // what it captured before the start is left out.
            aligned = true;
            const auto due = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count() *
                             kFileRate / 1000000;
            const int64_t gap = due - static_cast<int64_t>(frames);
            if (gap < 0) {
                const auto early = static_cast<std::size_t>(-gap);
                if (early >= frames) continue;
                samples += early * static_cast<std::size_t>(channels);
                frames -= early;
            } else if (gap > 0 && !rec.paused.load()) {
                const std::vector<int16_t> silence(static_cast<std::size_t>(gap) * static_cast<std::size_t>(channels));
                if (writer->write(silence.data(), static_cast<std::size_t>(gap), written)) written += gap;
            }
        }
        if (rec.paused.load()) continue;  // dropped: the file's time line leaves the paused time out
        if (writer->write(samples, frames, written)) written += static_cast<int64_t>(frames);
        if (writer->failed()) {
            end = CaptureEnd::disk;
            break;
        }
    }
    mic.close();
    system.close();
    writer->finalize();
    writer.reset();
    if (end != CaptureEnd::none) {
        rec.levelDb.store(kSilentLevelDb);
        rec.ended.store(end);
    }
}

}  // namespace kelvora
