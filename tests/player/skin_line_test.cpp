// The lines of a skin file: element values, cuts, keys in any case, the key colour,
// and the "NextSkin" and "PlaylistSkin" path rules with the file system replaced.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "player/skin.h"

namespace quorbel {
namespace {

// The hooks are plain functions, so each test steers them through these globals. gExisting is the
// one path that exists, null for none; gRemote is the answer for any root; gAskedRoot keeps the
// last root asked about.
const char* gExisting = nullptr;
bool gRemote = false;
std::string gAskedRoot;

bool fakeExists(const char* path) { return gExisting && std::strcmp(path, gExisting) == 0; }
bool fakeRemote(const char* root) {
    gAskedRoot = root;
    return gRemote;
}
// The program folder ends in a backslash because names are joined straight on to it:
// "sub\other.ini" gives "C:\prog\sub\other.ini".
const SkinPathHooks kHooks{.fileExists = fakeExists, .isRemoteRoot = fakeRemote, .programDirectory = "C:\\prog\\"};

void apply(PlayerSkin& skin, SkinSelection& selection, const std::string& line) {
    applySkinLine(skin, selection, line.data(), line.size(), kHooks);
}

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// Latin-1 text as UTF-16LE with its byte-order mark.
std::string utf16(const std::string& text) {
    // The low byte comes first. A Latin-1 code is its own Unicode code point, so the high byte is
    // 0.
    std::string out = "\xFF\xFE";
    for (char c : text) out += {c, '\0'};
    return out;
}

// values follow the order of the line: x, y, width, height, param, x2, y2, width2, height2.
// Numbers left out of a row are 0, which is also what must be stored for values the line lacks.
struct ElementRow {
    const char* what;
    std::string lines[2];
    int element;
    int values[9];
    std::string tip;
};

TEST(ApplySkinLine, ElementLinesSetAllTenValues) {
    // Numbers are limited twice: 2147483648 saturates at 2147483647 and is then held to 32767. A
    // run of blanks and commas is one gap, so "1 , 2,,3" gives three values. The first text that
    // is no number ends the scan: "12abc,5" gives 12 and the 5 is not read. A tooltip needs nine
    // numbers before it, so "Play" in sixth place is dropped.
    const ElementRow rows[] = {
        {"the full example", {"PlaySwitch=172,23,24,16,0,19,60,24,7,Play"}, kPlaySwitch,
         {172, 23, 24, 16, 0, 19, 60, 24, 7}, "Play"},
        {"fewer values", {"EqSwitch=97,93,17,28"}, kEqSwitch, {97, 93, 17, 28}, ""},
        {"a tooltip after too few numbers", {"PlaySwitch=172,23,24,16,0,Play"}, kPlaySwitch, {172, 23, 24, 16, 0}, ""},
        {"key in other cases", {"eQ8=1,2,3,4,5,6,7,8,9,Tip"}, kEq8, {1, 2, 3, 4, 5, 6, 7, 8, 9}, "Tip"},
        {"blanks and commas", {"VOLUMESLIDER = 1 , 2,,3"}, kVolumeSlider, {1, 2, 3}, ""},
        {"= and , end the tooltip word", {"ExitButton=1,2,3,4,5,6,7,8,9,Tip=more,words"}, kExitButton,
         {1, 2, 3, 4, 5, 6, 7, 8, 9}, "Tip"},
        {"tooltip of 99 characters", {"StopSwitch=1,2,3,4,5,6,7,8,9," + repeat('t', 99)}, kStopSwitch,
         {1, 2, 3, 4, 5, 6, 7, 8, 9}, repeat('t', 99)},
        {"tooltip of 100 characters is cut", {"StopSwitch=1,2,3,4,5,6,7,8,9," + repeat('t', 100) + " x"},
         kStopSwitch, {1, 2, 3, 4, 5, 6, 7, 8, 9}, repeat('t', 99)},
        {"signs and overflow saturate, then hold within 16 bits",
         {"TimeText=-5,+7,2147483648,-2147483649,99999999999999999999,32768,-32769,-0,32767,x"}, kTimeText,
         {-5, 7, 32767, -32768, 32767, 32767, -32768, 0, 32767}, "x"},
        {"a number glued to text ends the scan", {"TrackText=12abc,5"}, kTrackText, {12}, ""},
        {"a lone sign ends the scan", {"TrackText=1,-,5"}, kTrackText, {1}, ""},
        {"no = at all leaves every value 0", {"MoveArea"}, kMoveArea, {}, ""},
        {"an empty value", {"MoveArea="}, kMoveArea, {}, ""},
        {"a repeated key: the later line wins", {"Eq1=1,2,3,4,5", "Eq1=9,8"}, kEq1, {9, 8}, ""},
        {"leading blanks from a native reader", {"   Eq2=4,5"}, kEq1 + 1, {4, 5}, ""},
    };
    for (const ElementRow& row : rows) {
        SCOPED_TRACE(row.what);
        PlayerSkin skin;
        SkinSelection selection;
        // -1 makes a field that the line failed to write stand out from a proper 0. In x it also
        // marks the other elements, which the line must leave alone.
        for (SkinElement& e : skin.elements) e.x = e.param = e.height2 = -1;  // lines must overwrite all
        for (const std::string& line : row.lines)
            if (!line.empty()) apply(skin, selection, line);
        const SkinElement& e = skin.elements[row.element];
        int got[9] = {e.x, e.y, e.width, e.height, e.param, e.x2, e.y2, e.width2, e.height2};
        for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], row.values[i]) << "value " << i;
        EXPECT_EQ(std::string(e.tip), row.tip);
        for (int other = 0; other < kSkinElementCount; ++other)
            if (other != row.element) {
                EXPECT_EQ(skin.elements[other].x, -1) << "element " << other;
            }
    }
}

struct ValueRow {
    const char* what;
    std::string lines[2];
    int role;  // -1: no name expected anywhere
    std::string name;
    unsigned colour;
};

TEST(ApplySkinLine, BitmapNamesAndTheKeyColour) {
    // "BmpQuorbelUp" has 12 characters, so 116 more make a key of 128, and what is left after the
    // cut must not pass for the known key it starts with. Colours are hexadecimal with or without
    // 0x: fourteen digits keep the low 32 bits, 0x0000FF00, while "zz" has no digit and leaves the
    // old value.
    const ValueRow rows[] = {
        {"a bitmap name", {"BmpQuorbelUp=up.bmp"}, kUpBitmap, "up.bmp", 0},
        {"key in capitals, blanks kept", {"BMPQUORBELDOWN=Down Face.bmp"}, kDownBitmap, "Down Face.bmp", 0},
        {"= and , inside a value become blanks", {"BmpTextFont=a,b=c.bmp"}, kTextFont, "a b c.bmp", 0},
        {"no = gives an empty name", {"BmpQuorbelSwitch"}, kSwitchBitmap, "", 0},
        {"an empty value", {"BmpTimeFont="}, kTimeFont, "", 0},
        {"259 characters are kept", {"BmpTrackFont=" + repeat('n', 259)}, kTrackFont, repeat('n', 259), 0},
        {"260 are cut to 259", {"BmpTrackFont=" + repeat('n', 260)}, kTrackFont, repeat('n', 259), 0},
        {"a repeated key: the later line wins", {"BmpQuorbelUp=a.bmp", "bmpquorbelup=b.bmp"}, kUpBitmap, "b.bmp", 0},
        {"a key of 127 characters is no key we know", {repeat('k', 127) + "=x"}, -1, "", 0},
        {"a key of 128 characters is cut, not matched", {"BmpQuorbelUp" + repeat('k', 116) + "=x"}, -1, "", 0},
        {"an unknown key", {"Whatever=1,2"}, -1, "", 0},
        {"colour ff00", {"transparentcolor=ff00"}, -1, "", 0x00FF00},
        {"colour 0xff00", {"TransparentColor=0xff00"}, -1, "", 0x00FF00},
        {"colour FF0000", {"TRANSPARENTCOLOR=FF0000"}, -1, "", 0xFF0000},
        {"colour zz leaves 0", {"transparentcolor=zz"}, -1, "", 0},
        {"colour zz leaves an earlier value", {"transparentcolor=ff", "transparentcolor=zz"}, -1, "", 0xFF},
        {"more than eight digits keep the low 32 bits", {"transparentcolor=0000000000ff00"}, -1, "", 0x00FF00},
        {"colour without =", {"transparentcolor"}, -1, "", 0},
    };
    for (const ValueRow& row : rows) {
        SCOPED_TRACE(row.what);
        PlayerSkin skin;
        SkinSelection selection;
        for (const std::string& line : row.lines)
            if (!line.empty()) apply(skin, selection, line);
        // Role -1 equals no index, so such a row demands that all names stay empty. The other rows
        // also show that no second name was written.
        for (int role = 0; role < kSkinBitmapRoleCount; ++role)
            EXPECT_EQ(std::string(skin.bitmapNames[role]), role == row.role ? row.name : "") << "role " << role;
        EXPECT_EQ(skin.transparentColour, row.colour);
        for (const SkinElement& e : skin.elements) EXPECT_EQ(e.x, 0);
    }
}

struct PathRow {
    const char* what;
    std::string skinPath;
    std::string line;
    const char* existing;
    bool remote;
    bool pinned;
    std::string wantSkinPath;
    int wantNextIsDefault;
    std::string wantPlaylist;
};

TEST(ApplySkinLine, NextSkinAndPlaylistSkinPaths) {
    const std::string a = "C:\\skins\\a.ini";
    // The folder part is 244 characters long. The 34 of the long NextSkin name make 278, and the
    // 30 of the playlist name 274. The NextSkin name would fit behind "C:\prog\", yet the line is
    // dropped and not tried there.
    const std::string longDir = "C:\\" + repeat('d', 240) + "\\a.ini";
    // NextSkin looks beside the current skin by file name alone, without "sub\", and falls back to
    // the program folder with "sub\" kept. PlaylistSkin keeps its folder part and is joined to the
    // skin's folder even if no such file exists. A share stays unchanged when its root is remote;
    // otherwise it is joined with its own backslashes, which gives three in a row.
    const PathRow rows[] = {
        {"default", a, "NextSkin=default", nullptr, false, false, a, 1, ""},
        {"default in capitals", a, "nextskin=DEFAULT", nullptr, false, false, a, 1, ""},
        {"a drive path is used unchanged", a, "NextSkin=D:\\other\\b.ini", nullptr, false, false, "D:\\other\\b.ini",
         0, ""},
        {"beside the current skin when it exists", a, "NextSkin=other.ini", "C:\\skins\\other.ini", false, false,
         "C:\\skins\\other.ini", 0, ""},
        {"else in the program's folder", a, "NextSkin=other.ini", nullptr, false, false, "C:\\prog\\other.ini", 0, ""},
        {"its own folder part is dropped beside the skin", a, "NextSkin=sub\\other.ini", "C:\\skins\\other.ini", false,
         false, "C:\\skins\\other.ini", 0, ""},
        {"and kept in the program's folder", a, "NextSkin=sub\\other.ini", nullptr, false, false,
         "C:\\prog\\sub\\other.ini", 0, ""},
        {"an overlong join is ignored", longDir, "NextSkin=" + repeat('n', 30) + ".ini", nullptr, false, false, longDir,
         1, ""},
        {"an overlong drive path is ignored", a, "NextSkin=D:\\" + repeat('n', 260), nullptr, false, false, a, 1, ""},
        {"a playlist skin beside the skin", a, "PlaylistSkin=pl.zip", nullptr, false, false, a, 1, "C:\\skins\\pl.zip"},
        {"with its folder part", a, "PlaylistSkin=sub\\pl.zip", nullptr, false, false, a, 1, "C:\\skins\\sub\\pl.zip"},
        {"a drive path", a, "PlaylistSkin=E:\\pl.zip", nullptr, false, false, a, 1, "E:\\pl.zip"},
        {"a share on a remote root", a, "PlaylistSkin=\\\\server\\share\\x", nullptr, true, false, a, 1,
         "\\\\server\\share\\x"},
        {"a share on a local root is joined", a, "PlaylistSkin=\\\\server\\share\\x", nullptr, false, false, a, 1,
         "C:\\skins\\\\\\server\\share\\x"},
        {"fewer than four backslashes count as a network path", a, "PlaylistSkin=\\\\a\\b", nullptr, false, false, a, 1,
         "\\\\a\\b"},
        {"pinned: playlist lines are ignored", a, "PlaylistSkin=pl.zip", nullptr, false, true, a, 1, ""},
        {"an overlong playlist join is ignored", longDir, "PlaylistSkin=" + repeat('p', 30), nullptr, false, false,
         longDir, 1, ""},
    };
    for (const PathRow& row : rows) {
        SCOPED_TRACE(row.what);
        PlayerSkin skin;
        SkinSelection selection;
        // skinPath is input and output at once: its folder is where names are looked up, and an
        // accepted NextSkin path overwrites it.
        std::strcpy(selection.skinPath, row.skinPath.c_str());
        selection.nextSkinIsDefault = 1;  // a path line must clear it
        selection.playlistSkinPinned = row.pinned;
        gExisting = row.existing;
        gRemote = row.remote;
        // Cleared for each row, so the root check below cannot pass on an answer left by the row
        // before.
        gAskedRoot.clear();
        apply(skin, selection, row.line);
        EXPECT_EQ(std::string(selection.skinPath), row.wantSkinPath);
        EXPECT_EQ(selection.nextSkinIsDefault, row.wantNextIsDefault);
        EXPECT_EQ(std::string(selection.playlistSkinPath), row.wantPlaylist);
        if (row.line.find("\\\\server") != std::string::npos) {
            // The root handed to the hook runs up to and including the backslash after the share
            // name; the file part is left off.
            EXPECT_EQ(gAskedRoot, "\\\\server\\share\\");
        }
    }
    gExisting = nullptr;
}

TEST(ApplySkinSection, AppliesEveryLineInOrder) {
    // A NUL ends each line and an empty line ends the list. The later BmpQuorbelUp must win, which
    // makes the order visible in the result.
    const char list[] = "BmpQuorbelUp=a.bmp\0PlaySwitch=1,2\0BmpQuorbelUp=b.bmp\0\0";
    PlayerSkin skin;
    SkinSelection selection;
    EXPECT_EQ(applySkinSection(skin, selection, list, sizeof list, kHooks), 3);
    EXPECT_STREQ(skin.bitmapNames[kUpBitmap], "b.bmp");
    EXPECT_EQ(skin.elements[kPlaySwitch].y, 2);
    // A list cut without its final NUL stops at the end of the buffer.
    const char cut[] = {'P', 'l', 'a', 'y', 'S', 'w', 'i', 't', 'c', 'h', '=', '7'};
    // These twelve bytes hold no NUL, so the size passed is what ends the line, and it still
    // counts as one.
    EXPECT_EQ(applySkinSection(skin, selection, cut, sizeof cut, kHooks), 1);
    EXPECT_EQ(skin.elements[kPlaySwitch].x, 7);
}

TEST(SkinLocalName, OnlyNamesInsideTheFolder) {
    // Where the path leads decides, not whether it has "..": "sub/../up.bmp" goes one down and one
    // up and stays inside, "sub\..\..\x" climbs once more and leaves. Names with a colon are
    // refused, be it for a drive or a file stream.
    const struct {
        const char* name;
        bool local;
    } rows[] = {
        {"up.bmp", true},        {"sub\\up.bmp", true},      {"sub/../up.bmp", true},    {".\\up.bmp", true},
        {"..\\up.bmp", false},   {"sub\\..\\..\\x", false},  {"C:\\up.bmp", false},      {"\\up.bmp", false},
        {"/up.bmp", false},      {"\\\\server\\s\\x", false}, {"up.bmp:stream", false},  {"..", false},
    };
    for (const auto& row : rows) EXPECT_EQ(isSkinLocalName(row.name), row.local) << row.name;
}

TEST(ProfileSection, ReadsWhatTheProfileFunctionReturns) {
    // The lists contain NULs, so each string is given its length: 35 is 22 + 6 + 7 for three lines
    // with their NULs. The ; line vanishes but the # line stays, and blanks go around the = but
    // not inside the value. UTF-8 text comes out in Windows-1252, the euro sign as byte 80.
    const struct {
        const char* what;
        std::string file;
        std::string list;
    } rows[] = {
        {"comments, blank lines and blanks around =",
         "[Other]\r\na=1\r\n[Quorbel Skin]\r\n; comment\r\n  PlaySwitch = 172,23 , x \r\n\r\nKey2=\r\n# hash\r\n",
         std::string("PlaySwitch=172,23 , x\0Key2=\0# hash\0", 35)},
        {"a line without = comes back whole", "[quorbel skin]\nBmpQuorbelUp\n=novalue\n",
         std::string("BmpQuorbelUp\0=novalue\0", 22)},
        {"repeated keys stay; a second section of the name is ignored",
         "[Quorbel Skin]\nDup=1\ndup=2\n[Next]\nz=1\n[Quorbel Skin]\nAfter=1\n", std::string("Dup=1\0dup=2\0", 12)},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[Quorbel Skin]\nK=caf\xC3\xA9 \xE2\x82\xAC\n",
         std::string("K=caf\xE9 \x80\0", 9)},
        {"UTF-16 with a byte-order mark", utf16("[Quorbel Skin]\r\nK=caf\xE9\r\n"), std::string("K=caf\xE9\0", 7)},
        {"no section", "[Other]\nK=1\n", ""},
        {"an empty section", "[Quorbel Skin]\n[Other]\nK=1\n", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        char out[256];
        std::size_t n = readProfileSection(reinterpret_cast<const unsigned char*>(row.file.data()), row.file.size(),
                                           kSkinSection, out, sizeof out);
        // n counts the NUL after each line but not the one that closes the list, which is checked
        // next.
        EXPECT_EQ(std::string(out, n), row.list);
        EXPECT_EQ(out[n], '\0');
    }
}

TEST(ProfileSection, ALongSectionIsCutMidLine) {
    std::string file = "[Quorbel Skin]\n";
    // Five-digit numbers keep the lines equal: 10 characters up to the =, 40 x and a NUL make 51
    // bytes, so 800 lines need 40800, more than the buffer holds.
    for (int i = 0; i < 800; ++i) file += "Line" + std::to_string(10000 + i) + "=" + repeat('x', 40) + "\n";
    static char out[kSkinSectionBytes];
    std::size_t n = readProfileSection(reinterpret_cast<const unsigned char*>(file.data()), file.size(), kSkinSection,
                                       out, sizeof out);
    // As under Wine: 32765 bytes, the last line cut, two NULs at the end.
    ASSERT_EQ(n, std::size_t(kSkinSectionBytes - 2));
    EXPECT_EQ(out[n], '\0');
    EXPECT_EQ(out[n + 1], '\0');
    // 642 whole lines take 642 * 51 = 32742 bytes, which leaves 23 of the 32765: the 10 characters
    // of "Line10642=" and 13 x.
    EXPECT_EQ(std::string(out + n - 23, 23), "Line10642=" + repeat('x', 13));
}

}  // namespace
}  // namespace quorbel
