// Quick track lengths without decoding: MP3 from its first frame (Xing count or bit rate),
// WAV from its format and data chunks, Ogg Vorbis through vorbisfile. Portable (no windows.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tags/tag_file.h"
#include "tags/track_record.h"

namespace quorbel {

inline constexpr size_t kMp3ScanBytes = 32768;

// Seconds for MP3 audio of audioBytes bytes (what follows a leading ID3v2 tag) whose first
// bytes (up to kMp3ScanBytes) are given; -1 when the first frame cannot be found or tells
// nothing.
int64_t mp3Seconds(const uint8_t* start, size_t n, uint64_t audioBytes);
// Seconds for a RIFF/WAVE PCM file (after a leading ID3v2 tag), or -1.
int64_t wavSeconds(TagFile& file);

// Each sets the record's length when it can tell, and otherwise leaves the record alone.
void readMp3Length(TrackRecord* record, TagFileSystem& files);
void readWavLength(TrackRecord* record, TagFileSystem& files);
void readOggLength(TrackRecord* record, TagFileSystem& files);

}  // namespace quorbel
