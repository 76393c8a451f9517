// Vorbis comments of Ogg files: read through vorbisfile, rewritten in the file's second
// page, which is checked completely before anything is written. Portable (no windows.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tags/tag_file.h"
#include "tags/track_record.h"

namespace quorbel {

inline constexpr int kOggPageHeaderSize = 27;
inline constexpr int kOggMaxSegments = 255;

// The Ogg page checksum: CRC-32, polynomial 0x04C11DB7, initial 0, unreflected, no final
// inversion. The caller zeroes the page's CRC field first, or passes the page in pieces,
// each piece's result as the next one's crc.
uint32_t oggCrc(const uint8_t* data, size_t size, uint32_t crc = 0);

// One comment header packet, as its parts.
struct VorbisComments {
    std::string vendor;
    std::vector<std::string> comments;
};

// Parses a comment header packet (3, "vorbis", vendor, comments, framing byte). Returns 1
// when every declared length lies inside the packet; 0 (out unspecified) otherwise.
int parseCommentPacket(const uint8_t* packet, size_t size, VorbisComments& out);
// The packet for the comments, framing byte 0xFF.
std::vector<uint8_t> buildCommentPacket(const VorbisComments& comments);

// Replaces the first comment named name (ignoring case; the name is the text before the
// first "=" or blank, after leading blanks) with name=value, or appends it. A null value
// gives an empty one.
void setVorbisComment(std::vector<std::string>& list, const char* name, const char* value);

// Index of the first comment named name, by the rule setVorbisComment uses, or -1.
int findVorbisComment(const std::vector<std::string>& list, const char* name);

// One "NAME=value" comment (UTF-8, or else code page bytes) applied to the record: title, artist, album,
// track number and genre; comments without "=", with an empty name or with another name are ignored. taken
// has a bit per name already read, which is then left alone (the first comment of a name counts); returns it
// with this comment's bit added.
unsigned applyVorbisComment(TrackRecord* record, const char* text, size_t length, unsigned taken = 0);

// Offset of the first "OggS" at or after from, looking through at most 64 blocks (about
// 64 KiB); -1 when there is none.
int64_t findOggPage(TagFile& file, int64_t from);

// Reads the comments and the length from an open file (the file is read only, not
// closed): an ordinary file from its first and last blocks, any other through vorbisfile.
// Fields the comments carry replace the record's; tagSource stays.
void readOggComments(TrackRecord* record, TagFile& file);
// The same always through vorbisfile's full open: the quick reader's fallback and the
// answer it must match.
void readOggCommentsFull(TrackRecord* record, TagFile& file);
// The same, opening the record's path itself.
void readOggComments(TrackRecord* record, TagFileSystem& files);

// Whole seconds of all logical streams as vorbisfile counts them, or -1 when it refuses the
// file; oggSecondsFull always asks vorbisfile.
int64_t oggSeconds(TagFile& file);
int64_t oggSecondsFull(TagFile& file);

// The changes that give the file the record's comments and drop its ID3 tags: the new
// second page and the removed tags as splices, in the order rewriteFile takes them.
struct OggRewrite {
    std::vector<uint8_t> page;
    int64_t pageOffset = 0;
    int64_t oldPageLength = 0;
    int64_t id3v2Length = 0;   // bytes at the start to remove, 0 when none
    int64_t id3v1Offset = -1;  // offset of the ID3v1 tag to remove, -1 when none
};
// Checks the file and builds the changes; 0 (nothing to write) when the file is not an Ogg
// Vorbis file whose two later header packets sit alone in its second page, or the new
// comment packet does not fit into one page.
int planOggRewrite(const TrackRecord* record, TagFile& file, OggRewrite& out);

// Rewrites the comments of the file at path, open in file for reading and writing.
// Returns 1 when the file holds the new comments; otherwise it is exactly as it was.
int writeOggComments(const TrackRecord* record, TagFileSystem& files, const char* path, TagFilePtr& file);

}  // namespace quorbel
