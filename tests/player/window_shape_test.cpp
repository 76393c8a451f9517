// Region data from key-coloured pixels and from one-bit masks: the rectangles, their
// order, the header, and the cases that give no region.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/window_shape.h"

namespace quorbel {
namespace {

// Draws small pictures as rows of text, turns them into pixels or a one-bit mask, and compares the
// region data built from them with rectangle lists written as text. The main test feeds one
// drawing to both builders and expects one answer, so `pixels` and `mask` must agree on what 'K'
// means. The other tests look at the raw block, the colour compare, list growth and absent input.
constexpr std::uint32_t kKey = 0xFF00FF;
constexpr std::uint32_t kInk = 0x123456;

// Rows drawn as text: 'K' a key pixel, anything else opaque.
std::vector<std::uint32_t> pixels(const std::vector<std::string>& rows) {
    std::vector<std::uint32_t> out;
    for (const std::string& row : rows)
        for (char c : row) out.push_back(c == 'K' ? kKey : kInk);
    return out;
}

// The same as a padded one-bit mask: 'K' a set bit.
std::vector<unsigned char> mask(const std::vector<std::string>& rows) {
    // Taken from the first row, so `rows` must not be empty and its strings must be equally long.
    const int width = int(rows[0].size());
    // Zeroed, so the bits that pad a row stay clear, and a clear bit means opaque: a builder that
    // ran past the width would report a false run. With 11 columns a row takes 4 bytes, and x = 9
    // sets 0x80 >> 1 = 0x40 in byte 1.
    std::vector<unsigned char> out(maskRowBytes(width) * rows.size(), 0);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (int x = 0; x < width; ++x)
            if (rows[y][x] == 'K') out[y * maskRowBytes(width) + x / 8] |= 0x80 >> (x % 8);
    return out;
}

// Keeps no region apart from an empty one: a false `data` gives "none", a block with count 0 gives
// "".
std::string describe(const RegionData& data) {
    if (!data) return "none";
    std::string out;
    for (std::uint32_t i = 0; i < data.count; ++i) {
        const RegionRect& r = data.rects()[i];
        out += (i ? " " : "") + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
               "," + std::to_string(r.bottom);
    }
    return out;
}

struct Case {
    const char* name;
    std::vector<std::string> rows;
    const char* rects;
};

// Right and bottom edges are exclusive: in "KooKoK" columns 1 and 2 give 1,0,3,1 and column 4
// gives 4,0,5,1.
const Case kCases[] = {
    {"no key pixel gives no region", {"ooo", "ooo"}, "none"},
    {"a row all key adds nothing; a row without key spans the width", {"KKK", "ooo"}, "0,1,3,2"},
    {"a single opaque pixel", {"KKKK", "KKoK", "KKKK"}, "2,1,3,2"},
    {"runs left to right, the last one closed by the row end", {"KooKoK", "oKKKKo"}, "1,0,3,1 4,0,5,1 0,1,1,2 5,1,6,2"},
    {"every pixel key gives an empty region", {"KK", "KK"}, ""},
    {"wider than a mask byte, rows padded", {"oooooooooKo", "KoooooooooK"}, "0,0,9,1 10,0,11,1 1,1,10,2"},
};

TEST(WindowShape, ColourKeyAndMaskGiveTheSameRuns) {
    for (const Case& c : kCases) {
        const int w = int(c.rows[0].size()), h = int(c.rows.size());
        std::vector<std::uint32_t> p = pixels(c.rows);
        EXPECT_EQ(describe(regionDataFromColourKey(p.data(), w, h, kKey)), c.rects) << c.name;
        std::vector<unsigned char> m = mask(c.rows);
        EXPECT_EQ(describe(regionDataFromMask(m.data(), w, h)), c.rects) << c.name << " (mask)";
    }
}

TEST(WindowShape, HeaderAsExtCreateRegionTakesIt) {
    std::vector<std::uint32_t> p = pixels({"KooK", "oooo", "KKKK"});
    RegionData data = regionDataFromColourKey(p.data(), 4, 3, kKey);
    ASSERT_TRUE(data);
    std::uint32_t header[4];
    std::int32_t bounds[4];
    std::memcpy(header, data.block.get(), sizeof header);
    std::memcpy(bounds, data.block.get() + 16, sizeof bounds);
    EXPECT_EQ(header[0], 32u);
    EXPECT_EQ(header[1], 1u);
    EXPECT_EQ(header[2], 2u);
    // 32 bytes of header and two rectangles of 16 bytes make 64.
    EXPECT_EQ(header[3], (2u + 2u) * 16u);
    EXPECT_EQ(data.bytes, header[3]);
    EXPECT_EQ(bounds[0], 0);
    EXPECT_EQ(bounds[1], 0);
    EXPECT_EQ(bounds[2], 4);
    // The bounds span the whole picture: the rectangles end at row 2, but the height is 3.
    EXPECT_EQ(bounds[3], 3);
}

TEST(WindowShape, OnlyTheLow24BitsOfPixelAndKeyCount) {
    // The top bytes differ, 0xAB against 0xCD, and the first pixel must still match the key.
    const std::uint32_t p[2] = {0xAB000000u | kKey, kInk};
    EXPECT_EQ(describe(regionDataFromColourKey(p, 2, 1, 0xCD000000u | kKey)), "1,0,2,1");
}

TEST(WindowShape, ManyRunsGrowTheListInSteps) {
    // A checkerboard: one run per opaque pixel, far more than one growth step.
    const int w = 300, h = 100;
    std::vector<std::uint32_t> p(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[std::size_t(y) * w + x] = (x + y) % 2 ? kKey : kInk;
    RegionData data = regionDataFromColourKey(p.data(), w, h, kKey);
    ASSERT_TRUE(data);
    EXPECT_EQ(data.count, std::uint32_t(w * h / 2));
    EXPECT_GT(data.count, kRegionGrowth);
    // Pixel (299, 99) has the even sum 398, so it is opaque and ends the list of 15000 runs.
    const RegionRect& last = data.rects()[data.count - 1];
    EXPECT_EQ(last.left, w - 1);
    EXPECT_EQ(last.top, h - 1);
    EXPECT_EQ(last.right, w);
}

TEST(WindowShape, NoImageGivesNoRegion) {
    EXPECT_FALSE(regionDataFromColourKey(nullptr, 3, 3, kKey));
    const std::uint32_t p[1] = {kKey};
    EXPECT_FALSE(regionDataFromColourKey(p, 0, 1, kKey));
    EXPECT_FALSE(regionDataFromMask(nullptr, 3, 3));
}

TEST(WindowShape, MaskRowBytes) {
    // Rows fill up to a multiple of 4 bytes: 33 bits need 5 bytes and take 8, 261 bits need 33 and
    // take 36.
    const struct {
        int width;
        std::size_t bytes;
    } rows[] = {{1, 4}, {8, 4}, {32, 4}, {33, 8}, {261, 36}, {0, 0}};
    for (const auto& r : rows) EXPECT_EQ(maskRowBytes(r.width), r.bytes) << r.width;
}

}  // namespace
}  // namespace quorbel
