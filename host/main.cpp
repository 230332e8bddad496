#include "host/recorder-core/desktop_audio_recorder.h"
#include "host/window_main.h"

#include <string>
#include <vector>

#ifdef _WIN32
#include "host/windows/host_platform_win.h"
#else
#include <dlfcn.h>
#endif

namespace {

// Arguments after the program path, as UTF-8 (on Linux argv already is; an invalid sequence is passed on as
// Qt decodes it).
std::vector<std::string> commandLineArguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
    return kelvora::win::commandLineArguments();
#else
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) out.emplace_back(argv[i] ? argv[i] : "");
    return out;
#endif
}

#ifndef _WIN32
// Qt, the engine and the plugins arrive with the window's library, here and not at the program's start. It stays
// loaded until the process ends; one that cannot be loaded is exit code 1, as a missing application is.
int runWindow(int* argc, char** argv, const std::vector<std::string>* args) {
    void* lib = ::dlopen(kelvora::kWindowLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return 1;
    using Run = int (*)(int*, char**, const std::vector<std::string>*);
    const auto run = reinterpret_cast<Run>(::dlsym(lib, "kelvoraRunWindow"));
    return run ? run(argc, argv, args) : 1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    kelvora::win::attachConsole();
    kelvora::win::initCom();
#endif
    const auto args = commandLineArguments(argc, argv);
    // Decided before anything touches a display: the self-test runs without one.
    if (args.size() >= 3 && args[0] == "--audio-selftest") return kelvora::runAudioSelfTest(args[1], args[2]);
#ifdef _WIN32
    const int code = kelvoraRunWindow(&argc, argv, &args);
    kelvora::win::uninitCom();
    return code;
#else
    return runWindow(&argc, argv, &args);
#endif
}
