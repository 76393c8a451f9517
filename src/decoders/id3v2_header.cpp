// One rule for the size of a leading ID3v2 tag.
#include "decoders/id3v2_header.h"

#include <cstring>

namespace quorbel {

namespace {
constexpr uint8_t kFooterFlag = 0x10;
}

uint32_t leadingId3v2Size(const uint8_t h[kId3v2HeaderBytes]) {
    if (std::memcmp(h, "ID3", 3) != 0) return 0;
    uint32_t body = static_cast<uint32_t>(h[6] & 0x7F) << 21 | static_cast<uint32_t>(h[7] & 0x7F) << 14 |
                    static_cast<uint32_t>(h[8] & 0x7F) << 7 | (h[9] & 0x7F);
    uint32_t size = body + kId3v2HeaderBytes;
    if (h[3] == 4 && (h[5] & kFooterFlag)) size += kId3v2HeaderBytes;
    return size;
}

}  // namespace quorbel
