// The M3U and PLS parsers on arbitrary bytes, and every entry they give joined against a
// few bases. Contract: entries are texts of bounded length and every join fits the path limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/settings.h"
#include "playlist/playlist_files.h"

using namespace quorbel;

namespace {

const char* const kBases[] = {"C:\\Music\\list.m3u", "\\\\srv\\share\\l.pls", "http://host/lists/x.m3u", "rel.m3u"};

void check(const char* entry) {
    for (const char* base : kBases) {
        char out[kJoinedChars];
        if (joinPlaylistPath(entry, base, pathRootLength(base), directoryLength(base), out) &&
            std::strlen(out) >= static_cast<size_t>(kPathChars))
            std::abort();
    }
    (void)playlistType(entry);
    (void)relativeEntry(entry, kBases[0], 3, 9);
}

void onM3u(void*, const char* line) {
    if (std::strlen(line) > static_cast<size_t>(kM3uLineChars) || !*line) std::abort();
    check(line);
}

void onPls(void*, const char* file, const char* title) {
    if (!*file || std::strlen(file) > static_cast<size_t>(kPlsFileChars)) std::abort();
    if (title && (!*title || std::strlen(title) > static_cast<size_t>(kPlsTitleChars))) std::abort();
    check(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    parseM3u(bytes, size, onM3u, nullptr);
    parsePls(bytes, size, onPls, nullptr);
    return 0;
}
