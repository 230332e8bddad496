// A console program that runs the recorder's self-test: audio-selftest PATH SECONDS. It links the capture core
// with the Windows backends and writer, so they are built and linked wherever the cross compiler is.
#include "host/recorder-core/desktop_audio_recorder.h"

#include <windows.h>
#include <objbase.h>

#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    if (!text || !*text) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<size_t>(size), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), size, nullptr, nullptr) == 0)
        return {};
    out.resize(static_cast<size_t>(size - 1));
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 1;
    (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int code = kelvora::runAudioSelfTest(utf8(argv[1]), utf8(argv[2]));
    ::CoUninitialize();
    return code;
}
