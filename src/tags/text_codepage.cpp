// Windows-1252, UTF-8 and UTF-16 conversions for the tag readers and writers, and the
// native build's choice of code page.
#include "tags/text_codepage.h"

#include <atomic>

namespace quorbel {

namespace {

// Windows-1252 at 0x80-0x9F; the five bytes it leaves undefined stand for the C1 controls
// of the same value, as the platform's own conversion has them.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Converts the whole text even after a loss. Outside 0x80-0x9F a Windows-1252 byte equals its
// UTF-16 unit, so only other units need the table search: U+20AC is found at k = 0 and becomes
// byte 0x80.
bool fromUtf16As1252(const char16_t* text, size_t n, std::string& out) {
    bool lossless = true;
    for (size_t i = 0; i < n; ++i) {
        char16_t u = text[i];
        int byte = -1;
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            byte = u;
        } else {
            for (int k = 0; k < 32; ++k)
                if (kHigh1252[k] == u) byte = 0x80 + k;
        }
        if (byte < 0) {
            lossless = false;
            byte = '?';
            // A surrogate pair gives one '?', not two; a lone surrogate gives one as well.
            if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(text[i + 1])) ++i;  // one character
        }
        out.push_back(static_cast<char>(byte));
    }
    return lossless;
}

void toUtf16As1252(const char* text, size_t n, std::u16string& out) {
    for (size_t i = 0; i < n; ++i) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed,
        // and miss the table.
        auto b = static_cast<unsigned char>(text[i]);
        out.push_back(b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : char16_t{b});
    }
}

// Null means the platform's code page. The pointer is not owned, so an installed table must
// outlive its use. The release store and acquire load let a reader that sees the pointer also see
// the table's contents.
std::atomic<const CodePage*> gInstalled{nullptr};

}  // namespace

const CodePage kWindows1252 = {.fromUtf16 = fromUtf16As1252, .toUtf16 = toUtf16As1252};

#ifndef _WIN32
const CodePage& platformCodePage() {
    return kWindows1252;
}
#endif

const CodePage& recordCodePage() {
    const CodePage* c = gInstalled.load(std::memory_order_acquire);
    return c ? *c : platformCodePage();
}

void setRecordCodePage(const CodePage* codePage) {
    gInstalled.store(codePage, std::memory_order_release);
}

bool utf8ToUtf16(const char* text, size_t n, std::u16string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < n) {
        unsigned b = p[i];
        int extra;
        // least is the smallest value allowed for the sequence's length: E0 80 80 decodes to 0,
        // below 0x800, and is refused as overlong.
        char32_t c, least;
        if (b < 0x80) {
            extra = 0, c = b, least = 0;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, c = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, c = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, c = b & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // n - i counts the lead byte too, so extra + 1 bytes must remain: E2 82 at the end leaves
        // 2 with extra 2, and is cut. This keeps the loop below inside the text.
        if (n - i <= static_cast<size_t>(extra) && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned t = p[i + static_cast<size_t>(k)];
            if ((t & 0xC0) != 0x80) return false;
            c = c << 6 | (t & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
            // give DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += 1 + static_cast<size_t>(extra);
    }
    return true;
}

size_t wellFormedUtf16(const char16_t* text, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (isHighSurrogate(text[i])) {
            // The index returned is that of the lone unit, so the length covers complete
            // characters only.
            if (i + 1 >= n || !isLowSurrogate(text[i + 1])) return i;
            ++i;
        } else if (isLowSurrogate(text[i])) {
            return i;
        }
    }
    return n;
}

void utf16ToUtf8(const char16_t* text, size_t n, std::string& out) {
    // After this cut every high surrogate has its low one within n, which the text[++i] below
    // relies on.
    n = wellFormedUtf16(text, n);
    for (size_t i = 0; i < n; ++i) {
        char32_t c = text[i];
        if (isHighSurrogate(text[i])) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // The shift binds tighter than the or: U+00E9 gives C0 | 3 = C3, then 80 | 29 = A9.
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
}

std::string codePageToUtf8(const char* text, size_t n) {
    std::u16string wide;
    // A CodePage converts only to and from UTF-16, hence the step between: byte 0x80 in
    // Windows-1252 becomes U+20AC, then E2 82 AC.
    recordCodePage().toUtf16(text, n, wide);
    std::string out;
    utf16ToUtf8(wide.data(), wide.size(), out);
    return out;
}

bool utf8ToCodePage(const char* text, size_t n, std::string& out) {
    std::u16string wide;
    bool valid = utf8ToUtf16(text, n, wide);
    // Unlike the appending conversions above, this one replaces what out held, and does so only
    // once text has been read.
    out.clear();
    // The conversion stands before valid so that it runs for invalid UTF-8 too: out then holds the
    // part before the bad sequence, and the result is false.
    return recordCodePage().fromUtf16(wide.data(), wide.size(), out) && valid;
}

}  // namespace quorbel
