// "Skin.def" read into its description: the built-in definition field by field, the
// format's edge cases and malformed lines, as tables.
#include "playlist_window/skin_definition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "playlist_window/skin_archive.h"

namespace quorbel {
namespace {

// Runs skin definition text through parseSkinDescription and compares the SkinDescription it
// returns with expected values. The built-in definition comes out of a zip fixture by way of
// SkinArchive and is checked field by field; the remaining cases are short strings built around
// one rule of the format. Every call yields a new description, so a case starts from the parser's
// own initial values and inherits nothing from the case before. Those initial values matter when
// reading the expectations, because a line that is ignored leaves them in place while a line with
// a bad value may set something else.
SkinDescription parse(const std::string& text) {
    return parseSkinDescription(text.data(), text.size());
}

// The fixtures folder comes from QUORBEL_FIXTURES, or else is build/fixtures below the working
// directory. If the entry cannot be read the result is an empty string, which the caller has to
// check.
std::string builtinDefinition() {
    const char* dir = std::getenv("QUORBEL_FIXTURES");
    std::ifstream in(std::string(dir ? dir : "build/fixtures") + "/archives/builtin.zip", std::ios::binary);
    std::vector<unsigned char> zip((std::istreambuf_iterator<char>(in)), {});
    SkinArchive* archive = scanSkinArchive(zip.data(), zip.size());
    unsigned char* bytes = nullptr;
    std::uint32_t length = 0;
    std::string text;
    // Copied by length, so the text does not depend on a terminator, and copied before the entry's
    // buffer is released two lines below.
    if (readArchiveEntry(archive, "Skin.def", &bytes, &length)) text.assign(reinterpret_cast<char*>(bytes), length);
    freeArchiveBuffer(bytes);
    closeSkinArchive(archive);
    return text;
}

TEST(SkinDefinition, TheBuiltInDefinition) {
    std::string text = builtinDefinition();
    // Stops here when the fixture was not read; otherwise the expectations below would fail one
    // after another and look like parser errors.
    ASSERT_FALSE(text.empty());
    SkinDescription d = parse(text);
    EXPECT_EQ(d.version, 200u);
    // This colour reads the same with red and blue swapped, so it says nothing about byte order;
    // the #FF0000 case in EdgeCases settles that.
    EXPECT_EQ(d.maskColour, 0xFF00FFu);
    EXPECT_TRUE(d.hasFont);
    EXPECT_EQ(d.fontFace, "Arial");
    EXPECT_EQ(d.minWidth, 400);
    EXPECT_EQ(d.minHeight, 200);
    // Stored order differs from the order in the text, which is left, right, top, bottom: these
    // borders are written 8, 8, 32, 8.
    const std::int32_t borders[4] = {8, 32, 8, 8};  // left, top, right, bottom
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.listBorders[i], borders[i]) << i;
    EXPECT_EQ(d.textColour, 0x9CFEFCu);
    EXPECT_EQ(d.selectedColour, 0x9CFEFCu);
    EXPECT_EQ(d.playingColour, 0xFFFFFFu);
    EXPECT_EQ(d.headerTextColour, 0x9CFEFCu);

    // Expected margins in the order they are stored: left, top, right, bottom.
    struct Tiled {
        TiledElement element;
        const char* bitmap;
        std::int32_t l, t, r, b;
    };
    // Bitmap names are compared letter for letter, so a spelling such as HScollBar has to match
    // the definition as it stands.
    const Tiled tiled[] = {
        {kTiledBackground, "Playlist.bmp", 48, 16, 8, 8},
        {kTiledListBackground, "Playlist_ListBk.bmp", 4, 4, 4, 4},
        {kTiledHeaderUp, "Playlist_Header.bmp", 4, 4, 4, 4},
        {kTiledHeaderDown, "Playlist_HeaderDown.bmp", 4, 4, 4, 4},
        {kTiledSelection, "Playlist_Selection.bmp", 2, 2, 2, 2},
        {kTiledFocus, "Playlist_Focus.bmp", 1, 1, 1, 1},
        {kTiledHScrollBackground, "Playlist_HScrollBK.bmp", 0, 0, 0, 0},
        {kTiledHTrackerUp, "Playlist_HScollBar_Up.bmp", 8, 0, 8, 0},
        {kTiledHTrackerDown, "Playlist_HScollBar_Dn.bmp", 8, 0, 8, 0},
        {kTiledVScrollBackground, "Playlist_VScrollBK.bmp", 0, 0, 0, 0},
        {kTiledVTrackerUp, "Playlist_VScollBar_Up.bmp", 0, 8, 0, 8},
        {kTiledVTrackerDown, "Playlist_VScollBar_Dn.bmp", 0, 8, 0, 8},
    };
    for (const Tiled& t : tiled) {
        // Looked up by element, so the order of the table's rows is free.
        const TiledLine& line = d.tiled[t.element];
        SCOPED_TRACE(t.bitmap);
        // The two scroll backgrounds have four zero margins, so their margins alone could not show
        // that the line was read.
        EXPECT_TRUE(line.set);
        EXPECT_EQ(line.bitmap, t.bitmap);
        EXPECT_EQ(line.margins[0], t.l);
        EXPECT_EQ(line.margins[1], t.t);
        EXPECT_EQ(line.margins[2], t.r);
        EXPECT_EQ(line.margins[3], t.b);
    }
    // The order must follow the scroll button indices: the loop below uses the same index on both
    // sides.
    const char* buttons[] = {"Playlist_ScrollButton_L.bmp", "Playlist_ScrollButton_R.bmp",
                             "Playlist_ScrollButton_U.bmp", "Playlist_ScrollButton_D.bmp"};
    for (int i = 0; i < kScrollButtonCount; ++i) EXPECT_EQ(d.scrollButtons[i], buttons[i]);

    struct Verb {
        const char* name;
        const char* bitmap;
        std::int32_t x, y;
        std::uint32_t align;
    };
    // Rows stand in file order, because the loop below pairs them with the parsed verbs by
    // position.
    const Verb verbs[] = {
        {"PlaylistMinimise", "Playlist_Button_Min.bmp", 30, 0, ALIGN_RIGHT | ALIGN_TOP},
        {"PlaylistMaximise", "Playlist_Button_Max.bmp", 18, 0, ALIGN_RIGHT | ALIGN_TOP},
        {"TogglePlaylistWindow", "Playlist_Button_Close.bmp", 6, 0, ALIGN_RIGHT | ALIGN_TOP},
        {"OpenFile", "Playlist_Button_Load.bmp", 10, 15, ALIGN_LEFT | ALIGN_TOP},
        {"AddFile", "Playlist_Button_Add.bmp", 65, 15, ALIGN_LEFT | ALIGN_TOP},
        {"SavePlaylist", "Playlist_Button_Save.bmp", 120, 15, ALIGN_LEFT | ALIGN_TOP},
        {"AddDirectory", "Playlist_Button_AddDir.bmp", 175, 15, ALIGN_LEFT | ALIGN_TOP},
        {"PlaylistClearAll", "Playlist_Button_Clear.bmp", 230, 15, ALIGN_LEFT | ALIGN_TOP},
        {"PlaylistClearSelected", "Playlist_Button_ClearSel.bmp", 285, 15, ALIGN_LEFT | ALIGN_TOP},
        {"PlaylistShuffle", "Playlist_Button_Shuffle.bmp", 340, 15, ALIGN_LEFT | ALIGN_TOP},
    };
    // An assertion that ends the test, because the loop runs to d.verbs.size() and a surplus verb
    // would index past the table.
    ASSERT_EQ(d.verbs.size(), std::size(verbs));
    for (std::size_t i = 0; i < d.verbs.size(); ++i) {
        SCOPED_TRACE(verbs[i].name);
        EXPECT_EQ(d.verbs[i].name, verbs[i].name);
        EXPECT_EQ(d.verbs[i].bitmap, verbs[i].bitmap);
        EXPECT_EQ(d.verbs[i].states, 3);
        EXPECT_EQ(d.verbs[i].x, verbs[i].x);
        EXPECT_EQ(d.verbs[i].y, verbs[i].y);
        EXPECT_EQ(d.verbs[i].alignFlags, verbs[i].align);
    }
    ASSERT_EQ(d.indicators.size(), 1u);
    EXPECT_EQ(d.indicators[0].name, "Status");
    const std::int32_t numbers[4] = {395, 15, 10, 16};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.indicators[0].numbers[i], numbers[i]);
    EXPECT_EQ(d.indicators[0].alignFlags, ALIGN_LEFT | ALIGN_RIGHT | ALIGN_TOP);
}

TEST(SkinDefinition, EdgeCases) {
    // Four different numbers, so that a swap of two sides shows: the second number in the text is
    // the right border and lands at index 2, the third is the top and lands at index 1.
    SkinDescription d = parse("define Playlist_ListBorders=\"1, 2, 3, 4\"\n");
    EXPECT_EQ(d.listBorders[0], 1);  // left
    EXPECT_EQ(d.listBorders[2], 2);  // right
    EXPECT_EQ(d.listBorders[1], 3);  // top
    EXPECT_EQ(d.listBorders[3], 4);  // bottom
    // Three numbers are not enough, and the line then sets no border at all instead of the first
    // three.
    d = parse("define Playlist_ListBorders=\"1, 2, 3\"");
    for (int v : d.listBorders) EXPECT_EQ(v, 0);
    // One number is not a size, and both dimensions become 400 x 200; the 500 is not kept. This
    // fallback is not the initial value: without a usable line minWidth stays 0, as the table in
    // the next test shows.
    d = parse("define Playlist_MinSize=\"500\"");
    EXPECT_EQ(d.minWidth, 400);
    EXPECT_EQ(d.minHeight, 200);
    // The text is red, green, blue, but red ends up in the lowest byte, as in a Windows COLORREF:
    // #FF0000 becomes 0x0000FF.
    d = parse("define Transparent_MaskColour=\"#FF0000\"");
    EXPECT_EQ(d.maskColour, 0x0000FFu);
    // A value that is no colour resets the field to 0; it does not leave the green of the earlier
    // line.
    d = parse("define Transparent_MaskColour=\"#00FF00\"\ndefine Transparent_MaskColour=\"red\"");
    EXPECT_EQ(d.maskColour, 0u);
    d = parse("define Playlist_Font=\"Arial\"\ndefine Playlist_Font=\"Courier New\"");
    EXPECT_EQ(d.fontFace, "Courier New");
    // A face name that is too long is cut to kSkinFontFaceMax characters, not refused.
    d = parse("define Playlist_Font=\"" + std::string(60, 'F') + "\"");
    EXPECT_EQ(d.fontFace, std::string(kSkinFontFaceMax, 'F'));
    d = parse("buttondraw VScrollBar_Up, \"u.bmp\", 3State");
    EXPECT_EQ(d.scrollButtons[kButtonVUp], "u.bmp");
    // The keyword must start the line. With blanks before it the line is ignored, and the version
    // keeps its initial 0.
    d = parse("   define QuorbelSkinVersion=\"7\"");
    EXPECT_EQ(d.version, 0u);
    // Four rules at once: the keyword's case does not matter, a lone CR ends a line, an unknown
    // name is passed over, and a line starting with # does not count, or the version would be 8.
    d = parse("DEFINE QuorbelSkinVersion=\"7\"\rdefine Playlist_HotItem_Seq=\"x.bmp\"\r\n\r\n# define QuorbelSkinVersion=\"8\"");
    EXPECT_EQ(d.version, 7u);
    d = parse(
        "addplaylistverb A, \"a.bmp\", 3State, 1, 2, \"ALIGN_LEFT\"\n"
        "addplaylistverb B, \"b.bmp\", 2State, 3, 4, \"ALIGN_TOP\"");
    ASSERT_EQ(d.verbs.size(), 2u);
    EXPECT_EQ(d.verbs[1].name, "B");  // file order here; the record puts the last first
    EXPECT_EQ(d.verbs[1].states, 2);
    // The state field holds at most 12 characters: a 13th makes the line no verb.
    d = parse("addplaylistverb A, \"a.bmp\", " + std::string(12, 'S') + ", 1, 2, \"ALIGN_LEFT\"");
    // The field is twelve letters without a digit, so only its length decides whether the line is
    // taken.
    EXPECT_EQ(d.verbs.size(), 1u);
    d = parse("addplaylistverb A, \"a.bmp\", " + std::string(13, 'S') + ", 1, 2, \"ALIGN_LEFT\"");
    EXPECT_EQ(d.verbs.size(), 0u);

    struct Align {
        const char* text;
        std::uint32_t flags;
    };
    // Blanks around the bar are optional and case is ignored. An unknown word adds no flag but
    // leaves its neighbours in force, so ALIGN_MIDDLE | ALIGN_TOP gives ALIGN_TOP alone.
    const Align aligns[] = {
        {"ALIGN_LEFT | ALIGN_RIGHT | ALIGN_TOP", 7}, {"ALIGN_LEFT|ALIGN_RIGHT|ALIGN_TOP", 7},
        {"align_bottom", ALIGN_BOTTOM},            {"", 0},
        {"ALIGN_MIDDLE | ALIGN_TOP", ALIGN_TOP},   {" | | ", 0},
    };
    for (const Align& a : aligns) EXPECT_EQ(parseAlignFlags(a.text), a.flags) << a.text;
}

TEST(SkinDefinition, MalformedLinesChangeNothingAndNeverReadPastTheText) {
    struct Row {
        const char* what;
        std::string text;
        std::int32_t minWidth;  // 0 when the line must have no effect
    };
    // Three outcomes: 640 for a line that was taken, 400 for a size whose numbers do not fit, 0
    // for an ignored line. "640, 480" is 8 characters, so 121 more make 129, and the cut loses
    // just one x. In the long row, "define " and 500 blanks fill 507 characters, so the value lies
    // beyond the 511th. The garbage row gives its length because a zero byte would otherwise end
    // the literal.
    const Row rows[] = {
        {"well formed", "define Playlist_MinSize=\"640, 480\"", 640},
        {"no final break, CR only", "\r\rdefine Playlist_MinSize=\"640, 480\"", 640},
        {"LF only", "\n\ndefine Playlist_MinSize=\"640, 480\"\n", 640},
        {"the keyword alone", "define", 0},
        {"the keyword and a blank", "define ", 0},
        {"indented", " define Playlist_MinSize=\"640, 480\"", 0},
        {"beyond int32", "define Playlist_MinSize=\"2147483648, 480\"", 400},
        {"below int32", "define Playlist_MinSize=\"-2147483649, 480\"", 400},
        {"int32's least", "define Playlist_MinSize=\"-2147483648, 480\"", INT32_MIN},
        {"a 129-character value is cut to 128", "define Playlist_MinSize=\"640, 480" + std::string(121, 'x') + "\"", 640},
        {"a 600-character line", "define Playlist_MinSize=\"640, 480\"" + std::string(600, 'x'), 640},
        {"the value past the 511th character", std::string(480, ' ') + "\ndefine " + std::string(500, ' ') +
                                                   "Playlist_MinSize=\"640, 480\"",
         0},
        {"binary garbage", std::string("\x01\x02\xff\xfe define\0 \x80", 12), 0},
        {"an empty quoted value", "define Playlist_MinSize=\"\"", 0},
        {"a name of other characters", "define Playlist-MinSize=\"640, 480\"", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A copy without a terminator, so ASan reports any read past the text.
        std::vector<char> exact(r.text.begin(), r.text.end());
        SkinDescription d = parseSkinDescription(exact.data(), exact.size());
        EXPECT_EQ(d.minWidth, r.minWidth);
    }
    // A missing closing quote still gives the value, as the format reads it.
    SkinDescription d = parse("tileddraw Playlist_Focus, \"f.bmp, 1, 1, 1, 1");
    // Without the closing quote the four margins stand inside the quoted text, and the element is
    // not set.
    EXPECT_FALSE(d.tiled[kTiledFocus].set);
    d = parse("define Playlist_Font=\"Arial");
    EXPECT_EQ(d.fontFace, "Arial");
    // 4294967296 is 2^32, one more than 32 bits hold; a single number out of range drops the whole
    // indicator.
    d = parse("addplaylistindicator Status, 395, 15, 10, 4294967296, \"ALIGN_TOP\"");
    EXPECT_TRUE(d.indicators.empty());
    d = parse("define QuorbelSkinVersion=\"4294967295\"");
    EXPECT_EQ(d.version, 4294967295u);
    // The value above is the largest the unsigned version holds. One more gives 0, the same as a
    // text with no version line.
    d = parse("define QuorbelSkinVersion=\"4294967296\"");
    EXPECT_EQ(d.version, 0u);
}

}  // namespace
}  // namespace quorbel
