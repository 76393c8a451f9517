// The engine's radio lookup on the HTTP stream.
#include "decoders/stream_lookup.h"
#include "engine/module_registry.h"
#include "input/http_stream.h"

namespace quorbel {

DecoderModule* findRadioDecoder(EngineState* engine, const char* url) {
    static const StreamOpener kOpener{.open = openRadioStream, .failure = streamFailure};
    return findStreamDecoderWith(engine, url, kOpener);
}

}  // namespace quorbel
