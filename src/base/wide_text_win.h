// Texts of the process code page as UTF-16 and back, for the few calls whose ANSI form
// holds a path in MAX_PATH bytes: a UTF-8 path of 259 characters needs up to three times
// that. Flags 0 both ways: UTF-8 takes no other (WC_NO_BEST_FIT_CHARS fails there).
#pragma once

#include <windows.h>

#include <string>

namespace quorbel {

inline std::wstring wideText(const char* text) {
    int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units <= 1) return {};
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), units);
    wide.resize(static_cast<size_t>(units - 1));
    return wide;
}

inline std::string narrowText(const wchar_t* text) {
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), bytes, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(bytes - 1));
    return narrow;
}

}  // namespace quorbel
