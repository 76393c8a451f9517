// Windows-1252 and UTF-8 as code pages, the record's and the legacy code page, and the
// native build's choice of them.
#include "base/text_codepage.h"

#include <algorithm>
#include <atomic>
#include <cstring>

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
            if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(text[i + 1])) ++i;  // one character
        }
        out.push_back(static_cast<char>(byte));
    }
    return lossless;
}

void toUtf16As1252(const char* text, size_t n, std::u16string& out) {
    for (size_t i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        out.push_back(b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : char16_t{b});
    }
}

// A lone surrogate is no character: it becomes '?' and the rest is kept.
bool fromUtf16AsUtf8(const char16_t* text, size_t n, std::string& out) {
    bool lossless = true;
    for (;;) {
        size_t good = wellFormedUtf16(text, n);
        utf16ToUtf8(text, good, out);
        if (good == n) return lossless;
        out.push_back('?');
        lossless = false;
        text += good + 1;
        n -= good + 1;
    }
}

void toUtf16AsUtf8(const char* text, size_t n, std::u16string& out) {
    utf8ToUtf16Lenient(text, n, out);
}

std::atomic<const CodePage*> gInstalled{nullptr};
std::atomic<const CodePage*> gLegacy{nullptr};

}  // namespace

const CodePage kWindows1252 = {.fromUtf16 = fromUtf16As1252, .toUtf16 = toUtf16As1252, .utf8 = false};
const CodePage kUtf8CodePage = {.fromUtf16 = fromUtf16AsUtf8, .toUtf16 = toUtf16AsUtf8, .utf8 = true};

#ifndef _WIN32
const CodePage& platformCodePage() {
    return kWindows1252;
}

const CodePage& platformLegacyCodePage() {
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

const CodePage& legacyCodePage() {
    const CodePage& record = recordCodePage();
    if (!record.utf8) return record;
    const CodePage* c = gLegacy.load(std::memory_order_acquire);
    return c ? *c : platformLegacyCodePage();
}

void setLegacyCodePage(const CodePage* codePage) {
    gLegacy.store(codePage, std::memory_order_release);
}

std::string codePageToUtf8(const char* text, size_t n) {
    std::u16string wide;
    recordCodePage().toUtf16(text, n, wide);
    std::string out;
    utf16ToUtf8(wide.data(), wide.size(), out);
    return out;
}

bool utf8ToCodePage(const char* text, size_t n, std::string& out) {
    std::u16string wide;
    bool valid = utf8ToUtf16(text, n, wide);
    out.clear();
    return recordCodePage().fromUtf16(wide.data(), wide.size(), out) && valid;
}

std::string fromUtf8Text(const char* text, size_t n) {
    if (recordIsUtf8() && isValidUtf8(text, n)) return std::string(text, n);
    std::u16string wide;
    utf8ToUtf16Lenient(text, n, wide);
    std::string out;
    recordCodePage().fromUtf16(wide.data(), wide.size(), out);
    return out;
}

std::string fromLegacyText(const char* text, size_t n) {
    if (!recordIsUtf8() || isAscii(text, n)) return std::string(text, n);
    std::u16string wide;
    legacyCodePage().toUtf16(text, n, wide);
    std::string out;
    recordCodePage().fromUtf16(wide.data(), wide.size(), out);
    return out;
}

std::string fromOutsideText(const char* text, size_t n) {
    if (isAscii(text, n)) return std::string(text, n);
    return isValidUtf8(text, n) ? fromUtf8Text(text, n) : fromLegacyText(text, n);
}

std::string fromOutsideLines(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        end = end == std::string::npos ? bytes.size() : end + 1;
        out += fromOutsideText(bytes.data() + at, end - at);
        at = end;
    }
    return out;
}

size_t textChars(const char* text, size_t n) {
    return recordIsUtf8() ? utf8Chars(text, n) : n;
}

size_t textCharsPrefix(const char* text, size_t n, size_t maxChars) {
    return recordIsUtf8() ? utf8CharsPrefix(text, n, maxChars) : std::min(n, maxChars);
}

size_t textCut(const char* text, size_t n, size_t maxBytes) {
    return recordIsUtf8() ? utf8Cut(text, n, maxBytes) : std::min(n, maxBytes);
}

size_t pathChars(const char* text, size_t n) {
    if (!recordIsUtf8() || isAscii(text, n)) return n;
    size_t units = 0;
    for (size_t i = 0; i < n;) {
        char32_t c;
        size_t len = decodeUtf8(text + i, n - i, c);
        units += len && c >= 0x10000 ? 2 : 1;
        i += len ? len : 1;
    }
    return units;
}

size_t pathChars(const char* text) {
    return pathChars(text, std::strlen(text));
}

void copyTextCut(char* out, size_t size, const char* text) {
    if (size == 0) return;
    size_t n = textCut(text, std::strlen(text), size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

std::string pathFoldKey(const char* path) {
    size_t n = std::strlen(path);
    std::string key(path, n);
    if (isAscii(path, n)) {
        for (char& c : key) c = lowerAscii(c);
        return key;
    }
    std::u16string wide;
    recordCodePage().toUtf16(path, n, wide);
    foldPathCase(wide);
    key.clear();
    utf16ToUtf8(wide.data(), wide.size(), key);
    return key;
}

bool samePathNoCase(const char* a, const char* b) {
    size_t na = std::strlen(a), nb = std::strlen(b);
    if (isAscii(a, na) && isAscii(b, nb)) return sameNoCase(a, b);
    std::u16string wa, wb;
    recordCodePage().toUtf16(a, na, wa);
    recordCodePage().toUtf16(b, nb, wb);
    return samePathTextNoCase(wa, wb);
}

#ifndef _WIN32
void foldPathCase(std::u16string& text) {
    for (char16_t& u : text) u = static_cast<char16_t>(foldCase(u));
}

bool samePathTextNoCase(std::u16string a, std::u16string b) {
    foldPathCase(a);
    foldPathCase(b);
    return a == b;
}
#endif

}  // namespace quorbel
