// The command line a second start hands to the running instance: the copy-data block's
// bytes (every argument, program path first, each ended by a zero byte, back to back) and
// its safe split on the receiving side. Portable: the block is outside input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorbel {

// The receiving table's size: texts beyond it are not used.
inline constexpr int kHandOffMaxTexts = 255;

// The block's bytes for count arguments; the caller sends them with count as the data
// word and the size as the byte count.
std::string encodeHandOff(int count, const char* const* args);

// Splits a received block into texts pointing into `bytes`: at most `declaredCount` and at
// most kHandOffMaxTexts, each ended by a zero byte found within `size`; a last text
// without its zero byte is ignored. Returns how many texts were found (texts[0] is the
// sender's own path when there is any).
int decodeHandOff(uint64_t declaredCount, const void* bytes, size_t size,
                  const char* (&texts)[kHandOffMaxTexts]);

}  // namespace quorbel
