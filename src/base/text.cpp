// ASCII case folding, path pieces, and UTF-8, UTF-16 and Latin-1, written once for every room.
#include "base/text.h"

#include <cstring>
#include <string>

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

namespace quorbel {

bool isAscii(const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

std::size_t decodeUtf8(const char* text, std::size_t n, char32_t& c) {
    if (n == 0) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    unsigned b = p[0];
    std::size_t extra;
    char32_t least;
    if (b < 0x80) {
        c = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        extra = 1, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3, c = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (n <= extra) return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        unsigned t = p[k];
        if ((t & 0xC0) != 0x80) return 0;
        c = c << 6 | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    return extra + 1;
}

bool isValidUtf8(const char* text, std::size_t n) {
    char32_t c;
    for (std::size_t i = 0; i < n;) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = decodeUtf8(text + i, n - i, c);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

namespace {

// Length of the character (or lone byte) at text[0..n), n > 0.
std::size_t stepUtf8(const char* text, std::size_t n) {
    char32_t c;
    std::size_t len = decodeUtf8(text, n, c);
    return len ? len : 1;
}

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

void appendUtf16(char32_t c, std::u16string& out) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

}  // namespace

std::size_t utf8Chars(const char* text, std::size_t n) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < n; i += stepUtf8(text + i, n - i)) ++chars;
    return chars;
}

std::size_t utf8CharsPrefix(const char* text, std::size_t n, std::size_t maxChars) {
    std::size_t i = 0;
    for (std::size_t chars = 0; i < n && chars < maxChars; ++chars) i += stepUtf8(text + i, n - i);
    return i;
}

std::size_t utf8Cut(const char* text, std::size_t n, std::size_t maxBytes) {
    if (n <= maxBytes) return n;
    std::size_t i = 0;
    for (;;) {
        std::size_t len = stepUtf8(text + i, n - i);
        if (i + len > maxBytes) return i;
        i += len;
    }
}

std::size_t utf8WithoutCutEnd(const char* text, std::size_t n) {
    // The last lead byte within three of the end, and whether its sequence is whole there.
    for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
        auto b = static_cast<unsigned char>(text[n - back]);
        if ((b & 0xC0) == 0x80) continue;
        std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return need > back ? n - back : n;
    }
    return n;
}

std::string latin1ToUtf8(const char* text, std::size_t n) {
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) appendUtf8(static_cast<unsigned char>(text[i]), out);
    return out;
}

bool utf8ToLatin1(const char* text, std::size_t n, std::string& out) {
    bool lossless = true;
    for (std::size_t i = 0; i < n;) {
        char32_t c;
        std::size_t len = decodeUtf8(text + i, n - i, c);
        if (len == 0 || c > 0xFF) {
            lossless = false;
            c = '?';
        }
        out.push_back(static_cast<char>(c));
        i += len ? len : 1;
    }
    return lossless;
}

bool utf8ToUtf16(const char* text, std::size_t n, std::u16string& out) {
    for (std::size_t i = 0; i < n;) {
        char32_t c;
        std::size_t len = decodeUtf8(text + i, n - i, c);
        if (len == 0) return false;
        appendUtf16(c, out);
        i += len;
    }
    return true;
}

bool utf8ToUtf16Lenient(const char* text, std::size_t n, std::u16string& out) {
    bool valid = true;
    for (std::size_t i = 0; i < n;) {
        char32_t c;
        std::size_t len = decodeUtf8(text + i, n - i, c);
        if (len == 0) {
            valid = false;
            c = 0xFFFD;
            len = 1;
        }
        appendUtf16(c, out);
        i += len;
    }
    return valid;
}

std::size_t wellFormedUtf16(const char16_t* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (isHighSurrogate(text[i])) {
            if (i + 1 >= n || !isLowSurrogate(text[i + 1])) return i;
            ++i;
        } else if (isLowSurrogate(text[i])) {
            return i;
        }
    }
    return n;
}

void utf16ToUtf8(const char16_t* text, std::size_t n, std::string& out) {
    n = wellFormedUtf16(text, n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = text[i];
        if (isHighSurrogate(text[i])) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        appendUtf8(c, out);
    }
}

char32_t foldCase(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    // Latin Extended-A pairs capital and small side by side; the dotted and dotless i
    // (U+0130, U+0131) fold to nothing else, as the file system has them.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c & 1 ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c == 0x3C2) return 0x3C3;  // final sigma: one letter with sigma
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

}  // namespace quorbel
