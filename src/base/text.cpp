// ASCII case folding and path pieces, written once for every room.
#include "base/text.h"

#include <cstring>

namespace quorbel {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(const char* text, const char* prefix) {
    // A text shorter than prefix fails at its own zero byte, so nothing beyond it is read. An
    // empty prefix matches every text.
    for (; *prefix; ++text, ++prefix)
        if (lowerAscii(*text) != lowerAscii(*prefix)) return false;
    return true;
}

bool sameNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lowerAscii(*a) != lowerAscii(*b)) return false;
    return *a == *b;
}

bool sameNoCase(const char* a, std::size_t length, const char* b) {
    // a needs length readable bytes but no terminator; the !*b test stops before b is read past
    // its end.
    for (std::size_t i = 0; i < length; ++i, ++b)
        if (!*b || lowerAscii(a[i]) != lowerAscii(*b)) return false;
    return *b == 0;
}

const char* afterLastSeparator(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

const char* fileExtension(const char* path) {
    const char* name = afterLastSeparator(path);
    // Searching from the name keeps folder dots out: "C:\a.b\song" gives the empty end of path,
    // not ".b\song".
    const char* dot = std::strrchr(name, '.');
    return dot ? dot : name + std::strlen(name);
}

}  // namespace quorbel
