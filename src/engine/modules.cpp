// Extension lists shared by every decoder module. Portable: no windows.h.
#include "engine/modules.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace quorbel {

const ExtensionEntry* findExtension(const DecoderModule* module, const char* ext) {
    for (const ExtensionEntry* e = module->extensions; e; e = e->next) {
        if (strcasecmp(e->ext, ext) == 0) return e;
    }
    return nullptr;
}

// Copies text, so the caller keeps its own buffer. Null text, a duplicate or a failed allocation
// gives 0 and leaves the list as it was: with "ogg" listed, "OGG" is refused and the first tag
// stays.
int addExtension(DecoderModule* module, const char* text, uintptr_t tag) {
    if (!text || findExtension(module, text)) return 0;
    auto* entry = static_cast<ExtensionEntry*>(std::malloc(sizeof(ExtensionEntry)));
    if (!entry) return 0;
    size_t n = std::strlen(text) + 1;
    entry->ext = static_cast<char*>(std::malloc(n));
    if (!entry->ext) {
        std::free(entry);
        return 0;
    }
    // n counts the terminating zero, so the copy is a complete string.
    std::memcpy(entry->ext, text, n);
    entry->tag = tag;
    entry->next = module->extensions;
    module->extensions = entry;
    return 1;
}

void freeExtensions(DecoderModule* module) {
    ExtensionEntry* e = module->extensions;
    while (e) {
        // Read next before the node is freed; afterwards e must not be touched.
        ExtensionEntry* next = e->next;
        std::free(e->ext);
        std::free(e);
        e = next;
    }
    // An emptied head makes a second call harmless.
    module->extensions = nullptr;
}

// The result points into path and lives only as long as it does. "a.tar.gz" gives "gz"; a trailing
// dot gives an empty string, not nullptr.
const char* pathExtension(const char* path) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    return dot ? dot + 1 : nullptr;
}

void decoderNoClose(DecoderModule*) {}
void decoderNoSeek(DecoderModule*, int32_t, int32_t) {}
int decoderNoPosition(DecoderModule*) { return 0; }

}  // namespace quorbel
