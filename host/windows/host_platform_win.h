#pragma once
// The Windows side of the host's start-up: console, COM, the command line and the title bar's theme. Free of Qt,
// so it is compiled by the cross compiler too.
#include <string>
#include <vector>

namespace kelvora::win {

// Shares the parent's console; with none and a debugger present, opens a console of its own and points the
// standard streams at it.
void attachConsole();
void attachDebugConsole();
// COM for the UI thread (apartment-threaded); the result is ignored as the host does nothing with it.
void initCom();
void uninitCom();
// The arguments after the program path as UTF-8; an entry that is not valid UTF-16 becomes the empty text.
std::vector<std::string> commandLineArguments();
// A dark title bar when the user's apps use the dark theme; a missing setting leaves the system default.
// window is an HWND.
void applyTitleBarTheme(void* window);
// The message that asks for the title bar's theme again.
unsigned colorizationChangedMessage();

}  // namespace kelvora::win
