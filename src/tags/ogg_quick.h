// The comments and length of an ordinary Ogg Vorbis file from its first and last blocks,
// with the answers vorbisfile's full open gives: the same header checks, the same start
// offset from the first audio page, the granule position of the last page. Whatever it
// cannot be sure of (chained or multiplexed streams, damage, odd page layouts) it leaves to
// that full open. Portable (no windows.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tags/tag_file.h"

namespace quorbel {

struct OggQuickInfo {
    std::vector<uint8_t> headerBytes;         // the three header packets, one after the other
    std::vector<std::string_view> comments;  // "NAME=value" as the comment header holds them, in headerBytes
    int64_t seconds = -1;                    // the whole seconds vorbisfile's total gives; -1 unknown

    OggQuickInfo() = default;
    OggQuickInfo(const OggQuickInfo&) = delete;  // the comments point into headerBytes
    OggQuickInfo& operator=(const OggQuickInfo&) = delete;
};

// 1 with out filled when the file is one logical Vorbis stream read from its two end
// blocks (widened when a page lies beyond them); 0 when the caller must open it fully.
int readOggQuick(TagFile& file, OggQuickInfo& out);

}  // namespace quorbel
