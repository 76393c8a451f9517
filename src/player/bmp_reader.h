// A reader of Windows bitmap files of our own: the platform's file loader crashes or
// gives black pixels on damaged and top-down files, so skin bitmaps come through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorbel {

inline constexpr int kBmpMaxSide = 32767;
inline constexpr std::int64_t kBmpMaxPixels = 16 * 1024 * 1024;

// Top-down rows of 0x00RRGGBB pixels: the memory layout of a 32-bit DIB section.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// A ".bmp" file: "BM", the file header, then the bitmap. Accepts the 12-byte core header
// and the 40-byte, V4 and V5 headers; 1, 4, 8, 16, 24 and 32 bits per pixel; BI_RGB and
// BI_BITFIELDS; rows bottom-up or top-down; RLE8 and RLE4 (bottom-up, as defined; skipped
// pixels are black). Refuses every other compression and any header field that does not
// fit the bytes given. Returns 1 on success.
int decodeBmpFile(const unsigned char* data, std::size_t size, DecodedImage& out);

// The same without the file header, as a bitmap resource holds it (the pixels follow
// the header, masks and palette).
int decodePackedDib(const unsigned char* data, std::size_t size, DecodedImage& out);

}  // namespace quorbel
