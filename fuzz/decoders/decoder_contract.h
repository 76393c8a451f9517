// The contract both stream decoders are fuzzed against: if open succeeds, getInfo gives
// a usable format, and seeking to the start, decoding, seeking to the middle and
// decoding again all end without a crash and without an endless stream.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "engine/modules.h"
#include "input/input_stream.h"

namespace quorbel {

// The last byte chooses a seekable (file-like) or unseekable (HTTP-like) stream, so
// that a real file is a seed as it stands.
inline void checkDecoderContract(void (*init)(DecoderModule*),
                                 int (*openStream)(DecoderModule*, InputStream*), const uint8_t* data,
                                 size_t size) {
    if (size < 1 || size > (1u << 20)) return;
    DecoderModule m{};
    init(&m);
    InputStream* input = openMemoryStream(data, uint32_t(size), data[size - 1] & 1);
    if (openStream(&m, input) == 1) {
        StreamInfo info{};
        m.getInfo(&m, &info);
        if (info.sampleRate <= 0 || info.sixteenBit != 1 || (info.stereo != 0 && info.stereo != 1))
            std::abort();
        static uint8_t block[4096];
        for (int32_t numerator : {0, 1}) {
            m.seek(&m, numerator, 2);
            // Each call consumes input, so a stream longer than this is stuck.
            int calls = 0;
            for (uint32_t bytes = sizeof block; m.decode(&m, block, &bytes); bytes = sizeof block) {
                if (bytes > sizeof block || ++calls > 200000) std::abort();
            }
            m.getInfo(&m, &info);
            m.getPosition(&m);
        }
        m.close(&m);
    }
    m.shutdown(&m);
}

}  // namespace quorbel
