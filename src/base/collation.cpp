// The native order of sorted texts: ASCII letters lowered byte by byte as before, every other
// letter folded; a byte that is no UTF-8 stays as it is.
#include "base/collation.h"

#include <cstring>

#include "base/text.h"

namespace quorbel {

#ifndef _WIN32
std::string sortKey(const char* text) {
    std::string key;
    if (!text) return key;
    const std::size_t n = std::strlen(text);
    key.reserve(n);
    for (std::size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            key.push_back(lowerAscii(text[i++]));
            continue;
        }
        char32_t c = 0;
        const std::size_t length = decodeUtf8(text + i, n - i, c);
        if (!length) {
            key.push_back(text[i++]);
            continue;
        }
        appendUtf8(foldCase(c), key);
        i += length;
    }
    return key;
}
#endif

}  // namespace quorbel
