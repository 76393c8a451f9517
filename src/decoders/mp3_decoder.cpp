// MPEG audio (layers I-III) decoder module. Placeholder until decoding lands: lists its extensions
// and refuses every file.
#include "engine/module_registry.h"

namespace quorbel {
namespace {

void mp3Shutdown(DecoderModule* m) { freeExtensions(m); }
int mp3Open(DecoderModule*, const char*, uintptr_t, NotifyWindow) { return 0; }
void mp3Info(DecoderModule*, StreamInfo* out) { *out = StreamInfo{}; }
int mp3Decode(DecoderModule*, void*, uint32_t* bytes) {
    *bytes = 0;
    return 0;
}

}  // namespace

void initMp3Decoder(DecoderModule* m) {
    *m = DecoderModule{.shutdown = mp3Shutdown, .open = mp3Open, .close = decoderNoClose,
                       .seek = decoderNoSeek, .getInfo = mp3Info, .decode = mp3Decode,
                       .getPosition = decoderNoPosition, .state = nullptr, .extensions = nullptr};
    addExtension(m, "MP3", 0);
    addExtension(m, "MP2", 0);
    addExtension(m, "MP1", 0);
}

}  // namespace quorbel
