#pragma once
// UTF-16 → UTF-8 for command-line arguments; an entry that is not valid UTF-16 becomes the empty text.
#include <windows.h>

#include <string>

namespace kelvora::win {

inline std::string utf8FromUtf16(const wchar_t* text) {
    if (!text || !*text) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<size_t>(size), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), size, nullptr, nullptr) == 0)
        return {};
    out.resize(static_cast<size_t>(size - 1));  // the terminating NUL
    return out;
}

}  // namespace kelvora::win
