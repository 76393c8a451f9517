// Picks the reader or writer for a track's file: ID3v2 and ID3v1 for every file, Vorbis
// comments for ".ogg". Portable; the files come from defaultTagFiles() unless a test passes its own.
#pragma once

#include "tags/tag_file.h"
#include "tags/track_record.h"

namespace quorbel {

// Reads the tags once (while tagSource is 0) and refreshes the record's row.
void readTrackTags(TrackRecord* record, TagFileSystem& files = defaultTagFiles());
// Works the length out by extension and refreshes the record's row.
void readTrackLength(TrackRecord* record, TagFileSystem& files = defaultTagFiles());
// Writes a dirty record's tags back to its ".mp3" (or ".ogg") file. tagDirty is cleared,
// and 1 returned, only when the file holds the new tags; otherwise the file is as it was.
int writeTrackTags(TrackRecord* record, TagFileSystem& files = defaultTagFiles());
// kAccessReadWrite, kAccessRead or kAccessNone for the record's path.
int checkFileAccess(const TrackRecord* record, TagFileSystem& files = defaultTagFiles());

// The ID3v1 and (when withId3v2) ID3v2 tags of an open MP3 file, written as one change.
int writeMp3Tags(TagFileSystem& files, const char* path, TagFilePtr& file, const TrackRecord* record,
                 bool withId3v2);

}  // namespace quorbel
