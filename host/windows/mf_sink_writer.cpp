/*
 * Turns 16-bit 48 kHz PCM batches into an AAC track in an MPEG-4 file through a Media Foundation
 * sink writer. open finalizes any file still open, then builds a new writer, logging one line and
 * deleting a file it newly created when the set-up fails. write wraps each batch in a sample timed
 * from its first frame; a failed write is logged once and shown through failed(). finalize closes
 * the file and is run again by the next open and by the destructor.
 */
#include "host/windows/mf_sink_writer.h"

#include "host/recorder-core/recorder_log.h"
#include "host/windows/hresult_text.h"

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <mferror.h>

#include <cstring>
#include <string>

namespace kelvora::win {
namespace {

template <typename T>
void release(T*& p) {
    // Nulls the pointer after releasing, so a second release, or finalize after it, does nothing.
    if (p) p->Release();
    p = nullptr;
}

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The first call measures the length including the terminating NUL; a failed measure gives the
    // empty text.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), n);
    // Drops the NUL the count included: "a.m4a" gives n = 6 and a 5-character string.
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// On success hands the started writer to *writer, releasing any writer already there; on failure
// logs why and leaves *writer as it was.
bool openAacSinkWriter(const std::wstring& path, int channels, IMFSinkWriter** writer, DWORD* streamIndex) {
    IMFAttributes* attrs = nullptr;
    IMFSinkWriter* w = nullptr;
    IMFMediaType* out = nullptr;
    IMFMediaType* in = nullptr;
    // Each step runs only while those before it succeeded, so the one kept is the first failure.
    HRESULT failure = S_OK;
    auto step = [&failure](HRESULT hr) {
        if (FAILED(hr)) failure = hr;
        return SUCCEEDED(hr);
    };
    bool ok = step(::MFCreateAttributes(&attrs, 1)) &&
              step(attrs->SetGUID(MF_TRANSCODE_CONTAINERTYPE, MFTranscodeContainerType_MPEG4));
    // An empty path ends the chain without an HRESULT, which is why the log then says no file was
    // named.
    ok = ok && !path.empty() && step(::MFCreateSinkWriterFromURL(path.c_str(), nullptr, attrs, &w));
    const UINT32 ch = static_cast<UINT32>(channels);
    // AAC at 16000 bytes a second for stereo (128 kbit/s) and 12000 for mono (96 kbit/s), from the
    // same rate and sample size as the input.
    ok = ok && step(::MFCreateMediaType(&out)) && step(out->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio)) &&
         step(out->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC)) &&
         step(out->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16)) &&
         step(out->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, 48000)) &&
         step(out->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, ch)) &&
         step(out->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, channels == 2 ? 16000 : 12000)) &&
         step(w->AddStream(out, streamIndex));
    // Interleaved PCM: 2 bytes a sample per channel, so stereo has block alignment 4 and 96000 × 2
    // = 192000 bytes a second.
    ok = ok && step(::MFCreateMediaType(&in)) && step(in->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio)) &&
         step(in->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM)) &&
         step(in->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16)) &&
         step(in->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, 48000)) &&
         step(in->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, ch)) &&
         step(in->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, 2 * ch)) &&
         step(in->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 96000 * ch)) &&
         step(w->SetInputMediaType(*streamIndex, in, nullptr));
    ok = ok && step(w->BeginWriting());
    // The media types and attributes are released on every path; only the writer outlives this
    // call.
    release(in);
    release(out);
    release(attrs);
    if (!ok) {
        const std::string why = FAILED(failure) ? hresultText(failure) : std::string("no file was named");
        recorderLog(RecorderLogLevel::warning, "mediafoundation: the AAC file could not be set up: " + why);
        release(w);
        return false;
    }
    release(*writer);
    *writer = w;
    return true;
}

class MediaFoundationWriter final : public AacFileWriter {
public:
    ~MediaFoundationWriter() override { finalize(); }

    bool open(const std::string& path, int channels) override {
        finalize();
        path_ = wide(path);
        // Checked before the set-up, so a failure deletes only a file this call created, never one
        // that was already there.
        const bool existed = !path_.empty() && ::GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES;
        channels_ = channels;
        // failed_ starts fresh for the new file; bufferFailure_ is not reset, so a buffer failure
        // is told once across all files.
        failed_ = false;
        if (openAacSinkWriter(path_, channels, &writer_, &stream_)) return true;
        // Whatever the failed set-up left at the path would later pass for a recording.
        if (!existed && !path_.empty()) ::DeleteFileW(path_.c_str());
        return false;
    }

    bool write(const int16_t* s, std::size_t frames, int64_t startFrame) override {
        // With no open file every batch is accepted and dropped.
        if (!writer_) return true;
        // Bytes of one batch are frames × channels × 2: 480 stereo frames give 1920 bytes.
        const DWORD bytes = static_cast<DWORD>(frames * static_cast<std::size_t>(channels_) * 2);
        IMFMediaBuffer* buffer = nullptr;
        if (const HRESULT hr = ::MFCreateMemoryBuffer(bytes, &buffer); FAILED(hr)) {
            bufferFailure_.tell("mediafoundation: a batch could not be taken: " + hresultText(hr));
            return false;  // the batch is lost, time stands
        }
        BYTE* data = nullptr;
        if (SUCCEEDED(buffer->Lock(&data, nullptr, nullptr))) {
            std::memcpy(data, s, bytes);
            buffer->Unlock();
            buffer->SetCurrentLength(bytes);
        }
        IMFSample* sample = nullptr;
        if (SUCCEEDED(::MFCreateSample(&sample))) {
            sample->AddBuffer(buffer);
            // Times are in 100 ns units from the frame count at 48 kHz: frame 48000 starts at
            // 10000000, and 480 frames last 100000 (10 ms).
            sample->SetSampleTime(startFrame * 10000000LL / 48000);
            sample->SetSampleDuration(static_cast<LONGLONG>(frames) * 10000000LL / 48000);
            // The sink writer stays in error once a write failed (a full disk): nothing more reaches the file.
            if (const HRESULT hr = writer_->WriteSample(stream_, sample); FAILED(hr)) {
                // Logged at the first failure only; failed_ stays set until the next open.
                if (!failed_)
                    recorderLog(RecorderLogLevel::warning,
                                "mediafoundation: the file could not be written: " + hresultText(hr));
                failed_ = true;
            }
        }
        release(sample);
        release(buffer);
        // True after a write error too; the caller learns of that through failed().
        return true;
    }

    bool failed() const override { return failed_; }

    void finalize() override {
        if (!writer_) return;
        // The result of Finalize is not checked; the writer is released either way, so a second
        // finalize does nothing.
        writer_->Finalize();
        release(writer_);
    }

private:
    std::wstring path_;
    int channels_ = 1;
    IMFSinkWriter* writer_ = nullptr;
    DWORD stream_ = 0;
    bool failed_ = false;
    FirstFailure bufferFailure_;
};

}  // namespace

std::unique_ptr<AacFileWriter> makeMediaFoundationWriter() { return std::make_unique<MediaFoundationWriter>(); }

// A failed start is only logged at info level; nothing is returned to the caller.
void startMediaFoundation() {
    // Without it the writer fails to set up its file, and says so then.
    if (const HRESULT hr = ::MFStartup(MF_VERSION, MFSTARTUP_FULL); FAILED(hr))
        recorderLog(RecorderLogLevel::info, "mediafoundation: did not start: " + hresultText(hr));
}
void stopMediaFoundation() { ::MFShutdown(); }

}  // namespace kelvora::win
