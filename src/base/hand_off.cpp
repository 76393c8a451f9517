// Building and splitting the hand-off block. The split never reads past the byte count the
// sender gave, however the count word and the bytes disagree.
#include "base/hand_off.h"

#include <cstring>

namespace quorbel {

std::string encodeHandOff(int count, const char* const* args) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes += args[i] ? args[i] : "";
        bytes += '\0';
    }
    return bytes;
}

int decodeHandOff(uint64_t declaredCount, const void* bytes, size_t size,
                  const char* (&texts)[kHandOffMaxTexts]) {
    if (!bytes) return 0;
    const char* at = static_cast<const char*>(bytes);
    const char* end = at + size;
    uint64_t wanted = declaredCount < kHandOffMaxTexts ? declaredCount : kHandOffMaxTexts;
    int found = 0;
    while (static_cast<uint64_t>(found) < wanted && at < end) {
        const void* zero = std::memchr(at, '\0', static_cast<size_t>(end - at));
        if (!zero) break;  // cut short: the unterminated rest is no argument
        texts[found++] = at;
        at = static_cast<const char*>(zero) + 1;
    }
    return found;
}

}  // namespace quorbel
