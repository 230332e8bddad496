#pragma once
// A fake sound system for the recorder: devices that deliver a tone in real time, in packets of 10 ms, in the
// format asked for; and a writer that logs what it is given (and can pass it on to the real one).
#include "host/recorder-core/capture_device.h"
#include "host/recorder-core/ffmpeg_aac_writer.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace fake {

struct Source {
    kelvora::DeviceFormat format{1, 48000, 32, true};
    double hz = 440.0;
    double amplitude = 0.5;
    // A device that wakes late (a suspended one resuming): nothing arrives before then, and what it would have
    // captured meanwhile is gone.
    int wakeAfterMs = 0;
};

// Switches a test may flip while a capture runs.
struct Controls {
    std::atomic<bool> micStalled{false};   // the microphone delivers nothing
    std::atomic<bool> micLost{false};      // the microphone is gone for good
    std::atomic<bool> serverLost{false};   // the sound server is gone: every device fails at once
};

struct Setup {
    bool reachable = true;
    std::optional<Source> mic = Source{};
    std::optional<Source> loopback = Source{kelvora::DeviceFormat{2, 44100, 16, false}, 1000.0, 0.5};
    int connectDelayMs = 0;
    std::shared_ptr<Controls> controls = std::make_shared<Controls>();
};

class Device final : public kelvora::CaptureDevice {
public:
    Device(Source s, std::shared_ptr<Controls> c, bool isMic)
        : src_(s), controls_(std::move(c)), isMic_(isMic), opened_(std::chrono::steady_clock::now()) {}
    kelvora::DeviceFormat format() const override { return src_.format; }
    void drain(const Packet& packet) override {
        const auto now = std::chrono::steady_clock::now();
        const double secs = std::chrono::duration<double>(now - opened_).count();
        const auto due = static_cast<int64_t>(secs * src_.format.sampleRate);
        const std::size_t chunk = static_cast<std::size_t>(src_.format.sampleRate / 100);
        if ((isMic_ && (controls_->micStalled || controls_->micLost)) || controls_->serverLost ||
            secs * 1000.0 < src_.wakeAfterMs) {
            delivered_ = due;  // what a stalled device never delivers is gone
            return;
        }
        while (due - delivered_ >= static_cast<int64_t>(chunk)) {
            fill(chunk);
            packet(bytes_.data(), chunk);
            delivered_ += static_cast<int64_t>(chunk);
        }
    }
    bool lost() const override { return (isMic_ && controls_->micLost) || controls_->serverLost; }

private:
    void fill(std::size_t frames) {
        const auto& f = src_.format;
        const std::size_t sb = static_cast<std::size_t>(f.bitsPerSample / 8);
        bytes_.assign(frames * static_cast<std::size_t>(f.channels) * sb, 0);
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(delivered_ + static_cast<int64_t>(i)) / f.sampleRate;
            const double v = src_.amplitude * std::sin(2.0 * M_PI * src_.hz * t);
            for (int c = 0; c < f.channels; ++c) {
                uint8_t* p = bytes_.data() + (i * static_cast<std::size_t>(f.channels) + static_cast<std::size_t>(c)) * sb;
                if (f.isFloat) {
                    const float x = static_cast<float>(v);
                    std::memcpy(p, &x, 4);
                } else {
                    const auto x = static_cast<int16_t>(std::lround(v * 32767.0));
                    std::memcpy(p, &x, 2);
                }
            }
        }
    }
    Source src_;
    std::shared_ptr<Controls> controls_;
    bool isMic_;
    std::chrono::steady_clock::time_point opened_;
    int64_t delivered_ = 0;
    std::vector<uint8_t> bytes_;
};

class Backend final : public kelvora::CaptureBackend {
public:
    explicit Backend(Setup s) : setup_(std::move(s)) {}
    bool connect() override {
        if (setup_.connectDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(setup_.connectDelayMs));
        return setup_.reachable;
    }
    std::unique_ptr<kelvora::CaptureDevice> open(kelvora::SourceKind kind) override {
        const bool mic = kind == kelvora::SourceKind::Microphone;
        const auto& src = mic ? setup_.mic : setup_.loopback;
        if (!src) return nullptr;
        return std::make_unique<Device>(*src, setup_.controls, mic);
    }

private:
    Setup setup_;
};

// What the writer was given: every write's position and length, and whether the file was completed.
struct WriteLog {
    std::mutex mutex;
    int channels = 0;
    std::vector<std::pair<int64_t, std::size_t>> writes;
    int finalized = 0;
    std::vector<int16_t> samples;
    // The disk is full once this many frames were taken: the writer passes nothing more on and reports it.
    std::atomic<int64_t> diskFullAfterFrames{-1};
    // When set, opening the file (after creating it) takes until this flag is up, however long that is.
    std::atomic<const std::atomic<bool>*> holdOpenUntil{nullptr};
};

class LoggingWriter final : public kelvora::AacFileWriter {
public:
    LoggingWriter(std::shared_ptr<WriteLog> log, bool real)
        : log_(std::move(log)), real_(real ? kelvora::makeFfmpegAacWriter() : nullptr) {}
    bool open(const std::string& path, int channels) override {
        bool ok;
        if (real_) {
            ok = real_->open(path, channels);
        } else {
            ok = !path.empty() && std::ofstream(path).good();
        }
        if (const std::atomic<bool>* hold = log_->holdOpenUntil.load(); ok && hold) {
            for (int i = 0; i < 12000 && !hold->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard lock(log_->mutex);
        log_->channels = channels;
        return ok;
    }
    bool write(const int16_t* s, std::size_t frames, int64_t start) override {
        {
            std::lock_guard lock(log_->mutex);
            log_->writes.emplace_back(start, frames);
            log_->samples.insert(log_->samples.end(), s, s + frames * static_cast<std::size_t>(log_->channels));
        }
        if (failed()) return true;
        taken_ += static_cast<int64_t>(frames);
        return real_ ? real_->write(s, frames, start) : true;
    }
    bool failed() const override {
        const int64_t full = log_->diskFullAfterFrames.load();
        return (full >= 0 && taken_ >= full) || (real_ && real_->failed());
    }
    void finalize() override {
        if (real_) real_->finalize();
        std::lock_guard lock(log_->mutex);
        ++log_->finalized;
    }

private:
    std::shared_ptr<WriteLog> log_;
    std::unique_ptr<kelvora::AacFileWriter> real_;
    int64_t taken_ = 0;
};

// The fake sound system with the real FFmpeg writer (or, with a log, a logging one in front of it).
inline kelvora::CapturePlatform platform(const Setup& setup, std::shared_ptr<WriteLog> log = nullptr,
                                         bool realFile = true) {
    kelvora::CapturePlatform p;
    p.backend = [setup] { return std::make_unique<Backend>(setup); };
    if (log)
        p.writer = [log, realFile] { return std::make_unique<LoggingWriter>(log, realFile); };
    else
        p.writer = kelvora::makeFfmpegAacWriter;
    return p;
}

}  // namespace fake
