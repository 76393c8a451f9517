// The WAV file writer's portable pieces: the 46-byte header, its size patch at close,
// and the file name suggested for a track. No Win32 here, so they run under the sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/modules.h"

namespace quorbel {

inline constexpr uint32_t kWavHeaderBytes = 46;
inline constexpr uint32_t kWavRiffSizeOffset = 4;
inline constexpr uint32_t kWavDataSizeOffset = 42;

// The header for a track as its StreamInfo describes it; a stream's length counts as -1,
// so its data size wraps (32-bit arithmetic, as in the format's own sums).
void makeWavHeader(const StreamInfo& info, bool stream, uint8_t out[kWavHeaderBytes]);

// The two sizes for dataBytes of PCM actually written; an odd data chunk is followed by
// one pad byte that the RIFF size counts. Sizes past 32 bits are held at the maximum.
struct WavSizes {
    uint32_t riffSize;
    uint32_t dataSize;
    uint32_t padBytes;
};
WavSizes wavSizesFor(uint64_t dataBytes);

// 1 when path is an HTTP URL (its suggestion is "Stream.wav").
int isHttpPath(const char* path);

// The suggested output name: "Stream.wav" for an HTTP URL, else the path with the
// extension of its file name (text from the last '.' after the last separator) replaced
// by ".wav"; an empty path suggests nothing. Truncates to fit `capacity` (which includes the terminating
// zero).
void suggestWavName(const char* path, char* out, size_t capacity);

}  // namespace quorbel
