// Text and path helpers every room shares: ASCII case folding, the file-name pieces of a
// Windows path, and UTF-8, UTF-16 and Latin-1 as byte runs. Portable; paths use '\\' or
// '/' as separators. A character is a Unicode scalar value, one to four UTF-8 bytes.
#pragma once

#include <cstddef>
#include <string>

namespace quorbel {

// 'A'..'Z' to 'a'..'z'; every other byte unchanged, so code-page letters are left alone.
char lowerAscii(char c);

// True when text begins with prefix, ignoring ASCII case.
bool startsWithNoCase(const char* text, const char* prefix);

// True when the two texts are equal ignoring ASCII case.
bool sameNoCase(const char* a, const char* b);

// True when the first length bytes of a equal the whole of b, ignoring ASCII case.
bool sameNoCase(const char* a, std::size_t length, const char* b);

// The part of path after its last separator ('\\' or '/'): the file name.
const char* afterLastSeparator(const char* path);

// The text from the last dot after the last separator (dot included), or "".
const char* fileExtension(const char* path);

// True when every byte is below 0x80: the same text in every code page this program meets.
bool isAscii(const char* text, std::size_t n);

// The well-formed UTF-8 character at the start of text[0..n): its length (1-4) with c
// set, or 0 when the bytes there are none (overlong, a surrogate, past U+10FFFF, cut).
std::size_t decodeUtf8(const char* text, std::size_t n, char32_t& c);
bool isValidUtf8(const char* text, std::size_t n);
void appendUtf8(char32_t c, std::string& out);

// Characters of a UTF-8 text; a byte that starts no character counts as one.
std::size_t utf8Chars(const char* text, std::size_t n);
// Bytes of the first maxChars characters of a UTF-8 text (all of it when shorter).
std::size_t utf8CharsPrefix(const char* text, std::size_t n, std::size_t maxChars);
// The longest start of a UTF-8 text at most maxBytes long that ends between characters.
std::size_t utf8Cut(const char* text, std::size_t n, std::size_t maxBytes);

// n, less a character cut short at the end (a buffer that a platform call filled up).
std::size_t utf8WithoutCutEnd(const char* text, std::size_t n);

// Latin-1 (ISO-8859-1) bytes as UTF-8: every byte is the character of its value.
std::string latin1ToUtf8(const char* text, std::size_t n);
// UTF-8 as Latin-1: a character beyond U+00FF, or a byte that is no UTF-8, becomes '?';
// false when one did.
bool utf8ToLatin1(const char* text, std::size_t n, std::string& out);

// UTF-16 from UTF-8, up to (not including) the first invalid or cut sequence; false when
// there was one.
bool utf8ToUtf16(const char* text, std::size_t n, std::u16string& out);
// The same, with each byte that starts no character read as U+FFFD; false when one did.
bool utf8ToUtf16Lenient(const char* text, std::size_t n, std::u16string& out);
// UTF-8 from UTF-16, up to the first lone surrogate.
void utf16ToUtf8(const char16_t* text, std::size_t n, std::string& out);
// Length of the well-formed start of the UTF-16 text (stops before a lone surrogate).
std::size_t wellFormedUtf16(const char16_t* text, std::size_t n);

// A letter's case-folded (small) form for ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic; every other character unchanged. The portable stand-in for the platform's
// file-name case folding.
char32_t foldCase(char32_t c);

}  // namespace quorbel
