// Walks the extension list an input plug-in declares. The list lives in the plug-in's
// memory and is untrusted: every read stays inside the limit the caller gives.
#include "decoders/plugin_extensions.h"

#include <cstring>

namespace quorbel {

int walkPluginExtensions(const char* list, size_t limit, void (*take)(const char* ext, void* context),
                         void* context) {
    if (!list) return 0;
    int taken = 0;
    size_t at = 0;
    bool extensionsText = true;  // texts alternate: extensions, description, ...
    while (at < limit && list[at] != '\0') {
        const void* end = std::memchr(list + at, '\0', limit - at);
        if (!end) break;  // unterminated: nothing after this point is trusted
        size_t textEnd = static_cast<size_t>(static_cast<const char*>(end) - list);
        if (extensionsText) {
            size_t start = at;
            for (size_t i = at; i <= textEnd; ++i) {
                if (i < textEnd && list[i] != ';') continue;
                size_t n = i - start;
                if (n > 0 && n <= kPluginExtensionMax) {
                    char ext[kPluginExtensionMax + 1];
                    std::memcpy(ext, list + start, n);
                    ext[n] = '\0';
                    take(ext, context);
                    ++taken;
                }
                start = i + 1;
            }
        }
        extensionsText = !extensionsText;
        at = textEnd + 1;
    }
    return taken;
}

}  // namespace quorbel
