// The player's display rules: slider pixels in both styles' geometry and both directions,
// values from pointer positions (sliders of length 0 included), the glyph cells of the
// time, track, bit-rate and frequency displays, and the title strip's size.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "player/player_state.h"

namespace quorbel {
namespace {

// Checks the arithmetic behind the player's displays on plain data, with tables of rows whose
// names are printed on a failure. The slider tests build rectangles with el, pass trackSliders the
// callbacks of an Actions log, and compare the joined log, so both the values and the order of the
// calls count. playback() and playerDisplay() outlive a single call, so the tests that use
// trackSliders start from resetState. The title tests follow a title from its bytes to characters,
// then to a strip layout, an ink colour and a scroll offset.
SkinElement el(int x, int y, int w, int h, int param, int x2 = 0, int y2 = 0, int w2 = 0, int h2 = 0) {
    SkinElement e;
    e.x = x, e.y = y, e.width = w, e.height = h, e.param = param, e.x2 = x2, e.y2 = y2, e.width2 = w2, e.height2 = h2;
    return e;
}

// A vertical slider (param 1) has its lowest value at the bottom. Volume 50 in a box at 95 of
// length 75 expects 132: half of 75 rounds down to 37, counted from the top. Band values span 255
// steps, so band value 0 also gives 127 * 75 / 255 = 37 and lands on 132.
TEST(PlayerSliders, PixelForValue) {
    const struct {
        const char* name;
        int element;
        SkinElement e;
        // For the position slider the value is itself a pixel count along the box, held to 0 and
        // the length: 116 gives 12 + 116 = 128, and 9999 gives the end, 245. Volume runs from 0 to
        // 100 and bands from -128 to 127.
        int value, pixel;
    } rows[] = {
        {"volume vertical 0", kVolumeSlider, el(84, 95, 9, 75, 1), 0, 170},
        {"volume vertical 50", kVolumeSlider, el(84, 95, 9, 75, 1), 50, 132},
        {"volume vertical 100", kVolumeSlider, el(84, 95, 9, 75, 1), 100, 95},
        {"volume horizontal 0", kVolumeSlider, el(20, 120, 60, 6, 0), 0, 20},
        {"volume horizontal 33", kVolumeSlider, el(20, 120, 60, 6, 0), 33, 39},
        {"volume horizontal 100", kVolumeSlider, el(20, 120, 60, 6, 0), 100, 80},
        {"position horizontal 0", kPositionSlider, el(12, 78, 233, 8, 0), 0, 12},
        {"position horizontal middle", kPositionSlider, el(12, 78, 233, 8, 0), 116, 128},
        {"position horizontal end", kPositionSlider, el(12, 78, 233, 8, 0), 233, 245},
        {"position horizontal beyond", kPositionSlider, el(12, 78, 233, 8, 0), 9999, 245},
        {"position horizontal below", kPositionSlider, el(12, 78, 233, 8, 0), -5, 12},
        {"position vertical 0", kPositionSlider, el(185, 20, 6, 100, 1), 0, 120},
        {"position vertical middle", kPositionSlider, el(185, 20, 6, 100, 1), 50, 70},
        {"position vertical end", kPositionSlider, el(185, 20, 6, 100, 1), 100, 20},
        {"position vertical beyond", kPositionSlider, el(185, 20, 6, 100, 1), INT_MAX, 20},
        {"band vertical -128", kEq1, el(115, 95, 9, 75, 1), -128, 170},
        {"band vertical 0", kEq1 + 3, el(115, 95, 9, 75, 1), 0, 132},
        {"band vertical 127", kEq8, el(115, 95, 9, 75, 1), 127, 95},
        {"band horizontal -128", kEq1, el(10, 0, 51, 5, 0), -128, 10},
        {"band horizontal 0", kEq1, el(10, 0, 51, 5, 0), 0, 35},
        {"band horizontal 127", kEq1, el(10, 0, 51, 5, 0), 127, 61},
        {"volume of length 0", kVolumeSlider, el(84, 95, 9, 0, 1), 50, 95},
    };
    for (const auto& r : rows) EXPECT_EQ(sliderPixel(r.element, r.e, r.value), r.pixel) << r.name;
}

// Records what trackSliders asks for.
struct Actions {
    std::vector<std::string> log;
    SliderActions link{};
    // The lambdas capture nothing and find their log through context. That pointer is this
    // object's address, so a copied Actions would still write into the log of the one it was
    // copied from.
    Actions() {
        link = {
            .context = this,
            .setVolume = [](void* c, int v) { static_cast<Actions*>(c)->log.push_back("volume " + std::to_string(v)); },
            .seek = [](void* c, int n, int d) {
                static_cast<Actions*>(c)->log.push_back("seek " + std::to_string(n) + "/" + std::to_string(d));
            },
            .setBand = [](void* c, int b, int v) {
                static_cast<Actions*>(c)->log.push_back("band" + std::to_string(b) + " " + std::to_string(v));
            },
            .redraw = [](void* c, int i) { static_cast<Actions*>(c)->log.push_back("redraw " + std::to_string(i)); },
        };
    }
    // Joins the calls in the order they came; an empty log gives an empty string, which is how a
    // row says that nothing was called.
    std::string said() const {
        std::string out;
        for (const std::string& s : log) out += (out.empty() ? "" : ", ") + s;
        return out;
    }
};

// Sliders far apart except where a case puts them together.
struct Elements {
    SkinElement e[kSkinElementCount];
    Elements() {
        e[kVolumeSlider] = el(84, 95, 9, 75, 1);
        e[kPositionSlider] = el(12, 78, 233, 8, 0, 1, 100, 10, 8);  // a 10-pixel thumb
        // The boxes are 9 wide and 17 apart, which leaves a gap between neighbours where a pointer
        // belongs to no band.
        for (int b = 0; b < 8; ++b) e[kEq1 + b] = el(115 + 17 * b, 95, 9, 75, 1);
    }
};

// Drag flags and the buffering flag live in these two objects and steer trackSliders, so a
// leftover from one case would change the outcome of the next.
void resetState() {
    playback() = PlaybackState{};
    playerDisplay() = PlayerDisplay{};
}

// On the position slider the value is the offset less half the 10-pixel thumb: 116 - 5 = 111. At
// the left end 4 - 5 falls below 0 and is held there; at the right 244 - 5 = 239 is held to 233.
// The volume at 132 has 38 of its 75 pixels below the pointer, and 38 * 100 / 75 rounds down to
// 50.
TEST(PlayerSliders, PointerGivesValues) {
    const struct {
        const char* name;
        int px, py;
        const char* said;
        // 0 when a slider took the pointer, 1 when none did. The numbers after redraw are element
        // indices: 14 is the volume, 15 the position and 16 onwards the bands.
        int result;
    } rows[] = {
        // The pointer holds the thumb by its middle: the offset less half the thumb.
        {"middle of the position slider", 12 + 116, 80, "seek 111/233, redraw 15", 0},
        {"position slider's left end", 12 + 4, 80, "seek 0/233, redraw 15", 0},
        {"position slider's right end, thumb overhang", 12 + 233 + 11, 80, "seek 233/233, redraw 15", 0},
        {"volume top", 88, 95, "volume 100, redraw 14", 0},
        {"volume middle", 88, 132, "volume 50, redraw 14", 0},
        {"volume below its bottom", 88, 171, "volume 0, redraw 14", 0},
        {"band 1 top", 119, 95, "band0 127, redraw 16", 0},
        {"band 3 bottom", 115 + 34 + 4, 170, "band2 -128, redraw 18", 0},
        {"nothing there", 2, 2, "", 1},
    };
    for (const auto& r : rows) {
        // Each row is a fresh press. Without the reset a volume drag begun by one row would still
        // be held in the next.
        resetState();
        Elements elements;
        Actions a;
        EXPECT_EQ(trackSliders(elements.e, r.px, r.py, a.link), r.result) << r.name;
        EXPECT_EQ(a.said(), r.said) << r.name;
    }
}

TEST(PlayerSliders, BandDraggedOffItsBoxKeepsItsLastValue) {
    resetState();
    Elements elements;
    Actions a;
    // Offset 25 of 75 leaves 50 pixels below the pointer: 50 * 255 / 75 = 170, and 170 - 128 = 42.
    trackSliders(elements.e, 119, 120, a.link);
    // x is 159, one pixel past the right edge of band 3's box (149 + 9 = 158) and short of band
    // 4's at 166.
    trackSliders(elements.e, 119 + 40, 120, a.link);  // beside the box: band 3's gap
    trackSliders(elements.e, 119, 20, a.link);        // above it
    // The two later calls add nothing to the log, not even a redraw, so leaving the box neither
    // resets the band nor moves another one.
    EXPECT_EQ(a.said(), "band0 42, redraw 16");
}

TEST(PlayerSliders, VolumeDragAcrossThePositionSliderDoesNotSeek) {
    resetState();
    Elements elements;
    // The position slider lies across the volume slider's column.
    elements.e[kPositionSlider] = el(60, 120, 100, 8, 0);
    Actions a;
    // The press at offset 5 gives 70 * 100 / 75 = 93; the drag to offset 29 gives 46 * 100 / 75 =
    // 61.
    trackSliders(elements.e, 88, 100, a.link);  // press on the volume
    trackSliders(elements.e, 88, 124, a.link);  // drag down over the position slider
    // The second call still redraws the position slider under the pointer, but no seek goes with
    // it. The log must show both, since a missing redraw would be a change too.
    EXPECT_EQ(a.said(), "volume 93, redraw 14, volume 61, redraw 14, redraw 15");
    EXPECT_EQ(playerDisplay().volumeDragging, 1);
}

// With a length of 0 there is no scale to turn an offset into a value. The slider still counts as
// hit, so the result is 0 and it is redrawn, but setVolume, seek and setBand stay uncalled.
TEST(PlayerSliders, LengthZeroNeverChangesAValue) {
    resetState();
    SkinElement e[kSkinElementCount];
    e[kVolumeSlider] = el(10, 10, 9, 0, 1);
    e[kPositionSlider] = el(50, 50, 0, 8, 0);
    e[kEq1] = el(90, 90, 9, 0, 1);
    Actions a;
    EXPECT_EQ(trackSliders(e, 50, 52, a.link), 0);
    EXPECT_EQ(trackSliders(e, 90, 90, a.link), 0);
    EXPECT_EQ(a.said(), "redraw 15, redraw 16");
    // The volume is pressed last because a volume press can leave volumeDragging set, which would
    // affect the presses after it.
    EXPECT_EQ(trackSliders(e, 10, 10, a.link), 0);
    EXPECT_EQ(a.said(), "redraw 15, redraw 16, redraw 14");
}

TEST(PlayerSliders, NoSeekWhileAStreamBuffers) {
    resetState();
    playback().streamBuffering = 1;
    Elements elements;
    Actions a;
    // The same press without buffering would seek to 88 - 5 = 83 of 233. The redraw stays, so only
    // the command is held back.
    trackSliders(elements.e, 100, 80, a.link);
    EXPECT_EQ(a.said(), "redraw 15");
}

// The bit rate is padded on the left to four characters and grows beyond that when it needs to.
// The frequency is shown in whole thousands, rounded down, so 999 gives 0, while a value of 0
// gives an empty text.
TEST(PlayerTexts, BitrateAndFrequency) {
    const struct {
        int value;
        const char* bitrate;
    } rates[] = {{9, "   9"}, {10, "  10"}, {64, "  64"}, {100, " 100"}, {128, " 128"}, {1411, "1411"},
                 {10000, "10000"}, {-1, "  -1"}, {INT_MIN, "-2147483648"}, {INT_MAX, "2147483647"}};
    for (const auto& r : rates) {
        // INT_MIN takes 11 characters and the terminating null, so kNumberTextChars must be at
        // least 12.
        char text[kNumberTextChars];
        formatBitrate(r.value, text);
        EXPECT_STREQ(text, r.bitrate) << r.value;
    }
    const struct {
        int value;
        // The division is unsigned: -1 becomes 4294967295, and a thousandth of that is 4294967.
        const char* khz;
    } freqs[] = {{44100, "44"}, {8000, "8"}, {0, ""}, {999, "0"}, {-1, "4294967"}};
    for (const auto& f : freqs) {
        char text[kNumberTextChars];
        formatFrequency(f.value, text);
        EXPECT_STREQ(text, f.khz) << f.value;
    }
}

std::string cells(const TimeCells& t) {
    if (!t.shown) return "nothing";
    std::string out;
    // Turns glyph numbers back into readable text, with a space for kNoGlyph. The special glyphs
    // are tested first, because the last branch takes whatever is left as a digit.
    for (int g : t.glyph) out += g == kNoGlyph ? ' ' : g == kTimeColonGlyph ? ':' : g == kTimeMinusGlyph ? '-' : char('0' + g);
    return out;
}

// Remaining time is length less position: 4000 - 3725 = 275 seconds, or 4:35. Past the end it
// stays at zero and keeps its minus sign, and a length of 0 falls back to elapsed time. There is
// one hours cell, so 36061 seconds, 10:01:01, shows a 0 there. With track 0, times under an hour
// are not shown at all.
TEST(PlayerTexts, TimeCells) {
    const struct {
        const char* name;
        int position, length, remaining, track;
        const char* shown;
    } rows[] = {
        {"elapsed", 3725, 4000, 0, 1, " 1:02:05"},
        {"remaining", 3725, 4000, 1, 1, "-0:04:35"},
        {"remaining, unknown length: elapsed", 3725, 0, 1, 1, " 1:02:05"},
        {"remaining, past the end", 4010, 4000, 1, 1, "-0:00:00"},
        {"at the end", 4000, 4000, 1, 1, "-0:00:00"},
        {"ten hours and more wrap the hours cell", 36000 + 61, 0, 0, 1, " 0:01:01"},
        {"no track, under an hour", 59, 0, 0, 0, "nothing"},
        {"no track, over an hour", 3600, 0, 0, 0, " 1:00:00"},
        {"start", 0, 120, 0, 3, " 0:00:00"},
    };
    for (const auto& r : rows) EXPECT_EQ(cells(timeCells(r.position, r.length, r.remaining, r.track)), r.shown) << r.name;
}

// Only the last three digits have cells, so 1234 shows 234 and 1000 shows 000. A glyph number is
// the character code less 32, which puts code 255 at 223, the last of the 224 glyphs.
TEST(PlayerTexts, TrackDigitsAndGlyphs) {
    const struct {
        int n;
        int d[3];
    } rows[] = {{7, {0, 0, 7}}, {1234, {2, 3, 4}}, {1000, {0, 0, 0}}, {42, {0, 4, 2}}};
    for (const auto& r : rows) {
        TrackDigits t = trackDigits(r.n);
        EXPECT_TRUE(t.digit[0] == r.d[0] && t.digit[1] == r.d[1] && t.digit[2] == r.d[2]) << r.n;
    }
    EXPECT_EQ(textGlyph(233), 201);
    EXPECT_EQ(textGlyph('A'), 33);
    EXPECT_EQ(textGlyph(32), 0);
    EXPECT_EQ(textGlyph(9), 0);  // codes below 32 show the blank
    EXPECT_EQ(textGlyph(255), 223);
}

// The layout adds a gap of four glyphs to the title: 24 characters give (24 + 4) * 6 = 168, and
// the strip is twice that. At 23 characters half is 162 but scroll is 0, as the title fits. For
// short titles a lower limit applies: 7 characters would give 66, yet half is 69, half of 23
// cells, and the width is 144, or 24 cells.
TEST(PlayerTitle, StripLayout) {
    const struct {
        const char* name;
        std::int64_t length;
        int w, h, visible;
        int valid, drawn, scroll, half, width;
    } rows[] = {
        {"23 characters stay still", 23, 6, 13, 23, 1, 23, 0, 162, 324},
        {"24 scroll with a period of 28 glyphs", 24, 6, 13, 23, 1, 24, 168, 168, 336},
        {"a short title's strip holds what drawTitle copies", 7, 6, 13, 23, 1, 7, 0, 69, 144},
        {"three characters", 3, 6, 13, 23, 1, 3, 0, 69, 144},
        {"empty", 0, 6, 13, 23, 1, 0, 0, 69, 144},
        {"a long title is cut to fit the bound", 1000000, 6, 13, 23, 1, 26882, 161316, 161316, 322632},
        {"no glyph width", 5, 0, 13, 23, 0, 0, 0, 0, 0},
        {"no glyph height", 5, 6, -1, 23, 0, 0, 0, 0, 0},
        {"glyphs too large for any strip", 5, 32767, 32767, 3, 0, 0, 0, 0, 0},
        {"negative visible count", 5, 6, 13, -4, 1, 5, 54, 54, 108},
    };
    for (const auto& r : rows) {
        TitleStripPlan p = planTitleStrip(r.length, r.w, r.h, r.visible);
        EXPECT_EQ(p.valid, r.valid) << r.name;
        // The layout is compared only when a strip was both expected and planned; a mismatch has
        // already been reported by the line before.
        if (!p.valid || !r.valid) continue;
        EXPECT_EQ(p.layout.length, r.drawn) << r.name;
        EXPECT_EQ(p.layout.scrollWidth, r.scroll) << r.name;
        EXPECT_EQ(p.layout.half, r.half) << r.name;
        EXPECT_EQ(p.layout.width, r.width) << r.name;
        // Widened before the multiplication, so a layout that is far too large fails the
        // comparison and does not overflow int.
        EXPECT_LE(std::int64_t(p.layout.width) * p.layout.height, kMaxTitleStripPixels) << r.name;
    }
}

// A valid sequence becomes one code: CE A3 gives 0x380 + 0x23 = 0x3A3. A byte that belongs to no
// valid sequence is passed on as its own value, so no input is dropped or refused.
TEST(PlayerTitle, CharactersOfATitle) {
    using Codes = std::vector<std::uint32_t>;
    const struct {
        const char* name;
        const char* title;
        bool utf8;
        Codes characters;
        // One character outside the font is enough to make this false. The true rows stay at 0xF6
        // or below; the false rows each hold a code of 0x301 or more.
        bool inTheFont;
    } rows[] = {
        {"ASCII", "Abc", true, {'A', 'b', 'c'}, true},
        {"Latin-1 in UTF-8 is one character each", "Bj\xC3\xB6rk \xC3\xA9", true, {'B', 'j', 0xF6, 'r', 'k', ' ', 0xE9}, true},
        {"the legacy code page: each byte", "Bj\xC3\xB6rk", false, {'B', 'j', 0xC3, 0xB6, 'r', 'k'}, true},
        {"a Windows-1252 byte that starts no sequence stands for itself", "caf\xE9 \x80", true, {'c', 'a', 'f', 0xE9, ' ', 0x80}, true},
        {"Greek", "\xCE\xA3\xCF\x83", true, {0x3A3, 0x3C3}, false},
        {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC", true, {0x65E5, 0x672C}, false},
        {"an emoji is one character", "\xF0\x9F\x8E\xB5!", true, {0x1F3B5, '!'}, false},
        {"a combining accent is a character of its own", "e\xCC\x81", true, {'e', 0x301}, false},
        {"a cut sequence: its bytes stand for themselves", "\xE6\x97", true, {0xE6, 0x97}, true},
        {"an overlong form is no character", "\xC0\xAF\xE0\x80\xAF", true, {0xC0, 0xAF, 0xE0, 0x80, 0xAF}, true},
        {"a surrogate's form is no character", "\xED\xA0\x80", true, {0xED, 0xA0, 0x80}, true},
        {"past U+10FFFF is no character", "\xF4\x90\x80\x80", true, {0xF4, 0x90, 0x80, 0x80}, true},
        {"empty", "", true, {}, true},
    };
    // Starts with leftovers and is reused by the rows, so titleCharacters must replace the
    // contents and not append to them.
    Codes out{1, 2, 3};
    for (const auto& r : rows) {
        titleCharacters(r.title, r.utf8, out);
        EXPECT_EQ(out, r.characters) << r.name;
        EXPECT_EQ(textFontHolds(out), r.inTheFont) << r.name;
    }
}

// Here the gap of 4 * 6 = 24 pixels is added to a measured width: 139 + 24 = 163. Scrolling starts
// when the text is wider than 23 * 6 = 138 pixels or has more than 23 characters. A title over the
// bound is cut to 161295 pixels, since 161295 + 24 = 161319 is half the strip.
TEST(PlayerTitle, SystemFontStripLayout) {
    const struct {
        const char* name;
        std::int64_t length, textWidth;
        int valid, scroll, half, width, drawnWidth;
    } rows[] = {
        {"narrow and short: still", 6, 80, 1, 0, 104, 208, 80},
        {"as wide as the 23 cells: still", 10, 138, 1, 0, 162, 324, 138},
        {"wider than the cells: scrolls with a gap of four glyphs", 10, 139, 1, 163, 163, 326, 139},
        {"more than 23 characters, though narrow: scrolls", 24, 100, 1, 124, 124, 248, 100},
        {"no text at all", 0, 0, 1, 0, 69, 144, 0},
        {"too wide for the bound: cut in pixels", 500000, 5000000, 1, 161319, 161319, 322638, 161295},
    };
    for (const auto& r : rows) {
        TitleStripPlan p = planTextTitleStrip(r.length, r.textWidth, 6, 13, 23);
        EXPECT_EQ(p.valid, r.valid) << r.name;
        if (!p.valid) continue;
        EXPECT_EQ(p.layout.scrollWidth, r.scroll) << r.name;
        EXPECT_EQ(p.layout.half, r.half) << r.name;
        EXPECT_EQ(p.layout.width, r.width) << r.name;
        EXPECT_EQ(p.layout.textWidth, r.drawnWidth) << r.name;
        EXPECT_LE(std::int64_t(p.layout.width) * p.layout.height, kMaxTitleStripPixels) << r.name;
    }
    // A missing glyph width or height gives no plan, even though the text's own width is known.
    EXPECT_EQ(planTextTitleStrip(3, 20, 0, 13, 23).valid, 0);
    EXPECT_EQ(planTextTitleStrip(3, 20, 6, 0, 23).valid, 0);
    // The glyph font's strip covers its characters' cells.
    EXPECT_EQ(planTitleStrip(24, 6, 13, 23).layout.textWidth, 144);
}

// A font strip of 224 glyphs 2 x 2: the blank glyph and the letters on background b,
// letter pixels in ink i (and one stray pixel in s).
std::vector<std::uint32_t> fontStrip(std::uint32_t b, std::uint32_t i, std::uint32_t s) {
    // Laid out row by row, 448 pixels to a row, with glyph n starting at column 2 * n.
    std::vector<std::uint32_t> px(224 * 2 * 2, b);
    for (int code = 'A'; code <= 'Z'; ++code) px[std::size_t(code - 32) * 2] = i;
    // The digit 0 is glyph 16, so this is the right-hand pixel of its second row. It is no letter
    // and must not count as ink.
    px[std::size_t('0' - 32) * 2 + 448 + 1] = s;
    return px;
}

TEST(PlayerTitle, InkOfTheTextFont) {
    EXPECT_EQ(textFontInk(fontStrip(0x000000, 0x00FF00, 0xFF0000).data(), 448, 2, 2), 0x00FF00u);
    EXPECT_EQ(textFontInk(fontStrip(0x102030, 0xE0E0E0, 0x000000).data(), 448, 2, 2), 0xE0E0E0u);
    // No letter stands out from the blank: whatever stands out from the background.
    EXPECT_EQ(textFontInk(fontStrip(0x000000, 0x000000, 0x000000).data(), 448, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(textFontInk(fontStrip(0xF0F0F0, 0xF0F0F0, 0xF0F0F0).data(), 448, 2, 2), 0x000000u);
    // A strip too short for the letters, and none at all.
    const std::vector<std::uint32_t> narrow(40 * 2, 0x000000);
    // 40 pixels hold 20 glyphs, but the letter A is glyph 33, so no letter can be read.
    EXPECT_EQ(textFontInk(narrow.data(), 40, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(textFontInk(nullptr, 0, 0, 6), 0xFFFFFFu);
}

TEST(PlayerTitle, ScrollWrapsAfterTheScrollWidth) {
    EXPECT_EQ(advanceTitleScroll(0, 0), 0);
    // An offset left from a title that scrolled goes back to 0 once the width is 0.
    EXPECT_EQ(advanceTitleScroll(7, 0), 0);
    EXPECT_EQ(advanceTitleScroll(0, 168), 1);
    // The offset does reach the full width, which shows the same picture as 0. The step after it
    // is therefore 1, as going to 0 would show that picture twice.
    EXPECT_EQ(advanceTitleScroll(167, 168), 168);
    EXPECT_EQ(advanceTitleScroll(168, 168), 1);
}

}  // namespace
}  // namespace quorbel
