// Fuzz target: the MP3 decoder's ID3v2 skip, frame scan, Xing parse, decode and seek.
#include "decoder_contract.h"
#include "decoders/stream_decoders.h"
#include "engine/module_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quorbel::checkDecoderContract(quorbel::initMp3Decoder, quorbel::openMp3Stream, data, size);
    return 0;
}
