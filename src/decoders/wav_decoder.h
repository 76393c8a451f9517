// The RIFF/WAVE PCM decoder module and its header walk, exposed for tests and the fuzzer.
// Portable: reads through C stdio, so it builds natively for the sanitizers.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/modules.h"

namespace quorbel {

// What the header walk finds out about a file.
struct WavLayout {
    StreamInfo info;
    uint64_t dataStart;      // file offset of the first byte after the data chunk's header
    uint32_t dataSize;       // the data chunk's size field, or the bytes the file holds if fewer
    int32_t bytesPerSecond;  // as the decoder counts them (8-bit mono for odd formats)
};

inline constexpr uint32_t kWavFormatBytes = 16;      // the WAVEFORMAT fields
inline constexpr uint32_t kWavExtensibleBytes = 40;  // with WAVE_FORMAT_EXTENSIBLE's subformat

// Whether a "fmt " chunk's first bytes (size of them given) describe integer PCM: format
// tag 1, or WAVE_FORMAT_EXTENSIBLE with the PCM subformat at 8 or 16 bits and one or two
// channels, as audio editors write it.
bool isWavPcm(const uint8_t* fmt, uint32_t size);

// Walks an optional ID3v2 tag, the RIFF header and the chunks up to "data"; leaves the
// file positioned at dataStart. Returns 1 for integer PCM it can play, else 0.
int readWavLayout(std::FILE* file, WavLayout* out);

// Opens an already open file as the module's current one (the module owns it from now,
// also when it refuses). Used by open() and by the fuzzer with an in-memory file.
int openWavFile(DecoderModule* module, std::FILE* file);

}  // namespace quorbel
