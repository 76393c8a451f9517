// Fuzzes the walk over a plug-in's extension list and checks its contract: it reads
// only inside the limit, and every extension it hands on is non-empty, short and free
// of the separator, and registers through addExtension.
#include <cstring>
#include <vector>

#include "decoders/plugin_extensions.h"
#include "engine/modules.h"

using namespace quorbel;

namespace {

void check(const char* ext, void* context) {
    size_t n = std::strlen(ext);
    if (n == 0 || n > kPluginExtensionMax || std::strchr(ext, ';')) __builtin_trap();
    addExtension(static_cast<DecoderModule*>(context), ext, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so reading past the limit is a heap overflow ASan reports.
    std::vector<char> list(data, data + size);
    DecoderModule m{};
    int taken = walkPluginExtensions(list.data(), list.size(), check, &m);
    if (taken < 0 || static_cast<size_t>(taken) > size) __builtin_trap();
    freeExtensions(&m);
    return 0;
}
