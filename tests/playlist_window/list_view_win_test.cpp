// The list view as a window under Wine: messages sent to it reach the state machine, the
// skin font sets the row height, auto-repeat takes its periods from the keyboard settings,
// a lost capture ends a press, painting puts bands, ink colours, right-aligned text and the
// owner's background where the skin and the record say, and rows in other scripts draw
// their glyphs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/win_handle.h"
#include "playlist_window/interface_window_win.h"
#include "playlist_window/list_view_win.h"
#include "playlist_window/playlist_skin_win.h"

namespace quorbel {
namespace {

// Runs a real list view window inside a popup parent, drives it with window messages or paints it
// into a memory bitmap, and then compares its ListView fields, its pixels and the calls it made.
// The callbacks append to the globals gCalls and gPeriods, which SetUp empties before each test. A
// test usually calls fill() to add columns and rows, acts through send() or click(), and reads the
// result on the next line, because SendMessage returns only when the message has been handled.
// Points are worked out from rowHeight and topRow, so they fit whatever height the skin font
// gives. The skin has to be loaded before the first list is made.
constexpr int kListX = 10, kListY = 20, kListW = 300, kListH = 200;
constexpr COLORREF kOwnerColour = RGB(0x12, 0x34, 0x56);
constexpr char kParentClass[] = "ListViewTestParent";

// One log shared by the callbacks, so comparing the whole vector checks the number of calls and
// their order as well as their arguments.
std::vector<std::string> gCalls;
std::vector<unsigned> gPeriods;
WPARAM gDropped = 0;

// The drop test sends a plain number in place of a real drop handle, so the value is only stored
// here and not used as a handle.
LRESULT CALLBACK parentProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DROPFILES) {
        gDropped = w;
        return 0;
    }
    return DefWindowProcA(hwnd, m, w, l);
}

// The clip arrives in the parent's coordinates, and adding dx and dy turns it into the target
// DC's. The log keeps the unshifted values: when paint() draws into a bitmap 300 wide, the
// corner's right edge is logged as 300 + 10 = 310.
void ownerBackground(ListView*, const DrawContext& ctx) {
    RECT r = ctx.clip;
    OffsetRect(&r, ctx.dx, ctx.dy);
    UniqueBrush brush(CreateSolidBrush(kOwnerColour));
    FillRect(ctx.hdc, &r, brush.get());
    gCalls.push_back("bg " + std::to_string(ctx.clip.left) + "," + std::to_string(ctx.clip.top) + "," +
                     std::to_string(ctx.clip.right) + "," + std::to_string(ctx.clip.bottom));
}
void onSelected(ListView*, int row, void*) { gCalls.push_back("sel " + std::to_string(row)); }
void onColumns(ListView*) { gCalls.push_back("cols"); }
// Keeps the period and starts no timer, so a test using it sends the WM_TIMER ticks itself and
// does not depend on real time.
void recordPeriod(ListView*, unsigned p) { gPeriods.push_back(p); }

const char* const kTexts[] = {"alpha", "beta", "a much longer text than the others", "delta"};
// Items are row numbers cast to pointers, not addresses, so they must not be dereferenced, and row
// 0's item is null. Row 5 shows 5 % 4 = 1, "beta"; rows 2 and 6 show the long text.
const char* text(void* item) {
    return kTexts[reinterpret_cast<std::uintptr_t>(item) % 4];
}
const char* number(void*) {
    return "42";
}
// Rows 0, 1 and 2 get classes 0, 1 and 2, and row 4 gets 4 % 3 = 1. The painting test relies on
// row 4 having a class whose colour differs from the selected colour.
int colourClass(void* item) {
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(item) % 3);
}

class ListViewWindow : public ::testing::Test {
  protected:
    // Runs once, before the first window: the tests read row height and bar sizes that come from
    // the skin, so it must be there when a list is created. A skin that is already loaded is kept.
    static void SetUpTestSuite() {
        if (!playlistSkin()) loadBuiltInPlaylistSkin();
        WNDCLASSA wc{};
        wc.lpfnWndProc = parentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kParentClass;
        RegisterClassA(&wc);
    }
    // A failed ASSERT here keeps the test body from running with a null window or list. The
    // callbacks are set only after createListView, because they are fields of the list it returns.
    void SetUp() override {
        gCalls.clear();
        gPeriods.clear();
        parent = CreateWindowExA(0, kParentClass, "list test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 400,
                                 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        lv = createListView(parent, kListX, kListY, kListW, kListH);
        ASSERT_NE(lv, nullptr);
        lv->onPaintBackground = ownerBackground;
        lv->onRowSelected = onSelected;
        lv->onColumnsChanged = onColumns;
    }
    void TearDown() override {
        // The timer hook is set through a free function, not on the list, so it would outlast this
        // test if it were not taken back.
        setListTimerStart(nullptr);
        // The list is a child window, so destroying the parent destroys its window too.
        DestroyWindow(parent);
    }
    // Adds columns and rows inside one beginUpdate/endUpdate pair. The log is emptied at the end,
    // so a test sees only the calls its own actions cause.
    void fill(int rows, std::vector<int> widths) {
        beginUpdate(lv);
        for (int w : widths) addColumn(lv, "Title", w, text, 0);
        for (int i = 0; i < rows; ++i) appendRow(lv, reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
        endUpdate(lv);
        gCalls.clear();
    }
    LRESULT send(UINT m, WPARAM w, int x, int y) { return SendMessageA(lv->hwnd, m, w, MAKELPARAM(x, y)); }
    // MK_LBUTTON goes with the press only, since the button is already up when the release is
    // reported. Extra keys such as MK_SHIFT go with both.
    void click(int x, int y, WPARAM keys = 0) {
        send(WM_LBUTTONDOWN, MK_LBUTTON | keys, x, y);
        send(WM_LBUTTONUP, keys, x, y);
    }
    // A point two pixels below the row's top edge, in client coordinates. The header takes the
    // first row height: with a height of 16 and topRow 0, row 2 gives 16 * 3 + 2 = 50. The
    // painting tests subtract the 2 again to get the row's top.
    int rowY(int row) const { return static_cast<int>(lv->rowHeight) * (1 + row - lv->topRow) + 2; }
    int rh() const { return static_cast<int>(lv->rowHeight); }

    // The control painted into a DIB section of its size, as 0x00RRGGBB pixels.
    std::vector<std::uint32_t> paint() {
        std::vector<std::uint32_t> px(std::size_t(kListW) * kListH);
        BITMAPINFO info{};
        // The negative height makes the bitmap top-down, so the pixel at x, y is element y *
        // kListW + x.
        info.bmiHeader = {sizeof info.bmiHeader, kListW, -kListH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        UniqueBitmap dib(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        UniqueDc dc(CreateCompatibleDC(nullptr));
        {
            // The inner scope takes the bitmap out of the DC before either of them is destroyed; a
            // bitmap still selected into a DC cannot be deleted.
            SelectGuard in(dc.get(), dib.get());
            RECT all{0, 0, kListW, kListH};
            paintListView(lv, dc.get(), all);
            // GDI may hold drawing calls back in a batch, so they have to be finished before the
            // bits are read directly.
            GdiFlush();
            auto* p = static_cast<const std::uint32_t*>(bits);
            // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is cleared to make
            // comparisons exact.
            for (std::size_t i = 0; i < px.size(); ++i) px[i] = p[i] & 0xFFFFFF;
        }
        return px;
    }
    // A COLORREF keeps red in the low byte while a DIB pixel keeps blue there. kOwnerColour is
    // 0x563412 as a COLORREF and becomes 0x123456 here.
    static std::uint32_t rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

    HWND parent = nullptr;
    ListView* lv = nullptr;
};

// The distinct colours of a skin image, in the same 0x00RRGGBB form as paint(), so that painted
// pixels can be looked up in the set. GetDIBits needs the bitmap not to be selected into a DC at
// that moment.
std::set<std::uint32_t> coloursOf(const SkinImage& image) {
    std::set<std::uint32_t> out;
    HDC screen = GetDC(nullptr);
    std::vector<std::uint32_t> px(std::size_t(image.width) * image.height);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, image.width, -image.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    GetDIBits(screen, image.bitmap.get(), 0, UINT(image.height), px.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    for (auto p : px) out.insert(p & 0xFFFFFF);
    return out;
}

// Measures "Xy" in the skin's font independently of the list and expects the same height. The
// guard is declared after the DC, so the old font is put back before the DC is released.
TEST_F(ListViewWindow, RowHeightComesFromTheSkinFontAndSizesFromTheSkin) {
    WindowDc dc(lv->hwnd);
    SelectGuard font(dc.get(), playlistSkin()->listFont.get());
    SIZE size{};
    GetTextExtentPoint32A(dc.get(), "Xy", 2, &size);
    EXPECT_EQ(static_cast<int>(lv->rowHeight), size.cy);
    EXPECT_GE(lv->rowHeight, 1u);
    char face[64] = {};
    GetTextFaceA(dc.get(), sizeof face, face);
    std::printf("face %s, row height %u\n", face, lv->rowHeight);
    // The header is one row high, so the rows begin one row height down.
    EXPECT_EQ(lv->listRect.top, size.cy);
    EXPECT_EQ(lv->clientRect.right, kListW);
    EXPECT_EQ(lv->metrics.vbarWidth, playlistSkin()->tiled[kTiledVTrackerUp].image.width);
    EXPECT_EQ(lv->metrics.upButtonHeight, playlistSkin()->scrollButtons[kButtonVUp].stateHeight);
    // A resize reaches setSize, also down to nothing.
    SetWindowPos(lv->hwnd, nullptr, 0, 0, 120, 0, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(lv->clientRect.bottom, 0);
    EXPECT_EQ(lv->topRow, 0);
    // With no height left there is not even room for the header. The count is unsigned, so it has
    // to stop at 0 and not wrap round to a huge number.
    EXPECT_EQ(lv->pageRows, 0u);
}

// Each step starts from the state the one before it left, so the expected numbers build on each
// other and the order of the steps matters.
TEST_F(ListViewWindow, MouseKeysAndWheelMessagesDriveTheList) {
    fill(60, {120, 120});
    click(20, rowY(2));
    EXPECT_EQ(lv->focusRow, 2);
    EXPECT_EQ(GetFocus(), lv->hwnd);
    EXPECT_EQ(lv->hasFocus, 1);
    click(20, rowY(5), MK_SHIFT);
    // Starting from -1, nextSelected gives the first selected row and prevSelected the last.
    // Together they show that the shift click selected from the earlier click's row 2 to row 5.
    EXPECT_EQ(nextSelected(lv, -1), 2);
    EXPECT_EQ(prevSelected(lv, -1), 5);
    // Without shift, the key moves the focus from 5 to 6 and the range gives way to that one row.
    send(WM_KEYDOWN, VK_DOWN, 0, 0);
    EXPECT_EQ(lv->focusRow, 6);
    EXPECT_EQ(nextSelected(lv, -1), 6);
    // One wheel notch towards the user scrolls five rows, from 0 to 5.
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 20, 20);
    EXPECT_EQ(lv->topRow, 5);
    // Partial turns are added up: three times 40 makes one notch of 120, so the top row goes from
    // 5 to 10. A list that dropped the remainders would stay at 5.
    for (int i = 0; i < 3; ++i) send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-40)), 20, 20);
    EXPECT_EQ(lv->topRow, 10);
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, 0), 20, 20);
    EXPECT_EQ(lv->topRow, 10);
    // A double click on the down arrow is two steps.
    int x = lv->vbarRect.left + 2, y = lv->vbarRect.bottom - 2;
    send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    send(WM_LBUTTONUP, 0, x, y);
    // Windows reports the second press of a quick pair as WM_LBUTTONDBLCLK instead of
    // WM_LBUTTONDOWN, so the list must treat it as a press as well. The two presses take the top
    // row from 10 to 12.
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, x, y);
    send(WM_LBUTTONUP, 0, x, y);
    EXPECT_EQ(lv->topRow, 12);
    // Files dropped on the list reach the parent.
    send(WM_DROPFILES, 0x1234, 0, 0);
    EXPECT_EQ(gDropped, 0x1234u);
}

TEST_F(ListViewWindow, AutoRepeatPeriodsComeFromTheKeyboardSettings) {
    fill(60, {120});
    setListTimerStart(recordPeriod);
    int delay = 0;
    DWORD speed = 0;
    SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &delay, 0);
    SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &speed, 0);
    std::printf("keyboard delay %d, speed %lu\n", delay, static_cast<unsigned long>(speed));
    int x = lv->vbarRect.left + 2, y = lv->vbarRect.bottom - 2;
    send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    // The press itself steps once at once, and only then does the waiting for auto-repeat begin.
    EXPECT_EQ(lv->topRow, 1);
    ASSERT_EQ(gPeriods.size(), 1u);
    // The keyboard delay setting runs from 0 to 3 and stands for 250 to 1000 milliseconds: a
    // setting of 1 gives 500.
    EXPECT_EQ(gPeriods[0], static_cast<unsigned>(delay * 250 + 250));
    // Ticks step only while the cursor is on the arrow.
    POINT p{x, y};
    ClientToScreen(lv->hwnd, &p);
    // Timer messages carry no mouse position, so the real cursor is put on the arrow, in screen
    // coordinates, before the ticks are sent.
    SetCursorPos(p.x, p.y);
    send(WM_TIMER, kListRepeatTimer, 0, 0);
    send(WM_TIMER, kListRepeatTimer, 0, 0);
    EXPECT_EQ(lv->topRow, 3);
    // Two ticks but only one more period: the first tick replaces the initial delay by the repeat
    // period, and the second leaves the timer as it is.
    ASSERT_EQ(gPeriods.size(), 2u);
    // The speed setting runs from 0 to 31: 0 gives 400 milliseconds and 31 gives 400 - 372 = 28.
    // The lower bound of 10 only matters for values outside that range.
    EXPECT_EQ(gPeriods[1], static_cast<unsigned>(std::max(10, 400 - 12 * static_cast<int>(speed))));
    send(WM_TIMER, 99, 0, 0);  // not the repeat timer
    EXPECT_EQ(lv->topRow, 3);
    send(WM_LBUTTONUP, 0, x, y);
    // A tick may still arrive after the button is up. It must not step.
    send(WM_TIMER, kListRepeatTimer, 0, 0);
    EXPECT_EQ(lv->topRow, 3);
}

TEST_F(ListViewWindow, CaptureTakenByAnotherWindowEndsThePress) {
    fill(60, {120, 120});
    setListTimerStart(recordPeriod);
    // Thirty pixels above the bar's bottom is past the arrow and below the thumb, so the press
    // pages down instead of stepping.
    int x = lv->vbarRect.left + 2, y = lv->vbarRect.bottom - 30;
    send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    EXPECT_EQ(lv->mode, MODE_PAGE_DOWN);
    EXPECT_EQ(GetCapture(), lv->hwnd);
    // The press may already have paged, so the row reached is kept here and compared with the one
    // after the late messages.
    int top = lv->topRow;
    // SetCapture tells the old holder with WM_CAPTURECHANGED before it returns, so the mode can be
    // checked at once.
    SetCapture(parent);
    EXPECT_EQ(lv->mode, MODE_IDLE);
    EXPECT_EQ(lv->timerId, 0u);
    POINT p{x, y};
    ClientToScreen(lv->hwnd, &p);
    // The cursor is put back on the pressed spot, so a press that was still alive would page on
    // the next tick and be noticed.
    SetCursorPos(p.x, p.y);
    send(WM_TIMER, kListRepeatTimer, 0, 0);
    send(WM_MOUSEMOVE, 0, x, y);
    EXPECT_EQ(lv->topRow, top);
    ReleaseCapture();
    // During a divider drag: the widths already changed, so the owner hears of it.
    send(WM_LBUTTONDOWN, MK_LBUTTON, 120, 3);
    EXPECT_EQ(lv->mode, MODE_COLUMN_RESIZE);
    // The first column starts at 0, so dragging its divider from 120 to 100 makes it 100 wide.
    send(WM_MOUSEMOVE, MK_LBUTTON, 100, 3);
    SetCapture(parent);
    ReleaseCapture();
    EXPECT_EQ(lv->mode, MODE_IDLE);
    EXPECT_EQ(lv->columns[0].width, 100);
    // One call for the whole drag, although it ended by losing the capture and not by a release.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"cols"}));
}

// A right press may open a window under the cursor (the tag editor): its release must not
// land there, so the list keeps the mouse until the release, unless another holds it.
TEST_F(ListViewWindow, ARightPressKeepsTheMouseUntilItsRelease) {
    fill(60, {120, 120});
    // Static, so the lambda below can read it without a capture and still convert to a plain
    // function pointer. It keeps its value after the test and is therefore set back to null
    // further down.
    static HWND takeOnContext = nullptr;
    lv->onRowContext = [](ListView*, int row, int column, void*) {
        gCalls.push_back("context " + std::to_string(row) + " " + std::to_string(column));
        if (takeOnContext) SetCapture(takeOnContext);
    };
    // The columns are 120 wide, so x = 130 lies in column 1 and the callback logs "context 2 1".
    send(WM_RBUTTONDOWN, MK_RBUTTON, 130, rowY(2));
    EXPECT_EQ(GetCapture(), lv->hwnd);
    send(WM_MOUSEMOVE, MK_RBUTTON, 130, rowY(2) + 1);
    send(WM_RBUTTONUP, 0, 130, rowY(2));
    EXPECT_EQ(GetCapture(), nullptr);
    // Something the press opened takes the mouse, as a menu does: it keeps it.
    takeOnContext = parent;
    send(WM_RBUTTONDOWN, MK_RBUTTON, 20, rowY(3));
    // The callback runs during the press. The list must not take the mouse back afterwards from a
    // window that took it there.
    EXPECT_EQ(GetCapture(), parent);
    // This release finds the capture with another window and must leave it there.
    send(WM_RBUTTONUP, 0, 20, rowY(3));
    EXPECT_EQ(GetCapture(), parent);
    ReleaseCapture();
    takeOnContext = nullptr;
    // The row is selected before its context callback runs, so the callback already sees the
    // pressed row as the selected one.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"sel 2", "context 2 1", "sel 3", "context 3 0"}));
    // During a left-button page press the right press leaves the left press its mouse.
    int x = lv->vbarRect.left + 2, y = lv->vbarRect.bottom - 30;
    send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    ASSERT_EQ(lv->mode, MODE_PAGE_DOWN);
    send(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 20, rowY(4));
    send(WM_RBUTTONUP, MK_LBUTTON, 20, rowY(4));
    // The left press still needs the mouse, so a right release in between must not let it go; only
    // the left release does.
    EXPECT_EQ(GetCapture(), lv->hwnd);
    send(WM_LBUTTONUP, 0, x, y);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ListViewWindow, DividerDoubleClickFitsTheWidestTextAndSetsTheArrow) {
    // Eight rows, so that the long text, which belongs to items 2 and 6, is among them.
    fill(8, {60, 60});
    send(WM_MOUSEMOVE, 0, 60, 3);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, 60, 3);
    WindowDc dc(lv->hwnd);
    SelectGuard font(dc.get(), playlistSkin()->listFont.get());
    SIZE size{};
    GetTextExtentPoint32A(dc.get(), kTexts[2], lstrlenA(kTexts[2]), &size);
    // The width is the long text's extent plus the header's left and right borders.
    EXPECT_EQ(lv->columns[0].width, size.cx + lv->metrics.headerLeft + lv->metrics.headerRight);
    // Fitting moves the divider away from x = 60 while the mouse stays there, so the sizing cursor
    // has to be changed without waiting for a mouse move.
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"cols"}));
}

// Columns of 150, 60 and 200 make 410 pixels against a width of 300, and 60 rows do not fit in 200
// pixels, so both bars appear. That leaves a corner between them and a strip beside the header for
// the owner to paint.
TEST_F(ListViewWindow, PaintingShowsBandsInkAndTheOwnerBackground) {
    const PlaylistSkinRecord* skin = playlistSkin();
    beginUpdate(lv);
    addColumn(lv, "Title", 150, text, COLUMN_NO_HIDE);
    lv->columns[0].getColourClass = colourClass;
    int right = addColumn(lv, "No", 60, number, 0);
    lv->columns[right].align = TEXT_RIGHT;
    addColumn(lv, "Wide", 200, text, 0);  // both bars
    for (int i = 0; i < 60; ++i) appendRow(lv, reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
    endUpdate(lv);
    ASSERT_TRUE(lv->vbarShown && lv->hbarShown);
    // Rows 0..2 unselected (classes 0, 1, 2), 4 selected (class 1), 6 and 7 selected.
    selectRange(lv, 4, 4);
    selectRange(lv, 6, 7);
    // Selecting rows calls onSelected. Emptying the log here leaves only the background calls that
    // painting makes.
    gCalls.clear();
    std::vector<std::uint32_t> px = paint();
    auto at = [&](int x, int y) { return px[std::size_t(y) * kListW + x]; };
    // Counts the pixels of exactly this colour and gives their leftmost and rightmost x. The right
    // and bottom edges are not included. If none is found, minX stays at 1 << 30 and maxX at -1,
    // so check the count before using them.
    auto inkIn = [&](int left, int top, int rightEdge, int bottom, std::uint32_t colour, int* minX, int* maxX) {
        int n = 0;
        *minX = 1 << 30, *maxX = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < rightEdge; ++x)
                if (at(x, y) == colour) {
                    ++n;
                    *minX = std::min(*minX, x);
                    *maxX = std::max(*maxX, x);
                }
        return n;
    };
    int lo, hi;
    const int textLeft = lv->metrics.headerLeft;
    // Class 1 draws white, class 2 black, class 0 the text colour; selected rows the selected colour.
    EXPECT_GT(inkIn(0, rowY(1) - 2, 150, rowY(1) - 2 + rh(), 0xFFFFFF, &lo, &hi), 0);
    // A glyph's first inked pixel need not be the first pixel of its cell, hence the tolerance of
    // 2.
    EXPECT_NEAR(lo, textLeft, 2);
    EXPECT_GT(inkIn(0, rowY(2) - 2, 150, rowY(2) - 2 + rh(), 0x000000, &lo, &hi), 0);
    EXPECT_GT(inkIn(0, rowY(0) - 2, 150, rowY(0) - 2 + rh(), rgb(skin->textColour), &lo, &hi), 0);
    // Row 4 has class 1 and would be white if it were not selected, so finding no white shows that
    // the selected colour replaces the class colour.
    EXPECT_EQ(inkIn(0, rowY(4) - 2, 150, rowY(4) - 2 + rh(), 0xFFFFFF, &lo, &hi), 0);
    EXPECT_GT(inkIn(0, rowY(4) - 2, 150, rowY(4) - 2 + rh(), rgb(skin->selectedColour), &lo, &hi), 0);
    // The right-aligned column ends its ink 5 pixels before the cell's text end.
    int cellRight = 150 + 60 - lv->metrics.headerRight;
    EXPECT_GT(inkIn(150, rowY(0) - 2, 210, rowY(0) - 2 + rh(), rgb(skin->textColour), &lo, &hi), 0);
    // hi is the last inked pixel and not the edge after it, hence the extra 1.
    EXPECT_NEAR(hi, cellRight - 5 - 1, 2);
    // Bands: the selection image's colours on selected rows only, two runs for 4 and 6-7.
    std::set<std::uint32_t> band = coloursOf(skin->tiled[kTiledSelection].image);
    std::set<std::uint32_t> background = coloursOf(skin->tiled[kTiledListBackground].image);
    // Looks at one pixel halfway down the row. A colour that both images contain proves nothing,
    // so it counts as no band.
    auto bandRow = [&](int row) {
        int y = rowY(row) - 2 + rh() / 2, x = 150 + 10;  // left of the right-aligned number: no ink
        return band.count(at(x, y)) && !background.count(at(x, y));
    };
    EXPECT_TRUE(bandRow(4));
    // Row 5 lies between the two selected runs, so a band drawn from 4 to 7 in one piece would
    // fail here.
    EXPECT_FALSE(bandRow(5));
    EXPECT_TRUE(bandRow(6));
    EXPECT_TRUE(bandRow(7));
    EXPECT_FALSE(bandRow(3));
    // The corner and the strip beside the header are the owner's, in the owner's coordinates.
    EXPECT_EQ(at(kListW - 1, kListH - 1), rgb(kOwnerColour));
    EXPECT_EQ(at(kListW - 1, 1), rgb(kOwnerColour));
    EXPECT_NE(at(lv->vbarRect.left + 1, lv->vbarRect.top + 20), rgb(kOwnerColour));
    // Builds the text ownerBackground logs: list coordinates moved by the list's position in its
    // parent, 10 across and 20 down.
    std::string strip = "bg " + std::to_string(lv->headerRect.right + kListX) + "," + std::to_string(kListY) + "," +
                        std::to_string(kListW + kListX) + "," + std::to_string(lv->headerRect.bottom + kListY);
    std::string corner = "bg " + std::to_string(lv->hbarRect.right + kListX) + "," +
                         std::to_string(lv->vbarRect.bottom + kListY) + "," + std::to_string(kListW + kListX) + "," +
                         std::to_string(kListH + kListY);
    // The owner is asked exactly twice, for the strip first and then for the corner.
    EXPECT_EQ(gCalls, (std::vector<std::string>{strip, corner}));
}

// Rows in other scripts (the program's manifest makes the code page UTF-8): each pair is one
// text and its reverse. Boxes or '?' for characters the fonts lack would look the same both
// ways round; the glyphs do not.
const char* const kScripts[] = {
    "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE", "\xE3\x81\xAE\xE6\x9C\xAC\xE6\x97\xA5",  // 日本の, の本日
    "\xCE\xA3\xCF\x89\xCE\xBA", "\xCE\xBA\xCF\x89\xCE\xA3",                          // Σωκ, κωΣ
    "\xD0\xA4\xD0\xB8\xD0\xBB", "\xD0\xBB\xD0\xB8\xD0\xA4",                          // Фил, лиФ
    "???",
};
const char* scriptText(void* item) { return kScripts[reinterpret_cast<std::uintptr_t>(item) % 7]; }

TEST_F(ListViewWindow, OtherScriptsDrawTheirGlyphs) {
    // The text goes through the ANSI functions, which read bytes in the process code page. With
    // another code page the UTF-8 bytes would be drawn as different characters.
    ASSERT_EQ(GetACP(), UINT(CP_UTF8));
    beginUpdate(lv);
    addColumn(lv, "Title", 200, scriptText, COLUMN_NO_HIDE);
    for (int i = 0; i < 7; ++i) appendRow(lv, reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
    endUpdate(lv);
    const std::vector<std::uint32_t> px = paint();
    const std::uint32_t ink = rgb(playlistSkin()->textColour);
    // Each row's ink as a mask from its first inked column, and how wide it is.
    auto inkOf = [&](int row) {
        std::vector<std::vector<bool>> columns;
        for (int x = 0; x < 200; ++x) {
            std::vector<bool> column;
            bool any = false;
            for (int y = rowY(row) - 2; y < rowY(row) - 2 + rh(); ++y) {
                column.push_back(px[std::size_t(y) * kListW + x] == ink);
                any = any || column.back();
            }
            // Blank columns before the first ink are dropped, so the starting position has no
            // influence. Those between glyphs are kept.
            if (any || !columns.empty()) columns.push_back(column);
        }
        // Blank columns at the end are cut off, so the mask's size is the width of the ink.
        while (!columns.empty() && std::find(columns.back().begin(), columns.back().end(), true) == columns.back().end())
            columns.pop_back();
        return columns;
    };
    const auto question = inkOf(6);
    ASSERT_FALSE(question.empty());
    // Rows 0 and 1, 2 and 3, and 4 and 5 are the pairs. Row 6 holds the question marks they are
    // compared with.
    for (int row = 0; row < 6; row += 2) {
        const auto text = inkOf(row), reversed = inkOf(row + 1);
        EXPECT_GT(text.size(), 8u) << kScripts[row];
        EXPECT_NE(text, reversed) << kScripts[row] << ": drawn as boxes?";
        EXPECT_NE(text, question) << kScripts[row] << ": drawn as '?'";
    }
}

TEST_F(ListViewWindow, AnEmptyListShowsHeaderAndBackgroundOnly) {
    addColumn(lv, "Title", 100, text, 0);
    std::vector<std::uint32_t> px = paint();
    std::set<std::uint32_t> background = coloursOf(playlistSkin()->tiled[kTiledListBackground].image);
    int foreign = 0;
    // Looks at the whole area below the header, over the full width, since no bar takes up part of
    // it.
    for (int y = lv->listRect.top; y < kListH; ++y)
        for (int x = 0; x < kListW; ++x) foreign += !background.count(px[std::size_t(y) * kListW + x]);
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(lv->vbarShown + lv->hbarShown, 0);
    std::set<std::uint32_t> header = coloursOf(playlistSkin()->tiled[kTiledHeaderUp].image);
    // The only column ends at 100, so x = 250 shows that the header is also painted beyond the
    // last column.
    EXPECT_TRUE(header.count(px[std::size_t(lv->rowHeight / 2) * kListW + 250]));  // the filler cell
}

}  // namespace
}  // namespace quorbel
