// Sorted texts in the user's locale's order: each text's sort key from LCMapStringEx, so a
// sort compares bytes instead of calling CompareStringEx for every pair.
#include <windows.h>

#include <vector>

#include "base/collation.h"

namespace quorbel {

std::string sortKey(const char* text) {
    std::string key;
    if (!text || !*text) return key;
    const int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (chars <= 1) return key;
    std::vector<wchar_t> wide(static_cast<std::size_t>(chars));
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), chars);
    constexpr DWORD kFlags = LCMAP_SORTKEY | NORM_IGNORECASE;
    const int bytes = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, wide.data(), chars - 1, nullptr, 0, nullptr,
                                    nullptr, 0);
    if (bytes <= 0) return key;
    key.resize(static_cast<std::size_t>(bytes));
    // A sort key is bytes, handed back through the wide buffer type.
    LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, wide.data(), chars - 1, reinterpret_cast<LPWSTR>(key.data()),
                  bytes, nullptr, nullptr, 0);
    while (!key.empty() && key.back() == '\0') key.pop_back();
    return key;
}

}  // namespace quorbel
