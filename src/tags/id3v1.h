// The 128-byte ID3v1 / ID3v1.1 tag at the end of a file. Portable (no windows.h).
#pragma once

#include <cstdint>

#include "tags/tag_file.h"
#include "tags/track_record.h"

namespace quorbel {

inline constexpr int kId3v1Size = 128;

// Fills the record from a tag that begins with "TAG"; returns 0 (record untouched) otherwise.
int parseId3v1(const uint8_t tag[kId3v1Size], TrackRecord* record);
// Reads the last 128 bytes of the file; 1 when they held a tag.
int readId3v1(TagFile& file, TrackRecord* record);
// The tag the writer stores for the record; oldTag (or null) is the file's tag it replaces.
void buildId3v1(const TrackRecord* record, uint8_t tag[kId3v1Size], const uint8_t* oldTag = nullptr);
// Offset of the file's ID3v1 tag, or -1 when it has none.
int64_t findId3v1(TagFile& file);

}  // namespace quorbel
