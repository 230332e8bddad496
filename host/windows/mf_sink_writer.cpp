#include "host/windows/mf_sink_writer.h"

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
    if (p) p->Release();
    p = nullptr;
}

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

bool openAacSinkWriter(const std::wstring& path, int channels, IMFSinkWriter** writer, DWORD* streamIndex) {
    IMFAttributes* attrs = nullptr;
    IMFSinkWriter* w = nullptr;
    IMFMediaType* out = nullptr;
    IMFMediaType* in = nullptr;
    bool ok = SUCCEEDED(::MFCreateAttributes(&attrs, 1)) &&
              SUCCEEDED(attrs->SetGUID(MF_TRANSCODE_CONTAINERTYPE, MFTranscodeContainerType_MPEG4));
    ok = ok && !path.empty() && SUCCEEDED(::MFCreateSinkWriterFromURL(path.c_str(), nullptr, attrs, &w));
    const UINT32 ch = static_cast<UINT32>(channels);
    ok = ok && SUCCEEDED(::MFCreateMediaType(&out)) && SUCCEEDED(out->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio)) &&
         SUCCEEDED(out->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC)) &&
         SUCCEEDED(out->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16)) &&
         SUCCEEDED(out->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, 48000)) &&
         SUCCEEDED(out->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, ch)) &&
         SUCCEEDED(out->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, channels == 2 ? 16000 : 12000)) &&
         SUCCEEDED(w->AddStream(out, streamIndex));
    ok = ok && SUCCEEDED(::MFCreateMediaType(&in)) && SUCCEEDED(in->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio)) &&
         SUCCEEDED(in->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM)) &&
         SUCCEEDED(in->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16)) &&
         SUCCEEDED(in->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, 48000)) &&
         SUCCEEDED(in->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, ch)) &&
         SUCCEEDED(in->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, 2 * ch)) &&
         SUCCEEDED(in->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 96000 * ch)) &&
         SUCCEEDED(w->SetInputMediaType(*streamIndex, in, nullptr));
    ok = ok && SUCCEEDED(w->BeginWriting());
    release(in);
    release(out);
    release(attrs);
    if (!ok) {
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
        const bool existed = !path_.empty() && ::GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES;
        channels_ = channels;
        failed_ = false;
        if (openAacSinkWriter(path_, channels, &writer_, &stream_)) return true;
        // Whatever the failed set-up left at the path would later pass for a recording.
        if (!existed && !path_.empty()) ::DeleteFileW(path_.c_str());
        return false;
    }

    bool write(const int16_t* s, std::size_t frames, int64_t startFrame) override {
        if (!writer_) return true;
        const DWORD bytes = static_cast<DWORD>(frames * static_cast<std::size_t>(channels_) * 2);
        IMFMediaBuffer* buffer = nullptr;
        if (FAILED(::MFCreateMemoryBuffer(bytes, &buffer))) return false;  // the batch is lost, time stands
        BYTE* data = nullptr;
        if (SUCCEEDED(buffer->Lock(&data, nullptr, nullptr))) {
            std::memcpy(data, s, bytes);
            buffer->Unlock();
            buffer->SetCurrentLength(bytes);
        }
        IMFSample* sample = nullptr;
        if (SUCCEEDED(::MFCreateSample(&sample))) {
            sample->AddBuffer(buffer);
            sample->SetSampleTime(startFrame * 10000000LL / 48000);
            sample->SetSampleDuration(static_cast<LONGLONG>(frames) * 10000000LL / 48000);
            // The sink writer stays in error once a write failed (a full disk): nothing more reaches the file.
            if (FAILED(writer_->WriteSample(stream_, sample))) failed_ = true;
        }
        release(sample);
        release(buffer);
        return true;
    }

    bool failed() const override { return failed_; }

    void finalize() override {
        if (!writer_) return;
        writer_->Finalize();
        release(writer_);
    }

private:
    std::wstring path_;
    int channels_ = 1;
    IMFSinkWriter* writer_ = nullptr;
    DWORD stream_ = 0;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<AacFileWriter> makeMediaFoundationWriter() { return std::make_unique<MediaFoundationWriter>(); }

void startMediaFoundation() { (void)::MFStartup(MF_VERSION, MFSTARTUP_FULL); }
void stopMediaFoundation() { ::MFShutdown(); }

}  // namespace kelvora::win
