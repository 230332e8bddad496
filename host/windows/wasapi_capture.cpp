/*
 * Captures the default microphone, or the sound of the default output by loopback, through WASAPI
 * shared-mode streams. connect initialises COM for the calling thread, starts Media Foundation and
 * makes the device enumerator that open needs; each open gives a device that reports its mix
 * format and hands packets to a callback on every drain. A loopback open also starts a silent
 * render stream on the same output, topped up after each drain, so the loopback keeps delivering
 * while nothing else plays. Read errors are logged once each; an invalidated device marks the
 * stream lost.
 */
#include "host/windows/wasapi_capture.h"

#include "host/recorder-core/recorder_log.h"
#include "host/windows/hresult_text.h"
#include "host/windows/mf_sink_writer.h"

#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <objbase.h>

#include <cstring>
#include <string>

namespace kelvora::win {
namespace {

// Asked for as the buffer duration of every audio client here.
constexpr REFERENCE_TIME kOneSecond = 10000000;  // units of 100 ns
// KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, spelled out so no GUID library is needed for one comparison.
constexpr GUID kFloatSubFormat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

template <typename T>
void release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

void warn(const std::string& message) { recorderLog(RecorderLogLevel::warning, "wasapi: " + message); }

// cbSize of 22 is the size of the extensible part; only with it is SubFormat there to compare.
bool isFloatFormat(const WAVEFORMATEX* f) {
    if (f->wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return true;
    if (f->wFormatTag == WAVE_FORMAT_EXTENSIBLE && f->cbSize >= 22) {
        const auto* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(f);
        return std::memcmp(&ext->SubFormat, &kFloatSubFormat, sizeof(GUID)) == 0;
    }
    return false;
}

// One shared-mode stream of a device: its audio client and capture service.
class WasapiDevice final : public CaptureDevice {
public:
    ~WasapiDevice() override {
        // Stopped before its clients are released, so the stream is no longer running when they
        // go.
        if (audioClient) audioClient->Stop();
        release(captureClient);
        release(audioClient);
    }

    // The stream takes the device's own mix format; format_ is filled before Initialize, so it
    // holds the mix values even when a later step fails.
    bool open(IMMDevice* device, bool loopback) {
        what_ = loopback ? "the system sound" : "the microphone";
        HRESULT hr =
            device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&audioClient));
        if (FAILED(hr)) return refuse("no audio client", hr);
        WAVEFORMATEX* mix = nullptr;
        hr = audioClient->GetMixFormat(&mix);
        if (FAILED(hr) || !mix) return refuse("no mix format", hr);
        format_.channels = mix->nChannels;
        format_.sampleRate = static_cast<int>(mix->nSamplesPerSec);
        format_.bitsPerSample = mix->wBitsPerSample;
        format_.isFloat = isFloatFormat(mix);
        // A one-second buffer; the loopback flag captures what a render device plays instead of
        // writing to it.
        hr = audioClient->Initialize(AUDCLNT_SHAREMODE_SHARED, loopback ? AUDCLNT_STREAMFLAGS_LOOPBACK : 0,
                                     kOneSecond, 0, mix, nullptr);
        ::CoTaskMemFree(mix);
        if (FAILED(hr)) return refuse("the audio client did not initialise", hr);
        hr = audioClient->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void**>(&captureClient));
        if (FAILED(hr)) return refuse("no capture service", hr);
        hr = audioClient->Start();
        if (FAILED(hr)) return refuse("the stream did not start", hr);
        return true;
    }

    DeviceFormat format() const override { return format_; }

    void drain(const Packet& packet) override {
        UINT32 size = 0;
        // Reads packet after packet until the next size is 0; any failing call ends this pass and
        // leaves the rest for the next drain.
        if (!check(captureClient->GetNextPacketSize(&size))) return;
        while (size != 0) {
            BYTE* data = nullptr;
            UINT32 frames = 0;
            DWORD flags = 0;
            if (!check(captureClient->GetBuffer(&data, &frames, &flags, nullptr, nullptr))) return;
            // A packet flagged silent goes to the callback with null data but its frame count, so
            // its frames still count.
            packet((flags & AUDCLNT_BUFFERFLAGS_SILENT) ? nullptr : data, frames);
            // Each buffer is released with the frame count it was taken with before the next size
            // is asked.
            captureClient->ReleaseBuffer(frames);
            if (!check(captureClient->GetNextPacketSize(&size))) return;
        }
    }

    bool lost() const override { return lost_; }

    IAudioClient* audioClient = nullptr;
    IAudioCaptureClient* captureClient = nullptr;

private:
    // A failed read leaves the rest for the next pass; only a device that is gone is lost for good.
    bool check(HRESULT hr) {
        if (SUCCEEDED(hr)) return true;
        // Only AUDCLNT_E_DEVICE_INVALIDATED marks the stream lost, and it is logged at its first
        // occurrence only.
        if (hr == AUDCLNT_E_DEVICE_INVALIDATED) {
            if (!lost_) warn(std::string(what_) + ": the device is gone: " + hresultText(hr));
            lost_ = true;
        } else {
            // Tried again at every pass: said once.
            readFailure_.tell("wasapi: " + std::string(what_) + ": a read failed: " + hresultText(hr));
        }
        return false;
    }

    // Returns false so that open can end with return refuse(...).
    bool refuse(const char* doing, HRESULT hr) {
        warn(std::string(what_) + ": " + doing + ": " + hresultText(hr));
        return false;
    }

    DeviceFormat format_;
    const char* what_ = "";
    bool lost_ = false;
    FirstFailure readFailure_;
};

class WasapiBackend final : public CaptureBackend {
public:
    ~WasapiBackend() override {
        if (feeder_) feeder_->Stop();
        release(feederRender_);
        release(feeder_);
        release(enumerator_);
        if (mfStarted_) stopMediaFoundation();
        if (comInitialised_) ::CoUninitialize();
    }

    bool connect() override {
        // Undone in the destructor only when it succeeded here; a call that fails, for a thread
        // already in another apartment, is left unpaired.
        comInitialised_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        startMediaFoundation();
        // Set whatever MFStartup returned, so the destructor pairs it with a stop.
        mfStarted_ = true;
        const HRESULT hr = ::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                              __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator_));
        if (FAILED(hr)) warn("no device enumerator: " + hresultText(hr));
        return SUCCEEDED(hr);
    }

    std::unique_ptr<CaptureDevice> open(SourceKind kind) override {
        // Without the enumerator from connect there is nothing to open.
        if (!enumerator_) return nullptr;
        const bool loopback = kind == SourceKind::Loopback;
        IMMDevice* device = nullptr;
        // Loopback takes the default render endpoint and the microphone the default capture
        // endpoint, both in the console role.
        if (const HRESULT hr = enumerator_->GetDefaultAudioEndpoint(loopback ? eRender : eCapture, eConsole, &device);
            FAILED(hr) || !device) {
            const char* what = loopback ? "output" : "microphone";
            // A missing default device is only info; the caller gets null.
            recorderLog(RecorderLogLevel::info, std::string("wasapi: no default ") + what + ": " + hresultText(hr));
            return nullptr;
        }
        auto stream = std::make_unique<WasapiDevice>();
        const bool ok = stream->open(device, loopback);
        // The feeder starts only once the loopback stream has opened, on the same output device.
        if (ok && loopback) startFeeder(device);
        release(device);
        if (!ok) return nullptr;
        return stream;
    }

    // Tops the feeder's buffer up with silence, so the loopback keeps delivering while nothing plays.
    void afterDrain() override {
        if (!feederRender_) return;
        UINT32 padding = 0;
        // padding is what still waits to play in the feeder's buffer; only the rest is filled: a
        // 48000-frame buffer with 30000 pending gets 18000 silent frames.
        if (FAILED(feeder_->GetCurrentPadding(&padding)) || padding >= feederFrames_) return;
        const UINT32 frames = feederFrames_ - padding;
        BYTE* data = nullptr;
        // The silent flag has the engine treat the frames as silence, so nothing is written into
        // the buffer.
        if (SUCCEEDED(feederRender_->GetBuffer(frames, &data)))
            feederRender_->ReleaseBuffer(frames, AUDCLNT_BUFFERFLAGS_SILENT);
    }

private:
    void startFeeder(IMMDevice* device) {
        WAVEFORMATEX* mix = nullptr;
        // Each step runs only while the ones before it succeeded.
        bool ok = SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&feeder_)));
        ok = ok && SUCCEEDED(feeder_->GetMixFormat(&mix)) && mix;
        ok = ok && SUCCEEDED(feeder_->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, kOneSecond, 0, mix, nullptr));
        // The buffer size in frames, the ceiling afterDrain fills up to.
        ok = ok && SUCCEEDED(feeder_->GetBufferSize(&feederFrames_));
        ok = ok && SUCCEEDED(feeder_->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&feederRender_)));
        if (mix) ::CoTaskMemFree(mix);
        if (!ok) {
            // The loopback still runs; it only delivers nothing while nothing plays.
            recorderLog(RecorderLogLevel::info, "wasapi: no silent feeder for the system sound");
            release(feederRender_);
            release(feeder_);
            return;
        }
        BYTE* data = nullptr;
        // The whole buffer is queued as silence before Start, so playback has something from the
        // first moment.
        if (SUCCEEDED(feederRender_->GetBuffer(feederFrames_, &data)))
            feederRender_->ReleaseBuffer(feederFrames_, AUDCLNT_BUFFERFLAGS_SILENT);
        // The result of Start is not checked; a feeder that does not run only leaves the loopback
        // quiet while nothing plays.
        feeder_->Start();
    }

    bool comInitialised_ = false;
    bool mfStarted_ = false;
    // Null when connect failed, which makes every open return null.
    IMMDeviceEnumerator* enumerator_ = nullptr;
    // feeder_ and feederRender_ stay null unless the feeder was set up in full; afterDrain does
    // nothing without feederRender_.
    IAudioClient* feeder_ = nullptr;
    IAudioRenderClient* feederRender_ = nullptr;
    UINT32 feederFrames_ = 0;
};

}  // namespace

std::unique_ptr<CaptureBackend> makeWasapiBackend() { return std::make_unique<WasapiBackend>(); }

}  // namespace kelvora::win
