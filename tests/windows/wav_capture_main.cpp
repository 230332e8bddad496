// A console program for the check under Wine: it records through the real Windows capture (WASAPI, the capture
// core and the capture thread) into a plain WAV file. Wine's Media Foundation can write no MPEG-4 file, so a WAV
// writer takes the place of the AAC one; everything upstream of the file is what the program runs on Windows.
#include "host/recorder-core/desktop_audio_recorder.h"
#include "host/windows/utf8_win.h"
#include "host/windows/wasapi_capture.h"

#include <windows.h>
#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

std::wstring utf16FromUtf8(const std::string& text) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 1) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

void put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xffff);
    put16(p + 2, v >> 16);
}

// 16-bit PCM at 48 kHz; the sizes in the header are filled in when the file is finished.
class WavWriter final : public kelvora::AacFileWriter {
public:
    ~WavWriter() override { finalize(); }

    bool open(const std::string& path, int channels) override {
        const std::wstring wide = utf16FromUtf8(path);
        if (wide.empty() || channels < 1 || channels > 2) return false;
        file_ = ::_wfopen(wide.c_str(), L"wb");
        if (!file_) return false;
        channels_ = channels;
        if (!writeHeader()) {
            std::fclose(file_);
            file_ = nullptr;
            ::DeleteFileW(wide.c_str());
            return false;
        }
        return true;
    }

    bool write(const int16_t* interleaved, std::size_t frames, int64_t) override {
        if (!file_ || failed_) return true;
        const std::size_t samples = frames * static_cast<std::size_t>(channels_);
        if (std::fwrite(interleaved, sizeof(int16_t), samples, file_) != samples) failed_ = true;
        else dataBytes_ += static_cast<uint32_t>(samples * sizeof(int16_t));
        return true;
    }

    bool failed() const override { return failed_; }

    void finalize() override {
        if (!file_) return;
        std::fseek(file_, 0, SEEK_SET);
        writeHeader();
        std::fclose(file_);
        file_ = nullptr;
    }

private:
    bool writeHeader() {
        unsigned char h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                               16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 'd', 'a', 't', 'a'};
        const auto ch = static_cast<uint32_t>(channels_);
        put32(h + 4, 36 + dataBytes_);
        put16(h + 22, ch);
        put32(h + 24, 48000);
        put32(h + 28, 48000 * 2 * ch);
        put16(h + 32, 2 * ch);
        put32(h + 40, dataBytes_);
        return std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    }

    std::FILE* file_ = nullptr;
    int channels_ = 1;
    uint32_t dataBytes_ = 0;
    bool failed_ = false;
};

}  // namespace

// wav-capture record PATH SECONDS: one capture, the start's verdict printed ("ok", or the reason it failed).
// wav-capture selftest PATH SECONDS: the recorder's own self-test routine, printing nothing; its exit code.
int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    const std::wstring mode = argv[1];
    const std::string path = kelvora::win::utf8FromUtf16(argv[2]);
    const std::string secondsText = kelvora::win::utf8FromUtf16(argv[3]);
    const kelvora::CapturePlatform platform{kelvora::win::makeWasapiBackend,
                                            [] { return std::make_unique<WavWriter>(); }};
    (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int code = 2;
    if (mode == L"selftest") {
        code = kelvora::runAudioSelfTest(path, secondsText, platform);
    } else if (const auto seconds = kelvora::selfTestSeconds(secondsText); mode == L"record" && seconds) {
        kelvora::DesktopAudioRecorder recorder(platform);
        std::string reason;
        // Loopback is asked for, as the program asks: where the system sound cannot be opened (Wine refuses
        // render loopback) the microphone is recorded alone, in mono.
        if (recorder.start(path, kelvora::SystemSound::recorded, &reason)) {
            std::this_thread::sleep_for(std::chrono::seconds(*seconds));
            recorder.stop();
            std::puts("ok");
            code = 0;
        } else {
            std::puts(reason.c_str());
            code = 1;
        }
    }
    ::CoUninitialize();
    return code;
}
