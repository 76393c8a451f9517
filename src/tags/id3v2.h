// ID3v2 at the start of a file: the text frames of v2.2, v2.3 and v2.4 tags are read in
// every encoding, and the comment from TENC or else the first comment frame with an empty
// description; the writer makes a v2.4 tag that carries every frame it does not write
// itself, and puts the comment back where it was read from. v2.2 tags are never written.
// Portable (no windows.h).
#pragma once

#include <cstdint>
#include <vector>

#include "tags/tag_file.h"
#include "tags/track_record.h"

namespace quorbel {

inline constexpr int kId3v2HeaderSize = 10;
inline constexpr uint32_t kId3v2Block = 1024;

uint32_t readSynchsafe(const uint8_t* p);
void writeSynchsafe(uint8_t* p, uint32_t value);

// The genre a TCON text names: a number of the ID3v1 list ("(13)", "13", "(80)Folk") or
// one of its names; -1 for anything else, a number past the list included.
int id3v2Genre(const char* text, int n);

// Fills the record from the file's ID3v2.2/2.3/2.4 tag; 1 when the whole frame list was read
// (tagSource becomes 3), 0 when there is none or it is inconsistent.
int readId3v2(TagFile& file, TrackRecord* record);

// Bytes of the tag at the start of the file, header (and footer) included; 0 when none.
int64_t id3v2TagSize(TagFile& file);

// The tag that replaces the file's old one (of oldSize bytes, 0 when none): the record's
// frames, then the old tag's other frames unchanged, then zero padding, in a size of
// whole 1024-byte blocks that is at least oldSize. Returns 0, leaving tag empty, when the
// old tag cannot be carried faithfully (another major version, whole-tag
// unsynchronisation, v2.3 frames with compression, encryption or grouping, a damaged
// frame list): the file then keeps its old tag.
int buildId3v2(const TrackRecord* record, TagFile& file, int64_t oldSize, std::vector<uint8_t>& tag);

}  // namespace quorbel
