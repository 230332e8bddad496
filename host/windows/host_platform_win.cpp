/*
 * Windows start-up helpers: sharing or opening a console, COM for the UI thread, the command line
 * as UTF-8, and a title bar that follows the user's app theme.
 */
#include "host/windows/host_platform_win.h"
#include "host/windows/utf8_win.h"

#include <windows.h>
#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <io.h>

namespace kelvora::win {
namespace {
// mingw-w64's dwmapi.h lacks the name of this attribute.
constexpr DWORD kUseImmersiveDarkMode = 20;
}  // namespace

void attachDebugConsole() {
    if (!::AllocConsole()) return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    // Lets the C++ standard streams follow the C streams just reopened on the console.
    std::ios::sync_with_stdio();
}

void attachConsole() {
    // A console of its own only when the parent has none and a debugger is attached; otherwise the
    // streams are left as they are.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) attachDebugConsole();
}

void initCom() { (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
void uninitCom() { ::CoUninitialize(); }

std::vector<std::string> commandLineArguments() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv) return {};
    std::vector<std::string> out;
    // Index 0 is the program path, so only the arguments after it are kept.
    for (int i = 1; i < argc; ++i) out.push_back(utf8FromUtf16(argv[i]));
    ::LocalFree(argv);
    return out;
}

void applyTitleBarTheme(void* window) {
    DWORD light = 1;
    DWORD size = sizeof light;
    // Any failure to read the value, a missing one included, returns and leaves the title bar as
    // it is.
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
        return;
    // AppsUseLightTheme 0 means dark; any other value asks for the light bar.
    const BOOL dark = light == 0;
    ::DwmSetWindowAttribute(static_cast<HWND>(window), kUseImmersiveDarkMode, &dark, sizeof dark);
}

unsigned colorizationChangedMessage() { return WM_DWMCOLORIZATIONCOLORCHANGED; }

}  // namespace kelvora::win
