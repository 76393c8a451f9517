// Text and path helpers every room shares: ASCII case folding and the file-name pieces of
// a Windows path. Portable; paths use '\\' or '/' as separators.
#pragma once

#include <cstddef>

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

}  // namespace quorbel
