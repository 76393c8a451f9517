// The list view's portable half: worked layout examples, hit tests, removal, and the key
// and mouse tables, each as rows of starting state in and record and callbacks out. The
// window's effects go to a recording host, so nothing here needs a window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "playlist_window/list_view.h"

namespace quorbel::test {
namespace {

// The height given to setRowHeight; the expected layouts show the header with the same height. A
// 200 by 100 control thus has 86 px left for rows, which is 6 whole rows, or 70 px and 5 rows once
// the horizontal bar takes 16.
constexpr int kRh = 14;
// Round numbers close to the built-in skin's.
constexpr ListMetrics kMetrics = {
    .vbarWidth = 16, .hbarHeight = 16,
    .leftButtonWidth = 16, .rightButtonWidth = 16, .upButtonHeight = 16, .downButtonHeight = 16,
    .headerLeft = 4, .headerRight = 4,
    .htrackBorders = 16, .vtrackBorders = 16,
    .selectionTop = 2, .selectionBottom = 2,
    .listLeft = 4, .listRight = 4,
};

// Everything the list view asks of its host or reports to its owner. It belongs to the fixture, so
// it starts empty for each test, but make clears only calls: timers, counts and rectangles add up
// across the lists one test creates.
struct Recorder {
    std::vector<std::string> calls;
    std::vector<unsigned> timers;
    int invalidations = 0, captures = 0, releases = 0, kills = 0;
    std::vector<ListRect> invalidated;  // none (the whole control) as -1s
    // What the column menu returns. A test sets it before the right click, because recMenu answers
    // at once.
    int menuChoice = 0;
    std::vector<ListMenuEntry> menu;
};
// The host functions and some callbacks get nothing but the list view, so they find the recorder
// through this pointer. It must be set before a list is made and stay set until that list is
// freed.
Recorder* gRec = nullptr;

// A null rectangle is stored as four -1s, which no real row band can equal, since rows start below
// the header at 14.
void recInvalidate(ListView*, const ListRect* r) {
    ++gRec->invalidations;
    gRec->invalidated.push_back(r ? *r : ListRect{-1, -1, -1, -1});
}
void recCapture(ListView*) { ++gRec->captures; }
void recRelease(ListView*) { ++gRec->releases; }
void recStart(ListView*, unsigned p) { gRec->timers.push_back(p); }
void recKill(ListView*) { ++gRec->kills; }
void recCursor(ListView*, int) {}
// Delay 1 and speed 31 are settings, not milliseconds; the auto-repeat test expects timers of 500
// and then 28 from them.
int recDelay(ListView*) { return 1; }
int recSpeed(ListView*) { return 31; }
// Hands out a non-null token for the measuring calls; recWidth ignores it, so no device context is
// involved.
void* recBegin(ListView*) { return gRec; }
// Every byte counts 7 px, which makes widths predictable: "gamma" measures 35 and "Heading" 49.
int recWidth(void*, const char* text) { return static_cast<int>(std::string(text).size()) * 7; }
void recEnd(ListView*, void*) {}
// Copies the entries, replacing those of the menu before, so that a test can inspect them after
// the call has returned.
int recMenu(ListView*, const ListMenuEntry* e, int n, ListPoint) {
    gRec->menu.assign(e, e + n);
    return gRec->menuChoice;
}
// Shared by all lists and constant; whatever varies between tests sits behind gRec.
const ListViewHost kRecordingHost = {
    .invalidate = recInvalidate, .capture = recCapture, .releaseCapture = recRelease,
    .startTimer = recStart, .killTimer = recKill, .setCursor = recCursor,
    .keyboardDelay = recDelay, .keyboardSpeed = recSpeed,
    .beginMeasure = recBegin, .textWidth = recWidth, .endMeasure = recEnd, .columnMenu = recMenu,
};

// The callbacks below append to one log, so a comparison with an expected vector checks their
// order and number as well as their arguments.
void logCall(const std::string& s) { gRec->calls.push_back(s); }
void onSelected(ListView*, int row, void*) { logCall("sel " + std::to_string(row)); }
void onActivated(ListView*, int row, void*) { logCall("act " + std::to_string(row)); }
void onDrag(ListView*, int row, void*) { logCall("drag " + std::to_string(row)); }
void onContext(ListView*, int row, int col, void*) { logCall("ctx " + std::to_string(row) + " " + std::to_string(col)); }
void onHeader(ListView*, int col) { logCall("head " + std::to_string(col)); }
void onColumns(ListView*) { logCall("cols"); }
// The key code, then alt, ctrl and shift run together as three digits: alt+down reads "key 40 100"
// and shift+delete "key 46 001".
void onKey(ListView*, int k, int a, int c, int s) {
    logCall("key " + std::to_string(k) + " " + std::to_string(a) + std::to_string(c) + std::to_string(s));
}
// A row's item is its own text here, so the pointer needs only a cast. Tests that append null
// items rely on the text not being read.
const char* cellText(void* item) { return static_cast<const char*>(item); }

// Owns one list at a time in lv. Table tests call make once per case and must free the list and
// reset lv before the next, as make overwrites the pointer without looking at it.
class ListViewTest : public ::testing::Test {
  protected:
    void SetUp() override { gRec = &rec; }
    // A test that freed its list leaves lv null, so freeListView has to accept null here. The
    // recorder goes last, so a host call made while the list is being freed still finds it.
    void TearDown() override {
        freeListView(lv);
        gRec = nullptr;
    }
    // A list of the size with the widths, rows rows (each item its text "row N").
    ListView* make(int w, int h, int rows, std::vector<int> widths, int scrollX = 0, int topRow = 0) {
        lv = newListView();
        lv->host = &kRecordingHost;
        lv->metrics = kMetrics;
        // Row height and metrics are in place before any column, row or size, so the final layout
        // works with the test's numbers.
        setRowHeight(lv, kRh);
        lv->onRowSelected = onSelected;
        lv->onRowActivated = onActivated;
        lv->onBeginDrag = onDrag;
        lv->onRowContext = onContext;
        lv->onHeaderClick = onHeader;
        lv->onColumnsChanged = onColumns;
        lv->onKey = onKey;
        for (int wd : widths) addColumn(lv, "Heading", wd, cellText, 0);
        // Items repeat after four rows: rows 0 and 4 hold the same pointer. A test that must tell
        // rows apart by item has to assign its own.
        for (int i = 0; i < rows; ++i) appendRow(lv, const_cast<char*>(texts[i % 4]));
        // Written straight into the fields, even when out of range, and before setSize, whose
        // layout then has to clamp them. With two columns of 100 and 150 in 200 px, a scrollX of
        // 80 comes out as 50.
        lv->scrollX = scrollX;
        lv->topRow = topRow;
        setSize(lv, w, h);
        // Drops what the setup itself reported, so the expected logs start with the action under
        // test.
        rec.calls.clear();
        return lv;
    }
    // Reads the state bits directly, giving the rows in ascending order whatever order they were
    // selected in.
    std::vector<int> selected() const {
        std::vector<int> s;
        for (int i = 0; i < lv->rowCount; ++i)
            if (lv->rows[i].state & ROW_SELECTED) s.push_back(i);
        return s;
    }
    // Sets the bits behind the list's back: no callback and no invalidation, so a starting
    // selection leaves no trace in the recorder. It adds to what is selected already, and the rows
    // must exist.
    void setSelected(std::vector<int> rows) {
        for (int r : rows) lv->rows[r].state |= ROW_SELECTED;
    }
    // A y 3 px into the row, below the header and relative to topRow: row 3 of an unscrolled list
    // gives 14 + 42 + 3 = 59. It also works for a row number past the last, which is how tests
    // click the empty space below the rows.
    int rowY(int row) const { return kRh + (row - lv->topRow) * kRh + 3; }

    Recorder rec;
    ListView* lv = nullptr;
    const char* texts[4] = {"alpha", "beta", "gamma", "delta"};
};

// ListRect is compared field by field, and str prints the actual one when the comparison fails.
bool sameRect(const ListRect& a, const ListRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string str(const ListRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// ---- layout ----

struct LayoutCase {
    const char* name;
    int w, h, rows;
    std::vector<int> widths;
    // The scroll position asked for; topOut and scrollOut hold what the layout must make of it.
    int scrollX, topRow;
    ListRect list, header, hbar, htrack, vbar, vtrack;
    int topOut, scrollOut;
};

// Tracker lengths follow from the share shown, cut to whole pixels. Seven rows with 6 shown: the
// bar spans 14 to 100, the two 16 px buttons leave 54, and 54 * 6 / 7 gives 46. topRow 5 is cut to
// 7 - 6 = 1, the end of the range, so the tracker sits at 38 to 84.
TEST_F(ListViewTest, LayoutWorkedExamples) {
    // The rectangle of a bar or tracker that is not shown. It differs from an empty one at a real
    // position, such as the bar of the 0-high list.
    const ListRect none{0, 0, 0, 0};
    // With both bars each takes room from the other: the list shrinks to 184 by 70, so 5 of 10
    // rows give a tracker of 38 * 5 / 10 = 19, and 184 of 250 px one of 152 * 184 / 250 = 111. In
    // the tight cases edges stop at 0 instead of going negative, and a 0-high list still holds
    // topRow at 9, an existing row.
    const LayoutCase cases[] = {
        {"all rows fit", 200, 100, 3, {50, 50}, 0, 0, {0, 14, 200, 100}, {0, 0, 200, 14}, none, none, none, none, 0, 0},
        {"one row more than fits", 200, 100, 7, {50, 50}, 0, 5, {0, 14, 184, 100}, {0, 0, 184, 14}, none, none,
         {184, 14, 200, 100}, {184, 38, 200, 84}, 1, 0},
        {"a column beyond the header", 200, 100, 0, {100, 150}, 0, 0, {0, 14, 200, 84}, {0, 0, 200, 14},
         {0, 84, 200, 100}, {16, 84, 150, 100}, none, none, 0, 0},
        {"scrolled to the end", 200, 100, 0, {100, 150}, 50, 0, {0, 14, 200, 84}, {0, 0, 200, 14}, {0, 84, 200, 100},
         {50, 84, 184, 100}, none, none, 0, 50},
        {"scrolled past the end", 200, 100, 0, {100, 150}, 80, 0, {0, 14, 200, 84}, {0, 0, 200, 14},
         {0, 84, 200, 100}, {50, 84, 184, 100}, none, none, 0, 50},
        {"both bars", 200, 100, 10, {100, 150}, 0, 0, {0, 14, 184, 84}, {0, 0, 184, 14}, {0, 84, 184, 100},
         {16, 84, 127, 100}, {184, 14, 200, 84}, {184, 30, 200, 49}, 0, 0},
        {"both bars, rows scrolled past the end", 200, 100, 10, {100, 150}, 0, 8, {0, 14, 184, 84}, {0, 0, 184, 14},
         {0, 84, 184, 100}, {16, 84, 127, 100}, {184, 14, 200, 84}, {184, 49, 200, 68}, 5, 0},
        {"a 0-high list", 200, 0, 10, {50}, 0, 20, {0, 14, 184, 14}, {0, 0, 184, 0}, none, none, {184, 14, 200, 14},
         {184, 14, 200, 14}, 9, 0},
        {"a 0-high empty list", 200, 0, 0, {50}, 0, 0, {0, 14, 200, 14}, {0, 0, 200, 0}, none, none, none, none, 0, 0},
        {"narrower than a bar", 10, 100, 10, {50}, 0, 0, {0, 14, 0, 84}, {0, 0, 0, 14}, {0, 84, 0, 100},
         {0, 84, 0, 100}, {0, 14, 10, 84}, {0, 30, 10, 49}, 0, 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.w, c.h, c.rows, c.widths, c.scrollX, c.topRow);
        EXPECT_TRUE(sameRect(lv->listRect, c.list)) << str(lv->listRect);
        EXPECT_TRUE(sameRect(lv->headerRect, c.header)) << str(lv->headerRect);
        EXPECT_TRUE(sameRect(lv->hbarRect, c.hbar)) << str(lv->hbarRect);
        EXPECT_TRUE(sameRect(lv->htrackRect, c.htrack)) << str(lv->htrackRect);
        EXPECT_TRUE(sameRect(lv->vbarRect, c.vbar)) << str(lv->vbarRect);
        EXPECT_TRUE(sameRect(lv->vtrackRect, c.vtrack)) << str(lv->vtrackRect);
        EXPECT_EQ(lv->topRow, c.topOut);
        EXPECT_EQ(lv->scrollX, c.scrollOut);
        // Either extent counts, because a control narrower than the vertical bar gets a horizontal
        // bar 0 wide and 16 high that is still flagged as shown.
        EXPECT_EQ(lv->hbarShown, c.hbar.right > c.hbar.left || c.hbar.bottom > c.hbar.top ? 1 : 0);
        // Freed and reset here so that the next make does not lose the list and TearDown does not
        // free it again.
        freeListView(lv);
        lv = nullptr;
    }
}

// Three rows in room for six: the highest topRow is 0, not 3 - 6, and both the direct scroll and
// the wheel have to respect that.
TEST_F(ListViewTest, AllRowsFittingNeverScroll) {
    make(200, 100, 3, {50, 50});
    scrollRowsBy(lv, 5);
    EXPECT_EQ(lv->topRow, 0);
    listWheel(lv, -120);
    EXPECT_EQ(lv->topRow, 0);
}

// With no rows there is no vertical bar, so the header ends at 200. The stretch hides a sliver of
// up to 8 px: 100 + 93 leaves 7 and is stretched, 100 + 91 leaves 9 and is not.
TEST_F(ListViewTest, ColumnEdgesNearTheHeaderEndStretch) {
    struct Case {
        std::vector<int> widths;
        int lastRight;
    } cases[] = {
        {{100, 91}, 191},   // 9 px short of the end: drawn as it is
        {{100, 93}, 200},   // within 8 px: stretched to the end
        {{100, 150}, 200},  // beyond: cut at the end
        {{100, 40}, 140},
    };
    for (const Case& c : cases) {
        make(200, 100, 0, c.widths);
        ListColumnSpan s[4];
        // The return value is the number of spans written; the assertion stops the test before
        // s[1] is read if there are fewer than two.
        ASSERT_EQ(columnSpans(lv, s, 4), 2);
        EXPECT_EQ(s[1].left, 100);
        EXPECT_EQ(s[1].right, c.lastRight);
        freeListView(lv);
        lv = nullptr;
    }
}

// Edges lie at 100, 200, 210 and 220, and a divider reaches 8 px to both sides, ends included: 92
// to 108 for the first. Columns are half open, so x = 100 already belongs to column 1, and x = 228
// still hits the last divider though it lies in no column.
TEST_F(ListViewTest, DividerHitsBelongToTheColumnOnTheLeft) {
    make(300, 100, 0, {100, 100, 10, 10});
    struct Case {
        int x, divider, column;
    } cases[] = {
        {91, -1, 0}, {92, 0, 0}, {100, 0, 1}, {108, 0, 1}, {109, -1, 1},
        {192, 1, 1}, {200, 1, 2}, {208, 1, 2},  // 208 is also within column 2's divider at 210: the left one wins
        {215, 2, 3}, {218, 2, 3}, {219, 3, 3}, {228, 3, -1}, {229, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dividerAt(lv, c.x), c.divider) << c.x;
        EXPECT_EQ(columnAt(lv, c.x), c.column) << c.x;
    }
}

// Twenty rows bring the vertical bar, so the list ends at 184. Row 2 starts at 14 + 2 * 14 = 42. A
// row outside the list yields an all-zero rectangle rather than a clamped one.
TEST_F(ListViewTest, CellRectIsClampedIntoTheListWithoutTheStretch) {
    make(200, 100, 20, {100, 93});
    ListRect r = cellRect(lv, 0, 1);
    EXPECT_TRUE(sameRect(r, ListRect{100, 14, 184, 28})) << str(r);  // 100 + 93 cut at the bar
    r = cellRect(lv, 2, 0);
    EXPECT_TRUE(sameRect(r, ListRect{0, 42, 100, 56})) << str(r);
    EXPECT_TRUE(sameRect(cellRect(lv, 20, 0), ListRect{0, 0, 0, 0}));
    EXPECT_TRUE(sameRect(cellRect(lv, -1, 0), ListRect{0, 0, 0, 0}));
}

// ---- rows ----

TEST_F(ListViewTest, RemovalShiftsTheAnchorAndPullsTheFocusBack) {
    // Anchor and focus are treated differently: the anchor follows its row, while the focus is a
    // plain position that changes only when it falls off the end. In the second case the focused
    // row 1 itself goes, and the focus stays at 1, now on the row that followed.
    struct Case {
        int rows, anchor, focus, index;
        int anchorOut, focusOut, countOut;
    } cases[] = {
        {5, 2, 1, 2, -1, 1, 4},   // the anchor row goes: no anchor
        {5, 3, 1, 1, 2, 1, 4},    // a row before the anchor: it moves up with its row
        {5, 1, 4, 4, 1, 3, 4},    // the focus past the end comes back to the last row
        {5, 1, 2, 3, 1, 2, 4},    // the focus keeps its number
        {1, 0, 0, 7, -1, -1, 0},  // the only row goes, whatever the index
        {1, 0, 0, -3, -1, -1, 0},
        {5, 2, 3, 5, 2, 3, 5},    // outside the list: nothing
        {5, 2, 3, -1, 2, 3, 5},
        {2, 0, 1, -100, 0, 1, 2},
    };
    for (const auto& c : cases) {
        make(200, 100, c.rows, {50});
        // Set directly, so that the removal is the only thing that can move them.
        lv->anchorRow = c.anchor;
        lv->focusRow = c.focus;
        removeRow(lv, c.index);
        EXPECT_EQ(lv->anchorRow, c.anchorOut) << c.index;
        EXPECT_EQ(lv->focusRow, c.focusOut) << c.index;
        EXPECT_EQ(lv->rowCount, c.countOut) << c.index;
        freeListView(lv);
        lv = nullptr;
    }
}

// A randomized comparison: removeRow, applied from the last index to the first, is the reference
// for what removeRows must leave behind in rows, anchor and focus.
TEST_F(ListViewTest, RemovingSeveralRowsAtOnceEndsAsRemovingEachFromTheLast) {
    // A fixed seed repeats the same rounds on a given C library, so a failing round number can be
    // run again.
    std::srand(5);
    for (int round = 0; round < 500; ++round) {
        const int n = 1 + std::rand() % 30;
        std::vector<int> gone;
        for (int i = 0; i < n; ++i)
            if (std::rand() % 3 == 0) gone.push_back(i);
        // From -1, meaning none, up to n - 1, the last row.
        const int anchor = std::rand() % (n + 1) - 1, focus = std::rand() % (n + 1) - 1;
        // Holds the reference list from pass 0 while pass 1 builds the second one in lv.
        ListView* one = nullptr;
        for (int pass = 0; pass < 2; ++pass) {
            make(200, 100, n, {50});
            // Static and filled alike in both passes, so row i has the same pointer in both lists.
            // That lets the comparison below use item addresses to tell which original row
            // survived.
            static char names[30][8];
            for (int i = 0; i < n; ++i) {
                std::snprintf(names[i], sizeof names[i], "r%d", i);
                lv->rows[i].item = names[i];  // each row its own item
            }
            lv->anchorRow = anchor;
            lv->focusRow = focus;
            if (pass == 0) {
                // Going backwards keeps the remaining indices valid. For rows 1 and 4, removing 1
                // first would turn row 4 into row 3.
                for (size_t k = gone.size(); k-- > 0;) removeRow(lv, gone[k]);
                one = lv;
                // Gives up lv without freeing it, so that make can replace it; the list is freed
                // through one at the end of the round.
                lv = nullptr;
                continue;
            }
            std::vector<int> withStrays = gone;
            withStrays.push_back(n + 3);  // past the end: ignored
            // The stray index also separates the two functions: removeRow takes the only row
            // whatever the index, but with one row and nothing else to remove, removeRows must
            // leave that row alone.
            removeRows(lv, withStrays.data(), static_cast<int>(withStrays.size()));
        }
        // Checked first and fatal, as the loop below indexes both lists with one count.
        ASSERT_EQ(lv->rowCount, one->rowCount) << round;
        for (int i = 0; i < lv->rowCount; ++i) EXPECT_EQ(lv->rows[i].item, one->rows[i].item) << round;
        EXPECT_EQ(lv->anchorRow, one->anchorRow) << round;
        EXPECT_EQ(lv->focusRow, one->focusRow) << round;
        freeListView(one);
        freeListView(lv);
        lv = nullptr;
    }
}

TEST_F(ListViewTest, RowIndicesOutsideTheListAreIgnored) {
    make(200, 100, 3, {50});
    // A range with either end outside is refused as a whole, not cut to fit: 0 to 3 in a list of
    // three rows selects nothing.
    selectRange(lv, -1, -1);
    selectRange(lv, 0, 3);
    selectRange(lv, -5, 1);
    EXPECT_TRUE(selected().empty());
    // Row 3 is ignored and leaves the focus as it was, whereas -1 is a legal value that takes the
    // focus away, as the next calls show.
    setFocusRow(lv, 3);
    EXPECT_EQ(lv->focusRow, -1);
    setFocusRow(lv, 2);
    setFocusRow(lv, -1);
    EXPECT_EQ(lv->focusRow, -1);
    notifySelected(lv, 7);
    ensureVisible(lv, 50);
    invalidateRow(lv, -2);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(lv->topRow, 0);
    // The ends may come in either order.
    selectRange(lv, 2, 1);
    EXPECT_EQ(selected(), (std::vector<int>{1, 2}));
    // The searches exclude the row they start from. Passing -1 starts nextSelected at the first
    // row and prevSelected at the last, and a start past the end also searches from the last.
    EXPECT_EQ(nextSelected(lv, -1), 1);
    EXPECT_EQ(nextSelected(lv, 2), -1);
    EXPECT_EQ(prevSelected(lv, -1), 2);
    EXPECT_EQ(prevSelected(lv, 1), -1);
    EXPECT_EQ(prevSelected(lv, 99), 2);
}

// Thirty rows allow a topRow of up to 24, so the 10 survives the layout and clearRows has a real
// scroll position, bar, focus and anchor to reset.
TEST_F(ListViewTest, ClearRowsResetsFocusAndAnchor) {
    make(200, 100, 30, {50}, 0, 10);
    lv->focusRow = 12;
    lv->anchorRow = 11;
    clearRows(lv);
    EXPECT_EQ(lv->focusRow, -1);
    EXPECT_EQ(lv->anchorRow, -1);
    EXPECT_EQ(lv->topRow, 0);
    EXPECT_EQ(lv->vbarShown, 0);
}

// Suspensions nest: the first endUpdate still leaves one open, and the layout that brings up the
// bar has to wait for the second.
TEST_F(ListViewTest, UpdatesSuspendedLayOutOnceAtTheOutermostEnd) {
    make(200, 100, 0, {50});
    beginUpdate(lv);
    beginUpdate(lv);
    for (int i = 0; i < 300; ++i) appendRow(lv, nullptr);
    EXPECT_EQ(lv->vbarShown, 0);  // not laid out yet
    endUpdate(lv);
    EXPECT_EQ(lv->updatesSuspended, 1);
    endUpdate(lv);
    EXPECT_EQ(lv->updatesSuspended, 0);
    EXPECT_EQ(lv->vbarShown, 1);
    endUpdate(lv);  // unbalanced: harmless
    // The count stops at 0. Were it to reach -1, the next beginUpdate would only bring it back to
    // 0 and suspend nothing.
    EXPECT_EQ(lv->suspendCount, 0);
    EXPECT_EQ(lv->rowCount, 300);
    EXPECT_GE(lv->rowCapacity, 300);
    // Room for rows grows in whole steps of kListRowGrowth.
    EXPECT_EQ(lv->rowCapacity % kListRowGrowth, 0);
}

// Under Wine each invalidation is a round trip to the server: a select-all over many rows
// asks for the band of the rows shown once, and rows off screen ask for nothing.
TEST_F(ListViewTest, SelectionChangesInvalidateOnlyTheRowsShownOnce) {
    // With topRow 500 the whole rows shown are 500 to 505, far from both ends of the list.
    make(200, 100, 100000, {50}, 0, 500);
    const ListRect area = lv->listRect;
    // Expects exactly one non-empty rectangle inside the list area, then empties the log for the
    // next step. An invalidation of the whole control fails here, since its top is recorded as -1.
    auto once = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(rec.invalidated.size(), 1u);
        const ListRect& r = rec.invalidated[0];
        EXPECT_GE(r.top, area.top);
        EXPECT_LE(r.bottom, area.bottom);
        EXPECT_LT(r.top, r.bottom);
        rec.invalidated.clear();
    };
    // Building the list may have invalidated too; that is not what is measured.
    rec.invalidated.clear();
    listKey(lv, kListVkA, 0, 1, 0);
    EXPECT_EQ(selected().size(), 100000u);
    once("ctrl+A");
    clearSelection(lv);
    once("clear");
    selectRange(lv, 10, 20);  // above the rows shown
    selectRange(lv, 90000, 90010);
    invalidateRow(lv, 99999);
    invalidateRow(lv, 3);
    EXPECT_TRUE(rec.invalidated.empty());
    // What is selected now, rows 10 to 20 and 90000 to 90010, is off screen, so clearing it must
    // not ask for a repaint either.
    clearSelection(lv);
    EXPECT_TRUE(rec.invalidated.empty());
    selectRange(lv, 400, 501);  // reaches one row into the list
    once("a range into view");
}

TEST_F(ListViewTest, ColumnStateFromOutsideIsChecked) {
    // Widths are clamped as the columns are added: -50 becomes the smallest allowed and 100000 the
    // largest.
    make(400, 100, 0, {-50, 100000, 60});
    EXPECT_EQ(lv->columns[0].width, kListMinColumnWidth);
    EXPECT_EQ(lv->columns[1].width, kListMaxColumnWidth);
    // An order counts only if it names each column exactly once. A duplicate, an index too high,
    // or a list too short or too long falls back to 0, 1, 2. The second case shows that this is a
    // reset, as the order before it was 2, 0, 1.
    struct Case {
        std::vector<unsigned> order;
        std::vector<unsigned> out;
    } cases[] = {
        {{2, 0, 1}, {2, 0, 1}}, {{0, 0, 1}, {0, 1, 2}}, {{0, 1, 3}, {0, 1, 2}}, {{1, 0}, {0, 1, 2}},
        {{2, 1, 0, 0}, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        setDisplayOrder(lv, c.order.data(), static_cast<unsigned>(c.order.size()));
        EXPECT_EQ(std::vector<unsigned>(lv->displayOrder, lv->displayOrder + 3), c.out);
    }
    setDisplayOrder(lv, nullptr, 3);
    EXPECT_EQ(std::vector<unsigned>(lv->displayOrder, lv->displayOrder + 3), (std::vector<unsigned>{0, 1, 2}));
}

// ---- keys ----

struct KeyCase {
    const char* name;
    // For focus and anchor, -1 stands for none.
    int rows, focus, anchor;
    std::vector<int> selectedIn;
    int key, alt, ctrl, shift;
    std::vector<int> selectedOut;
    int focusOut, anchorOut;
    // The exact log expected, in order; an empty one means that neither a selection nor the key
    // itself was reported.
    std::vector<std::string> calls;
};

// Plain moves select the new row alone and take the anchor along; ctrl moves focus and anchor but
// leaves the selection; shift keeps the anchor and selects from it to the focus. With no focus,
// moves count from row 0, so down lands on 1. A move that cannot change the focus reports nothing,
// and keys the list does not use go to onKey.
TEST_F(ListViewTest, KeyTable) {
    // With shift alone the new focus row is reported first and then the whole range again: from
    // anchor 2, moving 3 to 4 logs 4, 2, 3, 4. With ctrl+shift the earlier selection stays and the
    // range alone is logged.
    const int U = kListVkUp, D = kListVkDown, H = kListVkHome, E = kListVkEnd, PU = kListVkPrior, PD = kListVkNext;
    // 20 rows; a list 100 high shows 6 whole rows, so a page is 6.
    const KeyCase cases[] = {
        {"down", 20, 3, 3, {3}, D, 0, 0, 0, {4}, 4, 4, {"sel 4"}},
        {"down with no focus", 20, -1, -1, {}, D, 0, 0, 0, {1}, 1, 1, {"sel 1"}},
        {"up with no focus stays on the first row", 20, -1, -1, {}, U, 0, 0, 0, {0}, 0, 0, {"sel 0"}},
        {"down on the last row", 20, 19, 19, {19}, D, 0, 0, 0, {19}, 19, 19, {}},
        {"up on the first row", 20, 0, 0, {0}, U, 0, 0, 0, {0}, 0, 0, {}},
        {"alt+down goes to the owner", 20, 3, 3, {3}, D, 1, 0, 0, {3}, 3, 3, {"key 40 100"}},
        {"home", 20, 7, 7, {7}, H, 0, 0, 0, {0}, 0, 0, {"sel 0"}},
        {"end", 20, 7, 7, {7}, E, 0, 0, 0, {19}, 19, 19, {"sel 19"}},
        {"page down", 20, 2, 2, {}, PD, 0, 0, 0, {8}, 8, 8, {"sel 8"}},
        {"page down near the end", 20, 17, 17, {}, PD, 0, 0, 0, {19}, 19, 19, {"sel 19"}},
        {"page up", 20, 10, 10, {}, PU, 0, 0, 0, {4}, 4, 4, {"sel 4"}},
        {"page up near the start", 20, 3, 3, {}, PU, 0, 0, 0, {0}, 0, 0, {"sel 0"}},
        {"ctrl+down moves only the focus", 20, 3, 3, {3, 9}, D, 0, 1, 0, {3, 9}, 4, 4, {}},
        {"ctrl+end", 20, 3, 3, {3}, E, 0, 1, 0, {3}, 19, 19, {}},
        {"shift+down selects from the anchor", 20, 3, 2, {3}, D, 0, 0, 1, {2, 3, 4}, 4, 2,
         {"sel 4", "sel 2", "sel 3", "sel 4"}},
        {"shift+down without an anchor starts at the focus", 20, 3, -1, {}, D, 0, 0, 1, {3, 4}, 4, 3,
         {"sel 4", "sel 3", "sel 4"}},
        {"shift+home", 20, 3, 3, {}, H, 0, 0, 1, {0, 1, 2, 3}, 0, 3, {"sel 0", "sel 0", "sel 1", "sel 2", "sel 3"}},
        {"shift+up with no focus or anchor", 20, -1, -1, {}, U, 0, 0, 1, {0}, 0, 0, {"sel 0", "sel 0"}},
        {"ctrl+shift+down adds a range", 20, 6, 5, {1}, D, 0, 1, 1, {1, 5, 6, 7}, 7, 5, {"sel 5", "sel 6", "sel 7"}},
        {"shift+down on the last row", 20, 19, 10, {10}, D, 0, 0, 1, {10}, 19, 10, {}},
        {"space selects the focus row", 20, 4, 4, {1}, kListVkSpace, 0, 0, 0, {1, 4}, 4, 4, {"sel 4"}},
        {"ctrl+space toggles it off", 20, 4, 4, {4}, kListVkSpace, 0, 1, 0, {}, 4, 4, {}},
        {"ctrl+space toggles it on", 20, 4, 4, {}, kListVkSpace, 0, 1, 0, {4}, 4, 4, {"sel 4"}},
        {"space without a focus", 20, -1, -1, {}, kListVkSpace, 0, 0, 0, {}, -1, -1, {}},
        {"enter activates", 20, 4, 2, {1, 2}, kListVkReturn, 0, 0, 0, {4}, 4, 4, {"sel 4", "act 4"}},
        {"enter without a focus", 20, -1, -1, {1}, kListVkReturn, 0, 0, 0, {1}, -1, -1, {}},
        {"ctrl+A selects all", 3, 1, 1, {}, kListVkA, 0, 1, 0, {0, 1, 2}, 1, 1, {"sel 0", "sel 1", "sel 2"}},
        {"ctrl+A with no rows goes to the owner", 0, -1, -1, {}, kListVkA, 0, 1, 0, {}, -1, -1, {"key 65 010"}},
        {"A alone goes to the owner", 3, 1, 1, {}, kListVkA, 0, 0, 0, {}, 1, 1, {"key 65 000"}},
        {"down with no rows goes to the owner", 0, -1, -1, {}, D, 0, 0, 0, {}, -1, -1, {"key 40 000"}},
        {"delete goes to the owner", 3, 1, 1, {1}, 0x2E, 0, 0, 1, {1}, 1, 1, {"key 46 001"}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        make(200, 100, c.rows, {50});
        // Written directly, since setFocusRow and selectRange would bring their own effects into
        // the case.
        lv->focusRow = c.focus;
        lv->anchorRow = c.anchor;
        setSelected(c.selectedIn);
        listKey(lv, c.key, c.alt, c.ctrl, c.shift);
        EXPECT_EQ(selected(), c.selectedOut);
        EXPECT_EQ(lv->focusRow, c.focusOut);
        EXPECT_EQ(lv->anchorRow, c.anchorOut);
        EXPECT_EQ(rec.calls, c.calls);
        freeListView(lv);
        lv = nullptr;
    }
}

// Rows 0 to 5 are in view at first, so moving to 6 scrolls by just one row. End puts row 19 at the
// bottom, which makes topRow 20 - 6 = 14.
TEST_F(ListViewTest, FocusMovesKeepTheFocusRowInView) {
    make(200, 100, 20, {50});
    lv->focusRow = 5;
    listKey(lv, kListVkDown, 0, 0, 0);
    EXPECT_EQ(lv->topRow, 1);
    listKey(lv, kListVkEnd, 0, 0, 0);
    EXPECT_EQ(lv->topRow, 14);
    listKey(lv, kListVkHome, 0, 0, 0);
    EXPECT_EQ(lv->topRow, 0);
}

// ---- mouse ----

struct ClickCase {
    const char* name;
    int rows, focus, anchor;
    std::vector<int> selectedIn;
    int row;  // clicked row (may lie below the last)
    // Only the modifiers; the left button bit is added when the press is sent.
    int keys;
    std::vector<int> selectedOut;
    int focusOut, anchorOut;
    std::vector<std::string> calls;
};

// Shift selects from the anchor, or from the focus if there is no anchor, and a shift-click below
// the rows counts as one on the last row. A plain click there keeps the selection but drops focus
// and anchor. Deselecting with ctrl has no callback.
TEST_F(ListViewTest, ClickTable) {
    const int S = kListKeyShift, C = kListKeyControl;
    const ClickCase cases[] = {
        {"click", 5, 1, 1, {0, 1}, 3, 0, {3}, 3, 3, {"sel 3"}},
        {"click on a selected row", 5, 1, 1, {1, 3}, 3, 0, {3}, 3, 3, {"sel 3"}},
        {"ctrl-click adds", 5, 1, 1, {1}, 3, C, {1, 3}, 3, 3, {"sel 3"}},
        {"ctrl-click deselects without a callback", 5, 1, 1, {1, 3}, 3, C, {1}, 3, 3, {}},
        {"shift-click from the anchor", 5, 1, 1, {0}, 3, S, {1, 2, 3}, 3, 1, {"sel 1", "sel 2", "sel 3"}},
        {"shift-click upwards", 5, 3, 3, {}, 1, S, {1, 2, 3}, 1, 3, {"sel 1", "sel 2", "sel 3"}},
        {"shift-click below the last row", 5, 2, 2, {}, 5, S, {2, 3, 4}, 4, 2, {"sel 2", "sel 3", "sel 4"}},
        {"shift-click with no anchor starts at the focus", 5, 1, -1, {}, 3, S, {1, 2, 3}, 3, 1,
         {"sel 1", "sel 2", "sel 3"}},
        {"shift-click with no focus and no anchor", 5, -1, -1, {0}, 3, S, {3}, 3, 3, {"sel 3"}},
        {"ctrl+shift-click adds the range", 5, 1, 1, {4}, 2, S | C, {1, 2, 4}, 2, 1, {"sel 1", "sel 2"}},
        {"shift-click on an empty list", 0, -1, -1, {}, 2, S, {}, -1, -1, {}},
        {"click below the last row", 5, 1, 1, {1}, 5, 0, {1}, -1, -1, {}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        make(200, 100, c.rows, {150});
        lv->focusRow = c.focus;
        lv->anchorRow = c.anchor;
        setSelected(c.selectedIn);
        // x = 20 lies inside the single 150 px column, and five rows leave space below them, so
        // row 5 at y = 87 is still within the list.
        listButtonDown(lv, 20, rowY(c.row), c.keys | kListKeyLButton);
        listButtonUp(lv, 20, rowY(c.row));
        EXPECT_EQ(selected(), c.selectedOut);
        EXPECT_EQ(lv->focusRow, c.focusOut);
        EXPECT_EQ(lv->anchorRow, c.anchorOut);
        EXPECT_EQ(rec.calls, c.calls);
        EXPECT_EQ(lv->mode, MODE_IDLE);
        EXPECT_EQ(rec.captures, 0);  // rows take no capture
        freeListView(lv);
        lv = nullptr;
    }
}

// Sends the messages in the order Windows does: the double click takes the place of the second
// press, and a release follows it. The row is reported as selected once more before it is
// activated, and the last release adds nothing.
TEST_F(ListViewTest, DoubleClickActivatesAndRightClickReportsTheCell) {
    make(200, 100, 5, {60, 60});
    listButtonDown(lv, 70, rowY(2), kListKeyLButton);
    listButtonUp(lv, 70, rowY(2));
    listDoubleClick(lv, 70, rowY(2), kListKeyLButton);
    listButtonUp(lv, 70, rowY(2));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"sel 2", "sel 2", "act 2"}));
    rec.calls.clear();
    // x = 70 falls in the second column, 60 to 120, hence column 1 in the report.
    listRightButton(lv, 70, rowY(4));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"sel 4", "ctx 4 1"}));
    EXPECT_EQ(lv->focusRow, 4);
    EXPECT_EQ(lv->anchorRow, 2);  // unchanged by a right click
    rec.calls.clear();
    // Below the rows or right of the columns there is no cell to report, yet the selection is
    // cleared in both cases, without a callback.
    listRightButton(lv, 20, rowY(5));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(selected().empty());
    setSelected({1});
    listRightButton(lv, 150, rowY(1));  // right of the last column
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(selected().empty());
}

// Each axis is measured by itself: 4 px both ways is no drag, although the diagonal is longer than
// 5. A drag also needs a row that was selected before the press. No selection is reported up to
// this point, as a plain click reports it on release.
TEST_F(ListViewTest, ARowDragStartsAfterMoreThanFourPixels) {
    struct Case {
        int dx, dy;
        bool selectedFirst, drags;
    } cases[] = {{4, 4, true, false}, {5, 0, true, true}, {0, -5, true, true}, {-4, 0, true, false},
                 {9, 9, false, false}};
    for (const auto& c : cases) {
        make(200, 100, 5, {150});
        if (c.selectedFirst) setSelected({2});
        listButtonDown(lv, 20, rowY(2), kListKeyLButton);
        listMouseMove(lv, 20 + c.dx, rowY(2) + c.dy, kListKeyLButton);
        EXPECT_EQ(lv->mode, c.drags ? MODE_ROW_DRAG : MODE_ROW_PRESS) << c.dx << "," << c.dy;
        EXPECT_EQ(rec.calls, c.drags ? std::vector<std::string>{"drag 2"} : std::vector<std::string>{});
        freeListView(lv);
        lv = nullptr;
    }
}

// Rows take no capture, so a release outside never reaches the list. The button state passed with
// the next move is what ends the press, and the click after it must behave normally.
TEST_F(ListViewTest, ARowPressReleasedElsewhereEndsAtTheNextMoveWithoutTheButton) {
    make(200, 100, 5, {150});
    setSelected({2});
    listButtonDown(lv, 20, rowY(2), kListKeyLButton);
    // The release happened outside the control; the mouse comes back with no button held.
    listMouseMove(lv, 60, rowY(4), 0);
    EXPECT_EQ(lv->mode, MODE_IDLE);
    EXPECT_TRUE(rec.calls.empty());
    listButtonDown(lv, 20, rowY(1), kListKeyLButton);
    listButtonUp(lv, 20, rowY(1));
    EXPECT_EQ(selected(), (std::vector<int>{1}));
}

TEST_F(ListViewTest, HeaderClickDragAndResize) {
    make(400, 100, 3, {100, 100, 100});
    lv->columns[0].flags |= COLUMN_NO_HIDE;
    // A click: once, no column change.
    listButtonDown(lv, 150, 5, kListKeyLButton);
    // A move of 16 px still counts as a click; the 20 px of the next part start a drag.
    listMouseMove(lv, 166, 5, kListKeyLButton);
    listButtonUp(lv, 166, 5);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"head 1"}));
    // Unlike a row, a header press takes the capture, and the release gives it back once.
    EXPECT_EQ(rec.captures, 1);
    EXPECT_EQ(rec.releases, 1);
    rec.calls.clear();
    // Dragged right past the next column's middle: the two change places.
    listButtonDown(lv, 150, 5, kListKeyLButton);
    listMouseMove(lv, 170, 5, kListKeyLButton);
    EXPECT_EQ(lv->mode, MODE_HEADER_DRAG);
    // The cursor stays short of column 2's middle at 250, but the right edge of column 1, carried
    // along by 60 px, reaches 260.
    listMouseMove(lv, 210, 5, kListKeyLButton);
    listButtonUp(lv, 210, 5);
    EXPECT_EQ(std::vector<unsigned>(lv->displayOrder, lv->displayOrder + 3), (std::vector<unsigned>{0, 2, 1}));
    // One drag with one swap reports twice, so an owner has to cope with repeated reports.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"cols", "cols"}));
    rec.calls.clear();
    // A divider pressed and released without a move still reports the columns.
    listButtonDown(lv, 100, 5, kListKeyLButton);
    // Within a divider's reach the press starts a resize at once, with no distance to cover first.
    EXPECT_EQ(lv->mode, MODE_COLUMN_RESIZE);
    listButtonUp(lv, 100, 5);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"cols"}));
    // Column 2 (second shown) resized, then hidden within 8 px of its left edge.
    listButtonDown(lv, 200, 5, kListKeyLButton);
    // Column 2 now starts at 100, after the swap, so a cursor at 150 makes it 50 wide.
    listMouseMove(lv, 150, 5, kListKeyLButton);
    EXPECT_EQ(lv->columns[2].width, 50);
    listMouseMove(lv, 108, 5, kListKeyLButton);
    EXPECT_TRUE(lv->columns[2].flags & COLUMN_HIDDEN);
    // Hiding stores a default width, so the column has one when it is shown again by other means.
    // The same drag can still bring it back with the width under the cursor, as the next move
    // shows.
    EXPECT_EQ(lv->columns[2].width, kListHiddenWidth);
    listMouseMove(lv, 130, 5, kListKeyLButton);
    EXPECT_FALSE(lv->columns[2].flags & COLUMN_HIDDEN);
    EXPECT_EQ(lv->columns[2].width, 30);
    listButtonUp(lv, 130, 5);
    // At 192 DPI the reach is twice as far and a hidden column gets twice the width back.
    const int dpiBefore = lv->dpi;
    lv->dpi = 192;
    listButtonDown(lv, 130, 5, kListKeyLButton);
    // 14 px from the column's left edge: outside the 8 px reach used before, but inside the
    // doubled one of 16.
    listMouseMove(lv, 114, 5, kListKeyLButton);
    EXPECT_TRUE(lv->columns[2].flags & COLUMN_HIDDEN);
    EXPECT_EQ(lv->columns[2].width, 2 * kListHiddenWidth);
    listMouseMove(lv, 130, 5, kListKeyLButton);
    EXPECT_EQ(lv->columns[2].width, 30);
    listButtonUp(lv, 130, 5);
    // Back to the earlier DPI, because the part below counts on the unscaled minimum width.
    lv->dpi = dpiBefore;
    // The first column may not hide: it stops at 8.
    listButtonDown(lv, 100, 5, kListKeyLButton);
    listMouseMove(lv, 3, 5, kListKeyLButton);
    listButtonUp(lv, 3, 5);
    EXPECT_EQ(lv->columns[0].width, kListMinColumnWidth);
    EXPECT_FALSE(lv->columns[0].flags & COLUMN_HIDDEN);
}

// Four rows, so that each of the four texts takes part in the measuring.
TEST_F(ListViewTest, DividerDoubleClickAutoSizesAndTheMenuToggles) {
    make(400, 100, 4, {20, 100});
    lv->columns[1].flags |= COLUMN_NO_HIDE;
    // The heading wins: 7 characters make 49 px against 35 for the longest cell, and with 8 px of
    // borders the column becomes 57 wide.
    listDoubleClick(lv, 20, 5, kListKeyLButton);
    // "gamma" and "delta": 5 characters of 7 px, plus the borders.
    EXPECT_EQ(lv->columns[0].width, std::max(7 * 7, 5 * 7) + 8);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"cols"}));
    rec.calls.clear();
    // Command numbers are the column index plus one, so 1 means column 0. Choice 2 below would be
    // column 1, which is not offered and therefore must not be hidden.
    rec.menuChoice = 1;
    listRightButton(lv, 10, 5);
    ASSERT_EQ(rec.menu.size(), 1u);  // the no-hide column is not listed
    EXPECT_EQ(rec.menu[0].command, 1);
    EXPECT_EQ(rec.menu[0].checked, 1);
    EXPECT_TRUE(lv->columns[0].flags & COLUMN_HIDDEN);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"cols"}));
    rec.menuChoice = 2;  // not on the menu
    listRightButton(lv, 10, 5);
    EXPECT_FALSE(lv->columns[1].flags & COLUMN_HIDDEN);
    // The second menu shows column 0 unchecked, as the first one hid it.
    EXPECT_EQ(rec.menu[0].checked, 0);
}

// ---- scroll bars ----

TEST_F(ListViewTest, ArrowsPagesAndAutoRepeat) {
    make(200, 100, 60, {300});  // both bars; 5 rows shown
    ASSERT_TRUE(lv->vbarShown && lv->hbarShown);
    // A reference, so it follows the bar through later layouts; the y values taken from it are
    // fixed at this point.
    const ListRect& v = lv->vbarRect;
    int downY = v.bottom - 3, x = v.left + 4;
    // The press itself scrolls one row and starts the long first delay; the first tick scrolls
    // again and switches to the short repeat interval.
    listButtonDown(lv, x, downY, kListKeyLButton);
    EXPECT_EQ(lv->mode, MODE_DOWN_BUTTON);
    EXPECT_EQ(lv->topRow, 1);
    EXPECT_EQ(rec.timers, (std::vector<unsigned>{500}));  // delay 1
    listTimerTick(lv, x, downY);
    EXPECT_EQ(lv->topRow, 2);
    EXPECT_EQ(rec.timers, (std::vector<unsigned>{500, 28}));  // speed 31
    listTimerTick(lv, x, downY);
    // Leaving the button pauses the repeat without ending the mode, so topRow stays at the 3
    // reached by the tick before.
    listTimerTick(lv, x, v.top + 30);  // off the button: no step
    EXPECT_EQ(lv->topRow, 3);
    listButtonUp(lv, x, downY);
    EXPECT_EQ(lv->timerId, 0u);
    listTimerTick(lv, x, downY);  // a tick already queued: nothing
    EXPECT_EQ(lv->topRow, 3);
    // The second press of a quick pair is a press too.
    listDoubleClick(lv, x, downY, kListKeyLButton);
    listButtonUp(lv, x, downY);
    EXPECT_EQ(lv->topRow, 4);
    // Page down until the tracker reaches the cursor.
    int pageY = v.bottom - 20;
    // 20 px above the bar's end is just above the 16 px button, hence in the page area below the
    // tracker.
    listButtonDown(lv, x, pageY, kListKeyLButton);
    EXPECT_EQ(lv->mode, MODE_PAGE_DOWN);
    // More ticks than needed: 55 rows of range at 5 a page take 11, so it is the cursor position
    // and not the count that stops the tracker.
    for (int i = 0; i < 40; ++i) listTimerTick(lv, x, pageY);
    EXPECT_LE(lv->vtrackRect.top, pageY);
    EXPECT_GE(lv->vtrackRect.bottom, pageY - 1);
    int stopped = lv->topRow;
    listButtonUp(lv, x, pageY);
    listTimerTick(lv, x, pageY);
    EXPECT_EQ(lv->topRow, stopped);
    // Horizontal arrow and page.
    const ListRect& h = lv->hbarRect;
    listButtonDown(lv, h.right - 3, h.top + 3, kListKeyLButton);
    listButtonUp(lv, h.right - 3, h.top + 3);
    EXPECT_EQ(lv->scrollX, kListButtonStep);
    // Left of the arrow button and right of the tracker, so this press pages.
    listButtonDown(lv, h.right - 20, h.top + 3, kListKeyLButton);
    listButtonUp(lv, h.right - 20, h.top + 3);
    // The page step may run into the end, so the expected value is capped at the scroll range, 300
    // - 184 = 116. The list starts at x = 0, which makes its right edge its width.
    EXPECT_EQ(lv->scrollX, std::min(kListButtonStep + kListPageStep, lv->totalWidth - (lv->listRect.right)));
}

// Losing the capture has to end a mode as a release would, but without completing a click. Late
// ticks and moves must then find nothing to act on.
TEST_F(ListViewTest, CaptureLossStopsTheRepeatAndEndsTheMode) {
    make(200, 100, 60, {100, 100});
    int x = lv->vbarRect.left + 4, pageY = lv->vbarRect.bottom - 20;
    listButtonDown(lv, x, pageY, kListKeyLButton);
    listCaptureLost(lv);
    EXPECT_EQ(lv->mode, MODE_IDLE);
    EXPECT_EQ(lv->timerId, 0u);
    EXPECT_EQ(rec.kills, 1);
    int top = lv->topRow;
    listTimerTick(lv, x, pageY);
    listMouseMove(lv, x, pageY, 0);
    EXPECT_EQ(lv->topRow, top);
    // Lost during a header press: no click; during a resize: the columns are reported.
    listButtonDown(lv, 50, 5, kListKeyLButton);
    listCaptureLost(lv);
    // The release arrives after the press was abandoned, so it must not turn into a header click.
    listButtonUp(lv, 50, 5);
    EXPECT_TRUE(rec.calls.empty());
    listButtonDown(lv, 100, 5, kListKeyLButton);
    listMouseMove(lv, 80, 5, kListKeyLButton);
    listCaptureLost(lv);
    // The move alone reports nothing; the single report comes when the resize ends, here through
    // the loss of capture, since the width has already changed.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"cols"}));
    EXPECT_EQ(lv->mode, MODE_IDLE);
}

TEST_F(ListViewTest, TrackerDragsFollowTheFormulas) {
    make(200, 100, 60, {300});
    // A copy, because the tracker's rectangle moves with the drag and the formula needs its
    // original length.
    const ListRect t = lv->vtrackRect;
    int grabY = t.top + 2;
    listButtonDown(lv, t.left + 3, grabY, kListKeyLButton);
    EXPECT_EQ(lv->mode, MODE_VTRACK_DRAG);
    int y = grabY + 20;
    listMouseMove(lv, t.left + 3, y, kListKeyLButton);
    int v = visibleRows(lv);
    // The distance the tracker can travel: the bar's height, equal to the list's, less the two 16
    // px buttons and the tracker itself.
    int free = (lv->listRect.bottom - lv->listRect.top) - 32 - (t.bottom - t.top);
    // The 2 px between the tracker's top and the grab point are kept through the drag. The 20 px
    // moved are scaled to the 60 - v scroll positions, and the fraction is dropped.
    int expected = static_cast<int>(static_cast<float>(y - 2 - lv->vbarRect.top - 16) * (60 - v) / free);
    EXPECT_EQ(lv->topRow, expected);
    // A cursor far below the control stops at the last position instead of running past it.
    listMouseMove(lv, t.left + 3, 5000, kListKeyLButton);
    EXPECT_EQ(lv->topRow, 60 - v);
    listButtonUp(lv, t.left + 3, 5000);

    const ListRect h = lv->htrackRect;
    listButtonDown(lv, h.left + 1, h.top + 2, kListKeyLButton);
    EXPECT_EQ(lv->mode, MODE_HTRACK_DRAG);
    int x = h.left + 31;
    listMouseMove(lv, x, h.top + 2, kListKeyLButton);
    int range = lv->totalWidth - (lv->listRect.right - lv->listRect.left);
    int hfree = (lv->hbarRect.right - lv->hbarRect.left) - 32 - (h.right - h.left);
    // Worked through: the tracker is 152 * 184 / 300 = 93 long, leaving 59 px of travel for a
    // range of 116. Grabbed 1 px in and moved 30 px, it gives 30 * 116 / 59 = 58.98, cut to 58.
    EXPECT_EQ(lv->scrollX, static_cast<int>(static_cast<float>(x - 1 - 16) * range / hfree));
    listButtonUp(lv, x, h.top + 2);
}

// A notch is 120. Smaller deltas are kept until they fill one: two of -40 move nothing, and the
// third completes the notch and scrolls all five rows at once.
TEST_F(ListViewTest, WheelScrollsFiveRowsPerNotchAndAddsUpSmallDeltas) {
    make(200, 100, 60, {100});
    listWheel(lv, -120);
    EXPECT_EQ(lv->topRow, 5);
    listWheel(lv, 0);
    EXPECT_EQ(lv->topRow, 5);
    listWheel(lv, -40);
    listWheel(lv, -40);
    EXPECT_EQ(lv->topRow, 5);
    listWheel(lv, -40);
    EXPECT_EQ(lv->topRow, 10);
    listWheel(lv, 240);
    EXPECT_EQ(lv->topRow, 0);
}

}  // namespace
}  // namespace quorbel::test
