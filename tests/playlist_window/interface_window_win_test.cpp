// Interface windows in process, with the built-in playlist skin: layout, hit testing, the
// verbs' press and release rules, capture loss, the minimum size and the window shape.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playlist_window/interface_window_win.h"
#include "playlist_window/playlist_skin_win.h"

namespace quorbel {
namespace {

// Emptied by create() and before each row of steps, so a comparison sees only the verbs run since
// then.
std::vector<std::string> gRan;  // verbs run, by name
template <int I>
void logVerb(int event, void*) {
    static const char* const kNames[] = {"A", "B"};
    // Calls with another event leave no trace, so the list counts the runs themselves.
    if (event == 0) gRan.push_back(kNames[I]);
}

void paintBackground(InterfaceWindow* w, const DrawContext& ctx) {
    const TiledImage& bg = playlistSkin()->tiled[kTiledBackground];
    drawTiled(ctx, RECT{0, 0, w->width, w->height}, bg.tiles, bg.image, false);
}

struct Fixture : ::testing::Test {
    // Once for the whole suite: the skin and the window class are shared by its tests, while each
    // test makes its own window.
    static void SetUpTestSuite() {
        loadBuiltInPlaylistSkin();
        registerInterfaceClass();
    }
    static void TearDownTestSuite() {
        // By now TearDown() has destroyed the last window, which unregistering the class requires
        // and which ends the use of the skin.
        unregisterInterfaceClass();
        releaseBuiltInPlaylistSkin();
        freeIndicatorTexts();
    }
    // Set by create(), and replaced when a test calls it a second time.
    InterfaceWindow* w = nullptr;
    HWND hwnd = nullptr;
    InterfacePart* verbA = nullptr;
    InterfacePart* verbB = nullptr;

    void create(RECT rect, void (*paint)(InterfaceWindow*, const DrawContext&) = paintBackground) {
        gRan.clear();
        PlaylistSkinRecord* skin = playlistSkin();
        w = newInterfaceWindow();
        w->minWidth = unsigned(skin->minWidth);
        w->minHeight = unsigned(skin->minHeight);
        w->onPaintWindow = paint;
        // Two verbs side by side at the built-in skin's first positions, and the status.
        verbA = addVerb(w, ALIGN_LEFT | ALIGN_TOP, 10, 15, &skin->verbs[6].image, logVerb<0>);
        verbB = addVerb(w, ALIGN_LEFT | ALIGN_TOP, 65, 15, &skin->verbs[5].image, logVerb<1>);
        // Added last on purpose: new parts go to the head of w->parts, where the layout test looks
        // for the status.
        const IndicatorDef& status = skin->indicators[0];
        addIndicator(w, status.name.c_str(), status.alignFlags, status.numbers[0], status.numbers[1],
                     status.numbers[2], status.numbers[3]);
        hwnd = createInterfaceWindow(w, rect);
        // A fatal assertion in a helper leaves the helper alone; the test that called create()
        // goes on.
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override {
        // A test that destroys its window without making another has to set hwnd to null, or it
        // would be destroyed twice.
        if (hwnd) DestroyWindow(hwnd);
    }
    // Coordinates are relative to the client area. SendMessageA returns after the window has
    // handled the message, so the state can be checked at once.
    LRESULT send(UINT message, int x, int y, WPARAM keys = 0) {
        return SendMessageA(hwnd, message, keys, MAKELPARAM(x, y));
    }
};

TEST_F(Fixture, LayoutHitTestAndMinimumSize) {
    create(RECT{100, 100, 400, 250});  // 300 wide: below the minimum of 400 x 200
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 200);
    EXPECT_EQ(verbA->rect.left, 10);
    EXPECT_EQ(verbA->rect.top, 15);
    // The image is 54 by 16, so the first verb ends at 64, one pixel short of the second verb's
    // left edge at 65.
    EXPECT_EQ(verbA->rect.right, 10 + 54);
    EXPECT_EQ(verbA->rect.bottom, 15 + 16);
    InterfacePart* status = w->parts;  // the newest part
    EXPECT_EQ(status->rect.left, 395);
    EXPECT_EQ(status->rect.right, 400 - 10);  // inverted below a width of 405: not drawn, not hit
    // The parts are laid out again within this call: the status keeps 10 pixels from the right
    // edge, so a width of 600 puts its right side at 590.
    SetWindowPos(hwnd, nullptr, 0, 0, 600, 300, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(status->rect.right, 590);
    EXPECT_EQ(status->rect.bottom, 31);

    // WM_NCHITTEST takes screen coordinates, so the helper adds the window's corner to points
    // given relative to it.
    GetWindowRect(hwnd, &r);
    auto hit = [&](int x, int y) { return SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(r.left + x, r.top + y)); };
    EXPECT_EQ(hit(20, 20), HTCLIENT);  // on a verb
    EXPECT_EQ(hit(500, 20), HTCLIENT);  // on the status
    // The bare body answers as a caption, which lets Windows move the window by it.
    EXPECT_EQ(hit(300, 150), HTCAPTION);
    // Near a corner both edges match, and the corner has to win over the single side. The points
    // lie one or two pixels inside the 600 by 300 window.
    EXPECT_EQ(hit(1, 1), HTTOPLEFT);
    EXPECT_EQ(hit(598, 1), HTTOPRIGHT);
    EXPECT_EQ(hit(300, 1), HTTOP);
    EXPECT_EQ(hit(1, 298), HTBOTTOMLEFT);
    EXPECT_EQ(hit(598, 298), HTBOTTOMRIGHT);
    EXPECT_EQ(hit(300, 298), HTBOTTOM);
    EXPECT_EQ(hit(1, 150), HTLEFT);
    EXPECT_EQ(hit(598, 150), HTRIGHT);

    // Zeroed and sent by hand, so the figures read back are those the window's own handling filled
    // in.
    MINMAXINFO info{};
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 400);
    EXPECT_EQ(info.ptMinTrackSize.y, 200);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // The maximised size is that of the work area, which leaves the taskbar uncovered.
    EXPECT_EQ(info.ptMaxSize.x, work.right - work.left);
    EXPECT_EQ(info.ptMaxSize.y, work.bottom - work.top);
}

TEST_F(Fixture, AVerbRunsOnlyOnAReleaseOverItAfterAPressOnIt) {
    create(RECT{50, 50, 650, 350});
    struct Step {
        UINT message;
        int x, y;
    };
    struct Row {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> ran;
    };
    // (30, 20) lies on A, which spans 10 to 64 by 15 to 31, and (90, 20) on B. (300, 300) lies on
    // neither.
    const int ax = 30, ay = 20, bx = 90, by = 20, body = 300;
    // The third and fourth rows differ in what lies on the way. Leaving for the body keeps the
    // press, so coming back and releasing runs A. Touching the other verb ends the press for good,
    // and coming back does not revive it.
    const Row rows[] = {
        {"press and release on it", {{WM_MOUSEMOVE, ax, ay}, {WM_LBUTTONDOWN, ax, ay}, {WM_LBUTTONUP, ax, ay}}, {"A"}},
        {"off and released elsewhere",
         {{WM_MOUSEMOVE, ax, ay}, {WM_LBUTTONDOWN, ax, ay}, {WM_MOUSEMOVE, body, body}, {WM_LBUTTONUP, body, body}},
         {}},
        {"off onto the body and back",
         {{WM_MOUSEMOVE, ax, ay},
          {WM_LBUTTONDOWN, ax, ay},
          {WM_MOUSEMOVE, body, body},
          {WM_MOUSEMOVE, ax, ay},
          {WM_LBUTTONUP, ax, ay}},
         {"A"}},
        {"over another verb and back",
         {{WM_MOUSEMOVE, ax, ay},
          {WM_LBUTTONDOWN, ax, ay},
          {WM_MOUSEMOVE, bx, by},
          {WM_MOUSEMOVE, ax, ay},
          {WM_LBUTTONUP, ax, ay}},
         {}},
        {"released over the other verb",
         {{WM_MOUSEMOVE, ax, ay}, {WM_LBUTTONDOWN, ax, ay}, {WM_MOUSEMOVE, bx, by}, {WM_LBUTTONUP, bx, by}},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gRan.clear();
        // Every step but the release carries the left button's bit, the move before the press
        // included.
        for (const Step& s : row.steps) send(s.message, s.x, s.y, s.message == WM_LBUTTONUP ? 0 : MK_LBUTTON);
        EXPECT_EQ(gRan, row.ran);
        EXPECT_EQ(w->pressedPart, nullptr);
        // The pointer leaves between rows, so that no hover carries over into the next one.
        SendMessageA(hwnd, WM_MOUSELEAVE, 0, 0);
    }
}

TEST_F(Fixture, LosingTheCaptureReleasesThePressAndEndsADrag) {
    create(RECT{50, 50, 650, 350});
    // Static, because a lambda without captures is needed to convert to the plain callback
    // pointer. It is set to 0 separately, as a static keeps its value when the test is repeated in
    // one process.
    static int dragEnds = 0;
    dragEnds = 0;
    w->onDragEnd = [](InterfaceWindow*, LPARAM, WPARAM) { ++dragEnds; };
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    send(WM_MOUSEMOVE, 30, 20);
    send(WM_LBUTTONDOWN, 30, 20, MK_LBUTTON);
    EXPECT_EQ(GetCapture(), hwnd);
    // Windows sends WM_CAPTURECHANGED to the old owner within SetCapture, so the press is already
    // gone on the next line.
    SetCapture(other);  // a message box, another window, alt+tab
    EXPECT_EQ(w->pressedPart, nullptr);
    send(WM_LBUTTONUP, 30, 20);
    EXPECT_TRUE(gRan.empty());
    send(WM_MOUSEMOVE, 90, 20);  // the other verb lights: nothing stays pressed
    EXPECT_EQ(w->hoverPart, verbB);

    // The drag is started by hand, so that it is the loss of the capture alone that ends it.
    w->dragMode = 1;
    SetCapture(hwnd);
    SetCapture(other);
    EXPECT_EQ(w->dragMode, 0u);
    EXPECT_EQ(dragEnds, 1);
    ReleaseCapture();
    w->dragMode = 1;  // a release in drag mode ends it once, even when the owner lets go then
    w->onDragEnd = [](InterfaceWindow*, LPARAM, WPARAM) {
        ++dragEnds;
        // Letting go here sends WM_CAPTURECHANGED while the release is still being handled. The
        // count must go from 1 to 2 and not to 3.
        ReleaseCapture();
    };
    SetCapture(hwnd);
    send(WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(dragEnds, 2);
    DestroyWindow(other);
}

// A background image without a pixel of the mask colour: the list's own.
void paintPlain(InterfaceWindow* w, const DrawContext& ctx) {
    const TiledImage& list = playlistSkin()->tiled[kTiledListBackground];
    drawTiled(ctx, RECT{0, 0, w->width, w->height}, list.tiles, list.image, false);
}

TEST_F(Fixture, TheShapeFollowsTheMaskAndAFailureIsFinal) {
    create(RECT{50, 50, 650, 350});
    // GetWindowRgn copies into a region that must already exist, hence the empty one. It returns
    // ERROR when the window has no region, so the check also proves that a shape was set.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(hwnd, region), ERROR);  // the rounded corners are cut
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_TRUE(PtInRegion(region, 300, 150));
    EXPECT_FALSE(PtInRegion(region, 599, 299));
    // The copy belongs to the test; deleting it leaves the window's own region alone.
    DeleteObject(region);
    // create() overwrites hwnd, and TearDown() destroys just the last window, so the first has to
    // go here.
    DestroyWindow(hwnd);

    create(RECT{50, 50, 650, 350}, paintPlain);  // no mask colour anywhere
    EXPECT_EQ(w->regionFailed, 1u);
    EXPECT_EQ(w->regionAttempts, 1);
    // Each of these two resizes would be a reason to work out the shape again; the count stays at
    // 1 because the first failure stands.
    SetWindowPos(hwnd, nullptr, 0, 0, 700, 400, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(hwnd, nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(w->regionAttempts, 1);
}

TEST_F(Fixture, IndicatorTextsByNameAndTheirRelease) {
    create(RECT{50, 50, 650, 350});
    EXPECT_EQ(indicatorText("status"), nullptr);
    // Set under one spelling and read or removed under another: names match without regard to
    // case, and setting null takes the text away.
    setIndicatorText("status", "Writing tags");
    EXPECT_STREQ(indicatorText("STATUS"), "Writing tags");
    setIndicatorText("Status", nullptr);
    EXPECT_EQ(indicatorText("status"), nullptr);
    setIndicatorText("status", "again");
    UpdateWindow(hwnd);  // paints the indicator with its text, without a crash
    // The base counts are taken after the first paint with a text, so objects kept from that paint
    // are not counted as growth.
    int bitmaps = liveGdiObjects(GdiKind::Bitmap), dcs = liveGdiObjects(GdiKind::Dc);
    // Each pass repaints and takes the width from 500 up to 549. A bitmap or device context lost
    // per pass would show as 50 more.
    for (int i = 0; i < 50; ++i) {
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
        SetWindowPos(hwnd, nullptr, 0, 0, 500 + i, 300, SWP_NOMOVE | SWP_NOZORDER);
    }
    EXPECT_EQ(liveGdiObjects(GdiKind::Bitmap), bitmaps);
    EXPECT_EQ(liveGdiObjects(GdiKind::Dc), dcs);
    DestroyWindow(hwnd);
    hwnd = nullptr;
    setIndicatorText("status", "no window left");  // the registry forgot the destroyed part
}

}  // namespace
}  // namespace quorbel
