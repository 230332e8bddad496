#pragma once
// The program with its window: the application object, the main window and the close paths. A library of its own
// on Linux, loaded only when a window is to be shown, so the self-test starts without Qt.
#include <string>
#include <vector>

// The exit code of the windowed program; argc and argv go to the application object, args (after the program
// path, as UTF-8) to the application's entry point.
extern "C" int kelvoraRunWindow(int* argc, char** argv, const std::vector<std::string>* args);

namespace kelvora {

// The library that holds kelvoraRunWindow on Linux, found beside the program.
inline constexpr const char* kWindowLibrary = "libkv_window.so";
// The library that holds the audio self-test on Linux, beside the program.
inline constexpr const char* kSelfTestLibrary = "data/selftest.so";

}  // namespace kelvora
