// Text between the record's code page (the one the program's ANSI calls use) and the
// Unicode forms tags carry: UTF-16 from ID3v2 frames, UTF-8 from ID3v2 and Vorbis comments.
// Portable: the Win32 build converts through the platform, the native one uses Windows-1252.
#pragma once

#include <cstddef>
#include <string>

namespace quorbel {

// A code page as a table of two conversions.
struct CodePage {
    // Appends the code page's bytes for the UTF-16 text; returns false when a character
    // has no byte of its own there (it becomes a stand-in such as '?').
    bool (*fromUtf16)(const char16_t* text, size_t n, std::string& out);
    // Appends the UTF-16 text for the code page's bytes.
    void (*toUtf16)(const char* text, size_t n, std::u16string& out);
};

extern const CodePage kWindows1252;

// The code page of the record's texts: the ANSI code page in the Win32 build, Windows-1252
// natively, or what a test installed. Any thread; the setter only before readers run.
const CodePage& recordCodePage();
void setRecordCodePage(const CodePage* codePage);  // null restores the platform's
const CodePage& platformCodePage();

// UTF-16 from UTF-8, up to (not including) the first invalid or cut sequence; false when
// there was one.
bool utf8ToUtf16(const char* text, size_t n, std::u16string& out);
// UTF-8 from UTF-16, up to the first lone surrogate.
void utf16ToUtf8(const char16_t* text, size_t n, std::string& out);
// Length of the well-formed start of the UTF-16 text (stops before a lone surrogate).
size_t wellFormedUtf16(const char16_t* text, size_t n);

// A code page text as UTF-8, and back; the way back says whether it was lossless (valid
// UTF-8 whose every character the code page holds).
std::string codePageToUtf8(const char* text, size_t n);
bool utf8ToCodePage(const char* text, size_t n, std::string& out);

}  // namespace quorbel
