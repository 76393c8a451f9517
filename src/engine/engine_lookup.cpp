// Decoder lookup by extension and the position arithmetic of the engine.
// Portable (no windows.h) so that it is tested natively under the sanitizers.
#include <climits>

#include "base/url.h"
#include "engine/engine.h"

namespace quorbel {

DecoderModule* findDecoder(EngineState* engine, const char* path) {
    engine->openFailure = 0;
    UrlScheme scheme = urlScheme(path);
    if (engine->findStreamDecoder && (scheme == UrlScheme::Http || scheme == UrlScheme::Https))
        return engine->findStreamDecoder(engine, path);
    const char* ext = pathExtension(path);
    if (!ext) return nullptr;
    for (DecoderModule& module : engine->decoders) {
        const ExtensionEntry* entry = findExtension(&module, ext);
        if (!entry) continue;
        if (module.open(&module, path, entry->tag, engine->notifyWindow) == 1) return &module;
    }
    return nullptr;
}

int isSupportedExtension(const EngineState* engine, const char* path) {
    const char* ext = pathExtension(path);
    if (!ext) return 0;
    for (const DecoderModule& module : engine->decoders) {
        if (findExtension(&module, ext)) return 1;
    }
    return 0;
}

int scalePosition(int position, int lengthSeconds, int range) {
    if (range == 0 || lengthSeconds == 0) return 0;
    float scaled = static_cast<float>(position) / static_cast<float>(lengthSeconds) *
                   static_cast<float>(range);
    // A position far past a tiny length must not overflow the conversion.
    if (!(scaled > static_cast<float>(INT_MIN) && scaled < static_cast<float>(INT_MAX))) {
        return scaled > 0 ? INT_MAX : (scaled < 0 ? INT_MIN : 0);
    }
    return static_cast<int>(scaled);
}

}  // namespace quorbel
