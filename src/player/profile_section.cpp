// A reader of one initialisation-file section that returns what the platform's profile
// function returns; the Windows build reads skins with the real one, tests and fuzzers use this.
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/text_codepage.h"
#include "player/skin.h"

namespace quorbel {
namespace {

// Windows-1252 characters 0x80-0x9F as Unicode; 0 marks the five undefined codes.
constexpr unsigned short kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// ASCII and 0xA0-0xFF have the same number in Unicode and Windows-1252, so they pass straight
// through. Anything else is looked up in kCp1252High, whose index plus 0x80 is the byte: 0x2122
// sits at index 25 and gives 0x99. Code points 0x80-0x9F and those with no entry become '?'.
char toCp1252(unsigned codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return char(codePoint);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == codePoint) return char(0x80 + i);
    return '?';
}

// A character as the profile function gives it in the record's code page: UTF-8 under the
// manifest, Windows-1252 otherwise.
void put(std::string& out, unsigned codePoint) {
    if (recordIsUtf8())
        appendUtf8(codePoint, out);
    else
        out += toCp1252(codePoint);
}

// Bytes the process code page reads as they are: UTF-8 keeps its valid sequences, and a
// byte that starts none is U+FFFD, as the platform's conversion has it.
std::string asProcessText(const unsigned char* p, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(p);
    if (!recordIsUtf8()) return std::string(text, size);
    std::string out;
    for (std::size_t i = 0; i < size;) {
        char32_t c;
        std::size_t len = decodeUtf8(text + i, size - i, c);
        if (len == 0) {
            appendUtf8(0xFFFD, out);
            ++i;
        } else {
            out.append(text + i, len);
            i += len;
        }
    }
    return out;
}

std::string fromUtf8(const unsigned char* p, const unsigned char* end) {
    if (recordIsUtf8()) return asProcessText(p, std::size_t(end - p));
    std::string out;
    while (p < end) {
        unsigned c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && more == 0) {
            out += '?';
            continue;
        }
        unsigned codePoint = more == 3 ? c & 0x07 : more == 2 ? c & 0x0F : more == 1 ? c & 0x1F : c;
        bool ok = true;
        for (int i = 0; i < more; ++i) {
            if (p >= end || (*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            codePoint = (codePoint << 6) | (*p++ & 0x3F);
        }
        if (ok)
            put(out, codePoint);
        else
            out += '?';
    }
    return out;
}

std::string fromUtf16(const unsigned char* p, const unsigned char* end, bool bigEndian) {
    std::string out;
    auto unitAt = [bigEndian](const unsigned char* q) { return bigEndian ? unsigned(q[0] << 8 | q[1]) : unsigned(q[1] << 8 | q[0]); };
    for (; end - p >= 2; p += 2) {
        unsigned unit = unitAt(p);
        // A pair is one character beyond the basic plane, which UTF-8 holds.
        if (recordIsUtf8() && unit >= 0xD800 && unit <= 0xDBFF && end - p >= 4) {
            unsigned low = unitAt(p + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                put(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                p += 2;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            out += '?';
        else
            put(out, unit);
    }
    return out;
}

std::string decodeText(const unsigned char* data, std::size_t size) {
    const unsigned char* end = data + size;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) return fromUtf8(data + 3, end);
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) return fromUtf16(data + 2, end, false);
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) return fromUtf16(data + 2, end, true);
    return asProcessText(data, size);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string trimmed(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// The section's entries: only the first section of that name counts.
std::vector<std::string> sectionEntries(const std::string& text, const char* section) {
    std::vector<std::string> entries;
    bool inside = false, seen = false;
    std::size_t at = 0;
    // A "\r\n" pair produces an extra empty line, which is skipped below. The last line sets at to
    // size + 1, which ends the loop.
    while (at <= text.size()) {
        std::size_t stop = text.find_first_of("\r\n", at);
        if (stop == std::string::npos) stop = text.size();
        std::string line = trimmed(text.substr(at, stop - at));
        at = stop + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (inside) break;
            std::size_t close = line.find(']');
            // The name starts after '[', so its length is close - 1: for "[Quorbel Skin]" close is
            // 13 and 12 characters are taken. With no ']' the rest of the line is the name.
            std::string name = trimmed(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            inside = !seen && sameNoCase(name.data(), name.size(), section);
            seen = seen || inside;
            continue;
        }
        if (!inside) continue;
        // Only the first '=' splits the line, so "Tip = a = b" becomes "Tip=a = b".
        std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            entries.push_back(line);
        else
            entries.push_back(trimmed(line.substr(0, equals)) + "=" + trimmed(line.substr(equals + 1)));
    }
    return entries;
}

}  // namespace

std::size_t readProfileSection(const unsigned char* data, std::size_t size, const char* section, char* out,
                               std::size_t capacity) {
    // Even an empty cut list needs two NULs; with capacity 0 nothing is written to out.
    if (capacity < 2) {
        if (capacity == 1) out[0] = '\0';
        return 0;
    }
    // Two bytes stay reserved for the closing NULs, so used never passes limit and the writes
    // after it stay inside out. With capacity 8, "abcde" and its NUL fill all 6 bytes and return
    // 6; "abcdef" is cut before its NUL and also returns 6. A result of capacity - 2 therefore
    // does not prove a cut.
    std::size_t limit = capacity - 2, used = 0;
    for (const std::string& entry : sectionEntries(decodeText(data, size), section)) {
        // Each entry with its NUL; a list that does not fit is cut mid-line.
        for (std::size_t i = 0; i <= entry.size(); ++i) {
            if (used == limit) {
                out[limit] = out[limit + 1] = '\0';
                return limit;
            }
            out[used++] = i < entry.size() ? entry[i] : '\0';
        }
    }
    out[used] = '\0';
    return used;
}

}  // namespace quorbel
