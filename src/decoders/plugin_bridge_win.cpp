// Bridge to input plug-ins beside the executable. Placeholder until the bridge lands:
// declares no extensions, so it is never asked.
#include "engine/module_registry.h"

namespace quorbel {
namespace {

void bridgeShutdown(DecoderModule* m) { freeExtensions(m); }
int bridgeOpen(DecoderModule*, const char*, uintptr_t, NotifyWindow) { return 0; }
void bridgeInfo(DecoderModule*, StreamInfo* out) { *out = StreamInfo{}; }
int bridgeDecode(DecoderModule*, void*, uint32_t* bytes) {
    *bytes = 0;
    return 0;
}

}  // namespace

void initPluginBridge(DecoderModule* m) {
    *m = DecoderModule{.shutdown = bridgeShutdown, .open = bridgeOpen, .close = decoderNoClose,
                       .seek = decoderNoSeek, .getInfo = bridgeInfo, .decode = bridgeDecode,
                       .getPosition = decoderNoPosition, .state = nullptr, .extensions = nullptr};
}

}  // namespace quorbel
