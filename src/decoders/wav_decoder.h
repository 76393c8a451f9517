// The RIFF/WAVE PCM decoder module and its header walk, exposed for tests and the fuzzer.
// Portable: reads through C stdio, so it builds natively for the sanitizers.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/modules.h"

namespace quorbel {

// How the data chunk's samples become what the engine plays.
enum WavSamples {
    kWavAsIs = 0,     // 8- or 16-bit integer PCM, handed over unchanged
    kWavInt24 = 1,    // 24-bit integer, converted to 16-bit with dither
    kWavInt32 = 2,    // 32-bit integer, likewise
    kWavFloat32 = 3,  // 32-bit IEEE float (-1..1 full scale), likewise
};

// What the header walk finds out about a file.
struct WavLayout {
    StreamInfo info;         // the PCM the engine gets: 16-bit for the converted formats
    uint64_t dataStart;      // file offset of the first byte after the data chunk's header
    uint32_t dataSize;       // the data chunk's size field, or the bytes the file holds if fewer
    int32_t bytesPerSecond;  // of the file's data, as the decoder counts them (8-bit mono for odd formats)
    int32_t samples;         // WavSamples
    uint32_t frameBytes;     // one frame of the file's data (the seek step of converted formats)
};

inline constexpr uint32_t kWavFormatBytes = 16;      // the WAVEFORMAT fields
inline constexpr uint32_t kWavExtensibleBytes = 40;  // with WAVE_FORMAT_EXTENSIBLE's subformat

// Whether a "fmt " chunk's first bytes (size of them given) describe PCM the decoder
// plays: format tag 1 at 8 or 16 bits; tag 1 at 24 or 32 bits, tag 3 (IEEE float) at 32
// bits, with one or two channels; WAVE_FORMAT_EXTENSIBLE with the PCM subformat at 8, 16,
// 24 or 32 bits or the float subformat at 32 bits, one or two channels.
bool isWavPcm(const uint8_t* fmt, uint32_t size);
// Which WavSamples such a chunk gives; -1 when it is not one the decoder plays.
int wavSamplesOf(const uint8_t* fmt, uint32_t size);

// Converts `frames` frames of `channels` samples of a converted format to 16-bit, adding
// triangular (TPDF) dither of one step; `seed` carries the noise generator between calls.
void convertWavSamples(int samples, const uint8_t* in, int16_t* out, uint32_t count, uint32_t* seed);

// Walks an optional ID3v2 tag, the RIFF header and the chunks up to "data"; leaves the
// file positioned at dataStart. Returns 1 for integer PCM it can play, else 0.
int readWavLayout(std::FILE* file, WavLayout* out);

// Opens an already open file as the module's current one (the module owns it from now,
// also when it refuses). Used by open() and by the fuzzer with an in-memory file.
int openWavFile(DecoderModule* module, std::FILE* file);

}  // namespace quorbel
