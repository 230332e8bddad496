#include "host/recorder-core/capture_core.h"
#include "host/recorder-core/desktop_audio_recorder.h"

#include <chrono>
#include <thread>

namespace kelvora {

void captureThreadMain(DesktopAudioRecorder& rec, std::string path, bool loopback) {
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

    BatchMixer mixer(channels);
    std::vector<int16_t> batch;
    int64_t written = 0;
    while (!rec.stopRequested.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        backend->pump();
        mic.drain();
        system.drain();
        backend->afterDrain();
        // A microphone that is gone for good is closed from now on: the system sound drives the batches and the
        // left channel stays silent.
        if (mic.isOpen() && mic.device->lost()) mic.close();
        const auto b = mixer.mix(mic.isOpen() ? &mic.pending : nullptr, system.isOpen() ? &system.pending : nullptr,
                                 batch);
        if (b.frames == 0) continue;
        rec.levelDb.exchange(b.levelDb);
        if (rec.paused.load()) continue;  // dropped: the file's time line leaves the paused time out
        if (writer->write(batch.data(), b.frames, written)) written += static_cast<int64_t>(b.frames);
    }
    mic.close();
    system.close();
    writer->finalize();
    writer.reset();
}

}  // namespace kelvora
