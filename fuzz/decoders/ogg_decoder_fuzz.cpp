// Fuzz target: the Ogg Vorbis decoder's vorbisfile callbacks, decode and seek.
#include "decoder_contract.h"
#include "decoders/stream_decoders.h"
#include "engine/module_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quorbel::checkDecoderContract(quorbel::initOggDecoder, quorbel::openOggStream, data, size);
    return 0;
}
