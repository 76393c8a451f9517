// Renaming a track's file after its tags: the new name is built in fixed storage and
// checked before the move, so tag texts can never name another folder, truncate into a
// different name or overwrite a file. Portable; the move goes through TagFileSystem.
//
// Threads: user-interface thread (the rename menu).
#pragma once

#include <cstddef>

#include "tags/tag_file.h"
#include "tags/track_record.h"

namespace quorbel {

inline constexpr int kRenamePatterns = 6;  // patterns 1 to 6, in menu order
inline constexpr int kMaxFileNameChars = 255;

// The rename menu's entries, pattern 1 first.
extern const char* const kRenameMenuTexts[kRenamePatterns];

// The full path the record's file gets with pattern (1 to 6) into out (kFullPathBytes);
// 0 when the record cannot be renamed so: a URL, no folder, a name or joined path too
// long (counted in characters), or a name the platform refuses or would change (see
// rename.cpp).
int renamedPath(const TrackRecord* record, int pattern, char* out, size_t outSize);

// Moves the file to its new name without touching the record: 1 with the new path in
// newPath (which may equal the old one: nothing was moved), 0 when the file is not
// writable, the name is refused or the move fails (the target exists, the file is open).
int renameTrackFile(const TrackRecord* record, int pattern, char* newPath, size_t newPathSize,
                    TagFileSystem& files = defaultTagFiles());

// renameTrackFile, then the record's path and fileName follow. 1 when the file has its
// new name. A record in a playlist is renamed through renameTrack (playlist.h) instead,
// which keeps the playlist's path index right.
int renameByTags(TrackRecord* record, int pattern, TagFileSystem& files = defaultTagFiles());

}  // namespace quorbel
