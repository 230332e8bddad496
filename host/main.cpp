#include "host/window_main.h"

#include <string>
#include <vector>

#ifdef _WIN32
#include "host/recorder-core/desktop_audio_recorder.h"
#include "host/windows/host_platform_win.h"
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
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

#ifdef _WIN32
int runSelfTest(const std::string& file, const std::string& seconds) { return kelvora::runAudioSelfTest(file, seconds); }
#else
// The folder of the program itself, even when it was started through a link or by name from the search path.
std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string self(path, static_cast<std::size_t>(n));
    const auto slash = self.rfind('/');
    return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
}

// FFmpeg and PulseAudio arrive with the self-test's library (Qt-free), and only for the self-test; one that cannot
// be loaded is a failed self-test.
int runSelfTest(const std::string& file, const std::string& seconds) {
    void* lib = ::dlopen((programFolder() + "/" + kelvora::kSelfTestLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return 1;
    using Run = int (*)(const char*, const char*);
    const auto run = reinterpret_cast<Run>(::dlsym(lib, "kelvora_audio_selftest"));
    return run ? run(file.c_str(), seconds.c_str()) : 1;
}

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
    if (args.size() >= 3 && args[0] == "--audio-selftest") return runSelfTest(args[1], args[2]);
#ifdef _WIN32
    const int code = kelvoraRunWindow(&argc, argv, &args);
    kelvora::win::uninitCom();
    return code;
#else
    return runWindow(&argc, argv, &args);
#endif
}
