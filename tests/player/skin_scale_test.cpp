// Whole scale factors for DPIs and settings, device pixels back to skin pixels (also left
// of and above the window, as a captured mouse reports them), nearest-neighbour blocks,
// and lengths that follow the DPI.
#include <gtest/gtest.h>

#include <climits>

#include "player/skin_scale.h"

namespace quorbel {
namespace {

TEST(SkinScale, FactorsForDpisAndTheSetting) {
    struct Row {
        int setting, dpi, factor;
    } rows[] = {
        {0, 96, 1},  {0, 120, 1}, {0, 143, 1}, {0, 144, 2}, {0, 168, 2}, {0, 192, 2}, {0, 239, 2},
        {0, 240, 3}, {0, 288, 3}, {0, 0, 1},   {0, -5, 1},  {0, 48, 1},  {0, 9600, kMaxAutoScale},
        {1, 288, 1}, {2, 96, 2},  {3, 144, 3}, {4, 96, 1},  {-1, 192, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.setting << " at " << r.dpi);
        EXPECT_EQ(playerScale(r.setting, r.dpi), r.factor);
    }
}

TEST(SkinScale, DevicePixelsBackToSkinPixels) {
    struct Row {
        int device, n, skin;
    } rows[] = {{0, 2, 0}, {1, 2, 0}, {2, 2, 1}, {5, 3, 1}, {-1, 2, -1}, {-2, 2, -1}, {-3, 2, -2},
                {7, 1, 7}, {-7, 1, -7}, {INT_MIN, 3, INT_MIN / 3 - 1}};
    for (const Row& r : rows) EXPECT_EQ(toSkinPixels(r.device, r.n), r.skin) << r.device << " / " << r.n;
    // A paint's rectangle grows to whole skin pixels.
    const SkinRect s = toSkinRect(3, 4, 9, 10, 2);
    EXPECT_EQ(s.left, 1);
    EXPECT_EQ(s.top, 2);
    EXPECT_EQ(s.right, 5);
    EXPECT_EQ(s.bottom, 5);
}

TEST(SkinScale, EachPixelBecomesABlock) {
    DecodedImage image{3, 2, {1, 2, 3, 4, 5, 6}};
    DecodedImage out;
    ASSERT_TRUE(scaleImage(image, 2, out));
    ASSERT_EQ(out.width, 6);
    ASSERT_EQ(out.height, 4);
    const std::vector<std::uint32_t> want = {1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3,
                                             4, 4, 5, 5, 6, 6, 4, 4, 5, 5, 6, 6};
    EXPECT_EQ(out.pixels, want);
    ASSERT_TRUE(scaleImage(image, 1, out));
    EXPECT_EQ(out.pixels, image.pixels);
}

TEST(SkinScale, ImagesThatCannotBeScaled) {
    DecodedImage out{1, 1, {7}};
    EXPECT_FALSE(scaleImage(DecodedImage{2, 2, {1, 2, 3, 4}}, 0, out));
    EXPECT_TRUE(out.pixels.empty());
    EXPECT_FALSE(scaleImage(DecodedImage{2, 2, {1, 2, 3}}, 2, out));  // fewer pixels than its size
    EXPECT_FALSE(scaleImage(DecodedImage{0, 0, {}}, 2, out));
    // 8 million pixels at 3 x 3 would be 75 million: refused, the skin is drawn at 1.
    DecodedImage big{4096, 2048, std::vector<std::uint32_t>(4096u * 2048u)};
    EXPECT_FALSE(scaleImage(big, 3, out));
    EXPECT_TRUE(out.pixels.empty());
    EXPECT_TRUE(scaleImage(DecodedImage{4096, 1024, std::vector<std::uint32_t>(4096u * 1024u)}, 2, out));
}

TEST(SkinScale, LengthsFollowTheDpi) {
    struct Row {
        int at96, dpi, scaled;
    } rows[] = {{12, 96, 12}, {12, 144, 18}, {12, 192, 24}, {-12, 192, -24}, {5, 144, 8}, {-5, 144, -8},
                {200, 120, 250}, {8, 288, 24}, {INT_MAX, 192, INT_MAX}};
    for (const Row& r : rows) EXPECT_EQ(scaleToDpi(r.at96, r.dpi), r.scaled) << r.at96 << " at " << r.dpi;
    // Widths saved from a 192-DPI list read the same on a 96-DPI one, and back.
    for (int w : {8, 20, 50, 199, 200, 10000}) EXPECT_EQ(scaleFromDpi(scaleToDpi(w, 192), 192), w);
    EXPECT_EQ(scaleFromDpi(250, 120), 200);
    EXPECT_EQ(scaleFromDpi(9, 144), 6);
}

}  // namespace
}  // namespace quorbel
