#include "host/recorder-core/pulse_capture.h"

#include "host/recorder-core/recorder_log.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace kelvora {
namespace {

using Clock = std::chrono::steady_clock;

// The sound server hands a record stream its sound in fragments of this length, and the capture takes them once
// per such time: each pass wakes the process, and ten a second cost far less than the hundred of 10-ms fragments
// while still updating the level more often than the application asks for it.
constexpr std::chrono::milliseconds kFragment{100};

// What libpulse says of the context's last failure, with its code.
std::string pulseReason(pa_context* ctx) {
    const int code = ctx ? pa_context_errno(ctx) : PA_ERR_UNKNOWN;
    return std::string(pa_strerror(code)) + " (pulse error " + std::to_string(code) + ")";
}

void warn(const std::string& message) { recorderLog(RecorderLogLevel::warning, "pulse: " + message); }

struct SourceFacts {
    bool found = false;
    bool isMonitor = false;
    pa_sample_spec spec{};
    pa_channel_map map{};
};

class PulseDevice;

class PulseBackend final : public CaptureBackend {
public:
    ~PulseBackend() override {
        if (ctx_) {
            pa_context_disconnect(ctx_);
            pa_context_unref(ctx_);
        }
        if (loop_) pa_mainloop_free(loop_);
    }

    bool connect() override {
        loop_ = pa_mainloop_new();
        if (!loop_) {
            warn("no main loop could be made");
            return false;
        }
        ctx_ = pa_context_new(pa_mainloop_get_api(loop_), "Kelvora");
        if (!ctx_) {
            warn("no context could be made");
            return false;
        }
        // No autospawn: a recorder must not start a sound server of its own.
        if (pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            warn("the sound server cannot be reached: " + pulseReason(ctx_));
            return false;
        }
        runUntil(
            [this] {
                const auto s = pa_context_get_state(ctx_);
                return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
            },
            std::chrono::milliseconds(2000));
        const auto state = pa_context_get_state(ctx_);
        if (state != PA_CONTEXT_READY) {
            warn(PA_CONTEXT_IS_GOOD(state) ? std::string("the sound server did not answer within 2 s")
                                           : "the connection to the sound server failed: " + pulseReason(ctx_));
            return false;
        }
        if (readServerInfo()) return true;
        warn("the sound server did not tell its default devices: " + pulseReason(ctx_));
        return false;
    }

    std::unique_ptr<CaptureDevice> open(SourceKind kind) override;

    // One look at the sockets per pass, never blocking: whatever is still pending is taken at the next pass, and
    // a pass with nothing to do costs one poll.
    void pump() override {
        if (loop_) pa_mainloop_iterate(loop_, 0, nullptr);
    }

    std::chrono::milliseconds passInterval() const override { return kFragment; }

    // Runs the loop until done() holds or the time is up; whether done() holds.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0) return done();
            const auto slice = std::min<int64_t>(left.count(), 10000);
            if (pa_mainloop_prepare(loop_, static_cast<int>(slice)) < 0) return done();
            if (pa_mainloop_poll(loop_) < 0) return done();
            if (pa_mainloop_dispatch(loop_) < 0) return done();
        }
        return true;
    }

    // Waits for an operation (bounded); whether it completed.
    bool finish(pa_operation* op) {
        if (!op) return false;
        const bool done = runUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; },
                                   std::chrono::milliseconds(1000));
        if (!done) pa_operation_cancel(op);
        pa_operation_unref(op);
        return done;
    }

    pa_context* context() const { return ctx_; }

private:
    bool readServerInfo() {
        auto cb = [](pa_context*, const pa_server_info* info, void* self) {
            auto* b = static_cast<PulseBackend*>(self);
            if (!info) return;
            b->defaultSource_ = info->default_source_name ? info->default_source_name : "";
            b->defaultSink_ = info->default_sink_name ? info->default_sink_name : "";
        };
        return finish(pa_context_get_server_info(ctx_, cb, this));
    }

    SourceFacts sourceFacts(const std::string& name) {
        SourceFacts facts;
        if (name.empty()) return facts;
        auto cb = [](pa_context*, const pa_source_info* info, int eol, void* out) {
            if (eol || !info) return;
            auto* f = static_cast<SourceFacts*>(out);
            f->found = true;
            f->isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
            f->spec = info->sample_spec;
            f->map = info->channel_map;
        };
        finish(pa_context_get_source_info_by_name(ctx_, name.c_str(), cb, &facts));
        return facts;
    }

    std::string monitorOfDefaultSink() {
        std::string monitor;
        if (defaultSink_.empty()) return monitor;
        auto cb = [](pa_context*, const pa_sink_info* info, int eol, void* out) {
            if (eol || !info || !info->monitor_source_name) return;
            *static_cast<std::string*>(out) = info->monitor_source_name;
        };
        finish(pa_context_get_sink_info_by_name(ctx_, defaultSink_.c_str(), cb, &monitor));
        return monitor;
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* ctx_ = nullptr;
    std::string defaultSource_;
    std::string defaultSink_;
};

// The stream tells of new data and of its end through callbacks run by the backend's pump, so a pass asks
// libpulse nothing when nothing happened (each of its calls checks the process id with a system call).
class PulseDevice final : public CaptureDevice {
public:
    PulseDevice(pa_stream* s, DeviceFormat f, std::size_t frameBytes) : stream_(s), format_(f), frameBytes_(frameBytes) {
        pa_stream_set_read_callback(stream_, &PulseDevice::onReadable, this);
        pa_stream_set_state_callback(stream_, &PulseDevice::onState, this);
    }
    ~PulseDevice() override {
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }

    DeviceFormat format() const override { return format_; }

    // Takes what the last read callback counted, and no more: nothing can arrive meanwhile, and asking for a
    // fragment that is not there would cost a call.
    void drain(const Packet& packet) override {
        if (readable_ == 0 || lost_) return;  // a failed stream is skipped
        std::size_t left = readable_;
        readable_ = 0;
        while (left > 0) {
            const void* data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(stream_, &data, &bytes) < 0) {
                // Tried again at every pass: said once.
                peekFailure_.tell("pulse: a stream could not be read: " + pulseReason(pa_stream_get_context(stream_)));
                return;
            }
            if (bytes == 0) return;
            // A hole (data null) is silence of that length.
            packet(data, bytes / frameBytes_);
            pa_stream_drop(stream_);
            left -= std::min(left, bytes);
        }
    }

    bool lost() const override { return lost_; }

private:
    // nbytes is all that waits to be read, not only what just came.
    static void onReadable(pa_stream*, std::size_t nbytes, void* self) {
        static_cast<PulseDevice*>(self)->readable_ = nbytes;
    }
    static void onState(pa_stream* s, void* self) {
        const auto st = pa_stream_get_state(s);
        if (st != PA_STREAM_FAILED && st != PA_STREAM_TERMINATED) return;
        auto* device = static_cast<PulseDevice*>(self);
        if (!device->lost_)
            warn(st == PA_STREAM_FAILED ? "a stream failed: " + pulseReason(pa_stream_get_context(s))
                                        : std::string("a stream was ended by the sound server"));
        device->lost_ = true;
    }

    pa_stream* stream_;
    DeviceFormat format_;
    std::size_t frameBytes_;
    // Data that arrived while the stream was being set up came before the callbacks: the first drain reads on
    // until the stream is empty.
    std::size_t readable_ = SIZE_MAX;
    bool lost_ = false;
    FirstFailure peekFailure_;
};

std::unique_ptr<CaptureDevice> PulseBackend::open(SourceKind kind) {
    if (!ctx_ || pa_context_get_state(ctx_) != PA_CONTEXT_READY) return nullptr;
    std::string name;
    SourceFacts facts;
    const char* what = kind == SourceKind::Microphone ? "the microphone" : "the system sound";
    if (kind == SourceKind::Microphone) {
        name = defaultSource_;
        facts = sourceFacts(name);
        // With no input device the sound server makes an output's monitor the default source: recording it as
        // the microphone would capture the system sound twice.
        if (!facts.found || facts.isMonitor) {
            recorderLog(RecorderLogLevel::info, "pulse: no microphone: the default source '" + name + "' " +
                                                    (facts.found ? "only mirrors an output" : "was not found"));
            return nullptr;
        }
    } else {
        name = monitorOfDefaultSink();
        facts = sourceFacts(name);
        if (!facts.found) {
            recorderLog(RecorderLogLevel::info, "pulse: no system sound: the default sink '" + defaultSink_ +
                                                    "' has no monitor to record");
            return nullptr;
        }
    }

    // The device's own rate and channel count, as float: the conversion, down-mix and resampling are ours.
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = facts.spec.rate;
    spec.channels = facts.spec.channels;
    if (!pa_sample_spec_valid(&spec)) {
        warn(std::string(what) + ": the source '" + name + "' has no usable format");
        return nullptr;
    }
    const pa_channel_map* map =
        pa_channel_map_valid(&facts.map) && facts.map.channels == spec.channels ? &facts.map : nullptr;
    pa_stream* s = pa_stream_new(ctx_, kind == SourceKind::Microphone ? "Microphone" : "System sound", &spec, map);
    if (!s) {
        warn(std::string(what) + ": no stream could be made: " + pulseReason(ctx_));
        return nullptr;
    }
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(pa_usec_to_bytes(1000000, &spec));
    attr.fragsize = static_cast<uint32_t>(
        pa_usec_to_bytes(static_cast<pa_usec_t>(std::chrono::microseconds(kFragment).count()), &spec));
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    // Not moved: a removed microphone must fail, not silently turn into another source.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(s, name.c_str(), &attr, flags) < 0) {
        warn(std::string(what) + ": the source '" + name + "' could not be recorded: " + pulseReason(ctx_));
        pa_stream_unref(s);
        return nullptr;
    }
    runUntil(
        [s] {
            const auto st = pa_stream_get_state(s);
            return st == PA_STREAM_READY || !PA_STREAM_IS_GOOD(st);
        },
        std::chrono::milliseconds(1000));
    if (const auto st = pa_stream_get_state(s); st != PA_STREAM_READY) {
        warn(std::string(what) + ": the source '" + name + "' " +
             (PA_STREAM_IS_GOOD(st) ? std::string("did not start within 1 s")
                                    : "failed to start: " + pulseReason(ctx_)));
        pa_stream_disconnect(s);
        pa_stream_unref(s);
        return nullptr;
    }
    DeviceFormat f;
    f.channels = spec.channels;
    f.sampleRate = static_cast<int>(spec.rate);
    f.bitsPerSample = 32;
    f.isFloat = true;
    return std::make_unique<PulseDevice>(s, f, pa_frame_size(&spec));
}

}  // namespace

std::unique_ptr<CaptureBackend> makePulseBackend() { return std::make_unique<PulseBackend>(); }

}  // namespace kelvora
