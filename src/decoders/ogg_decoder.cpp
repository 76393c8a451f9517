// Ogg Vorbis decoder module. Placeholder until decoding lands: lists its extensions
// and refuses every file.
#include "engine/module_registry.h"

namespace quorbel {
namespace {

void oggShutdown(DecoderModule* m) { freeExtensions(m); }
int oggOpen(DecoderModule*, const char*, uintptr_t, NotifyWindow) { return 0; }
void oggInfo(DecoderModule*, StreamInfo* out) { *out = StreamInfo{}; }
int oggDecode(DecoderModule*, void*, uint32_t* bytes) {
    *bytes = 0;
    return 0;
}

}  // namespace

void initOggDecoder(DecoderModule* m) {
    *m = DecoderModule{.shutdown = oggShutdown, .open = oggOpen, .close = decoderNoClose,
                       .seek = decoderNoSeek, .getInfo = oggInfo, .decode = oggDecode,
                       .getPosition = decoderNoPosition, .state = nullptr, .extensions = nullptr};
    addExtension(m, "OGG", 0);
    addExtension(m, "OGA", 0);
}

}  // namespace quorbel
