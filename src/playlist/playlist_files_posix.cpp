// The native build's playlist files: stdio, no URLs and no message box. Used by the
// sanitizer tests and the benchmarks; the Windows build has playlist_files_win.cpp.
#ifndef _WIN32
#include <cstdio>

#include "playlist/playlist_files.h"

namespace quorbel {

namespace {

int readFile(const char* path, size_t limit, std::string* out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    std::string bytes;
    char block[65536];
    size_t n = 0;
    while (bytes.size() < limit && (n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
    std::fclose(f);
    if (bytes.size() >= limit) return 0;
    *out = std::move(bytes);
    return 1;
}

int noUrl(const char*, size_t, std::string*) { return 0; }

int writeFile(const char* path, const char* bytes, size_t size) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    std::fwrite(bytes, 1, size, f);
    std::fclose(f);
    return 1;
}

void noError(const char*, const char*) {}

constexpr PlaylistFiles kPosixFiles = {
    .readFile = readFile,
    .readUrl = noUrl,
    .writeFile = writeFile,
    .showError = noError,
};

}  // namespace

const PlaylistFiles& defaultPlaylistFiles() { return kPosixFiles; }

}  // namespace quorbel
#endif
