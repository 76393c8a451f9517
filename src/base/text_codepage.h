// Text between the record's code page (the one the program's ANSI calls use) and the
// Unicode forms files carry. The Win32 build runs in UTF-8 (its manifest asks for it);
// a system that ignores the manifest runs it in its legacy ANSI code page, and the
// native build stands in for that with Windows-1252. Portable.
#pragma once

#include <cstddef>
#include <string>

#include "base/text.h"

namespace quorbel {

// A code page as a table of two conversions.
struct CodePage {
    // Appends the code page's bytes for the UTF-16 text; returns false when a character
    // has no byte of its own there (it becomes a stand-in such as '?').
    bool (*fromUtf16)(const char16_t* text, size_t n, std::string& out);
    // Appends the UTF-16 text for the code page's bytes.
    void (*toUtf16)(const char* text, size_t n, std::u16string& out);
    bool utf8;  // the code page is UTF-8: every text is held without loss
};

extern const CodePage kWindows1252;
extern const CodePage kUtf8CodePage;

// The code page of the record's texts: the ANSI code page in the Win32 build, Windows-1252
// natively, or what a test installed. Any thread; the setter only before readers run.
const CodePage& recordCodePage();
void setRecordCodePage(const CodePage* codePage);  // null restores the platform's
const CodePage& platformCodePage();
inline bool recordIsUtf8() {
    return recordCodePage().utf8;
}

// The code page that files written by older programs hold their bytes in: the record's
// own unless that is UTF-8; then the system's legacy ANSI code page (Windows-1252
// natively, or what a test installed).
const CodePage& legacyCodePage();
void setLegacyCodePage(const CodePage* codePage);  // null restores the platform's
const CodePage& platformLegacyCodePage();

// A code page text as UTF-8, and back; the way back says whether it was lossless (valid
// UTF-8 whose every character the code page holds).
std::string codePageToUtf8(const char* text, size_t n);
bool utf8ToCodePage(const char* text, size_t n, std::string& out);

// Outside text in the record's code page. fromUtf8Text: UTF-8 known as such.
// fromLegacyText: bytes of the legacy code page. fromOutsideText: either, taken as
// UTF-8 when it is valid UTF-8 (older files hold legacy bytes, which rarely are).
std::string fromUtf8Text(const char* text, size_t n);
std::string fromLegacyText(const char* text, size_t n);
std::string fromOutsideText(const char* text, size_t n);
inline std::string fromOutsideText(const std::string& text) {
    return fromOutsideText(text.data(), text.size());
}

// Each line (ended by LF) of a text file as fromOutsideText takes it: a file whose older
// lines hold legacy bytes and newer ones UTF-8 comes back whole.
std::string fromOutsideLines(const std::string& bytes);

// A record text's characters; its bytes for the first maxChars characters; and the
// longest start of it at most maxBytes long that cuts no character in two.
size_t textChars(const char* text, size_t n);
size_t textCharsPrefix(const char* text, size_t n, size_t maxChars);
size_t textCut(const char* text, size_t n, size_t maxBytes);
// A record path's length as the platform's path limit counts it: UTF-16 units, so a
// character beyond the basic plane counts two.
size_t pathChars(const char* text, size_t n);
size_t pathChars(const char* text);
// Copies text into out[size], cut between characters where it does not fit.
void copyTextCut(char* out, size_t size, const char* text);

// A key that two record paths share when they are one path ignoring case, non-ASCII
// letters folded too (lower case through the platform on Win32, foldCase natively).
std::string pathFoldKey(const char* path);
// The letters of a UTF-16 text in lower case as the platform folds file names, and two
// such texts equal ignoring case (the platform's ordinal comparison on Win32).
void foldPathCase(std::u16string& text);
bool samePathTextNoCase(std::u16string a, std::u16string b);

// Two record paths equal ignoring case as the file system folds it, non-ASCII letters
// too (the platform's ordinal ignore-case comparison on Win32, foldCase natively).
bool samePathNoCase(const char* a, const char* b);

}  // namespace quorbel
