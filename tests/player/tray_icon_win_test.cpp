// The tray icon through a seam around the shell call: which frame each add and modify
// carries, the tip, the artwork under its mask, and the clicks on a real window.
#include "player/tray_icon_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "player/bmp_reader.h"
#include "player/player_commands_win.h"
#include "player/player_state.h"
#include "resources/resource_ids.h"

namespace quorbel {
namespace {

// Checks the tray icon by swapping the shell call for a recorder and reading back what would have
// been sent. The fixture installs the recorder before it creates the icon, so gCalls already holds
// the add when a test body starts. Tests then step the frames, set tips or pass clicks to the
// callback, and look at gCalls or at the real window. Settings and playback state are shared
// globals, so SetUp puts the ones used here to known values.
struct Call {
    DWORD message;
    int frame;
    std::string tip;
};
std::vector<Call> gCalls;

// Copies the tip, so an entry outlives the caller's data; TRUE tells the caller that the shell
// accepted the call.
BOOL record(DWORD message, NOTIFYICONDATAA* data, int frame) {
    gCalls.push_back({message, frame, data->szTip});
    return TRUE;
}

struct Tray : ::testing::Test {
    TrayIcon* tray = nullptr;
    HWND window = nullptr;
    void SetUp() override {
        gCalls.clear();
        setTrayShellCall(record);
        settings().RotateIcon = 1;
        settings().TaskBar = 0;
        playback().playState = 4;
        // Created without WS_VISIBLE: the click test counts on a hidden window at its first click.
        window = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "player", WS_POPUP, 100, 100, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        tray = createTrayIcon(window);
        setProgramTrayIcon(tray);
    }
    void TearDown() override {
        // Destroyed while the recorder is still in place, so the delete doesn't reach the real
        // shell. The pointer is null here after TheIconGoesWithItsRecord.
        destroyTrayIcon(tray);
        DestroyWindow(window);
        setTrayShellCall(nullptr);
        playback().playState = 4;
    }
    std::vector<int> framesModified() {
        std::vector<int> out;
        for (const Call& c : gCalls)
            if (c.message == NIM_MODIFY) out.push_back(c.frame);
        return out;
    }
};

TEST_F(Tray, AddedWithFrameZeroAndTheFirstTip) {
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].message, DWORD(NIM_ADD));
    EXPECT_EQ(gCalls[0].frame, 0);
    EXPECT_EQ(gCalls[0].tip, "QuorbelPlayer");
    EXPECT_TRUE(trayIconShown(tray));
}

TEST_F(Tray, SpinsWhilePlayingStandsWhilePausedReturnsToZeroWhenStopped) {
    gCalls.clear();
    playback().playState = 3;
    // Ten frames wrap: twelve steps from frame 0 give 1 to 9, then 0, 1, 2.
    for (int i = 0; i < 12; ++i) rotateTrayIcon(tray);
    EXPECT_EQ(framesModified(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}));
    gCalls.clear();
    playback().playState = 2;
    for (int i = 0; i < 5; ++i) rotateTrayIcon(tray);
    EXPECT_TRUE(gCalls.empty());
    playback().playState = 4;
    // Five ticks but one modify: the first goes from frame 2 back to 0, the other four have
    // nothing to change.
    for (int i = 0; i < 5; ++i) rotateTrayIcon(tray);
    EXPECT_EQ(framesModified(), std::vector<int>{0});
    gCalls.clear();
    settings().RotateIcon = 0;
    playback().playState = 3;
    for (int i = 0; i < 5; ++i) rotateTrayIcon(tray);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(Tray, TipsAreCutTo127Characters) {
    setTrayTip(tray, "A - T");
    EXPECT_EQ(gCalls.back().tip, "A - T");
    setTrayTip(tray, (std::string(150, 'a') + " - " + std::string(150, 't')).c_str());
    EXPECT_EQ(gCalls.back().tip, std::string(127, 'a'));
    EXPECT_EQ(gCalls.back().tip.size(), 127u);
    // Under the manifest a tip is UTF-8: 127 characters kept, and the ANSI record's
    // 128 bytes end between characters (the shell itself gets the whole tip, wide).
    std::string japanese;
    for (int i = 0; i < 150; ++i) japanese += "\xe6\x97\xa5";
    setTrayTip(tray, japanese.c_str());
    EXPECT_EQ(std::string(tray->tip), japanese.substr(0, 127 * 3));
    // 128 bytes less the terminator leave 127: 42 characters of 3 bytes take 126, and a 43rd would
    // be split.
    EXPECT_EQ(gCalls.back().tip, japanese.substr(0, 42 * 3));
}

TEST_F(Tray, FramesAreBlackWhereTheMaskIsSet) {
    auto decode = [](int id, DecodedImage& out) {
        HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));
        const void* data = LockResource(LoadResource(nullptr, r));
        return decodePackedDib(static_cast<const unsigned char*>(data), SizeofResource(nullptr, r), out) == 1;
    };
    DecodedImage frames, mask;
    ASSERT_TRUE(decode(IDB_TRAY_FRAMES, frames));
    ASSERT_TRUE(decode(IDB_TRAY_MASK, mask));
    ASSERT_EQ(frames.width, 160);
    ASSERT_EQ(frames.height, 16);
    ASSERT_EQ(mask.width, 16);
    int transparent = 0;
    for (int f = 0; f < 10; ++f)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // A white mask pixel keeps the background, and the frame's colour is then XORed
                // onto it, so anything but black would tint what lies behind. The top byte is left
                // out of the comparison.
                if ((mask.pixels[y * 16 + x] & 0xFFFFFF) != 0xFFFFFF) continue;
                ++transparent;
                // Frames lie side by side in one 160-pixel row: frame 3, x 5, y 2 is index 2 * 160
                // + 48 + 5 = 373.
                EXPECT_EQ(frames.pixels[y * 160 + f * 16 + x] & 0xFFFFFF, 0u) << f << ": " << x << "," << y;
            }
    EXPECT_GT(transparent, 10 * 20);  // the corners and the hole
    // Neighbouring frames differ: the disc turns.
    int differing = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) differing += frames.pixels[y * 160 + x] != frames.pixels[y * 160 + 16 + x];
    EXPECT_GT(differing, 4);
}

// Each click starts from the state the one before it left, so the order of the steps matters.
TEST_F(Tray, LeftClicksShowHideAndMinimise) {
    auto leftUp = [&] { onTrayCallback(window, kTrayCallbackMessage, kTrayIconId, WM_LBUTTONUP); };
    leftUp();  // hidden: shown
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(playerFullyVisible(window));  // a plain rectangle counts (simple clip box)
    leftUp();  // fully visible, TaskBar 0: hidden
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(playerFullyVisible(window));
    leftUp();
    EXPECT_TRUE(IsWindowVisible(window));
    settings().TaskBar = 1;
    leftUp();  // taskbar mode: minimised
    EXPECT_TRUE(IsIconic(window));
    leftUp();  // restored
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsWindowVisible(window));
    settings().TaskBar = 0;
    tray->added = false;  // no icon in the shell: hiding would leave no way back
    leftUp();
    EXPECT_TRUE(IsIconic(window));
    // The band and the narrower foot together span 200 x 100, the window's full size, though the
    // lower corners are cut away.
    HRGN shape = CreateRectRgn(0, 0, 200, 50), foot = CreateRectRgn(50, 50, 150, 100);
    CombineRgn(shape, shape, foot, RGN_OR);  // a shaped player reaching every edge
    DeleteObject(foot);
    // The system owns the region once this succeeds, so only foot is deleted here.
    SetWindowRgn(window, shape, TRUE);
    ShowWindow(window, SW_RESTORE);
    EXPECT_TRUE(playerFullyVisible(window));
}

TEST_F(Tray, TheIconGoesWithItsRecord) {
    destroyTrayIcon(tray);
    // Keeps TearDown from destroying the same icon twice.
    tray = nullptr;
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(gCalls.back().message, DWORD(NIM_DELETE));
    EXPECT_EQ(programTrayIcon(), nullptr);
}

}  // namespace
}  // namespace quorbel
