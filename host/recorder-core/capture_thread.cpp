#include "host/recorder-core/capture_core.h"
#include "host/recorder-core/desktop_audio_recorder.h"
#include "host/recorder-core/recorder_log.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace kelvora {
namespace {

// At the stop, what the sources still owe is awaited for as long as it lasts plus this, and never longer than
// the limit (a freshly started sound server's devices start up to 2 s late).
constexpr auto kOwedGrace = std::chrono::milliseconds(250);
constexpr auto kOwedWaitLimit = std::chrono::milliseconds(3000);

}  // namespace

void captureThreadMain(DesktopAudioRecorder& rec, std::string path, SystemSound systemSound) {
    using Clock = std::chrono::steady_clock;
    const CapturePlatform& platform = rec.platform();
    // The backend outlives the streams and the writer: they are declared after it.
    std::unique_ptr<CaptureBackend> backend = platform.backend ? platform.backend() : nullptr;
    CaptureStream mic;
    CaptureStream system;
    std::unique_ptr<AacFileWriter> writer;

    // The code goes to the channel; the line says what was being done (the backend or writer has said why).
    auto fail = [&](const char* reason, const char* doing) {
        recorderLog(RecorderLogLevel::warning, std::string("capture did not start (") + reason + "): " + doing);
        mic.close();
        system.close();
        writer.reset();
        rec.error = reason;
        rec.state.exchange(CaptureState::failed);
    };

    if (!backend) return fail("no_mic", "this platform has no capture backend");
    if (!backend->connect()) return fail("no_mic", "the sound system could not be reached");
    mic.open(*backend, SourceKind::Microphone);
    if (systemSound == SystemSound::recorded) system.open(*backend, SourceKind::Loopback);
    if (!mic.isOpen() && !system.isOpen()) return fail("no_mic", "neither the microphone nor the system sound opened");
    const int channels = mic.isOpen() && system.isOpen() ? 2 : 1;
    writer = platform.writer ? platform.writer() : nullptr;
    if (!writer) return fail("file", "this platform has no file writer");
    if (!writer->open(path, channels)) return fail("file", "the file could not be created");
    rec.createdFile = true;
    rec.state.exchange(CaptureState::capturing);
    // The file's time line starts here, as the start is answered.
    const auto started = Clock::now();

    const auto pass = backend->passInterval();
    BatchMixer mixer(channels);
    std::vector<int16_t> batch;
    int64_t written = 0;
    // The frames of the time line taken so far: written, or dropped while paused.
    int64_t taken = 0;
    auto framesSince = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t).count() * kFileRate / 1000000;
    };
    // Set once the stop is seen: the frames the file is to hold, and how long to wait for those still owed.
    std::optional<int64_t> due;
    Clock::time_point giveUp;
    CaptureEnd end = CaptureEnd::none;
    for (;;) {
        if (!due && rec.stopRequested.load()) {
            // What a source still owes for the time before the stop is taken too, so a source that started late
            // (a sound server that has just started or resumed a device) loses nothing at the end either. Paused,
            // it would be dropped anyway.
            if (rec.paused.load()) break;
            const int64_t at = rec.stoppedAt.load();
            const auto stopped = at ? Clock::time_point(Clock::duration(at)) : Clock::now();
            due = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::microseconds>(stopped - started).count() *
                                           kFileRate / 1000000);
            const auto owed = std::chrono::microseconds(std::max<int64_t>(0, *due - taken) * 1000000 / kFileRate);
            giveUp = Clock::now() + std::min<Clock::duration>(owed + kOwedGrace, kOwedWaitLimit);
        }
        if (due && (taken >= *due || Clock::now() >= giveUp)) break;
        std::this_thread::sleep_for(pass);
        backend->pump();
        mic.drain();
        system.drain();
        backend->afterDrain();
        // A source that is gone for good is closed from now on: a lost microphone leaves the system sound driving
        // the batches with the left channel silent; with nothing left the capture ends.
        if (mic.isOpen() && mic.device->lost()) mic.close();
        if (system.isOpen() && system.device->lost()) system.close();
        if (!mic.isOpen() && !system.isOpen()) {
            end = due ? CaptureEnd::none : CaptureEnd::device;
            if (!due) recorderLog(RecorderLogLevel::warning, "capture ended (device): every source it had is gone");
            break;
        }
        const auto b = mixer.mix(mic.isOpen() ? &mic.pending : nullptr, system.isOpen() ? &system.pending : nullptr,
                                 batch);
        if (b.frames == 0) continue;
        rec.levelDb.exchange(b.levelDb);
        const int16_t* samples = batch.data();
        std::size_t frames = b.frames;
        if (taken == 0) {
            // The first samples begin the file, however late the sources started delivering (the file then ends
            // as late, see above); only what a source captured before the start is left out.
            const int64_t early = static_cast<int64_t>(frames) - framesSince(started);
            if (early >= static_cast<int64_t>(frames)) continue;
            if (early > 0) {
                samples += static_cast<std::size_t>(early) * static_cast<std::size_t>(channels);
                frames -= static_cast<std::size_t>(early);
            }
        }
        if (due) frames = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(frames), *due - taken));
        if (rec.paused.load()) {  // dropped: the file's time line leaves the paused time out
            taken += static_cast<int64_t>(frames);
            continue;
        }
        if (writer->write(samples, frames, written)) {
            written += static_cast<int64_t>(frames);
            taken += static_cast<int64_t>(frames);
        }
        if (writer->failed()) {
            end = CaptureEnd::disk;
            recorderLog(RecorderLogLevel::warning, "capture ended (disk): the file could no longer be written");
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
