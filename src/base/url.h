// The one test of whether a text names a URL, and which scheme it has. Portable.
// A URL here is a text that begins with "http:", "https:" or "ftp:", ignoring case; the
// playlist treats every such text as a stream or remote list, never as a path on disk.
#pragma once

#include <cstddef>

namespace quorbel {

enum class UrlScheme { None, Http, Https, Ftp };

// The scheme the text begins with ("http:", "https:" or "ftp:", any case), or None.
UrlScheme urlScheme(const char* text);

// True for any of the three schemes.
bool isUrl(const char* text);

// Length of "scheme://" at the start of text (7, 8 or 9), or 0 when the text is no URL
// or its scheme is not followed by "//": the part a URL's folder can never be cut above.
std::size_t urlRootLength(const char* text);

}  // namespace quorbel
