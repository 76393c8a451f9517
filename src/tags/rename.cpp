// The name builder and the move. Beyond the four characters the format always replaces,
// the builder refuses what the platform's move would refuse or silently change anyway
// (characters Windows forbids, device names, names ending in a dot or a space), so the
// result is the same with or without a file system, and a record never ends up naming
// a file other than the one on disk.
#include "tags/rename.h"

#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "base/text_codepage.h"
#include "base/url.h"
#include "tags/tag_dispatch.h"

namespace quorbel {

const char* const kRenameMenuTexts[kRenamePatterns] = {
    "Rename to <artist> - <album> - <tracknum> - <title>",
    "Rename to <artist> - <tracknum> - <title>",
    "Rename to <album> - <tracknum> - <title>",
    "Rename to <album> - <tracknum>",
    "Rename to <tracknum> - <title>",
    "Rename to <title>",
};

namespace {

constexpr size_t kMaxJoinedChars = kFullPathChars - 1;  // the terminator takes the last place
constexpr size_t kMaxNameBytes = kMaxFileNameChars * 3 + 1;

// Names Windows takes for devices, whatever extension follows.
constexpr const char* kDeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
    "COM7", "COM8", "COM9", "LPT1", "LPT2",   "LPT3",    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

bool replacedByUnderscore(char c) {
    return c == '"' || c == '/' || c == ':' || c == '\\';
}

bool refusedCharacter(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 32 || c == '<' || c == '>' || c == '|' || c == '?' || c == '*';
}

// Windows reads the part before the first dot, trailing spaces dropped, as the device.
bool isDeviceName(const char* name) {
    size_t stem = std::strcspn(name, ".");
    while (stem > 0 && name[stem - 1] == ' ') --stem;
    for (const char* device : kDeviceNames)
        if (sameNoCase(name, stem, device)) return true;
    return false;
}

// Formats the pattern's name into name (kMaxNameBytes); false when it does not fit or
// is longer than kMaxFileNameChars characters: a longer name is refused, never cut into
// another one.
bool formatName(const TrackRecord* r, int pattern, const char* ext, char* name, size_t size) {
    const char* artist = r->artist ? r->artist : "<title>";
    const char* album = r->album ? r->album : "<album>";
    const char* title = r->title ? r->title : "<title>";
    int track = r->trackNumber;
    int n = -1;
    switch (pattern) {
        case 1:
            n = std::snprintf(name, size, "%s - %s - %02d - %s%s", artist, album, track, title, ext);
            break;
        case 2:
            n = std::snprintf(name, size, "%s - %02d - %s%s", artist, track, title, ext);
            break;
        case 3:
            n = std::snprintf(name, size, "%s - %02d - %s%s", album, track, title, ext);
            break;
        case 4:
            n = std::snprintf(name, size, "%s - %02d%s", album, track, ext);
            break;
        case 5:
            n = std::snprintf(name, size, "%02d - %s%s", track, title, ext);
            break;
        case 6:
            n = std::snprintf(name, size, "%s%s", title, ext);
            break;
        default:
            return false;
    }
    return n >= 0 && static_cast<size_t>(n) < size && pathChars(name, static_cast<size_t>(n)) <= kMaxFileNameChars;
}

}  // namespace

int renamedPath(const TrackRecord* r, int pattern, char* out, size_t outSize) {
    if (!r || !r->path || outSize < kFullPathBytes || isUrl(r->path)) return 0;
    size_t pathLength = strnlen(r->path, kFullPathBytes);
    if (pathLength >= kFullPathBytes || pathChars(r->path, pathLength) > kMaxJoinedChars) return 0;
    const char* fileName = afterLastSeparator(r->path);
    if (fileName == r->path) return 0;  // no folder to keep
    size_t folderLength = static_cast<size_t>(fileName - r->path) - 1;

    char name[kMaxNameBytes];
    if (!formatName(r, pattern, fileExtension(r->path), name, sizeof name)) return 0;
    size_t nameLength = std::strlen(name);
    for (size_t i = 0; i < nameLength; ++i) {
        if (replacedByUnderscore(name[i])) name[i] = '_';
        if (refusedCharacter(name[i])) return 0;
    }
    // Windows would strip a trailing dot or space (turning ".." into the folder itself)
    // and the record would name a file that does not exist.
    if (nameLength == 0 || name[nameLength - 1] == '.' || name[nameLength - 1] == ' ') return 0;
    if (isDeviceName(name)) return 0;
    if (pathChars(r->path, folderLength) + 1 + pathChars(name, nameLength) > kMaxJoinedChars) return 0;

    std::memcpy(out, r->path, folderLength + 1);  // the folder and its own separator
    std::memcpy(out + folderLength + 1, name, nameLength + 1);
    return 1;
}

int renameTrackFile(const TrackRecord* r, int pattern, char* newPath, size_t newPathSize,
                    TagFileSystem& files) {
    // The move itself renames a read-only file; the user asked for those to stay as they are.
    if (checkFileAccess(r, files) != kAccessReadWrite) return 0;
    if (!renamedPath(r, pattern, newPath, newPathSize)) return 0;
    if (std::strcmp(newPath, r->path) == 0) return 1;
    return files.moveFile(r->path, newPath) ? 1 : 0;
}

int renameByTags(TrackRecord* r, int pattern, TagFileSystem& files) {
    char newPath[kFullPathBytes];
    if (!renameTrackFile(r, pattern, newPath, sizeof newPath, files)) return 0;
    if (std::strcmp(newPath, r->path) != 0) setTrackPath(r, newPath);
    return 1;
}

}  // namespace quorbel
