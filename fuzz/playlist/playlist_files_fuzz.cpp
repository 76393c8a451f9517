// The M3U and PLS parsers on arbitrary bytes, and every entry they give joined against a
// few bases, under both code pages. Contract: entries are texts of bounded length (in
// characters) and every join fits the path limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../both_code_pages.h"
#include "base/settings.h"
#include "playlist/playlist_files.h"

using namespace quorbel;

namespace {

const char* const kBases[] = {"C:\\Music\\list.m3u", "\\\\srv\\share\\l.pls", "http://host/lists/x.m3u", "rel.m3u"};

void check(const char* entry) {
    for (const char* base : kBases) {
        char out[kJoinedChars];
        if (joinPlaylistPath(entry, base, pathRootLength(base), directoryLength(base), out) &&
            (pathChars(out) >= static_cast<size_t>(kPathChars) || std::strlen(out) >= sizeof out))
            std::abort();
    }
    (void)playlistType(entry);
    (void)relativeEntry(entry, kBases[0], 3, 9);
}

void onM3u(void*, const char* line) {
    if (textChars(line, std::strlen(line)) > static_cast<size_t>(kM3uLineChars) || !*line) std::abort();
    check(line);
}

void onPls(void*, const char* file, const char* title) {
    if (!*file || textChars(file, std::strlen(file)) > static_cast<size_t>(kPlsFileChars)) std::abort();
    if (title && (!*title || textChars(title, std::strlen(title)) > static_cast<size_t>(kPlsTitleChars)))
        std::abort();
    check(file);
}

}  // namespace

static void oneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    parseM3u(bytes, size, onM3u, nullptr);
    parsePls(bytes, size, onPls, nullptr);
    // As a file is read: in the record's code page first.
    const std::string text = playlistTextInRecord(std::string(bytes, size));
    parseM3u(text.data(), text.size(), onM3u, nullptr);
    parsePls(text.data(), text.size(), onPls, nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    underBothCodePages(oneInput, data, size);
    return 0;
}
