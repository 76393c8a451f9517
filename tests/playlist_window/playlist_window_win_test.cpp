// The real playlist window under Wine, in process: made from the settings (also damaged
// ones), the list view at the skin's list borders, the playing row's ink, activation
// through the window's messages (and the player's delay timer it kills), sorting by a
// header click, dragging rows with the mouse captured, the key table, close-hides,
// minimising and maximising, and quick find's dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/modeless_dialogs_win.h"
#include "base/settings.h"
#include "base/win_handle.h"
#include "engine/mixer_volume.h"
#include "player/player_commands_win.h"
#include "player/player_window_win.h"
#include "playlist/playlist_fakes.h"
#include "playlist_window/interface_window_win.h"
#include "playlist_window/list_view_win.h"
#include "playlist_window/playlist_rows.h"
#include "playlist_window/playlist_skin_win.h"
#include "playlist_window/playlist_window_win.h"
#include "playlist_window/quick_find_win.h"
#include "playlist_window/verbs.h"
#include "resources/resource_ids.h"

namespace quorbel::test {
namespace {

// VerbEnvironment takes the playlist as a plain function, which can't carry a fixture with it, so
// the list goes through this global. SetUp points it at the rig's list before the verbs are
// connected.
Playlist* gPlaylist = nullptr;
Playlist* currentPlaylist() { return gPlaylist; }

// Drains the thread's queue and returns as soon as it is empty, so it never blocks. Messages a
// modeless dialog has consumed must not be dispatched a second time. Posted messages such as
// WM_CLOSE take effect only here, while sent ones are handled at once.
void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (isModelessDialogMessage(&m)) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// The skin, window class and player menu are set up once for the suite; settings, verbs, playlist
// and view links are made afresh for each test. The window is left to the test, which can change
// the settings first and then call open().
class PlaylistWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setPlaylistVerbLookup(findVerb);
        if (!playlistSkin()) loadBuiltInPlaylistSkin();
        registerInterfaceClass();
        loadPlayerMenu(GetModuleHandleA(nullptr));
    }
    static void TearDownTestSuite() { destroyPlayerMenu(); }
    void SetUp() override {
        // The settings are shared by the whole process, so the quiet values go in first and the
        // overrides follow. The rectangle is kept as edges, not as a size: 60 to 760 and 50 to 450
        // give a window of 700 by 400.
        quietSettings();
        settings().ShowPlaylist = 1;
        settings().PlaylistLeft = 60;
        settings().PlaylistTop = 50;
        settings().PlaylistRight = 60 + 700;
        settings().PlaylistBottom = 50 + 400;
        gPlaylist = model.pl;
        VerbEnvironment e = standInVerbEnvironment();
        e.playlist = currentPlaylist;
        fillPlaylistWindowVerbs(&e);
        setVerbEnvironment(&e);
        // The player reaches the verbs by name, as connectVerbs sets it up.
        static constexpr PlayerVerbLink kByName{.run = [](const char* verb, void* w) { runVerb(verb, w); }};
        // The link is static, so the pointer handed over stays valid after SetUp returns.
        setPlayerVerbLink(&kByName);
        // Starts as a copy of the rig's links, so a slot not replaced below keeps the rig's
        // function. The two empty functions are set last so that they win over whatever was in
        // those slots.
        table = model.view.link;
        table.view = nullptr;
        fillPlaylistWindowViewSlots(&table);
        table.titleChanged = [](void*, const TrackRecord*) {};
        table.playerRedraw = [](void*) {};
        // The table is a member of the fixture because the playlist is given its address and uses
        // it until TearDown takes the link away.
        setPlaylistView(model.pl, &table);
    }
    // The windows go while the playlist, view links and verbs are still connected, and the links
    // are cut afterwards. The final pump removes leftover messages so the next test doesn't
    // receive them. The tests that have already closed everything run these calls a second time.
    void TearDown() override {
        closeQuickFind();
        destroyPlaylistWindow();
        setPlaylistView(model.pl, nullptr);
        setVerbEnvironment(nullptr);
        setPlayerVerbLink(nullptr);
        pump();
    }
    // Tracks t0..t(n-1), then the window.
    HWND open(int tracks, const char* prefix = "t") {
        // The tracks are added before the window exists, so its first rows come from creation
        // reading the playlist. Tests that call open(0) and add files later exercise the view
        // links instead.
        for (int i = 0; i < tracks; ++i) addFile(model.pl, (prefix + std::to_string(i) + ".mp3").c_str(), nullptr);
        HWND w = createPlaylistWindow(model.pl);
        pump();
        return w;
    }
    ListView* lv() const { return playlistView(); }
    HWND window() const { return playlistWindow() ? playlistWindow()->hwnd : nullptr; }
    // The vertical middle of a row in the list view's client coordinates, so that a click doesn't
    // depend on which row owns a border pixel.
    int rowY(int row) const { return rowTop(lv(), row) + static_cast<int>(lv()->rowHeight) / 2; }
    LRESULT sendList(UINT m, WPARAM w, int x, int y) { return SendMessageA(lv()->hwnd, m, w, MAKELPARAM(x, y)); }
    // Sends the key straight to the window, so no character message follows from TranslateMessage.
    // Only Alt is changed in the thread's key state: Shift or Ctrl set by the caller stays down.
    // An Alt key arrives as WM_SYSKEYDOWN with bit 29 set, as Windows sends it.
    void key(HWND to, int vk, bool alt = false) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_MENU] = alt ? 0x80 : 0;
        SetKeyboardState(keys);
        SendMessageA(to, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk), alt ? (1 << 29) : 0);
        // Alt is let go again, or the next plain key would be read as an Alt combination.
        keys[VK_MENU] = 0;
        SetKeyboardState(keys);
    }
    static bool checked() { return (GetMenuState(playerMenu(), IDM_PLAYLIST_EDITOR, MF_BYCOMMAND) & MF_CHECKED) != 0; }
    // Reads the titles from the playlist's own links, not from the view, so a test can tell a
    // changed model from a merely repainted list.
    std::string list() const {
        std::string out;
        for (const TrackRecord* r = model.pl->head; r; r = r->next) out += (out.empty() ? "" : " ") + std::string(r->title);
        return out;
    }
    // Reads the view's row flags in ascending order. Together with list() it shows whether the
    // selection followed the tracks when they moved.
    std::vector<int> selection() const {
        std::vector<int> out;
        for (int r = 0; r < lv()->rowCount; ++r)
            if (lv()->rows[r].state & ROW_SELECTED) out.push_back(r);
        return out;
    }

    PlaylistRig model;
    PlaylistView table{};
};

TEST_F(PlaylistWindowTest, StandsAtTheSettingsRectangleWithTheListAtTheBorders) {
    HWND w = open(5);
    ASSERT_NE(w, nullptr);
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    EXPECT_STREQ(name, "Quorbel_Interface");
    GetWindowTextA(w, name, sizeof name);
    EXPECT_STREQ(name, "Quorbel Playlist");
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(checked());
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right - r.left, 700);
    EXPECT_EQ(r.bottom - r.top, 400);
    // The borders are distances from the left, top, right and bottom edges of the whole window.
    // Both rectangles are in screen coordinates, so plain differences give them.
    const std::int32_t* b = playlistSkin()->listBorders;
    EXPECT_EQ(b[0], 8);
    EXPECT_EQ(b[1], 32);
    RECT l{};
    GetWindowRect(lv()->hwnd, &l);
    EXPECT_EQ(l.left - r.left, b[0]);
    EXPECT_EQ(l.top - r.top, b[1]);
    EXPECT_EQ(r.right - l.right, b[2]);
    EXPECT_EQ(r.bottom - l.bottom, b[3]);
    EXPECT_EQ(lv()->rowCount, 5);
    EXPECT_EQ(model.pl->head->row, 0);

    // Resizing keeps the list at the borders; moving is remembered for the settings.
    SetWindowPos(w, nullptr, 90, 80, 520, 300, SWP_NOZORDER);
    pump();
    GetWindowRect(lv()->hwnd, &l);
    EXPECT_EQ(l.left, 90 + b[0]);
    EXPECT_EQ(l.top, 80 + b[1]);
    EXPECT_EQ(l.right, 90 + 520 - b[2]);
    EXPECT_EQ(l.bottom, 80 + 300 - b[3]);
    // Edges again: left 90 plus width 520 gives right 610, and top 80 plus height 300 gives bottom
    // 380.
    EXPECT_EQ(settings().PlaylistLeft, 90);
    EXPECT_EQ(settings().PlaylistTop, 80);
    EXPECT_EQ(settings().PlaylistRight, 610);
    EXPECT_EQ(settings().PlaylistBottom, 380);
}

TEST_F(PlaylistWindowTest, HiddenWhenShowPlaylistIsOff) {
    settings().ShowPlaylist = 0;
    // The window is created even when it is to stay hidden, so the toggle below only has to show
    // it.
    HWND w = open(2);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_FALSE(checked());
    runVerb("TogglePlaylistWindow", nullptr);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(checked());
    EXPECT_EQ(settings().ShowPlaylist, 1);
}

TEST_F(PlaylistWindowTest, DamagedSettingsStartSane) {
    struct Case {
        const char* what;
        int width, height;
        int seq;  // every PlaylistSeq entry, or -1000 to leave them
        int width1;
        int vis0;
    };
    const Case cases[] = {
        {"zero size", 0, 0, -1000, 200, 1},       {"negative size", -100, -100, -1000, 200, 1},
        {"tiny", 5, 5, -1000, 200, 1},            {"order all 0", 700, 400, 0, 200, 1},
        {"order all 11", 700, 400, 11, 200, 1},   {"order all -1", 700, 400, -1, 200, 1},
        {"order all 99", 700, 400, 99, 200, 1},   {"narrow", 700, 400, -1000, -50, 1},
        {"wide", 700, 400, -1000, 100000, 1},     {"no stack", 700, 400, -1000, 200, 0},
    };
    const PlaylistSkinRecord* skin = playlistSkin();
    for (const Case& c : cases) {
        // Each case starts from quiet settings, otherwise the damage of one case would carry over
        // into the next.
        quietSettings();
        Settings& s = settings();
        s.ShowPlaylist = 1;
        s.PlaylistLeft = 30;
        s.PlaylistTop = 30;
        s.PlaylistRight = 30 + c.width;
        s.PlaylistBottom = 30 + c.height;
        // The marker for "leave alone" is -1000 because -1 is itself one of the damaged values
        // tried. Filling all entries with one number gives an order that names a single column
        // eleven times or none at all.
        if (c.seq != -1000) std::fill(std::begin(s.PlaylistSeq), std::end(s.PlaylistSeq), c.seq);
        s.PlaylistCol[1] = c.width1;
        s.PlaylistVis[0] = c.vis0;
        HWND w = createPlaylistWindow(model.pl);
        ASSERT_NE(w, nullptr) << c.what;
        pump();
        RECT r{};
        GetWindowRect(w, &r);
        // A rectangle of 30 to 30, or one with its right edge left of its left edge, must still
        // grow to the skin's minimum size.
        EXPECT_GE(r.right - r.left, skin->minWidth) << c.what;
        EXPECT_GE(r.bottom - r.top, skin->minHeight) << c.what;
        EXPECT_GE(skin->minWidth, 400) << c.what;
        EXPECT_GE(skin->minHeight, 200) << c.what;
        // A broken order is replaced by the plain one, 0 to 10, which is also what the cases with
        // an untouched order expect.
        for (int i = 0; i < 11; ++i) EXPECT_EQ(s.PlaylistSeq[i], c.seq == -1000 ? i : i) << c.what;
        // The first column can't be hidden: the "no stack" case asks for 0 and gets 1, in the
        // settings as well as in the column's flags.
        EXPECT_EQ(s.PlaylistVis[0], 1) << c.what;
        EXPECT_EQ(lv()->columns[0].flags & COLUMN_HIDDEN, 0) << c.what;
        // Widths are pulled into 8 to 10000: -50 becomes 8, 100000 becomes 10000 and 200 stays.
        EXPECT_EQ(s.PlaylistCol[1], std::clamp(c.width1, 8, 10000)) << c.what;
        // The rectangle written back is the one in use.
        EXPECT_EQ(s.PlaylistRight - s.PlaylistLeft, r.right - r.left) << c.what;
        EXPECT_EQ(s.PlaylistBottom - s.PlaylistTop, r.bottom - r.top) << c.what;
        destroyPlaylistWindow();
        pump();
        EXPECT_EQ(playlistView(), nullptr);
    }
}

TEST_F(PlaylistWindowTest, ACloseRequestHidesAndPShowsAgainRestored) {
    HWND w = open(2);
    PostMessageA(w, WM_CLOSE, 0, 0);
    pump();
    ASSERT_TRUE(IsWindow(w));
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(settings().ShowPlaylist, 0);
    EXPECT_FALSE(checked());
    runVerb("TogglePlaylistWindow", nullptr);
    EXPECT_TRUE(IsWindowVisible(w));
    // Minimised, then hidden and shown: it comes back restored.
    minimisePlaylistWindow();
    pump();
    EXPECT_TRUE(IsIconic(w));
    // Windows still counts a minimised window as visible, so the first toggle hides it and the
    // second has to bring it back restored, not as an icon.
    runVerb("TogglePlaylistWindow", nullptr);
    runVerb("TogglePlaylistWindow", nullptr);
    pump();
    EXPECT_FALSE(IsIconic(w));
    EXPECT_TRUE(IsWindowVisible(w));
}

TEST_F(PlaylistWindowTest, OtherKeysActAsInThePlayerButEscapeAndAltF4DoNothing) {
    HWND w = open(3);
    // A stand-in player window: Escape and Alt+F4 in the player would destroy it.
    HWND player = CreateWindowExA(0, "STATIC", "player", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    playerWindow().hwnd = player;
    // Both windows are tried, since either the list or the window around it can receive a key.
    for (HWND to : {lv()->hwnd, w}) {
        key(to, VK_ESCAPE);
        key(to, VK_F4, true);
    }
    pump();
    EXPECT_TRUE(IsWindow(w));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(IsWindow(player));
    // A digit sets the volume to ten times its value.
    key(lv()->hwnd, '5');
    EXPECT_EQ(volumePercent(), 50);
    key(lv()->hwnd, '0' + 7);
    EXPECT_EQ(volumePercent(), 70);
    // P hides the playlist window (ShowPlaylist 0), P again shows it.
    key(lv()->hwnd, 'P');
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(settings().ShowPlaylist, 0);
    EXPECT_FALSE(checked());
    // Sent to the outer window this time, which handles the key although it is hidden.
    key(w, 'P');
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(checked());
    // The handle is cleared before the window is destroyed, so nothing can reach the player
    // through a dead one.
    playerWindow().hwnd = nullptr;
    DestroyWindow(player);
}

TEST_F(PlaylistWindowTest, MaximiseToTheWorkAreaAndBack) {
    HWND w = open(2);
    RECT before{};
    GetWindowRect(w, &before);
    key(lv()->hwnd, VK_ADD, true);
    pump();
    EXPECT_TRUE(IsZoomed(w));
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT r{};
    GetWindowRect(w, &r);
    // The size must match the work area, which leaves out the taskbar, and not the full screen.
    EXPECT_EQ(r.right - r.left, work.right - work.left);
    EXPECT_EQ(r.bottom - r.top, work.bottom - work.top);
    // The remembered rectangle is the restored one.
    EXPECT_EQ(settings().PlaylistLeft, before.left);
    EXPECT_EQ(settings().PlaylistRight, before.right);
    key(lv()->hwnd, VK_ADD, true);
    pump();
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &r);
    // The second Alt+Plus has to give back exactly the rectangle from before, not just the same
    // size.
    EXPECT_TRUE(EqualRect(&r, &before));
    key(lv()->hwnd, VK_SUBTRACT, true);
    pump();
    EXPECT_TRUE(IsIconic(w));
}

TEST_F(PlaylistWindowTest, ADoubleClickPlaysTheRowAndKillsThePlayersDelayTimer) {
    open(5);
    // A stand-in player window with the track-delay timer pending.
    HWND player = CreateWindowExA(0, "STATIC", "player", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    playerWindow().hwnd = player;
    // A minute is far longer than the test runs, so the timer can't fire and start anything by
    // itself.
    SetTimer(player, kDelayTimer, 60000, nullptr);
    model.engine.log.clear();
    // A double click reaches a window as down, up, double-click, up. The whole sequence is sent so
    // that the first click selects the row as it would for a user.
    sendList(WM_LBUTTONDOWN, MK_LBUTTON, 30, rowY(3));
    sendList(WM_LBUTTONUP, 0, 30, rowY(3));
    sendList(WM_LBUTTONDBLCLK, MK_LBUTTON, 30, rowY(3));
    sendList(WM_LBUTTONUP, 0, 30, rowY(3));
    EXPECT_EQ(model.engine.log, "STOP OPEN:t3.mp3 PLAY");
    // KillTimer fails when there is no such timer, which shows that activation had already removed
    // it.
    EXPECT_FALSE(KillTimer(player, kDelayTimer));  // already gone
    EXPECT_EQ(model.pl->active, model.find("t3"));
    // Down then Enter plays the next row the same way.
    model.engine.log.clear();
    key(lv()->hwnd, VK_DOWN);
    key(lv()->hwnd, VK_RETURN);
    EXPECT_EQ(model.engine.log, "STOP OPEN:t4.mp3 PLAY");
    playerWindow().hwnd = nullptr;
    DestroyWindow(player);
}

TEST_F(PlaylistWindowTest, ActivatingARecordOutsideTheOrderQueuesItAsTheCurrentPosition) {
    open(6);
    // This leaves t0 and t1 in the order. Activating t4 then appends it at index 2, so the count
    // is 3, the current position is 2, and t1, one step back, shows "-1".
    activateRecord(model.pl, model.find("t1"));
    truncateAfter(model.pl, model.find("t1"));  // t2..t5 leave the order
    ASSERT_EQ(model.find("t4")->stackOffset, kNotInOrder);
    model.engine.log.clear();
    setFocusRow(lv(), 4);
    key(lv()->hwnd, VK_RETURN);
    EXPECT_EQ(model.engine.log, "STOP OPEN:t4.mp3 PLAY");
    ASSERT_EQ(model.pl->orderCount, 3u);
    EXPECT_EQ(model.pl->order[2], model.find("t4"));
    EXPECT_EQ(model.pl->current, 2u);
    EXPECT_STREQ(model.find("t4")->stackText, ">>>");
    EXPECT_STREQ(model.find("t1")->stackText, "-1");
}

// The list painted into a DIB of its size, as 0x00RRGGBB.
std::vector<std::uint32_t> paintList(ListView* lv) {
    const int w = lv->clientRect.right, h = lv->clientRect.bottom;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    BITMAPINFO info{};
    // The negative height makes the bitmap top-down, so pixel (x, y) is at y * w + x. At 32 bits a
    // pixel the lines have no padding.
    info.bmiHeader = {sizeof info.bmiHeader, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    UniqueBitmap dib(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    UniqueDc dc(CreateCompatibleDC(nullptr));
    // Declared last, so its destructor runs first, before the device context and the bitmap are
    // released.
    SelectGuard in(dc.get(), dib.get());
    paintListView(lv, dc.get(), RECT{0, 0, w, h});
    // GDI may hold drawing calls back in a batch. Without the flush, the bits read directly below
    // could lack the last of them.
    GdiFlush();
    auto* p = static_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = p[i] & 0xFFFFFF;
    return px;
}

// COLORREF keeps red in the low byte, the DIB pixels keep it in the third. Pure red is 0x0000FF in
// the first and 0xFF0000 in the second.
std::uint32_t rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

TEST_F(PlaylistWindowTest, ThePlayingRowIsWhiteInEveryColumnAndPlayedStacksBlack) {
    open(6);
    activateRecord(model.pl, model.find("t0"));
    for (int i = 0; i < 3; ++i) nextTrackCommand(model.pl);  // t3 plays, t0..t2 played
    // Selection and focus are removed because their drawing could bring other colours into the
    // cells being examined.
    clearSelection(lv());
    setFocusRow(lv(), -1);
    const auto px = paintList(lv());
    const int w = lv()->clientRect.right;
    ListColumnSpan spans[11];
    const int n = std::min(columnSpans(lv(), spans, 11), 11);
    const std::uint32_t text = rgb(playlistSkin()->textColour);
    // Which colours of interest a cell holds.
    auto cellHas = [&](int row, const ListColumnSpan& span, std::uint32_t colour) {
        const int top = rowTop(lv(), row), bottom = top + static_cast<int>(lv()->rowHeight);
        for (int y = std::max(top, 0); y < bottom && y < lv()->listRect.bottom; ++y)
            for (int x = std::max(span.left, 0); x < span.right && x < w; ++x)
                if (px[static_cast<std::size_t>(y) * w + x] == colour) return true;
        return false;
    };
    for (int i = 0; i < n; ++i) {
        const ListColumnSpan& s = spans[i];
        const char* t = lv()->columns[s.column].getText(lv()->rows[3].item);
        // Empty cells draw no text, and very narrow ones may show too little of it to judge by
        // colour.
        if (!t || !*t || s.right - s.left < 20) continue;
        EXPECT_TRUE(cellHas(3, s, 0xFFFFFF)) << "column " << s.column;
        EXPECT_FALSE(cellHas(3, s, text)) << "column " << s.column;
    }
    ASSERT_EQ(spans[0].column, 0);
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(cellHas(row, spans[0], 0x000000)) << row;
    EXPECT_TRUE(cellHas(4, spans[0], text));  // queued: the skin's text colour
    EXPECT_TRUE(cellHas(1, spans[1], text));  // a played row's title is not black
}

TEST_F(PlaylistWindowTest, HeaderClicksSortAndKeepPlaybackAlone) {
    open(0);
    for (const char* t : {"b", "c", "a"}) addFile(model.pl, (std::string(t) + ".mp3").c_str(), nullptr);
    activateRecord(model.pl, model.find("c"));
    model.engine.log.clear();
    ListColumnSpan spans[11];
    columnSpans(lv(), spans, 11);
    ASSERT_EQ(spans[1].column, 1);
    const int x = (spans[1].left + spans[1].right) / 2, y = lv()->headerRect.bottom / 2;
    // The rows start as b c a, so even the first click must change something. Clicks on the same
    // header then alternate between ascending and descending.
    const char* expected[] = {"a b c", "c b a", "a b c"};
    for (const char* want : expected) {
        sendList(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        sendList(WM_LBUTTONUP, 0, x, y);
        EXPECT_EQ(list(), want);
        EXPECT_EQ(lv()->focusRow, -1);
    }
    EXPECT_EQ(model.engine.log, "");
}

TEST_F(PlaylistWindowTest, DraggingRowsMovesTheSelectionWithTheMouseCaptured) {
    open(8);
    HWND w = window();
    sendList(WM_LBUTTONDOWN, MK_LBUTTON, 30, rowY(1));
    sendList(WM_LBUTTONUP, 0, 30, rowY(1));
    sendList(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 30, rowY(2));
    sendList(WM_LBUTTONUP, MK_SHIFT, 30, rowY(2));
    ASSERT_EQ(selection(), (std::vector<int>{1, 2}));
    // Press on row 1 and move: past the slop the drag starts and the window captures.
    sendList(WM_LBUTTONDOWN, MK_LBUTTON, 30, rowY(1));
    // Six pixels are enough to start the drag. The outer window takes the capture, not the list.
    sendList(WM_MOUSEMOVE, MK_LBUTTON, 30, rowY(1) + 6);
    EXPECT_EQ(GetCapture(), w);
    POINT origin{0, 0};
    // From here the mouse messages go to the capturing window in its own coordinates, so the
    // list's offset inside it is added to each position.
    MapWindowPoints(lv()->hwnd, w, &origin, 1);
    auto moveTo = [&](int row) {
        SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(origin.x + 30, origin.y + rowY(row)));
    };
    moveTo(4);  // three rows in one step
    // The press was on row 1, so reaching row 4 shifts the whole selection by three: rows 1 and 2
    // become 4 and 5, and t3 t4 t5 close up before them.
    EXPECT_EQ(list(), "t0 t3 t4 t5 t1 t2 t6 t7");
    EXPECT_EQ(selection(), (std::vector<int>{4, 5}));
    moveTo(7);  // would push t2 past the end: nothing, and the drag row stays
    EXPECT_EQ(list(), "t0 t3 t4 t5 t1 t2 t6 t7");
    moveTo(6);
    // The refused move left the drag row at 4, so row 6 is a shift of two and the selection just
    // fits at the end.
    EXPECT_EQ(list(), "t0 t3 t4 t5 t6 t7 t1 t2");
    EXPECT_EQ(selection(), (std::vector<int>{6, 7}));
    moveTo(40);  // below the rows counts as the last row: already there
    EXPECT_EQ(list(), "t0 t3 t4 t5 t6 t7 t1 t2");
    EXPECT_EQ(selection(), (std::vector<int>{6, 7}));
    SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(origin.x + 30, origin.y + rowY(7)));
    EXPECT_NE(GetCapture(), w);
    EXPECT_EQ(playlistWindow()->dragMode, 0u);
    // After all the moves each record's row number must still lead to the view row that holds it.
    for (const TrackRecord* r = model.pl->head; r; r = r->next) EXPECT_EQ(lv()->rows[r->row].item, r);
}

TEST_F(PlaylistWindowTest, DeleteKeysRemoveFromTheListOnly) {
    open(6);
    activateRecord(model.pl, model.find("t2"));
    model.engine.log.clear();
    sendList(WM_LBUTTONDOWN, MK_LBUTTON, 30, rowY(2));
    sendList(WM_LBUTTONUP, 0, 30, rowY(2));
    key(lv()->hwnd, VK_DELETE);
    EXPECT_EQ(list(), "t0 t1 t3 t4 t5");
    EXPECT_EQ(selection(), std::vector<int>{2});  // the row that followed
    EXPECT_EQ(model.engine.log, "");              // the playing track plays on
    key(lv()->hwnd, VK_BACK);
    EXPECT_EQ(list(), "t0 t1 t4 t5");
    BYTE keys[256];
    GetKeyboardState(keys);
    // key() changes nothing but Alt, so Shift set here is still down when Delete arrives. It
    // removes just the selected row, like Delete alone.
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    key(lv()->hwnd, VK_DELETE);
    keys[VK_SHIFT] = 0;
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    EXPECT_EQ(list(), "t0 t1 t5");
    // With Ctrl down, Delete empties the whole list, not only the selected row.
    key(lv()->hwnd, VK_DELETE);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(list(), "");
    EXPECT_EQ(lv()->rowCount, 0);
    EXPECT_EQ(model.engine.log, "");
}

TEST_F(PlaylistWindowTest, AltArrowsMoveTheSelection) {
    open(6);
    for (int r : {2, 3}) lv()->rows[r].state |= ROW_SELECTED;
    lv()->focusRow = 3;
    // Rows 2 and 3 move to 3 and 4, and t4, which stood below them, takes row 2. The verb then
    // undoes this.
    key(lv()->hwnd, VK_DOWN, true);
    EXPECT_EQ(list(), "t0 t1 t4 t2 t3 t5");
    EXPECT_EQ(selection(), (std::vector<int>{3, 4}));
    runVerb("PlaylistOffsetUp", nullptr);
    EXPECT_EQ(list(), "t0 t1 t2 t3 t4 t5");
    // The verb removes the selected tracks, not just their selection: t2 and t3 are gone.
    runVerb("PlaylistClearSelected", nullptr);
    EXPECT_EQ(list(), "t0 t1 t4 t5");
}

// A drop as the shell hands it over: DROPFILES, then the names, then an empty one.
HDROP makeDrop(const std::vector<std::string>& names) {
    // Each name brings its own terminating zero; the one extra byte is the empty name that ends
    // the list.
    std::size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& n : names) bytes += n.size() + 1;
    // The zero fill supplies that last byte and also leaves the header's wide flag off, which
    // marks the names as ANSI.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    char* p = reinterpret_cast<char*>(header) + sizeof(DROPFILES);
    for (const std::string& n : names) {
        std::memcpy(p, n.c_str(), n.size() + 1);
        p += n.size() + 1;
    }
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

TEST_F(PlaylistWindowTest, DroppedFilesAreAppendedInOrderAndPlaybackGoesOn) {
    open(2);
    activateRecord(model.pl, model.find("t1"));
    model.engine.log.clear();
    // On the list view (which hands it to the window) and on the window's body.
    SendMessageA(lv()->hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop({"C:\\drop\\b.mp3", "C:\\drop\\A.mp3"})), 0);
    SendMessageA(window(), WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop({"C:\\drop\\c.mp3"})), 0);
    // The first drop names b before A but is added as A b, and the second drop follows after it.
    EXPECT_EQ(list(), "t0 t1 A b c");
    EXPECT_EQ(lv()->rowCount, 5);
    EXPECT_EQ(model.engine.log, "");
    EXPECT_EQ(model.pl->active, model.find("t1"));
    for (const TrackRecord* r = model.pl->head; r; r = r->next) EXPECT_EQ(lv()->rows[r->row].item, r);
}

// ---- quick find ----

TEST_F(PlaylistWindowTest, QuickFindSelectsWhileTypingAndGivesTheFocusBack) {
    open(0);
    for (const char* t : {"Intro", "Love Song", "SONGBIRD", "Outro", "Songs of Praise"})
        addFile(model.pl, (std::string(t) + ".mp3").c_str(), nullptr);
    // The title of this row lacks the searched word while its artist has it, so title and artist
    // searches give different rows.
    model.find("Outro")->artist = copyText("The Song Band");
    SetFocus(lv()->hwnd);
    key(lv()->hwnd, 'F');
    HWND dialog = quickFindWindow();
    ASSERT_NE(dialog, nullptr);
    char caption[32] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Quick Find");
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), playerWindow().hwnd);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FIND_TITLES), BST_CHECKED);
    // The main loop's list of modeless dialogs has it: Tab moves between its controls.
    HWND edit = GetDlgItem(dialog, IDC_FIND_TEXT);
    SetFocus(edit);
    MSG tab{edit, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_EQ(isModelessDialogMessage(&tab), 1);
    EXPECT_NE(GetFocus(), edit);
    EXPECT_TRUE(IsChild(dialog, GetFocus()));
    // Changing the edit's text notifies the dialog at once, so the search has run before the next
    // line without a pump.
    SetDlgItemTextA(dialog, IDC_FIND_TEXT, "SONG");
    // The match ignores case and can be anywhere in the title: Love Song, SONGBIRD and Songs of
    // Praise. The focus goes to the first of them.
    EXPECT_EQ(selection(), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(lv()->focusRow, 1);
    // Changing the field searches again with the text already typed, without another edit.
    SendDlgItemMessageA(dialog, IDC_FIND_ARTISTS, BM_CLICK, 0, 0);
    EXPECT_EQ(settings().QuickFindSearchTerm, kFindArtists);
    EXPECT_EQ(selection(), std::vector<int>{3});
    SetDlgItemTextA(dialog, IDC_FIND_TEXT, "nowhere");
    EXPECT_EQ(selection(), std::vector<int>{});
    // A search without a hit clears the selection but leaves the focus row where the last hit put
    // it.
    EXPECT_EQ(lv()->focusRow, 3);
    // A pasted text longer than any buffer a dialog would keep.
    std::string longText(100000, 'x');
    // The ending alone would match row 3, but the whole text of 100009 characters has to match,
    // and it doesn't.
    longText += "Song Band";
    SetDlgItemTextA(dialog, IDC_FIND_TEXT, longText.c_str());
    EXPECT_EQ(selection(), std::vector<int>{});
    SetDlgItemTextA(dialog, IDC_FIND_TEXT, "Song Band");
    EXPECT_EQ(selection(), std::vector<int>{3});
    SetDlgItemTextA(dialog, IDC_FIND_TEXT, "");
    // An empty text selects nothing, although an empty string is contained in every title.
    EXPECT_EQ(selection(), std::vector<int>{});
    // F twice never gives two: the second closes, and the focus is back in the list.
    runVerb("ToggleFindDialog", nullptr);
    EXPECT_EQ(quickFindWindow(), nullptr);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(GetFocus(), lv()->hwnd);
    MSG late{lv()->hwnd, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_EQ(isModelessDialogMessage(&late), 0);  // it left the list
}

TEST_F(PlaylistWindowTest, QuickFindReopensWhereItWasWithTheLastChoice) {
    open(3);
    // Set before the dialog opens, since it picks its checked button from the settings then.
    settings().QuickFindSearchTerm = kFindAlbums;
    toggleQuickFind();
    HWND dialog = quickFindWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FIND_ALBUMS), BST_CHECKED);
    SetWindowPos(dialog, nullptr, 333, 222, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pump();
    RECT before{};
    GetWindowRect(dialog, &before);
    // Escape (Cancel) closes it.
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    pump();
    EXPECT_EQ(quickFindWindow(), nullptr);
    EXPECT_EQ(GetFocus(), lv()->hwnd);
    toggleQuickFind();
    dialog = quickFindWindow();
    ASSERT_NE(dialog, nullptr);
    RECT after{};
    GetWindowRect(dialog, &after);
    // The position outlives the dialog: a new window opens at the old one's rectangle.
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FIND_ALBUMS), BST_CHECKED);
    // Close (button 1) closes it too.
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(quickFindWindow(), nullptr);
}

TEST_F(PlaylistWindowTest, QuickFindDoesNothingOnceTheListIsGone) {
    open(3);
    toggleQuickFind();
    HWND dialog = quickFindWindow();
    ASSERT_NE(dialog, nullptr);
    destroyPlaylistWindow();  // shutdown order: the playlist window goes first
    pump();
    EXPECT_EQ(playlistView(), nullptr);
    EXPECT_EQ(quickFindWindow(), nullptr);
    EXPECT_FALSE(IsWindow(dialog));
    // Neither call has a list or a dialog left to work on. Both must simply return, so getting
    // through them is the whole check.
    runQuickFind();
    closeQuickFind();
}

}  // namespace
}  // namespace quorbel::test
