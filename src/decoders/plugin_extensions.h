// Reading an input plug-in's extension list: pairs of zero-terminated texts (extensions
// separated by ";", then a description) ended by an empty text. Portable, no windows.h.
#pragma once

#include <cstddef>

namespace quorbel {

// Calls take(ext, context) for every non-empty extension, in list order, descriptions
// skipped. Reads at most `limit` bytes of the list: a list that does not end within them
// is taken only up to its last complete extension. Returns the number of calls.
int walkPluginExtensions(const char* list, size_t limit, void (*take)(const char* ext, void* context),
                         void* context);

// Longest extension handed on; longer tokens are skipped (nothing real comes close).
inline constexpr size_t kPluginExtensionMax = 63;

}  // namespace quorbel
