// The built-in playlist skin in GDI: every bitmap of the archive as the script drew it,
// the complete record, its release, and the tiled draw checked pixel by pixel.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/win_handle.h"
#include "player/bmp_reader.h"
#include "playlist_window/interface_window_win.h"
#include "playlist_window/playlist_skin_win.h"
#include "playlist_window/verbs.h"

namespace quorbel {
namespace {

// Asks GDI for the bitmap as 32-bit pixels whatever its own depth, so that a loaded image can be
// compared as a plain vector with pixels that were decoded another way.
std::vector<std::uint32_t> pixelsOf(HBITMAP bitmap, int w, int h) {
    std::vector<std::uint32_t> px(std::size_t(w) * h);
    BITMAPINFO info{};
    // The negative height asks for rows from the top down, so px[0] is the top-left pixel. With a
    // positive height the rows would come bottom first and no longer match the decoder's order.
    info.bmiHeader = {sizeof info.bmiHeader, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, UINT(h), px.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // The fourth byte of a BI_RGB pixel carries no colour and may hold anything, so it is cleared
    // before any comparison.
    for (auto& p : px) p &= 0xFFFFFF;
    return px;
}

// Closes the handle when the scope ends, which also covers a failed ASSERT, since that returns
// from the test at once.
struct Archive {
    SkinArchive* a = openSkinArchive();
    ~Archive() { closeSkinArchive(a); }
};

TEST(PlaylistSkin, EveryBuiltInBitmapLoadsAsDrawn) {
    Archive archive;
    ASSERT_NE(archive.a, nullptr);
    struct Row {
        const char* name;
        int width, height, bits;
    };
    // The last number of each row is the depth stored in the file, not the depth of the bitmap
    // that loading makes from it.
    const Row rows[] = {
        {"Playlist.bmp", 128, 128, 8},           {"Playlist_ListBk.bmp", 64, 64, 8},
        {"Playlist_Header.bmp", 32, 32, 8},      {"Playlist_HeaderDown.bmp", 32, 32, 8},
        {"Playlist_Selection.bmp", 32, 32, 4},   {"Playlist_Focus.bmp", 32, 16, 4},
        {"Playlist_HScrollBK.bmp", 64, 16, 1},   {"Playlist_VScrollBK.bmp", 8, 64, 1},
        {"Playlist_HScollBar_Up.bmp", 32, 8, 8}, {"Playlist_HScollBar_Dn.bmp", 32, 8, 8},
        {"Playlist_VScollBar_Up.bmp", 8, 32, 8}, {"Playlist_VScollBar_Dn.bmp", 8, 32, 8},
        {"Playlist_ScrollButton_L.bmp", 8, 16, 8}, {"Playlist_ScrollButton_R.bmp", 8, 16, 8},
        {"Playlist_ScrollButton_U.bmp", 8, 16, 8}, {"Playlist_ScrollButton_D.bmp", 8, 16, 8},
        {"Playlist_Button_Load.bmp", 54, 48, 24}, {"Playlist_Button_Add.bmp", 54, 48, 24},
        {"Playlist_Button_Save.bmp", 54, 48, 24}, {"Playlist_Button_AddDir.bmp", 54, 48, 24},
        {"Playlist_Button_Clear.bmp", 54, 48, 24}, {"Playlist_Button_ClearSel.bmp", 54, 48, 24},
        {"Playlist_Button_Shuffle.bmp", 54, 48, 24}, {"Playlist_Button_Min.bmp", 12, 36, 24},
        {"Playlist_Button_Max.bmp", 12, 36, 24},  {"Playlist_Button_Close.bmp", 12, 36, 24},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        unsigned char* bytes = nullptr;
        std::uint32_t length = 0;
        ASSERT_EQ(readArchiveEntry(archive.a, r.name, &bytes, &length), 1);
        // The next check reads bytes 28 and 29, so fewer than 30 bytes would mean reading past the
        // end.
        ASSERT_GE(length, 30u);
        // The depth is a little-endian word 28 bytes into a BMP file: 14 bytes of file header,
        // then 14 into the info header. A depth of 24 is stored as 24, 0 and gives 24 | 0 << 8 =
        // 24.
        EXPECT_EQ(bytes[28] | bytes[29] << 8, r.bits);
        DecodedImage drawn;
        ASSERT_EQ(decodeBmpFile(bytes, length, drawn), 1);
        // The entry's bytes go before drawn is compared, so drawn has to hold pixels of its own.
        freeArchiveBuffer(bytes);
        SkinImage image = loadSkinImage(archive.a, r.name);
        ASSERT_TRUE(image);
        EXPECT_EQ(image.width, r.width);
        EXPECT_EQ(image.height, r.height);
        // Comparing whole vectors also fails on a different pixel count, so the decoded size is
        // checked along with the colours.
        EXPECT_EQ(pixelsOf(image.bitmap.get(), r.width, r.height), drawn.pixels);
    }
}

TEST(PlaylistSkin, EntriesThatAreNoBitmapGiveNoImage) {
    const char* dir = std::getenv("QUORBEL_FIXTURES");
    // Binary mode matters on Windows: text mode would turn CR LF pairs into LF and could stop at a
    // 0x1A byte, which would damage the zip.
    std::ifstream in(std::string(dir) + "\\archives\\bitmaps.zip", std::ios::binary);
    std::vector<unsigned char> zip((std::istreambuf_iterator<char>(in)), {});
    // zip outlives the archive handle here, so the test holds whether the scan copies the bytes or
    // points into them.
    SkinArchive* archive = scanSkinArchive(zip.data(), zip.size());
    ASSERT_NE(archive, nullptr);
    // The good entry goes first to prove that the archive can be read. The failures after it then
    // belong to their entries and not to the scan.
    EXPECT_TRUE(loadSkinImage(archive, "good.bmp"));
    EXPECT_FALSE(loadSkinImage(archive, "notbm.bmp"));
    EXPECT_FALSE(loadSkinImage(archive, "short.bmp"));
    EXPECT_FALSE(loadSkinImage(archive, "missing.bmp"));
    EXPECT_FALSE(loadSkinImage(nullptr, "good.bmp"));
    closeSkinArchive(archive);
}

TEST(PlaylistSkin, TheBuiltInRecordIsCompleteAndFreedWhole) {
    setPlaylistVerbLookup(findVerb);
    // Counted before the load, so the later differences belong to this skin alone, whatever else
    // in the process holds GDI objects.
    int bitmaps = liveGdiObjects(GdiKind::Bitmap), fonts = liveGdiObjects(GdiKind::Font);
    PlaylistSkinRecord* skin = loadBuiltInPlaylistSkin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->version, 200u);
    EXPECT_EQ(skin->maskColour, RGB(255, 0, 255));
    EXPECT_TRUE(skin->listFont);
    EXPECT_EQ(skin->minWidth, 400);
    // Plain handle values are kept because the record that owns them is gone after the release,
    // and each one must still be tested then.
    std::vector<HGDIOBJ> handles{skin->listFont.get()};
    for (const TiledImage& t : skin->tiled) {
        ASSERT_TRUE(t.image);
        handles.push_back(t.image.bitmap.get());
    }
    // The rectangle holds the edges of the repeating middle inside the image, not four border
    // widths. With a right border of 8 in a 128 pixel image, right is 120, and the middle runs
    // from 48 up to but not including 120.
    const TileRect& bg = skin->tiled[kTiledBackground].tiles;
    EXPECT_EQ(bg.left, 48);
    EXPECT_EQ(bg.top, 16);
    EXPECT_EQ(bg.right, 128 - 8);
    EXPECT_EQ(bg.bottom, 128 - 8);
    for (const StateImage& s : skin->scrollButtons) {
        EXPECT_EQ(s.stateHeight, 8);
        handles.push_back(s.image.bitmap.get());
    }
    ASSERT_EQ(skin->verbs.size(), 10u);
    EXPECT_EQ(skin->verbs[0].verb, findVerb("PlaylistShuffle"));  // the last line first
    EXPECT_EQ(skin->verbs[9].verb, findVerb("PlaylistMinimise"));
    for (const VerbButton& v : skin->verbs) {
        EXPECT_NE(v.verb, nullptr);
        EXPECT_EQ(v.image.count, 3);
        // An image stacks its three states vertically, so one state is a third of the height: 48 /
        // 3 = 16 for the 54 pixel wide buttons and 36 / 3 = 12 for the narrow ones.
        EXPECT_EQ(v.image.stateHeight, v.image.image.width == 54 ? 16 : 12);
        handles.push_back(v.image.image.bitmap.get());
    }
    ASSERT_EQ(skin->indicators.size(), 1u);
    // One bitmap for each of the 26 rows in the table of the first test. An image loaded twice or
    // left out would change the sum.
    EXPECT_EQ(liveGdiObjects(GdiKind::Bitmap), bitmaps + 26);
    releaseBuiltInPlaylistSkin();
    EXPECT_EQ(playlistSkin(), nullptr);
    // GetObjectType returns 0 for a handle that no longer names an object, so this shows that each
    // collected handle was really deleted.
    for (HGDIOBJ h : handles) EXPECT_EQ(GetObjectType(h), 0u);
    EXPECT_EQ(liveGdiObjects(GdiKind::Bitmap), bitmaps);
    EXPECT_EQ(liveGdiObjects(GdiKind::Font), fonts);
    setPlaylistVerbLookup(nullptr);
}

TEST(PlaylistSkin, OnlyTheLastFontLineMakesAFontAndMarginsStayInTheirImage) {
    Archive archive;
    int fonts = liveGdiObjects(GdiKind::Font);
    // Four cases in one script: a repeated font name, margins that do not fit their 32 x 16 image,
    // margins for an image that is not in the archive, and a verb that the lookup cannot find.
    const std::string text =
        "define Playlist_Font=\"Arial\"\ndefine Playlist_Font=\"Courier New\"\n"
        "tileddraw Playlist_Focus, \"Playlist_Focus.bmp\", -5, 3, 99, 20\n"
        "tileddraw Playlist_Selection, \"Missing.bmp\", -5, 3, 99, 20\n"
        "addplaylistverb NoSuchVerb, \"Playlist_Button_Add.bmp\", 3State, 1, 2, \"ALIGN_LEFT\"\n";
    PlaylistSkinRecord* skin = parseSkinDefinition(archive.a, text.data(), text.size());
    // Two font lines but one more font: the first name must neither create a font nor leave one
    // behind.
    EXPECT_EQ(liveGdiObjects(GdiKind::Font), fonts + 1);
    LOGFONTA font{};
    GetObjectA(skin->listFont.get(), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, "Courier New");
    // A negative height asks for a character height of 12, where a positive one would mean the
    // whole cell.
    EXPECT_EQ(font.lfHeight, -12);
    // The script gives margins, and right and bottom are measured from the far edges: 32 - 99 =
    // -67 and 16 - 20 = -4, both raised to 0. The left margin of -5 is raised to 0 too, while 3
    // fits and stays.
    const TileRect& focus = skin->tiled[kTiledFocus].tiles;  // 32 x 16
    EXPECT_EQ(focus.left, 0);
    EXPECT_EQ(focus.top, 3);
    EXPECT_EQ(focus.right, 0);
    EXPECT_EQ(focus.bottom, 0);
    // Without an image there is no size to subtract from or clamp to, so the numbers stay margins
    // and right is still 99.
    const TileRect& missing = skin->tiled[kTiledSelection].tiles;  // as written
    EXPECT_EQ(missing.left, -5);
    EXPECT_EQ(missing.right, 99);
    ASSERT_EQ(skin->verbs.size(), 1u);
    // An unknown verb still gets its button, with a null verb, so code that walks the list has to
    // allow for null.
    EXPECT_EQ(skin->verbs[0].verb, nullptr);
    freePlaylistSkin(skin);
    EXPECT_EQ(liveGdiObjects(GdiKind::Font), fonts);
}

// --- the tiled draw, by pixel --------------------------------------------------------

constexpr std::uint32_t kUntouched = 0x123456;

// An image whose every pixel names its own place: (x, y) as 0x00XXYY + 0x800000.
SkinImage codedImage(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    SkinImage image;
    // bits points into memory that belongs to the bitmap. It is valid as long as the bitmap lives
    // and is not freed separately.
    image.bitmap.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    auto* px = static_cast<std::uint32_t*>(bits);
    // Each coordinate has one byte, so an image may be at most 256 pixels a side. Pixel (9, 0)
    // becomes 0x800900, and the 0x80 on top keeps every code different from kUntouched.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[y * w + x] = 0x800000u | std::uint32_t(x) << 8 | std::uint32_t(y);
    image.width = w;
    image.height = h;
    return image;
}

struct Canvas {
    static constexpr int kW = 80, kH = 60;
    std::uint32_t* px = nullptr;
    UniqueBitmap bitmap;
    // Declared after the bitmap so that it is destroyed first: GDI does not delete a bitmap while
    // it is still selected into a DC.
    UniqueDc dc{CreateCompatibleDC(nullptr)};
    Canvas() {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof info.bmiHeader, kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        px = static_cast<std::uint32_t*>(bits);
        for (int i = 0; i < kW * kH; ++i) px[i] = kUntouched;
        SelectObject(dc.get(), bitmap.get());
    }
    std::uint32_t at(int x, int y) const {
        // GDI may hold drawing calls back in a batch. Reading the bitmap's memory without a flush
        // could show the pixels from before the draw.
        GdiFlush();
        return px[y * kW + x] & 0xFFFFFF;
    }
    // Must stay the same formula as in codedImage, or every expected value here is wrong.
    static std::uint32_t source(int x, int y) { return 0x800000u | std::uint32_t(x) << 8 | std::uint32_t(y); }
};

TEST(DrawTiled, ZeroBordersRepeatThePlainImage) {
    SkinImage image = codedImage(7, 5);
    Canvas c;
    DrawContext ctx{c.dc.get(), 0, 0, {0, 0, Canvas::kW, Canvas::kH}};
    // The middle covers the whole 7 x 5 image, which leaves no borders. The 37 x 28 target is no
    // multiple of that, so the last column and row of tiles are cut.
    drawTiled(ctx, RECT{3, 2, 40, 30}, TileRect{0, 0, 7, 5}, image, false);
    for (int y = 0; y < Canvas::kH; ++y)
        for (int x = 0; x < Canvas::kW; ++x) {
            bool inside = x >= 3 && x < 40 && y >= 2 && y < 30;
            // Pixel (10, 7) gives (10 - 3) % 7 = 0 and (7 - 2) % 5 = 0, the first pixel of the
            // next tile. Checking the whole canvas also catches drawing outside the target.
            ASSERT_EQ(c.at(x, y), inside ? Canvas::source((x - 3) % 7, (y - 2) % 5) : kUntouched) << x << "," << y;
        }
}

TEST(DrawTiled, NineParts_NarrowDestinations_FrameOnly_Clip_Offsets_Missing) {
    SkinImage image = codedImage(10, 10);
    const TileRect t{3, 2, 7, 6};  // borders L3 T2 R3 B4, middle 4 x 4
    {
        Canvas c;
        DrawContext ctx{c.dc.get(), 0, 0, {0, 0, Canvas::kW, Canvas::kH}};
        drawTiled(ctx, RECT{10, 10, 31, 27}, t, image, false);
        EXPECT_EQ(c.at(10, 10), Canvas::source(0, 0));   // top-left corner
        EXPECT_EQ(c.at(30, 10), Canvas::source(9, 0));   // top-right corner
        EXPECT_EQ(c.at(10, 26), Canvas::source(0, 9));   // bottom-left corner
        EXPECT_EQ(c.at(13, 12), Canvas::source(3, 2));   // the middle's first piece
        EXPECT_EQ(c.at(17, 16), Canvas::source(3, 2));   // repeated, not stretched
        // The middle spans x 13 to 27 and y 12 to 22, so this is its last pixel. Both remainders
        // are 2, which gives source (5, 4) from a tile that is cut off there.
        EXPECT_EQ(c.at(27, 22), Canvas::source(3 + (27 - 13) % 4, 2 + (22 - 12) % 4));  // cut to fit
        EXPECT_EQ(c.at(31, 10), kUntouched);
    }
    {  // narrower than both side borders: both corners, the right one last, never stretched
        Canvas c;
        DrawContext ctx{c.dc.get(), 0, 0, {0, 0, Canvas::kW, Canvas::kH}};
        drawTiled(ctx, RECT{10, 10, 14, 30}, t, image, false);
        EXPECT_EQ(c.at(10, 10), Canvas::source(0, 0));
        // The right corner starts at 14 - 3 = 11 and the left one covers 10 to 12, so they overlap
        // at 11 and 12. Drawing them in the other order would leave source (1, 0) here.
        EXPECT_EQ(c.at(11, 10), Canvas::source(7, 0));  // the right corner drawn over the left one
        EXPECT_EQ(c.at(13, 10), Canvas::source(9, 0));
        EXPECT_EQ(c.at(9, 10), kUntouched);
        EXPECT_EQ(c.at(14, 10), kUntouched);
    }
    {  // frameOnly: the middle stays as it was
        Canvas c;
        DrawContext ctx{c.dc.get(), 0, 0, {0, 0, Canvas::kW, Canvas::kH}};
        drawTiled(ctx, RECT{10, 10, 40, 40}, t, image, true);
        EXPECT_EQ(c.at(20, 20), kUntouched);
        // The side borders still repeat along their length: (20 - 12) % 4 = 0, so this is source
        // row 2.
        EXPECT_EQ(c.at(10, 20), Canvas::source(0, 2 + (20 - 12) % 4));
        EXPECT_EQ(c.at(39, 20), Canvas::source(9, 2 + (20 - 12) % 4));
    }
    {  // rows outside the clip are skipped; offsets move everything
        Canvas c;
        // The clip is in canvas coordinates and does not move with the offsets. The target becomes
        // x 15 to 44 and y 11 to 50, its middle starts at y 13, and canvas row 25 shows source row
        // 2 + (25 - 13) % 4 = 2.
        DrawContext ctx{c.dc.get(), 5, 1, {0, 20, Canvas::kW, 30}};
        drawTiled(ctx, RECT{10, 10, 40, 50}, t, image, false);
        EXPECT_EQ(c.at(15, 11), kUntouched);                      // the top band lies above the clip
        EXPECT_EQ(c.at(15, 50), kUntouched);                      // the bottom band below it
        EXPECT_EQ(c.at(15, 25), Canvas::source(0, 2));  // a row inside, moved by (5, 1)
        EXPECT_EQ(c.at(15, 18), kUntouched);            // the row above the clip's top
    }
    {  // a missing image draws nothing
        Canvas c;
        DrawContext ctx{c.dc.get(), 0, 0, {0, 0, Canvas::kW, Canvas::kH}};
        drawTiled(ctx, RECT{0, 0, 80, 60}, t, SkinImage{}, false);
        drawState(ctx, 0, 0, StateImage{}, 0);
        EXPECT_EQ(c.at(0, 0), kUntouched);
    }
}

}  // namespace
}  // namespace quorbel
