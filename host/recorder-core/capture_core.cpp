/*
 * Turns device packets into the file's samples. convertSample reads one sample of a supported
 * width as a float, downmix averages each frame's channels, and CaptureStream::drain feeds that
 * mono result through appendResampled onto the stream's pending queue at 48 kHz. BatchMixer::mix
 * then empties the two pending queues in step, writing interleaved 16-bit frames and the batch's
 * level. The resampler's position and last sample, and the mixer's gate, carry over from call to
 * call, so each stream and mixer must see its packets in order.
 */
#include "host/recorder-core/capture_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvora {

float convertSample(const uint8_t* p, const DeviceFormat& f) {
    if (f.isFloat && f.bitsPerSample == 32) {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    switch (f.bitsPerSample) {
    case 16: {
        int16_t v;
        std::memcpy(&v, p, sizeof v);
        // -32768 maps to exactly -1.0 and 32767 to just under 1.0.
        return static_cast<float>(v * (1.0 / 32768.0));
    }
    case 32: {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        return static_cast<float>(v * (1.0 / 2147483648.0));
    }
    case 24: {
        // Packed little-endian, placed in the top 24 bits of a 32-bit value.
        const uint32_t u = (uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24);
        int32_t v;
        // Copying the bits into a signed value makes the top byte's high bit the sign: bytes 00 00
        // 80 give 0x80000000, which is -1.0.
        std::memcpy(&v, &u, sizeof v);
        return static_cast<float>(v * (1.0 / 2147483648.0));
    }
    default:
        return 0.0f;
    }
}

void downmix(const void* data, std::size_t frames, const DeviceFormat& f, std::vector<float>& out) {
    // The output is sized and zeroed first, so a null packet or a format without channels still
    // yields frames samples of silence.
    out.assign(frames, 0.0f);
    if (!data || f.channels <= 0) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // 24-bit samples are packed, 3 bytes each: in stereo, frame i channel c starts at byte
    // (i*2+c)*3.
    const std::size_t sampleBytes = static_cast<std::size_t>(f.bitsPerSample / 8);
    const std::size_t ch = static_cast<std::size_t>(f.channels);
    if (f.isFloat && f.bitsPerSample == 32) {
        // The common case (every Linux stream): no per-sample dispatch.
        const auto* s = static_cast<const float*>(data);
        for (std::size_t i = 0; i < frames; ++i) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < ch; ++c) sum += s[i * ch + c];
            // An average rather than a sum keeps two full-scale channels within [-1, 1].
            out[i] = sum / static_cast<float>(ch);
        }
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < ch; ++c) sum += convertSample(bytes + (i * ch + c) * sampleBytes, f);
        out[i] = sum / static_cast<float>(ch);
    }
}

int16_t toPcm16(float x) {
    const float c = std::clamp(x, -1.0f, 1.0f);
    // 0.5 gives 16383.5, which rounds to 16384.
    return static_cast<int16_t>(std::lroundf(c * 32767.0f));
}

double levelDb(double sum, std::size_t count) {
    if (count == 0) return kSilentLevelDb;
    const double rms = std::sqrt(sum / static_cast<double>(count));
    // The threshold keeps log10 away from zero; an rms of 0.1 gives -20 dB.
    return rms > 1e-8 ? 20.0 * std::log10(rms) : kSilentLevelDb;
}

bool CaptureStream::open(CaptureBackend& backend, SourceKind kind) {
    adopt(backend.open(kind));
    return isOpen();
}

// A null device leaves the stream closed and its format fields as they were.
void CaptureStream::adopt(std::unique_ptr<CaptureDevice> d) {
    device = std::move(d);
    if (!device) return;
    const DeviceFormat f = device->format();
    channels = f.channels;
    sampleRate = f.sampleRate;
    bitsPerSample = f.bitsPerSample;
    isFloat = f.isFloat;
}

void CaptureStream::drain() {
    if (!device) return;
    // The lambda takes f by reference; this holds because the device's drain hands over its
    // packets before it returns.
    const DeviceFormat f{channels, sampleRate, bitsPerSample, isFloat};
    device->drain([this, &f](const void* data, std::size_t frames) {
        downmix(data, frames, f, mono_);
        appendResampled(mono_);
    });
}

void CaptureStream::appendResampled(const float* s, std::size_t n) {
    if (n == 0) return;
    // Equal rates copy straight through with no delay, leaving resamplePos and lastSample
    // untouched.
    if (sampleRate == kFileRate) {
        pending.insert(pending.end(), s, s + n);
        return;
    }
    // Input samples per output sample: at 44100 Hz the step is 0.91875, so 100 input samples give
    // 109 outputs.
    const double step = sampleRate / static_cast<double>(kFileRate);
    double p = resamplePos;
    const double end = static_cast<double>(n);
    while (p < end) {
        const auto i = static_cast<std::size_t>(p);
        const double f = p - static_cast<double>(i);
        // An output at position p lies between inputs i-1 and i; at i == 0 the previous packet's
        // last sample stands in for i-1.
        const double prev = i == 0 ? lastSample : s[i - 1];
        pending.push_back(static_cast<float>(prev + (s[i] - prev) * f));
        p += step;
    }
    // The overshoot past this packet carries into the next: ending at p = 100.3 after 100 samples
    // starts the next packet at 0.3.
    resamplePos = p - end;
    lastSample = s[n - 1];
}

BatchMixer::Batch BatchMixer::mix(std::deque<float>* mic, std::deque<float>* loopback, std::vector<int16_t>& out) {
    const bool both = mic && loopback;
    if (!both) gate_ = true;  // with one source there is nothing to wait for
    // While the microphone is open its queue sets the batch size; the system sound drives the
    // batch only when it is alone.
    const std::size_t count = mic ? mic->size() : (loopback ? loopback->size() : 0);
    if (loopback && both) {
        if (!gate_ && loopback->size() >= kGateOpenSamples) gate_ = true;
        // Also when the microphone delivered nothing: a stalled microphone must not let the system sound pile up.
        if (loopback->size() > count + kLoopbackBacklog)
            loopback->erase(loopback->begin(),
                            loopback->begin() + static_cast<std::ptrdiff_t>(loopback->size() - count - kLoopbackBacklog));
    }
    Batch batch;
    // An empty batch returns before out is touched, so out keeps its previous contents.
    if (count == 0) return batch;
    // Stereo with 480 frames gives 960 samples.
    out.resize(count * static_cast<std::size_t>(channels_));
    double sum = 0.0;
    int16_t* o16 = out.data();
    for (std::size_t k = 0; k < count; ++k) {
        float m = 0.0f;
        if (mic) {
            m = mic->front();
            mic->pop_front();
        }
        float o = 0.0f;
        // While the gate is closed the system sound is not consumed, so its queue can grow to the
        // opening size.
        if (loopback && gate_) {
            if (!loopback->empty()) {
                o = loopback->front();
                loopback->pop_front();
            } else {
                gate_ = false;  // dry: silent on the right until enough waits again
            }
        }
        // In stereo each channel is clamped on its own by toPcm16, but the level is always taken
        // from this clamped sum.
        const float mixed = std::clamp(m + o, -1.0f, 1.0f);
        if (channels_ == 2) {
            *o16++ = toPcm16(m);
            *o16++ = toPcm16(o);
        } else {
            *o16++ = toPcm16(mixed);
        }
        sum += static_cast<double>(mixed) * static_cast<double>(mixed);
    }
    batch.frames = count;
    batch.levelDb = levelDb(sum, count);
    return batch;
}

}  // namespace kelvora
