// Runs of opaque pixels into region data; the rectangle list grows by kRegionGrowth.
#include "player/window_shape.h"

#include <cstring>

namespace quorbel {
namespace {

// Collects runs into a block that starts with room for the header; malloc-based, so a
// failed allocation is an answer (no region) rather than an abort.
class RunList {
public:
    // Frees the block if finish did not hand it over; after finish the pointer is null and free
    // does nothing.
    ~RunList() { std::free(block_); }
    bool ok() const { return ok_; }

    void add(std::int32_t left, std::int32_t row, std::int32_t right) {
        if (!ok_) return;
        if (count_ == capacity_ && !grow()) return;
        // The right and bottom edges are exclusive: pixels 2 to 4 of row 7 become {2, 7, 5, 8}.
        const RegionRect r{left, row, right, row + 1};
        std::memcpy(block_ + kRegionHeaderBytes + count_ * kRegionRectBytes, &r, sizeof r);
        ++count_;
    }

    RegionData finish(int width, int height) {
        RegionData data;
        // An image that is transparent throughout has no runs and so no block yet; growing here
        // gives the header somewhere to go.
        if (!ok_ || (!block_ && !grow())) return data;
        // The 32-byte header is as large as two rectangles, so three runs make (3 + 2) * 16 = 80
        // bytes.
        const std::uint32_t header[4] = {kRegionHeaderBytes, kRegionRectangles, std::uint32_t(count_),
                                         std::uint32_t((count_ + 2) * kRegionRectBytes)};
        const RegionRect bounds{0, 0, width, height};
        std::memcpy(block_, header, sizeof header);
        std::memcpy(block_ + sizeof header, &bounds, sizeof bounds);
        data.block.reset(block_);
        // The result owns the block now; without this the destructor would free it a second time.
        block_ = nullptr;
        data.count = std::uint32_t(count_);
        data.bytes = std::uint32_t((count_ + 2) * kRegionRectBytes);
        return data;
    }

private:
    bool grow() {
        const std::size_t capacity = capacity_ + kRegionGrowth;
        // Kept in a separate pointer because a failed realloc leaves the old block allocated, and
        // the destructor still has to free it.
        auto* grown = static_cast<unsigned char*>(std::realloc(block_, kRegionHeaderBytes + capacity * kRegionRectBytes));
        if (!grown) {
            ok_ = false;
            return false;
        }
        block_ = grown;
        capacity_ = capacity;
        return true;
    }

    unsigned char* block_ = nullptr;
    std::size_t count_ = 0, capacity_ = 0;
    bool ok_ = true;
};

// One scan for both image kinds: `transparent(x, y)` decides each pixel.
template <typename Transparent>
RegionData scan(int width, int height, Transparent transparent) {
    if (width <= 0 || height <= 0) return {};
    RunList runs;
    bool anyTransparent = false;
    for (int y = 0; y < height; ++y) {
        // The column where the current run began, or -1 outside a run. In a row of five with only
        // pixel 2 transparent, the runs are 0 to 2 and 3 to 5, ends excluded.
        int open = -1;
        for (int x = 0; x < width; ++x) {
            if (transparent(x, y)) {
                anyTransparent = true;
                if (open >= 0) runs.add(open, y, x);
                open = -1;
            } else if (open < 0) {
                open = x;
            }
        }
        // A run that reaches the right edge meets no transparent pixel to close it.
        if (open >= 0) runs.add(open, y, width);
    }
    if (!anyTransparent || !runs.ok()) return {};
    return runs.finish(width, height);
}

}  // namespace

RegionData regionDataFromColourKey(const std::uint32_t* pixels, int width, int height, std::uint32_t key) {
    if (!pixels) return {};
    // The top byte is dropped from key and pixels alike, so only the colour is compared.
    const std::uint32_t k = key & 0xFFFFFF;
    return scan(width, height,
                [&](int x, int y) { return (pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] & 0xFFFFFF) == k; });
}

RegionData regionDataFromMask(const unsigned char* bits, int width, int height) {
    if (!bits) return {};
    const std::size_t row = maskRowBytes(width);
    return scan(width, height, [&](int x, int y) {
        // Pixel 10 is in byte 1, shifted right by 7 - 2 = 5.
        return (bits[std::size_t(y) * row + std::size_t(x) / 8] >> (7 - x % 8)) & 1;
    });
}

}  // namespace quorbel
