// Fuzzes the WAV header and chunk walk through the decoder module, and checks its
// contract: once open succeeds, getInfo, seek and decode work to the end of the bytes.
#include <cstdio>
#include <cstring>
#include <vector>

#include "decoders/wav_decoder.h"
#include "engine/module_registry.h"

using namespace quorbel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;  // fmemopen refuses an empty buffer
    std::vector<uint8_t> copy(data, data + size);
    std::FILE* f = fmemopen(copy.data(), copy.size(), "rb");
    if (!f) return 0;
    DecoderModule m{};
    initWavDecoder(&m);
    if (openWavFile(&m, f) == 1) {
        StreamInfo info{};
        m.getInfo(&m, &info);
        if (info.sampleRate <= 0 || info.lengthSeconds < 0) __builtin_trap();
        m.seek(&m, 1, 3);
        m.seek(&m, 0, 1);
        unsigned char block[512];
        size_t total = 0;
        for (;;) {
            uint32_t bytes = sizeof block;
            int more = m.decode(&m, block, &bytes);
            if (bytes > sizeof block) __builtin_trap();
            total += bytes;
            if (!more) break;
            if (total > size) __builtin_trap();  // never more than the file holds
        }
        if (m.getPosition(&m) < 0) __builtin_trap();
    }
    m.shutdown(&m);
    return 0;
}
