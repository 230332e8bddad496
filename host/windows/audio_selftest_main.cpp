// A console program that runs the recorder's self-test: audio-selftest PATH SECONDS. It links the capture core
// with the Windows backends and writer, so they are built and linked wherever the cross compiler is.
#include "host/recorder-core/desktop_audio_recorder.h"
#include "host/windows/utf8_win.h"

#include <windows.h>
#include <objbase.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 1;
    (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int code = kelvora::runAudioSelfTest(kelvora::win::utf8FromUtf16(argv[1]), kelvora::win::utf8FromUtf16(argv[2]));
    ::CoUninitialize();
    return code;
}
