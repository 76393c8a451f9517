// A window's shape as region data: every horizontal run of opaque pixels, row by row, in
// the layout ExtCreateRegion takes (a 32-byte header, then 16-byte rectangles). Portable;
// window_shape_win.cpp turns the block into a region.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace quorbel {

inline constexpr std::uint32_t kRegionHeaderBytes = 32;
inline constexpr std::uint32_t kRegionRectBytes = 16;
inline constexpr std::uint32_t kRegionRectangles = 1;  // the header's type
inline constexpr std::size_t kRegionGrowth = 4096;      // rectangles added per step

struct RegionRect {
    std::int32_t left, top, right, bottom;
};

struct FreeBlock {
    void operator()(void* block) const { std::free(block); }
};

// The whole block: header then `count` rectangles. Empty (no block) when the bitmap has
// no transparent pixel, or when memory ran out: the window then stays rectangular.
struct RegionData {
    std::unique_ptr<unsigned char, FreeBlock> block;
    std::uint32_t count = 0;  // rectangles
    std::uint32_t bytes = 0;  // (count + 2) * 16
    explicit operator bool() const { return block != nullptr; }
    const RegionRect* rects() const {
        return reinterpret_cast<const RegionRect*>(block.get() + kRegionHeaderBytes);
    }
};

// Pixels 0x00RRGGBB, rows of `width` words from the top; key 0xRRGGBB is transparent.
RegionData regionDataFromColourKey(const std::uint32_t* pixels, int width, int height, std::uint32_t key);

// A one-bit image from the top, rows padded to 4 bytes, most significant bit first;
// a set bit is transparent.
RegionData regionDataFromMask(const unsigned char* bits, int width, int height);

// Row bytes of a one-bit image as the platform pads them.
inline std::size_t maskRowBytes(int width) { return width <= 0 ? 0 : ((std::size_t(width) - 1) / 8 + 1 + 3) / 4 * 4; }

}  // namespace quorbel
