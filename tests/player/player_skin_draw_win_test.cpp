// Drawing with file skins on screen: the provenance skin, whose every pixel names its
// bitmap and source pixel; sliders in both styles and directions; switch lamps; the outline
// aid; damaged geometry; live GDI objects over many repaints and skin changes; regions.
#include "player_support_win.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "player/window_shape.h"
#include "player/window_shape_win.h"

namespace quorbel::test {
namespace {

// The name may itself hold a subfolder, as "damaged\\long-position" does; the result is always the
// path of that folder's skin.ini.
std::string skinFile(const std::string& name) { return fixtures() + "\\skins\\" + name + "\\skin.ini"; }

class SkinDrawTest : public PlayerWindowTest {
public:
    // Loads the skin, applies it to the window, then settles, so that a screenshot taken next
    // shows the new skin. A failed load ends only this helper, not the calling test, which then
    // goes on with whatever skin is in place. SkinPixels made before the call describe the former
    // skin, so callers build theirs afterwards.
    void use(const std::string& name) {
        ASSERT_EQ(loadPlayerSkin(skinFile(name).c_str()), 1) << name;
        applySkinChange(player.hwnd);
        settle(player.hwnd);
    }
    void useBuiltIn() {
        loadDefaultSkin();
        applySkinChange(player.hwnd);
        settle(player.hwnd);
    }
};

TEST_F(SkinDrawTest, ProvenanceSkinEveryPixelFromItsSource) {
    use("provenance");
    SkinPixels s;
    // Counted by windowShows during the comparison; the check that it is above 0 keeps this case
    // from passing with a skin that has no holes.
    int holes = 0;
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, Expected{}), s.key, true, &holes)) << "first show";
    EXPECT_GT(holes, 0);
    withTracks();
    note(ENGNOTE_STATE, 3);
    StreamInfo info{4000, 1411, 44100, 1, 1};
    note(ENGNOTE_INFO, WPARAM(heapCopy(&info, sizeof info)));
    // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds, hence " 1:02:05" below.
    // Likewise 44100 Hz is expected as "44".
    note(ENGNOTE_POSITION, 3725);
    note(ENGNOTE_POSITION_SCALED, 40);
    // Its elements overlap: the check is the full repaint's order.
    InvalidateRect(player.hwnd, nullptr, FALSE);
    settle(player.hwnd);
    Expected x;
    x.playState = 3, x.title = "one", x.track = "001", x.time = " 1:02:05", x.bitrate = "1411", x.frequency = "44",
    x.position = 40;
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key)) << "playing";
}

TEST_F(SkinDrawTest, SlidersInBothStylesAndDirections) {
    struct Row {
        int element, value;
    };
    // Values cover both ends, the middle and one beyond the range: 233 is the scale that goes out
    // with a seek, so 999 lies well past the end. Volume runs from 0 to 100, the bands from -128
    // to 127.
    const Row rows[] = {{kPositionSlider, 0},   {kPositionSlider, 50},  {kPositionSlider, 116},
                        {kPositionSlider, 233}, {kPositionSlider, 999}, {kVolumeSlider, 0},
                        {kVolumeSlider, 50},    {kVolumeSlider, 100},   {kEq1, -128},
                        {kEq1 + 4, 0},          {kEq8, 127}};
    // Built-in: fill style, vertical volume and bands, horizontal position. Complete: thumbs,
    // a horizontal volume and a vertical position slider.
    for (const char* skin : {"", "complete"}) {
        // The built-in pass has to come first, as nothing in the loop goes back to that skin once
        // use() has replaced it.
        if (*skin) use(skin);
        SkinPixels s;
        RECT w;
        GetWindowRect(player.hwnd, &w);
        for (const Row& r : rows) {
            // Only this slider's copies land on what the screen showed before.
            Image predicted = grabScreen(w);
            // The prediction is painted over a screenshot taken before placeSlider. Grabbed any
            // later, the picture would already hold the result under test. Each row therefore
            // starts from what the previous row left on screen.
            predictSlider(predicted, s, r.element, r.value);
            placeSlider(r.element, r.value);
            settle(player.hwnd);
            EXPECT_TRUE(windowShows(player.hwnd, predicted, s.key, false))
                << (*skin ? skin : "built-in") << " element " << r.element << " at " << r.value;
        }
    }
}

TEST_F(SkinDrawTest, PointerOnThePositionThumbSeeksByItsMiddle) {
    // A reference into the loaded skin: the edit changes the geometry the window itself works
    // with. SkinPixels is built only after it, so that the prediction uses the same thumb.
    SkinElement& position = playerSkin().elements[kPositionSlider];
    position.x2 = 1, position.y2 = 100, position.width2 = 10, position.height2 = 8;  // a 10-pixel thumb
    // The pointer is 116 pixels into the slider and half the 10-pixel thumb is 5, so the thumb's
    // left edge, and with it the seek, lands on 116 - 5 = 111.
    EXPECT_EQ(trackSliders(position.x + 116, position.y + 2), 0);
    settle(player.hwnd);
    const std::vector<std::string> l = traced();
    EXPECT_NE(std::find(l.begin(), l.end(), "cmd ENGCMD_SEEK 111 233"), l.end());
    SkinPixels s;
    Expected x;
    x.position = 111;
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key));
}

TEST_F(SkinDrawTest, SwitchLampsFollowTheirSettings) {
    SkinPixels s;
    Expected x;
    settings().Repeat = 1, x.repeat = 1;
    drawButtons();
    settle(player.hwnd);
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key)) << "repeat";
    // Settings and expectations add up from step to step: repeat is still lit here, and shuffle
    // and equaliser stay lit when repeat goes off below.
    settings().Shuffle = 1, x.shuffle = 1;
    settings().Active = 1, x.equaliser = 1;
    drawButtons();
    settle(player.hwnd);
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key)) << "shuffle and equaliser";
    settings().Repeat = 0, x.repeat = 0;
    drawButtons();
    settle(player.hwnd);
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key)) << "repeat off";
    // "EqSwitch" without a second rectangle has nowhere to light.
    use("damaged\\eq-switch-short");
    // A second snapshot, since s still holds the built-in skin's pixels and rectangles. The width2
    // check proves that the fixture really lacks the lit rectangle; x still asks for a lit
    // equaliser.
    SkinPixels shortSwitch;
    EXPECT_EQ(shortSwitch.e[kEqSwitch].width2, 0);
    EXPECT_TRUE(windowShows(player.hwnd, predict(shortSwitch, x), shortSwitch.key, false));
    settings().Active = 0, x.equaliser = 0;
    drawButtons();
    settle(player.hwnd);
    EXPECT_TRUE(windowShows(player.hwnd, predict(shortSwitch, x), shortSwitch.key, false)) << "the same unlit";
}

TEST_F(SkinDrawTest, OutlineFillsEveryElementTwoPixelsLargerInOneColour) {
    std::srand(7);
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < kSkinElementCount; ++i) {
        // Replays the random numbers that outlineElements will draw: three per element, in the
        // order green, blue, red, each the low byte of the negated value (1 gives 255). Separate
        // declarators run left to right, so this order is fixed; another order would predict other
        // colours.
        const std::uint32_t g = std::uint8_t(-std::rand()), b = std::uint8_t(-std::rand()), r = std::uint8_t(-std::rand());
        colours.push_back(r << 16 | g << 8 | b);
    }
    // The same seed again, so that the drawing gets the sequence just recorded. No call to rand
    // may come between this line and outlineElements.
    std::srand(7);
    outlineElements();
    settle(player.hwnd);
    RECT w;
    GetWindowRect(player.hwnd, &w);
    Image shot = grabScreen(w);
    const SkinPixels s;
    int checked = 0;
    for (int i = 0; i < kSkinElementCount; ++i) {
        const SkinElement& e = s.e[i];
        // Pixels of the box that no later box covers and that the window shows.
        int wrong = 0, seen = 0;
        // The box keeps its left and top edge and grows by two pixels at the right and bottom
        // only.
        for (int y = e.y; y < e.y + e.height + 2; ++y)
            for (int x = e.x; x < e.x + e.width + 2; ++x) {
                bool covered = false;
                // Boxes are filled in element order, so a later one paints over an earlier one
                // where they overlap; such a pixel is judged only for the last box that holds it.
                for (int j = i + 1; j < kSkinElementCount && !covered; ++j) {
                    const SkinElement& o = s.e[j];
                    covered = x >= o.x && x < o.x + o.width + 2 && y >= o.y && y < o.y + o.height + 2;
                }
                // Key-coloured pixels of the face are cut out of the window, so the screen shows
                // something else there.
                if (covered || !shot.inside(x, y) || s.up.at(x, y) == s.key) continue;
                ++seen;
                wrong += shot.at(x, y) != colours[i];
            }
        EXPECT_EQ(wrong, 0) << kSkinElements[i].name;
        // An element without a visible pixel passes the check above with nothing compared.
        // Counting those that had at least one keeps the whole test from passing that way.
        checked += seen > 0;
    }
    EXPECT_GT(checked, 20);
}

TEST_F(SkinDrawTest, DamagedGeometryDrawsWhatLiesInsideAndNeverCrashes) {
    withTracks();
    for (const char* name : {"damaged\\outside-rectangles", "damaged\\long-position", "damaged\\short-text-font",
                             "damaged\\eq-switch-short"}) {
        use(name);
        SkinPixels s;
        Expected x;
        x.title = "one", x.track = "001", x.time = " 0:00:00";
        EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key, false)) << name;
        note(ENGNOTE_STATE, 3);
        StreamInfo info{4000, 1411, 44100, 1, 1};
        note(ENGNOTE_INFO, WPARAM(heapCopy(&info, sizeof info)));
        note(ENGNOTE_POSITION, 3725);
        note(ENGNOTE_POSITION_SCALED, 12345);
        // Values change, nothing reaches the engine (a seek with nothing open would end the track).
        playerWindow().engine = nullptr;
        // Sweeps a diagonal from (-10, -5), outside the window, to (256, 128) in steps of 7, so
        // the pointer meets sliders wherever the damaged skin has put them.
        for (int px = -10; px < 260; px += 7) trackSliders(px, px / 2);
        playerWindow().engine = engine;
        note(ENGNOTE_STATE, 4);
        // The sweep may have moved any slider. x names only title, track and time, so bands,
        // volume and position must return to the values Expected assumes, which also gives the
        // next skin the same start.
        settings().Active = 0;
        for (int band = 0; band < 8; ++band) eqBands()[band] = 0;
        volumePercent() = 60;
        playback().scaledPosition = 0;
        InvalidateRect(player.hwnd, nullptr, FALSE);
        settle(player.hwnd);
        x.time = " 0:00:00";
        EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key, false)) << name << " after use";
    }
}

// One total over the counters of five GDI kinds and the skin bitmaps; only a comparison of two
// totals taken in the same state says anything.
int liveObjects() {
    int n = 0;
    for (GdiKind k : {GdiKind::Dc, GdiKind::Bitmap, GdiKind::Region, GdiKind::Palette, GdiKind::Brush})
        n += liveGdiObjects(k);
    return n + liveSkinBitmaps();
}

TEST_F(SkinDrawTest, LiveGdiObjectsStayTheSameOverRepaintsAndSkinChanges) {
    withTracks();
    const int before = liveObjects();
    for (int i = 0; i < 1000; ++i) {
        InvalidateRect(player.hwnd, nullptr, FALSE);
        // Paints at once. Without it the invalidations would merge into a single pending repaint
        // and the loop would not exercise 1000 of them.
        UpdateWindow(player.hwnd);
        if (i % 100 == 0) outlineElements();
    }
    settle(player.hwnd);
    EXPECT_EQ(liveObjects(), before) << "1000 repaints";
    for (int i = 0; i < 100; ++i) {
        // The cycle is complete, built-in, provenance, built-in. The last index, 99, is odd, so
        // the run ends on the built-in skin it began with; ending on another could change the
        // count without any object being left over.
        if (i % 2) loadDefaultSkin();
        else loadPlayerSkin(skinFile(i % 4 ? "provenance" : "complete").c_str());
        applySkinChange(player.hwnd);
        UpdateWindow(player.hwnd);
    }
    settle(player.hwnd);
    EXPECT_EQ(liveObjects(), before) << "100 skin changes";
}

// --- regions ----------------------------------------------------------------------------

// Whether each pixel of a w x h area is in the region, as rows of 'o' (in) and 'K' (out).
std::vector<std::string> area(HRGN region, int w, int h) {
    // Every pixel starts as out, so a null region yields rows of nothing but 'K'.
    std::vector<std::string> rows(h, std::string(w, 'K'));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (region && PtInRegion(region, x, y)) rows[y][x] = 'o';
    return rows;
}

// A one-bit bitmap as CreateBitmap takes it (rows padded to 2 bytes); set bits are 'K'.
UniqueBitmap maskBitmap(const std::vector<std::string>& rows) {
    const int w = int(rows[0].size()), h = int(rows.size());
    // Rounds up to whole 16-bit words: 4 pixels take 2 bytes, 21 pixels take (21 + 15) / 16 * 2 =
    // 4. The leftmost pixel is the highest bit, so x = 20 sets 0x08 in the row's third byte. Rows
    // must be non-empty and equally long.
    const int stride = (w + 15) / 16 * 2;
    std::vector<unsigned char> bits(std::size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[y][x] == 'K') bits[std::size_t(y) * stride + x / 8] |= 0x80 >> (x % 8);
    return UniqueBitmap(CreateBitmap(w, h, 1, 1, bits.data()));
}

TEST(Regions, FromColourKeyAndMaskTheWindowTakes) {
    const std::vector<std::vector<std::string>> cases = {
        {"oooo", "oooo"},                                       // no key pixel: no region
        {"KKKKK", "ooooo", "KoKoK"},                             // a row all key, a full row, runs
        {"KKKK", "KKoK", "KKKK"},                                // a single opaque pixel
        {"ooooooooooooooooooooK", "KoooooooooooooooooooK"},     // wider than 2 bytes of mask
    };
    for (const auto& rows : cases) {
        const int w = int(rows[0].size()), h = int(rows.size());
        const bool anyKey = std::any_of(rows.begin(), rows.end(), [](const std::string& r) { return r.find('K') != std::string::npos; });
        // Declared outside the block so that it outlives the decoded image: the region is then
        // read from the bitmap alone.
        SkinBitmap keep;
        {
            DecodedImage image;
            image.width = w, image.height = h;
            for (const std::string& row : rows)
                for (char c : row) image.pixels.push_back(c == 'K' ? 0xFF00FF : 0x336699);
            keep = makeSkinBitmap(image);
        }
        // Without a key pixel the expected result is a null region, not one covering the full
        // rectangle. Otherwise area() must reproduce the input rows exactly.
        UniqueRegion fromKey = regionFromColourKey(keep.get(), 0xFF00FF);
        EXPECT_EQ(bool(fromKey), anyKey) << rows[0];
        if (fromKey) {
            EXPECT_EQ(area(fromKey.get(), w, h), rows) << rows[0];
        }
        UniqueBitmap mask = maskBitmap(rows);
        // The same picture through the other route: set mask bits play the part of the key colour,
        // so both regions have to match the same rows.
        UniqueRegion fromMask = regionFromMask(mask.get());
        EXPECT_EQ(bool(fromMask), anyKey) << rows[0] << " (mask)";
        if (fromMask) {
            EXPECT_EQ(area(fromMask.get(), w, h), rows) << rows[0] << " (mask)";
        }
    }
}

TEST(Regions, TheBuiltInFaceGivesBoundsOf261By181) {
    loadDefaultSkin();
    DecodedImage face;
    ASSERT_TRUE(readSkinBitmap(playerSkin().upBitmap.get(), face));
    RegionData data = regionDataFromColourKey(face.pixels.data(), face.width, face.height, kDefaultTransparentColour);
    ASSERT_TRUE(data);
    std::int32_t bounds[4];
    // The block is laid out as RGNDATA, whose header has four 32-bit fields, 16 bytes, before the
    // bounding rectangle. Its order is left, top, right, bottom, so entries 2 and 3 are the right
    // and bottom edges.
    std::memcpy(bounds, data.block.get() + 16, sizeof bounds);
    EXPECT_EQ(bounds[2], kFaceWidth);
    EXPECT_EQ(bounds[3], kFaceHeight);
    UniqueRegion shape = regionFromColourKey(playerSkin().upBitmap.get(), kDefaultTransparentColour);
    ASSERT_TRUE(shape);
    // Goes beyond the bounds: a pixel must be in the region exactly when its low 24 bits differ
    // from the key. ASSERT stops at the first mismatch instead of reporting one failure per pixel.
    for (int y = 0; y < face.height; ++y)
        for (int x = 0; x < face.width; ++x)
            ASSERT_EQ(!!PtInRegion(shape.get(), x, y), (face.pixels[std::size_t(y) * face.width + x] & 0xFFFFFF) != 0x00FF00)
                << x << "," << y;
}

}  // namespace
}  // namespace quorbel::test
