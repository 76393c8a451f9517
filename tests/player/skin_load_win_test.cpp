// Player skins loaded under Wine from fixture folders: the complete skin in three bit
// depths, the damaged ones falling back to the built-in skin, switching and the Skin menu.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "player/player_link.h"
#include "player/skin.h"
#include "player/skin_bitmap_win.h"
#include "player/skin_list.h"
#include "player/skin_loader.h"
#include "player/skin_menu_win.h"

namespace quorbel {
namespace {

// Holds copies rather than the pointers it was given, so the texts can be checked after the call
// that showed them has returned.
struct Shown {
    std::string text, caption;
};
std::vector<Shown> gShown;
// Stands in for the message box: nothing waits for a click, and tests can count the messages and
// compare them.
void record(const char* text, const char* caption) { gShown.push_back({text, caption}); }

// getenv returns null for an unset variable, and a std::string must not be built from null. The
// empty result is what SetUp tests for.
std::string fixtures() {
    const char* f = std::getenv("QUORBEL_FIXTURES");
    return f ? f : "";
}
// The result ends in a backslash, so callers append a file name directly. Expected messages rely
// on this too when they show a folder with no file name after it.
std::string skinFolder(const std::string& name) { return fixtures() + "\\skins\\" + name + "\\"; }
std::string damagedFolder(const std::string& name) { return skinFolder("damaged\\" + name); }

// A file that cannot be opened gives an empty vector. The stream buffer iterator is used because
// it keeps whitespace bytes, which formatted reading would skip.
std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

// Raw "P6" pixels as 0x00RRGGBB.
DecodedImage readPpm(const std::string& path) {
    std::vector<unsigned char> bytes = readFile(path);
    DecodedImage image;
    // Starts after the two letters of "P6" and the one separator that follows them.
    std::size_t at = 3;
    // Reads one decimal number and then steps over exactly one separator. Skipping a run of
    // whitespace would be wrong after the last header number, because the first pixel byte may
    // itself have a whitespace value.
    auto number = [&] {
        int n = 0;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') n = n * 10 + (bytes[at++] - '0');
        ++at;
        return n;
    };
    image.width = number();
    image.height = number();
    // The maximum sample value is read only to move past it, which leaves `at` on the first pixel
    // byte.
    number();
    // Stops at the last whole group of three bytes. Bytes 12 34 56 (hex) become 0x00123456, and an
    // empty file yields a 0 by 0 image without pixels.
    for (std::size_t i = 0; at + 3 * i + 2 < bytes.size(); ++i)
        image.pixels.push_back(std::uint32_t(bytes[at + 3 * i]) << 16 | std::uint32_t(bytes[at + 3 * i + 1]) << 8 |
                               bytes[at + 3 * i + 2]);
    return image;
}

// A role without a bitmap gives an empty image, so a comparison fails with a message instead of
// following a null pointer.
DecodedImage pixelsOf(int role) {
    DecodedImage image;
    if (skinBitmap(playerSkin(), role)) readSkinBitmap(skinBitmap(playerSkin(), role).get(), image);
    return image;
}

// Compares the current skin with the kSkinElements table, field by field, and requires empty
// tooltips. The colour, the presence of a bitmap for each role and the face width then show that
// the bitmaps were replaced along with the layout.
void expectBuiltInSkin() {
    const PlayerSkin& skin = playerSkin();
    for (int i = 0; i < kSkinElementCount; ++i) {
        const SkinElementDefault& d = kSkinElements[i];
        const SkinElement& e = skin.elements[i];
        EXPECT_TRUE(e.x == d.x && e.y == d.y && e.width == d.width && e.height == d.height && e.param == d.param &&
                    e.x2 == d.x2 && e.y2 == d.y2 && e.width2 == d.width2 && e.height2 == d.height2 && !e.tip[0])
            << d.name;
    }
    EXPECT_EQ(skin.transparentColour, 0x00FF00u);
    for (int role = 0; role < kSkinBitmapRoleCount; ++role) EXPECT_TRUE(skinBitmap(skin, role)) << "role " << role;
    EXPECT_EQ(pixelsOf(kUpBitmap).width, kFaceWidth);
}

// snprintf cuts a path that does not fit in kPathChars and still terminates it.
void setSkinPath(const std::string& path) { std::snprintf(skinSelection().skinPath, kPathChars, "%s", path.c_str()); }

// Loads a file skin as the next-skin command does; 1 when it loaded.
int switchTo(const std::string& path) {
    setSkinPath(path);
    // A skin loaded earlier may have set this flag, and then the switch would go to the built-in
    // skin instead of the path just stored.
    skinSelection().nextSkinIsDefault = 0;
    return switchPlayerSkin();
}

class SkinLoad : public testing::Test {
protected:
    // The list, the selection and the current skin are shared by the whole process, so they are
    // reset before each test. The recorder goes in before loadDefaultSkin so that no real box can
    // appear, and gShown is cleared last so that a test counts only its own messages.
    void SetUp() override {
        ASSERT_FALSE(fixtures().empty()) << "QUORBEL_FIXTURES not set";
        setSkinMessageFunction(record);
        skinList() = SkinList{};
        skinSelection() = SkinSelection{};
        loadDefaultSkin();
        gShown.clear();
    }
    // Null brings back the real message box. This also runs when the assertion in SetUp fails.
    void TearDown() override { setSkinMessageFunction(nullptr); }
};

// The nine values are x, y, width, height, param, x2, y2, width2, height2, in the same order as
// the `got` arrays in the tests.
struct ExpectedElement {
    int values[9];
    std::string tip;
};

// Reading stops at the first line that does not parse, and a missing file gives an empty list. The
// caller's size check turns both into a failure.
std::vector<ExpectedElement> expectedElements() {
    std::ifstream f(fixtures() + "\\skins\\expected-elements.txt");
    std::vector<ExpectedElement> out;
    ExpectedElement e;
    while (f >> e.values[0] >> e.values[1] >> e.values[2] >> e.values[3] >> e.values[4] >> e.values[5] >>
           e.values[6] >> e.values[7] >> e.values[8] >> e.tip) {
        // Formatted reading cannot return an empty word, so a lone "-" stands for an empty
        // tooltip.
        if (e.tip == "-") e.tip.clear();
        out.push_back(e);
    }
    return out;
}

TEST_F(SkinLoad, TheCompleteSkinInEveryBitDepth) {
    // The index is the role number, so this order must match the role constants.
    const char* roleFiles[kSkinBitmapRoleCount] = {"up", "down", "switch", "time", "track", "text"};
    std::vector<ExpectedElement> expected = expectedElements();
    ASSERT_EQ(expected.size(), std::size_t(kSkinElementCount));
    // One table of elements serves all three folders, because only the bitmaps' depth differs. The
    // expected pixels come from each folder's own .ppm files.
    for (const char* folder : {"complete", "complete8", "complete16"}) {
        SCOPED_TRACE(folder);
        std::string path = skinFolder(folder) + "skin.ini";
        ASSERT_EQ(switchTo(path), 1);
        EXPECT_TRUE(gShown.empty());
        EXPECT_EQ(skinSelection().useDefaultSkin, 0);
        const PlayerSkin& skin = playerSkin();
        for (int i = 0; i < kSkinElementCount; ++i) {
            const SkinElement& e = skin.elements[i];
            int got[9] = {e.x, e.y, e.width, e.height, e.param, e.x2, e.y2, e.width2, e.height2};
            for (int v = 0; v < 9; ++v) EXPECT_EQ(got[v], expected[i].values[v]) << kSkinElements[i].name << " " << v;
            EXPECT_EQ(std::string(e.tip), expected[i].tip) << kSkinElements[i].name;
        }
        EXPECT_EQ(skin.transparentColour, 0xFF00FFu);
        for (int role = 0; role < kSkinBitmapRoleCount; ++role) {
            EXPECT_EQ(std::string(skin.bitmapNames[role]), std::string(roleFiles[role]) + ".bmp");
            DecodedImage want = readPpm(skinFolder(folder) + roleFiles[role] + ".ppm");
            DecodedImage got = pixelsOf(role);
            EXPECT_EQ(got.width, want.width) << roleFiles[role];
            EXPECT_EQ(got.height, want.height) << roleFiles[role];
            EXPECT_TRUE(got.pixels == want.pixels) << roleFiles[role];
        }
        // Remembered (newest last, before "Default") and checked in the Skin submenu.
        const SkinMenuItem& newest = skinList().items[skinList().items.size() - 2];
        EXPECT_EQ(newest.text, path);
        EXPECT_TRUE(newest.checked);
    }
}

// Runs every row from the state the previous one left behind, so it also shows that a failed load
// does not spoil the next one. Rows with a text must fail with exactly that message, and rows
// without one must load silently.
TEST_F(SkinLoad, DamagedSkinsGetTheirMessageAndTheBuiltInSkin) {
    const std::string bitmaps = "Can't load bitmaps!\n";
    struct Row {
        std::string folder;  // "" for an empty skin path
        std::string file;
        std::string text;    // "" when the skin loads without a message
        std::string caption;
    };
    auto dir = damagedFolder;
    const std::string noIni = dir("no-section") + "absent.ini";
    // The bitmap message lists one line per bitmap that failed, as folder plus name. A missing
    // name leaves the bare folder, so the section-too-long row, where all six names are lost,
    // repeats its folder six times.
    const Row rows[] = {
        {"", "", "No Skin file selected!", "Error"},
        {"no-section", "skin.ini", "Not a valid Quorbel Skin file: " + dir("no-section") + "skin.ini", "error"},
        {"empty-section", "skin.ini", "Not a valid Quorbel Skin file: " + dir("empty-section") + "skin.ini", "error"},
        {"no-section", "absent.ini", "Not a valid Quorbel Skin file: " + noIni, "error"},
        {"no-switch-key", "skin.ini", bitmaps + dir("no-switch-key") + "\n", "error"},
        {"missing-file", "skin.ini", bitmaps + dir("missing-file") + "missing.bmp\n", "error"},
        {"truncated", "skin.ini", bitmaps + dir("truncated") + "down.bmp\n", "error"},
        {"header-only", "skin.ini", bitmaps + dir("header-only") + "time.bmp\n", "error"},
        {"zero-length", "skin.ini", bitmaps + dir("zero-length") + "track.bmp\n", "error"},
        {"odd-depth", "skin.ini", bitmaps + dir("odd-depth") + "up.bmp\n", "error"},
        {"offset-past-end", "skin.ini", bitmaps + dir("offset-past-end") + "up.bmp\n", "error"},
        {"png-named-bmp", "skin.ini", bitmaps + dir("png-named-bmp") + "switch.bmp\n", "error"},
        {"overlong-name", "skin.ini", bitmaps + dir("overlong-name") + std::string(259, 'n') + "\n", "error"},
        {"dot-dot-name", "skin.ini", bitmaps + dir("dot-dot-name") + "..\\missing-file\\down.bmp\n", "error"},
        {"section-too-long", "skin.ini",
         bitmaps + dir("section-too-long") + "\n" + dir("section-too-long") + "\n" + dir("section-too-long") + "\n" +
             dir("section-too-long") + "\n" + dir("section-too-long") + "\n" + dir("section-too-long") + "\n",
         "error"},
        {"outside-rectangles", "skin.ini", "", ""},
        {"overlong-texts", "skin.ini", "", ""},
        {"subfolder-name", "skin.ini", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder + "\\" + row.file);
        gShown.clear();
        // The empty row has to pass a truly empty path; joining would give the damaged folder
        // itself.
        std::string path = row.folder.empty() ? "" : dir(row.folder) + row.file;
        int loaded = switchTo(path);
        if (row.text.empty()) {
            EXPECT_EQ(loaded, 1);
            // The streamed part is evaluated only when the check fails, so gShown[0] is not
            // touched while the list is empty.
            EXPECT_TRUE(gShown.empty()) << gShown[0].text;
            continue;
        }
        EXPECT_EQ(loaded, 0);
        // Must be an assertion that stops the test, because the lines below read gShown[0].
        ASSERT_EQ(gShown.size(), 1u);
        EXPECT_EQ(gShown[0].text, row.text);
        EXPECT_EQ(gShown[0].caption, row.caption);
        EXPECT_EQ(skinSelection().useDefaultSkin, 1);
        expectBuiltInSkin();
    }
    // Values the loader does not judge stay as written; texts are cut.
    ASSERT_EQ(switchTo(dir("outside-rectangles") + "skin.ini"), 1);
    // These coordinates lie far outside the face. The loader keeps them, negative ones included,
    // so code that uses an element cannot assume that it lies inside the bitmap.
    const SkinElement& play = playerSkin().elements[kPlaySwitch];
    EXPECT_TRUE(play.x == 5000 && play.y == 5000 && play.x2 == -3000 && play.y2 == 9000 &&
                std::string(play.tip) == "Far");
    EXPECT_TRUE(playerSkin().elements[kEq1].width == -5 && playerSkin().elements[kEq1].height == -9);
    ASSERT_EQ(switchTo(dir("overlong-texts") + "skin.ini"), 1);
    // The tooltip is cut to 99 characters.
    EXPECT_EQ(std::string(playerSkin().elements[kExitButton].tip), std::string(99, 't'));
}

TEST_F(SkinLoad, ABareSkinPathIsTakenFromTheCurrentFolder) {
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    // If this fails the folder has not changed, so leaving the test here needs no restoring.
    ASSERT_TRUE(SetCurrentDirectoryA(skinFolder("complete").c_str()));
    int loaded = switchTo("skin.ini");
    // The current folder belongs to the whole process. It is put back before the checks so that a
    // failing one cannot leave later tests in the wrong place.
    SetCurrentDirectoryA(previous);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(gShown.empty());
    // The stored path has become a full one, so loading it again no longer depends on the current
    // folder.
    EXPECT_EQ(std::string(skinSelection().skinPath), skinFolder("complete") + "skin.ini");
}

TEST_F(SkinLoad, NextSkinDefaultThenTheNextSkinCommandTwice) {
    std::string path = damagedFolder("next-default") + "skin.ini";
    ASSERT_EQ(switchTo(path), 1);
    // switchTo cleared this flag before loading, so the skin file itself must have set it.
    EXPECT_EQ(skinSelection().nextSkinIsDefault, 1);
    // The return value tells whether a file skin loaded. Going to the built-in skin therefore
    // gives 0 although nothing failed, and no message is shown.
    EXPECT_EQ(switchPlayerSkin(), 0);  // the built-in skin
    EXPECT_EQ(skinSelection().useDefaultSkin, 1);
    expectBuiltInSkin();
    EXPECT_TRUE(skinList().items.back().checked);  // "Default"
    // The built-in skin used up the request for "Default", and skinPath was kept, so the command
    // alternates between the two.
    EXPECT_EQ(switchPlayerSkin(), 1);  // and skinPath again
    EXPECT_EQ(std::string(skinSelection().skinPath), path);
    EXPECT_TRUE(gShown.empty());
}

TEST_F(SkinLoad, BitmapsComeFromTheLoadingSkinsFolderAfterNextSkinMovedSkinPath) {
    std::string path = damagedFolder("next-skin-other") + "skin.ini";
    ASSERT_EQ(switchTo(path), 1);
    EXPECT_TRUE(gShown.empty());
    // Loading replaced skinPath with the next skin's path. Bitmap names joined to the new folder
    // would not be found, so the folder must come from the path the load started with.
    EXPECT_EQ(std::string(skinSelection().skinPath), "Z:\\nowhere\\other.ini");
    EXPECT_EQ(skinList().items.front().text, path);  // the copy made before loading
}

TEST_F(SkinLoad, AShortEqSwitchLineLeavesNoIndicatorAndNoTooltip) {
    ASSERT_EQ(switchTo(damagedFolder("eq-switch-short") + "skin.ini"), 1);
    const SkinElement& e = playerSkin().elements[kEqSwitch];
    int got[9] = {e.x, e.y, e.width, e.height, e.param, e.x2, e.y2, e.width2, e.height2};
    // The first four numbers are kept and the remaining fields are 0, not the built-in values for
    // this element.
    const int want[9] = {97, 93, 17, 28, 0, 0, 0, 0, 0};
    for (int v = 0; v < 9; ++v) EXPECT_EQ(got[v], want[v]);
    EXPECT_STREQ(e.tip, "");
}

TEST_F(SkinLoad, ThePositionIsRescaledToTheNewSlider) {
    ASSERT_EQ(switchTo(skinFolder("complete") + "skin.ini"), 1);  // vertical slider, 100 pixels
    // Position 50 on a 100 pixel slider is halfway, and the tests below expect that fraction to be
    // kept: 100 of 200, then 116 of 233, since 116.5 is cut and not rounded.
    playerWindowLink().setScaledPosition(50);
    ASSERT_EQ(switchTo(damagedFolder("long-position") + "skin.ini"), 1);  // 200 pixels
    EXPECT_EQ(playerWindowLink().scaledPosition(), 100);
    loadDefaultSkin();  // 233 pixels wide: truncate(233 * 0.5)
    EXPECT_EQ(playerWindowLink().scaledPosition(), 116);
    // The link outlives this test, so the position is returned to the start for the next one.
    playerWindowLink().setScaledPosition(0);
}

TEST_F(SkinLoad, SwitchingAHundredTimesLeavesNoBitmapBehind) {
    // The built-in skin serves six roles from four bitmaps because some roles share one. A file
    // skin has one for each role, hence the 6 below.
    EXPECT_EQ(liveSkinBitmaps(), 4);  // built-in: up, down and switch, time and track, text
    std::string path = skinFolder("complete") + "skin.ini";
    for (int i = 0; i < 100; ++i) {
        if (i % 2 == 0) {
            ASSERT_EQ(switchTo(path), 1);
            ASSERT_EQ(liveSkinBitmaps(), 6);
        } else {
            // A menu choice reports 1 when the id was handled, even for the built-in skin, where
            // switchPlayerSkin returns 0.
            ASSERT_EQ(chooseSkinMenuItem(IDM_SKIN_DEFAULT), 1);
            ASSERT_EQ(liveSkinBitmaps(), 4);
        }
    }
    // A failing skin releases what it had loaded before it failed.
    switchTo(damagedFolder("odd-depth") + "skin.ini");
    // Back to four means that the built-in skin is in place and that nothing from the failed load
    // is still held.
    EXPECT_EQ(liveSkinBitmaps(), 4);
}

TEST_F(SkinLoad, TheSkinSubmenuMirrorsTheModel) {
    HMENU menu = CreatePopupMenu();
    // Attached before any skin is loaded, so the entries below arrive through the updates that
    // each load makes.
    attachSkinMenu(menu);
    std::string a = skinFolder("complete") + "skin.ini", b = skinFolder("complete8") + "skin.ini";
    ASSERT_EQ(switchTo(a), 1);
    ASSERT_EQ(switchTo(b), 1);
    ASSERT_EQ(switchTo(a), 1);  // already there: not added again
    // Reads one entry by position, not by id. The buffer starts empty and the structure zeroed, so
    // a failed call shows up as an empty text and id 0 instead of stale values.
    auto item = [&](int position, std::string& text, std::string& path, UINT& id, bool& checked, bool& radio) {
        char buffer[kPathChars] = "";
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_DATA;
        info.dwTypeData = buffer;
        // On input this is the size of the buffer; the call replaces it with the length of the
        // text.
        info.cch = sizeof buffer;
        GetMenuItemInfoA(menu, UINT(position), TRUE, &info);
        text = buffer, id = info.wID, checked = info.fState & MFS_CHECKED, radio = info.fType & MFT_RADIOCHECK;
        path = info.dwItemData ? reinterpret_cast<const char*>(info.dwItemData) : "";
    };
    // Three loads of two different paths leave two skins and "Default".
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    // Each skin shows its folder's name; the item's data holds its path.
    const struct {
        std::string text;
        std::string path;
        UINT id;
        bool checked;
    } want[] = {{"complete", a, 5001, true}, {"complete8", b, 5002, false}, {"Default", "Default", IDM_SKIN_DEFAULT, false}};
    for (int i = 0; i < 3; ++i) {
        std::string text, path;
        UINT id;
        bool checked, radio;
        item(i, text, path, id, checked, radio);
        EXPECT_EQ(text, want[i].text);
        EXPECT_EQ(path, want[i].path);
        EXPECT_EQ(id, want[i].id);
        EXPECT_EQ(checked, want[i].checked) << i;
        EXPECT_TRUE(radio);
    }
    // Choosing the second path loads it; "Flush" leaves "Default" alone.
    ASSERT_EQ(chooseSkinMenuItem(5002), 1);
    EXPECT_EQ(std::string(skinSelection().skinPath), b);
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_CHECKED);
    // An id that belongs to no entry is reported as not handled.
    EXPECT_EQ(chooseSkinMenuItem(4999), 0);
    flushSkinMenuItems();
    EXPECT_EQ(GetMenuItemCount(menu), 1);
    EXPECT_EQ(GetMenuItemID(menu, 0), UINT(IDM_SKIN_DEFAULT));
    // Detach before destroying: skinList() lives on, and later changes to it must not be sent to a
    // dead menu handle.
    attachSkinMenu(nullptr);
    DestroyMenu(menu);
}

TEST_F(SkinLoad, StartUpLoadsTheRememberedSkinOrTheBuiltInOne) {
    // settings() is shared with other tests, and this one changes UseDefault. The checks in
    // between do not end the test early, so the restore at the end is reached.
    const int savedUseDefault = settings().UseDefault;
    setSkinPath(skinFolder("complete") + "skin.ini");
    settings().UseDefault = 0;
    // Start-up returns 1 in all three cases here: the file skin, the built-in skin by setting, and
    // the built-in skin after a failed load. The result does not tell which skin is in use.
    EXPECT_EQ(startPlayerSkin(), 1);
    EXPECT_EQ(pixelsOf(kUpBitmap).width, 200);
    EXPECT_EQ(skinList().items.size(), 2u);
    // skinPath still names a good skin, so UseDefault alone decides the outcome here.
    settings().UseDefault = 1;
    EXPECT_EQ(startPlayerSkin(), 1);
    expectBuiltInSkin();
    setSkinPath(damagedFolder("odd-depth") + "skin.ini");
    settings().UseDefault = 0;
    EXPECT_EQ(startPlayerSkin(), 1);  // the message, then the built-in skin
    EXPECT_EQ(gShown.size(), 1u);
    expectBuiltInSkin();
    EXPECT_EQ(settings().UseDefault, 1);  // saved so, as the failed load left it
    settings().UseDefault = savedUseDefault;
}

// Once with the real message box: found by caption and text from a second thread, dismissed.
TEST_F(SkinLoad, TheRealMessageBox) {
    setSkinMessageFunction(nullptr);
    std::string seen;
    // The message box blocks the thread that opens it, so the watcher has to be running before the
    // load starts.
    std::thread watcher([&seen] {
        // Looks up to 400 times, 50 ms apart, which is about 20 seconds, and ends as soon as some
        // text has been read.
        for (int i = 0; i < 400 && seen.empty(); ++i) {
            Sleep(50);
            // "#32770" is the window class that Windows gives to dialogs, message boxes included.
            HWND box = FindWindowA("#32770", "Error");
            if (!box) continue;
            EnumChildWindows(
                box,
                [](HWND child, LPARAM text) -> BOOL {
                    char name[32], buffer[256];
                    GetClassNameA(child, name, sizeof name);
                    // Static controls without text, such as one that shows an icon, are passed
                    // over so that only the message is collected.
                    if (lstrcmpiA(name, "Static") == 0 && GetWindowTextA(child, buffer, sizeof buffer) > 0)
                        *reinterpret_cast<std::string*>(text) += buffer;
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&seen));
            // Posted, not sent, so the watcher does not wait for the other thread to handle it.
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    });
    EXPECT_EQ(loadPlayerSkin(""), 0);
    // The watcher writes `seen`, so it must have finished before this thread reads it.
    watcher.join();
    EXPECT_EQ(seen, "No Skin file selected!");
    loadDefaultSkin();
}

// The native section reader must agree with the profile function on what it reads.
TEST(ProfileSectionUnderWine, AgreesWithTheProfileFunction) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string folder = std::string(temp) + "quorbel-profile-test\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string longSection = "[Quorbel Skin]\r\n";
    // Starting at 10000 keeps every key at nine characters, so each entry is 50 characters plus a
    // terminator, 40,800 bytes in all. Where the buffer is too small for that, both readers must
    // cut at the same byte.
    for (int i = 0; i < 800; ++i) longSection += "Line" + std::to_string(10000 + i) + "=" + std::string(40, 'x') + "\r\n";
    // The UTF-16 little-endian byte order mark. Each character then follows as its own byte and a
    // zero; the braces append both, where a C string would end at the zero.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[Quorbel Skin]\r\n K = caf\xE9 \r\n;c\r\nL\r\n")) utf16 += {c, '\0'};
    // Covers comments, blank lines, spaces around keys and values, empty keys and values, repeated
    // keys, a second section whose name differs in case, UTF-8 and UTF-16 marks, bare line feeds,
    // an empty section and no section.
    const std::string written[] = {
        "[Other]\r\na=1\r\n[Quorbel Skin]\r\n; comment\r\n  PlaySwitch = 172,23 , x \r\n\r\nKey2=\r\n=v\r\n# h\r\n"
        "Dup=1\r\ndup=2\r\n[quorbel skin]\r\nAfter=1\r\n",
        "\xEF\xBB\xBF[Quorbel Skin]\nK=caf\xC3\xA9\n\tTabbed\t=\tv\t\n",
        utf16,
        longSection,
        "[Quorbel Skin]\r\n",
        "no section at all\r\n",
    };
    std::vector<std::string> files;
    for (std::size_t i = 0; i < std::size(written); ++i) {
        files.push_back(folder + "case" + std::to_string(i) + ".ini");
        // Binary mode keeps the line ends as written. The temporary stream closes at the end of
        // the statement, so the file is complete before it is read.
        std::ofstream(files.back(), std::ios::binary) << written[i];
    }
    for (const char* skin : {"complete", "damaged\\section-too-long", "damaged\\overlong-texts", "damaged\\no-section"})
        files.push_back(skinFolder(skin) + "skin.ini");
    // Static keeps these buffers off the stack.
    static char platform[kSkinSectionBytes], ours[kSkinSectionBytes];
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // Filled with ones so that a zero found later was written by the call and not left over.
        std::memset(platform, 1, sizeof platform);
        DWORD n = GetPrivateProfileSectionA(kSkinSection, platform, sizeof platform, file.c_str());
        std::vector<unsigned char> bytes = readFile(file);
        std::size_t m = readProfileSection(bytes.data(), bytes.size(), kSkinSection, ours, sizeof ours);
        // Stops on a difference, since the comparison below takes its two lengths from these
        // counts.
        ASSERT_EQ(m, std::size_t(n));
        // The entries are separated by zeros, so the strings are built with explicit lengths. The
        // extra character takes in the final terminator, which the count leaves out.
        EXPECT_EQ(std::string(ours, m + 1), std::string(platform, n + 1));
    }
}

// How the settings code is meant to carry the list through "quorbel.ini".
TEST(SkinListUnderWine, SettingsFileRoundTrip) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string in = std::string(temp) + "quorbel-skins-in.ini", out = std::string(temp) + "quorbel-skins-out.ini";
    const char* paths[] = {"C:\\s\\one.ini", "C:\\s\\two.ini", "C:\\s\\three.ini", "C:\\s\\four.ini"};
    std::ofstream(in, std::ios::binary) << "[Skin]\r\nSkinFile1=" << paths[0] << "\r\nSkinFile2=" << paths[1]
                                        << "\r\nSkinFile3=" << paths[2] << "\r\nSkinFile4=" << paths[3]
                                        << "\r\nLastSkin=2\r\n";
    // A file left by an earlier run could hold other keys or another order, and the last
    // comparison would see them.
    DeleteFileA(out.c_str());
    // The limits become 4 and 50. The second pass also walks numbers that have no file, both when
    // reading and when writing.
    for (int remember : {4, INT_MAX}) {
        SCOPED_TRACE(remember);
        SkinList list;
        SkinSelection selection;
        int lastSkin = int(GetPrivateProfileIntA("Skin", "LastSkin", 0, in.c_str()));
        int limit = rememberedSkinLimit(remember);
        for (int n = 1; n <= limit; ++n) {
            char key[32], value[kPathChars];
            std::snprintf(key, sizeof key, "SkinFile%d", n);
            // A missing key reads as "", which restoreSkinFile skips, so keys 5 to 50 add nothing
            // to the list.
            GetPrivateProfileStringA("Skin", key, "", value, sizeof value, in.c_str());
            restoreSkinFile(list, selection, n, value, lastSkin, remember);
        }
        EXPECT_STREQ(selection.skinPath, paths[1]);
        checkSkinMenuItem(list, selection.skinPath);
        for (int n = 1; n <= limit; ++n) {
            char key[32];
            std::snprintf(key, sizeof key, "SkinFile%d", n);
            // A null value makes this function delete the key. Numbers past the last path
            // therefore leave no line behind, where an empty string would write "SkinFile5=".
            WritePrivateProfileStringA("Skin", key, savedSkinFile(list, n), out.c_str());
        }
        // Written after the paths because LastSkin comes last in the input file too, and the
        // comparison below depends on the order of the lines.
        WritePrivateProfileStringA("Skin", "LastSkin", std::to_string(savedLastSkin(list, lastSkin)).c_str(),
                                   out.c_str());
        static char before[4096], after[4096];
        DWORD a = GetPrivateProfileSectionA("Skin", before, sizeof before, in.c_str());
        DWORD b = GetPrivateProfileSectionA("Skin", after, sizeof after, out.c_str());
        EXPECT_EQ(std::string(after, b), std::string(before, a));
    }
}

}  // namespace
}  // namespace quorbel
