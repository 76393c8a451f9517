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
// The "Length" command: the length worked out afresh from the file by its extension,
// whatever the record held (a wrong TLEN, say) and whatever WorkOutTrackLengths says. An
// ".mp3" record whose length changed is marked dirty when SuportID3v2 is on, so the next
// write stores it in TLEN; no other type is marked (the Ogg writer stores no length).
// 1 when the length changed.
int workOutTrackLength(TrackRecord* record, TagFileSystem& files = defaultTagFiles());
// Whether writeTrackTags writes this record's type at all: ".mp3", and ".ogg" while
// PreferNativeOGGtags is on. Others stay dirty without a write ever being tried.
bool tagsWritable(const TrackRecord* record);
// Whether the file's tags are read but never written (WAV): the editor refuses it as it
// refuses a read-only file.
bool tagsReadOnly(const TrackRecord* record);
// Writes a dirty record's tags back to its ".mp3" (or ".ogg") file. tagDirty is cleared,
// and 1 returned, only when the file holds the new tags; otherwise the file is as it was.
int writeTrackTags(TrackRecord* record, TagFileSystem& files = defaultTagFiles());
// kAccessReadWrite, kAccessRead or kAccessNone for the record's path.
int checkFileAccess(const TrackRecord* record, TagFileSystem& files = defaultTagFiles());

// The ID3v1 and (when withId3v2) ID3v2 tags of an open MP3 file, written as one change.
int writeMp3Tags(TagFileSystem& files, const char* path, TagFilePtr& file, const TrackRecord* record,
                 bool withId3v2);

}  // namespace quorbel
