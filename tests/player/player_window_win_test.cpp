// The real player window under Wine, over a backdrop, read back from the screen: the
// first show, notifications posted to it, skin changes with size and shape, the title,
// tooltips (one in another script too), the trace, and payloads freed.
#include "player_support_win.h"

#include <commctrl.h>

#include <algorithm>

#include "engine/mixer_volume.h"
#include "player/window_shape_win.h"

namespace quorbel::test {
namespace {

// Posts engine notes and skin changes to a live window and compares what appears with a picture
// computed from the skin. An Expected holds the display values, predict draws them from a
// SkinPixels, and windowShows compares that picture with the screen. A test changes its Expected
// along with each note, so a display that should have stayed as it was is checked as well.
// Commands and handled notes are read back with traced(), and liveHeapCopies() must return to 0
// when notes carried heap blocks. Settings and the skin are shared by the process, so tests
// restore those that would disturb others.
TEST_F(PlayerWindowTest, FirstShowIsTheSkinStoppedWithItsShape) {
    SkinPixels s;
    int holes = 0;
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, Expected{}), s.key, true, &holes));
    EXPECT_GT(holes, 0) << "the built-in face has key-coloured areas";
    // The same through ImageMagick's import: the screen copy the other checks use is exact.
    gImportShots = true;
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, Expected{}), s.key)) << "import";
    // The flag is global and switches how shots are taken, so it is cleared again for the checks
    // that follow. A failed EXPECT does not leave the test, so this line still runs.
    gImportShots = false;
}

// The steps build on each other: x is never reset, and each expect sets only the fields its note
// should change. Moving or removing a step changes what the later ones must show.
TEST_F(PlayerWindowTest, NotificationsDrawTheirDisplays) {
    struct Step {
        const char* name;
        // The fixture is handed in as a parameter because the table's lambdas capture nothing.
        std::function<void(PlayerWindowTest&)> post;
        std::function<void(Expected&)> expect;
    };
    auto info = [](int length, int kbps, int rate) {
        // Captures by value, since the returned function runs after info's parameters are gone.
        return [=](PlayerWindowTest& t) {
            StreamInfo i{length, kbps, rate, 1, 1};
            // The local i ends with this call, so the note carries a heap copy, which its receiver
            // has to free.
            t.note(ENGNOTE_INFO, WPARAM(heapCopy(&i, sizeof i)));
        };
    };
    Expected x;
    // No track is active here, so the position is 3725: a time under an hour would stay blank.
    // Scaled positions are slider pixels, and 5000 stops at 233. Buffering takes the slider over:
    // 50 percent of 233 rounds down to 116, position notes are then ignored, and the end of
    // buffering puts it at 0 until the next position arrives.
    const Step steps[] = {
        {"playing", [](PlayerWindowTest& t) { t.note(ENGNOTE_STATE, 3); }, [](Expected& e) { e.playState = 3; }},
        {"paused", [](PlayerWindowTest& t) { t.note(ENGNOTE_STATE, 2); }, [](Expected& e) { e.playState = 2; }},
        {"playing again", [](PlayerWindowTest& t) { t.note(ENGNOTE_STATE, 3); }, [](Expected& e) { e.playState = 3; }},
        {"bit rate 9, 44100 Hz", info(4000, 9, 44100), [](Expected& e) { e.bitrate = "   9", e.frequency = "44"; }},
        {"bit rate 10", info(4000, 10, 44100), [](Expected& e) { e.bitrate = "  10"; }},
        {"bit rate 100, 8000 Hz", info(4000, 100, 8000), [](Expected& e) { e.bitrate = " 100", e.frequency = "8"; }},
        {"bit rate 128", info(4000, 128, 8000), [](Expected& e) { e.bitrate = " 128"; }},
        {"bit rate 1411", info(4000, 1411, 8000), [](Expected& e) { e.bitrate = "1411"; }},
        {"bit rate 10000", info(4000, 10000, 8000), [](Expected& e) { e.bitrate = "10000"; }},
        {"bit rate -1, no sample rate", info(4000, -1, 0), [](Expected& e) { e.bitrate = "  -1", e.frequency = ""; }},
        {"position 3725", [](PlayerWindowTest& t) { t.note(ENGNOTE_POSITION, 3725); },
         [](Expected& e) { e.time = " 1:02:05"; }},
        {"scaled position in the middle", [](PlayerWindowTest& t) { t.note(ENGNOTE_POSITION_SCALED, 100); },
         [](Expected& e) { e.position = 100; }},
        {"scaled position beyond the slider", [](PlayerWindowTest& t) { t.note(ENGNOTE_POSITION_SCALED, 5000); },
         [](Expected& e) { e.position = 233; }},
        {"stream buffering at half", [](PlayerWindowTest& t) { t.note(ENGNOTE_STREAM_BUFFER, 1, 50); },
         [](Expected& e) { e.position = 116; }},
        {"positions while buffering", [](PlayerWindowTest& t) { t.note(ENGNOTE_POSITION_SCALED, 20); },
         [](Expected& e) { e.position = 116; }},
        {"buffering over", [](PlayerWindowTest& t) { t.note(ENGNOTE_STREAM_BUFFER, 0, 0); },
         [](Expected& e) { e.position = 0; }},
        {"the position again", [](PlayerWindowTest& t) { t.note(ENGNOTE_POSITION_SCALED, 30); },
         [](Expected& e) { e.position = 30; }},
        {"stopped", [](PlayerWindowTest& t) { t.note(ENGNOTE_STATE, 4); },
         [](Expected& e) { e.playState = 4, e.bitrate = "", e.frequency = "", e.position = 0, e.time = ""; }},
    };
    SkinPixels s;
    for (const Step& step : steps) {
        step.post(*this);
        step.expect(x);
        EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key)) << step.name;
    }
    // Seven steps sent a block; a count above 0 means that one of them was kept.
    EXPECT_EQ(liveHeapCopies(), 0) << "every ENGNOTE_INFO block was freed";
}

TEST_F(PlayerWindowTest, RemainingTimeCountsDownAndUnknownLengthsCountUp) {
    // With an active track, times under an hour are shown too, which the position of 59 below
    // relies on.
    withTracks();
    SkinPixels s;
    Expected x;
    x.title = "one", x.track = "001";
    settings().Remaining = 1;
    StreamInfo info{4000, 128, 44100, 1, 1};
    // The length has to arrive before the position, because the remaining time is worked out from
    // both: 4000 - 3725 = 275 seconds, or 4:35.
    note(ENGNOTE_INFO, WPARAM(heapCopy(&info, sizeof info)));
    note(ENGNOTE_POSITION, 3725);
    x.bitrate = " 128", x.frequency = "44", x.time = "-0:04:35";
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key)) << "remaining";
    StreamInfo stream{0, 128, 44100, 1, 1};
    note(ENGNOTE_INFO, WPARAM(heapCopy(&stream, sizeof stream)));
    note(ENGNOTE_POSITION, 3725);
    x.time = " 1:02:05";
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key)) << "a stream's length is 0";
    // The setting is shared by the whole process, so it is put back here, and the last two
    // positions count up.
    settings().Remaining = 0;
    note(ENGNOTE_POSITION, 59);
    x.time = " 0:00:59";
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key)) << "under an hour with a track";
    setActive(playlist, nullptr);
    // The time and the track number must be wiped from the screen, not just left undrawn, or the
    // old digits would still show.
    note(ENGNOTE_POSITION, 58);
    x.time = "", x.track = "", x.title = "Quorbel";
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key)) << "no track: time and number erased";
}

TEST_F(PlayerWindowTest, EachNotificationHandledIsTraced) {
    note(ENGNOTE_STATE, 3);
    note(ENGNOTE_POSITION, 7);
    StreamInfo info{120, 1411, 44100, 1, 1};
    note(ENGNOTE_INFO, WPARAM(heapCopy(&info, sizeof info)));
    note(ENGNOTE_STREAM_BUFFER, 1, 25);
    SendMessageA(player.hwnd, WM_TIMER, kTitleTimer, 0);  // not an engine note: not traced
    std::vector<std::string> got = traced();
    // Keeps the lines that begin with note; rfind with position 0 tests only the start of the
    // line. Commands traced in between would otherwise upset the exact comparison.
    got.erase(std::remove_if(got.begin(), got.end(), [](const std::string& l) { return l.rfind("note", 0) != 0; }),
              got.end());
    // For ENGNOTE_INFO the trace gives the five fields of the block and not its address, which
    // would differ from run to run.
    const std::vector<std::string> want = {"note ENGNOTE_STATE 3 0", "note ENGNOTE_POSITION 7 0",
                                           "note ENGNOTE_INFO 120 1411 44100 1 1", "note ENGNOTE_STREAM_BUFFER 1 25"};
    EXPECT_EQ(got, want);
}

TEST_F(PlayerWindowTest, OutputNamesGoToTheRememberedListAndAreFreed) {
    HWND dialog = CreateWindowExA(0, "STATIC", "options", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The list is found through its control id, so a plain window with a list box of that id can
    // serve as the options dialog.
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 10, 10, dialog, HMENU(kOutputListId), nullptr, nullptr);
    settings().Outputmode = 1;
    // With no dialog to fill, the text is not shown anywhere but still has to be freed.
    note(ENGNOTE_OUTPUT_NAME, WPARAM(heapCopyText("Wave mapper")), 0);  // no dialog yet: a late note
    playerWindow().optionsDialog = dialog;
    note(ENGNOTE_OUTPUT_NAME, WPARAM(heapCopyText("Wave mapper")), 0);
    // An empty name and the null one below add no entry, so the count stays at 2.
    note(ENGNOTE_OUTPUT_NAME, WPARAM(heapCopyText("")), 1);
    note(ENGNOTE_OUTPUT_NAME, WPARAM(heapCopyText("DirectSound")), 1);
    note(ENGNOTE_OUTPUT_NAME, 0, 2);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    char text[64] = "";
    SendMessageA(list, LB_GETTEXT, 1, LPARAM(text));
    EXPECT_STREQ(text, "DirectSound");
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1) << "the entry Outputmode names";
    // Cleared before the window goes, so that no later note is sent to a destroyed dialog.
    playerWindow().optionsDialog = nullptr;
    DestroyWindow(dialog);
    // Four texts were copied, among them the early one and the empty one, neither of which reached
    // the list.
    EXPECT_EQ(liveHeapCopies(), 0);
}

TEST_F(PlayerWindowTest, AFailedStreamLeavesTheNextTrackSeekable) {
    // A stream that cannot connect says it buffers, then that it finished; nothing closes it.
    note(ENGNOTE_STREAM_BUFFER, 1, 0);
    // The finished state has to end the buffering by itself. If the flag stayed set, the slider
    // would ignore the position note and the press below would redraw without seeking.
    note(ENGNOTE_STATE, 1);
    note(ENGNOTE_STATE, 3);
    note(ENGNOTE_POSITION_SCALED, 20);
    // x is 100 pixels into the slider, and the command asks for 100 of 233.
    EXPECT_EQ(trackSliders(12 + 100, 80), 0);
    settle(player.hwnd);
    const std::vector<std::string> l = traced();
    EXPECT_NE(std::find(l.begin(), l.end(), "cmd ENGCMD_SEEK 100 233"), l.end());
    SkinPixels s;
    Expected x;
    // The slider shows the pointer's 100 at once, in place of the 20 that was last reported.
    x.playState = 3, x.position = 100;
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key));
}

TEST_F(PlayerWindowTest, ExitEchoDestroysTheWindow) {
    // Only the echo with the value 301 closes the window; any reaction to 300 would end the test's
    // window too early.
    note(ENGNOTE_ECHO, 300);
    EXPECT_TRUE(IsWindow(player.hwnd));
    note(ENGNOTE_ECHO, 301);
    EXPECT_FALSE(IsWindow(player.hwnd));
    // The stored handle has to be cleared as well, or later code would go on using a window that
    // is gone.
    EXPECT_EQ(playerWindow().hwnd, nullptr);
}

TEST_F(PlayerWindowTest, SmallPaintLeavesLaterDrawingUnclipped) {
    RECT corner{0, 0, 4, 4};
    InvalidateRect(player.hwnd, &corner, FALSE);
    // Paints at once, clipped to the 4 by 4 corner. The time lies outside that corner, so if the
    // clipping stayed in force for later drawing, the digits of the next note would not appear.
    UpdateWindow(player.hwnd);
    note(ENGNOTE_POSITION, 3725);
    SkinPixels s;
    Expected x;
    x.time = " 1:02:05";
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key));
}

std::string skinFile(const char* name) { return fixtures() + "\\skins\\" + name + "\\skin.ini"; }

TEST_F(PlayerWindowTest, SkinChangesBringSizeShapeRangeAndTooltips) {
    // An ASSERT, because after a failed load the checks below would compare against the wrong
    // skin.
    ASSERT_EQ(loadPlayerSkin(skinFile("complete").c_str()), 1);
    // With the title timer off: a tick draws the title over the complete skin's buttons.
    applySkinChange(player.hwnd);
    settle(player.hwnd);
    // Made after the load, as it takes no argument and describes the skin in use at that moment.
    // It is used again further down, when the same skin returns.
    SkinPixels complete;
    Expected x;
    // The complete skin has no key pixel: a rectangle, no hole left from the old face.
    EXPECT_TRUE(windowShows(player.hwnd, predict(complete, x), complete.key, false));
    // GetWindowRgn copies into a region that must already exist, so an empty one is made for it.
    // It returns ERROR when the window has no region.
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(player.hwnd, probe), ERROR) << "no region after a skin without key pixels";
    DeleteObject(probe);

    loadDefaultSkin();
    applySkinChange(player.hwnd);
    settle(player.hwnd);
    SkinPixels builtIn;
    int holes = 0;
    EXPECT_TRUE(windowShows(player.hwnd, predict(builtIn, x), builtIn.key, true, &holes));
    EXPECT_GT(holes, 0);

    // And back: the holes go again.
    ASSERT_EQ(loadPlayerSkin(skinFile("complete").c_str()), 1);
    applySkinChange(player.hwnd);
    settle(player.hwnd);
    EXPECT_TRUE(windowShows(player.hwnd, predict(complete, x), complete.key, false)) << "back to the file skin";

    const std::vector<std::string> got = traced();
    // Scaled positions are counted in slider pixels, so the engine needs the new length with each
    // skin: 100 for the file skin and 233 for the built-in one. The search does not check their
    // order.
    EXPECT_NE(std::find(got.begin(), got.end(), "cmd ENGCMD_SET_POSITION_RANGE 100 0"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "cmd ENGCMD_SET_POSITION_RANGE 233 0"), got.end());
}


struct Tool {
    RECT rect;
    std::string text;
};

std::vector<Tool> tools(HWND tooltip, HWND owner) {
    std::vector<Tool> out;
    for (int i = 0; i < kSkinButtonCount; ++i) {
        char text[128] = "";
        TOOLINFOA t{};
        t.cbSize = sizeof t;
        t.hwnd = owner;
        t.uId = UINT_PTR(i);
        // The reply copies the tool's text through this pointer, so it must lead to a real buffer.
        t.lpszText = text;
        if (!SendMessageA(tooltip, TTM_GETTOOLINFOA, 0, LPARAM(&t))) {
            // A missing tool still takes its place in the result, so that index i goes on meaning
            // button i.
            out.push_back({RECT{-1, -1, -1, -1}, "(missing)"});
            continue;
        }
        SendMessageA(tooltip, TTM_GETTEXTA, sizeof text, LPARAM(&t));
        out.push_back({t.rect, text});
    }
    return out;
}

TEST_F(PlayerWindowTest, ThirteenTooltipsWithTheirRectanglesAndTexts) {
    HWND tip = playerWindow().tooltip;
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), kSkinButtonCount);
    auto check = [&](const char* when, bool skinTips) {
        std::vector<Tool> got = tools(tip, player.hwnd);
        for (int i = 0; i < kSkinButtonCount; ++i) {
            // Read from the current skin on each call, so the same check works after every change.
            const SkinElement& e = playerSkin().elements[i];
            EXPECT_TRUE(got[i].rect.left == e.x && got[i].rect.top == e.y && got[i].rect.right == e.x + e.width &&
                        got[i].rect.bottom == e.y + e.height)
                << when << " tool " << i;
            // The file skin names its tips Tip followed by the element's name; the built-in skin
            // uses the table's own texts.
            EXPECT_EQ(got[i].text, skinTips ? std::string("Tip") + kSkinElements[i].name : kSkinElements[i].tooltip)
                << when << " tool " << i;
        }
    };
    check("built-in", false);
    ASSERT_EQ(loadPlayerSkin(skinFile("complete").c_str()), 1);
    applySkinChange(player.hwnd);
    // The count must not grow: a skin change updates the thirteen tools and does not add them
    // again.
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), kSkinButtonCount);
    check("file skin", true);
    loadDefaultSkin();
    applySkinChange(player.hwnd);
    // Going back has to replace the file skin's texts as well as the rectangles.
    check("built-in again", false);
}

TEST_F(PlayerWindowTest, ATooltipInAnotherScriptKeepsItsCharacters) {
    ASSERT_EQ(GetACP(), UINT(CP_UTF8));  // the manifest's code page
    HWND tip = playerWindow().tooltip;
    ASSERT_NE(tip, nullptr);
    // Written straight into the loaded skin, cut to the field's size; the window learns of it only
    // through updateTooltips.
    std::snprintf(playerSkin().elements[0].tip, kSkinTooltipChars, "%s", "\xE5\x86\x8D\xE7\x94\x9F \xCE\xA3");  // 再生 Σ
    updateTooltips(1);
    wchar_t text[64] = L"";
    TOOLINFOW t{};
    t.cbSize = sizeof t;
    t.hwnd = player.hwnd;
    t.uId = 0;
    t.lpszText = text;
    // The wide message counts characters, not bytes, so the size is divided by that of one
    // element.
    SendMessageW(tip, TTM_GETTEXTW, sizeof text / sizeof text[0], LPARAM(&t));
    EXPECT_EQ(std::wstring(text), L"\u518D\u751F \u03A3");
    // Loading the skin again discards the tip written above, so later tests find the usual text.
    loadDefaultSkin();
    applySkinChange(player.hwnd);
}

TEST_F(PlayerWindowTest, TheBuiltInFaceIs261By181WithGreenCutOut) {
    UniqueRegion shape = regionFromColourKey(playerSkin().upBitmap.get(), kDefaultTransparentColour);
    ASSERT_TRUE(shape);
    RECT box;
    GetRgnBox(shape.get(), &box);
    EXPECT_EQ(box.right - box.left, kFaceWidth) << "opaque columns reach both edges";
    // Called without a buffer, GetRegionData returns the number of bytes it needs.
    DWORD size = GetRegionData(shape.get(), 0, nullptr);
    std::vector<char> data(size);
    GetRegionData(shape.get(), size, reinterpret_cast<RGNDATA*>(data.data()));
    const RGNDATAHEADER& header = reinterpret_cast<RGNDATA*>(data.data())->rdh;
    EXPECT_GT(header.nCount, 0u);
    // Every key pixel lies outside, every other pixel inside.
    Image face = pixelsOf(playerSkin().upBitmap.get());
    // Counts a pixel as wrong when being key-coloured and lying inside the region are both true or
    // both false. PtInRegion returns a BOOL, and the double negation makes it a plain true or
    // false for that comparison.
    int wrong = 0;
    for (int y = 0; y < face.height; ++y)
        for (int x = 0; x < face.width; ++x) wrong += (face.at(x, y) == kDefaultTransparentColour) == !!PtInRegion(shape.get(), x, y);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace quorbel::test
