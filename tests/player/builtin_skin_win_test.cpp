// The built-in skin as the executable carries it: its four bitmaps byte for byte as
// tools/make_skin.py wrote them, loaded into the skin with their sizes and pixels.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/bmp_reader.h"
#include "player/skin.h"
#include "player/skin_bitmap_win.h"
#include "player/skin_loader.h"

namespace quorbel {
namespace {

std::vector<unsigned char> scriptOutput(const char* name) {
    std::ifstream f(std::string(QUORBEL_SKIN_BITMAPS) + "/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

struct Bitmap {
    int resource;
    const char* file;
    int width, height;
    int roles[2];  // the roles that show it (-1: none)
};

const Bitmap kBitmaps[] = {
    {IDB_SKIN_UP, "skin_up.bmp", kFaceWidth, kFaceHeight, {kUpBitmap, -1}},
    {IDB_SKIN_DOWN, "skin_down.bmp", kFaceWidth, kFaceHeight, {kDownBitmap, kSwitchBitmap}},
    {IDB_SKIN_TIME_FONT, "skin_time.bmp", kTimeStripWidth, kTimeGlyphHeight, {kTimeFont, kTrackFont}},
    {IDB_SKIN_TEXT_FONT, "skin_text.bmp", kTextStripWidth, kTextGlyphHeight, {kTextFont, -1}},
};

TEST(BuiltInSkin, TheResourcesAreTheScriptsBytes) {
    HMODULE module = GetModuleHandleA(nullptr);
    for (const Bitmap& b : kBitmaps) {
        SCOPED_TRACE(b.file);
        std::vector<unsigned char> file = scriptOutput(b.file);
        ASSERT_GT(file.size(), 14u);
        HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(b.resource), MAKEINTRESOURCEA(2));
        ASSERT_TRUE(resource);
        const unsigned char* data = static_cast<const unsigned char*>(LockResource(LoadResource(module, resource)));
        // A bitmap resource is the file without its 14-byte file header.
        std::vector<unsigned char> held(data, data + SizeofResource(module, resource));
        EXPECT_TRUE(held == std::vector<unsigned char>(file.begin() + 14, file.end()));
    }
}

TEST(BuiltInSkin, LoadsWithItsSizesAndPixels) {
    loadDefaultSkin();
    const PlayerSkin& skin = playerSkin();
    for (const Bitmap& b : kBitmaps) {
        SCOPED_TRACE(b.file);
        std::vector<unsigned char> file = scriptOutput(b.file);
        DecodedImage want, got;
        ASSERT_EQ(decodeBmpFile(file.data(), file.size(), want), 1);
        ASSERT_TRUE(skinBitmap(skin, b.roles[0]));
        ASSERT_EQ(readSkinBitmap(skinBitmap(skin, b.roles[0]).get(), got), 1);
        EXPECT_EQ(got.width, b.width);
        EXPECT_EQ(got.height, b.height);
        EXPECT_TRUE(got.pixels == want.pixels);
        if (b.roles[1] >= 0) {
            EXPECT_EQ(skinBitmap(skin, b.roles[1]), skinBitmap(skin, b.roles[0]));  // one bitmap, two roles
        }
    }
    EXPECT_EQ(liveSkinBitmaps(), 4);
    EXPECT_EQ(skin.transparentColour, kDefaultTransparentColour);
    for (int i = 0; i < kSkinElementCount; ++i) {
        EXPECT_EQ(skin.elements[i].x, kSkinElements[i].x);
        EXPECT_STREQ(skin.elements[i].tip, "");  // the built-in tooltips come from the table
    }
    // The green key colour shows only where the outline leaves the face: never under an element.
    DecodedImage face;
    readSkinBitmap(skin.upBitmap.get(), face);
    for (int i = 0; i < kSkinElementCount; ++i) {
        const SkinElementDefault& d = kSkinElements[i];
        for (int y = d.y; y < d.y + d.height && y < face.height; ++y)
            for (int x = d.x; x < d.x + d.width && x < face.width; ++x)
                ASSERT_NE(face.pixels[std::size_t(y * face.width + x)], 0x00FF00u) << d.name << " " << x << "," << y;
    }
}

}  // namespace
}  // namespace quorbel
