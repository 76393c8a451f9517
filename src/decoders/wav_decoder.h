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
    uint64_t dataStart;       // file offset of the first byte after the data chunk's header
    uint32_t dataSize;        // the data chunk's size field, as stored
    int32_t bytesPerSecond;   // as the decoder counts them (8-bit mono for odd formats)
};

// Walks an optional ID3v2 tag, the RIFF header and the chunks up to "data"; leaves the
// file positioned at dataStart. Returns 1 for integer PCM it can play, else 0.
int readWavLayout(std::FILE* file, WavLayout* out);

// Opens an already open file as the module's current one (the module owns it from now,
// also when it refuses). Used by open() and by the fuzzer with an in-memory file.
int openWavFile(DecoderModule* module, std::FILE* file);

}  // namespace quorbel
