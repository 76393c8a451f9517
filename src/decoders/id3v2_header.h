// The size of an ID3v2 tag in front of audio, computed one way for everything that skips
// one: the MP3 and WAV decoders, the length estimators and the tag code. Portable.
#pragma once

#include <cstdint>

namespace quorbel {

inline constexpr int kId3v2HeaderBytes = 10;

// Bytes a tag whose 10-byte header is given takes from the start of the file: header,
// synchsafe body size (four 7-bit groups, the top bit of each byte masked off, as other
// readers do) and a v2.4 footer; 0 when the header does not begin with "ID3".
uint32_t leadingId3v2Size(const uint8_t header[kId3v2HeaderBytes]);

}  // namespace quorbel
