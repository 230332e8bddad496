#pragma once
// An HRESULT as the recorder's log shows it: the code in hexadecimal, and the system's own words for it where it
// has some (the audio client's own codes it has none for). Windows only.
#include "host/windows/utf8_win.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace kelvora::win {

inline std::string hresultText(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    std::string out(code);
    wchar_t* words = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    if (n > 0 && words) {
        std::string text = utf8FromUtf16(words);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
        if (!text.empty()) out += ": " + text;
    }
    if (words) ::LocalFree(words);
    return out;
}

}  // namespace kelvora::win
