// The list view's record, layout, hit tests and input state machine, without windows.h.
// Every size is kept sane here: a list area below one row, no rows, no free tracker
// length and row indices outside the list all leave the record in range.
#include "playlist_window/list_view.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/skin_scale.h"

namespace quorbel {

namespace {

// The divider's reach and the header-end stretch, at the list's DPI.
int edgeSnap(const ListView* lv) { return scaleToDpi(kListEdgeSnap, lv->dpi); }

// These answer nothing and zero, so a list with no window behind it can run its input paths: text
// measures 0 wide, and a menu answer of 0 matches no entry because columnMenu numbers its commands
// from 1.
void noInvalidate(ListView*, const ListRect*) {}
void noLv(ListView*) {}
void noTimer(ListView*, unsigned) {}
void noCursor(ListView*, int) {}
int noSetting(ListView*) { return 0; }
void* noBeginMeasure(ListView*) { return nullptr; }
int noTextWidth(void*, const char*) { return 0; }
void noEndMeasure(ListView*, void*) {}
int noMenu(ListView*, const ListMenuEntry*, int, ListPoint) { return 0; }

}  // namespace

// newListView installs this table, which is why the code calls through lv->host without a null
// test. A host that replaces it has to fill every entry, since the entries are not tested either.
const ListViewHost kNoListHost = {
    .invalidate = noInvalidate,
    .capture = noLv,
    .releaseCapture = noLv,
    .startTimer = noTimer,
    .killTimer = noLv,
    .setCursor = noCursor,
    .keyboardDelay = noSetting,
    .keyboardSpeed = noSetting,
    .beginMeasure = noBeginMeasure,
    .textWidth = noTextWidth,
    .endMeasure = noEndMeasure,
    .columnMenu = noMenu,
};

namespace {

// Half open: the right and bottom edges lie outside. Rectangles that touch share no pixel, and the
// zeroed rectangle of a hidden bar contains no point.
bool inRect(const ListRect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
// Also turns away -1, which focusRow, anchorRow and pressRow hold when there is no such row.
bool validRow(const ListView* lv, int row) {
    return row >= 0 && row < lv->rowCount;
}
// A height of 0 counts as 1, because the row arithmetic divides by this value.
int rh(const ListView* lv) {
    return lv->rowHeight > 0 ? static_cast<int>(lv->rowHeight) : 1;
}
int height(const ListRect& r) {
    return std::max(0, r.bottom - r.top);
}
int width(const ListRect& r) {
    return std::max(0, r.right - r.left);
}
bool shown(const ListColumn& c) {
    return !(c.flags & COLUMN_HIDDEN);
}
// Takes 64 bits so that callers can pass an unchecked sum or difference and have it clamped before
// it is narrowed to int.
int clampWidth(long long w) {
    return static_cast<int>(std::clamp<long long>(w, kListMinColumnWidth, kListMaxColumnWidth));
}
// A float result truncated toward zero, kept inside [lo, hi] (and finite).
int truncClamp(float v, int lo, int hi) {
    // NaN is the one value that differs from itself; it ends at lo. The range tests come before
    // the cast because converting a float that does not fit an int is undefined.
    if (!(v == v)) return lo;
    if (v <= static_cast<float>(lo)) return lo;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(v);
}

// A null rectangle asks the host for the whole control, unlike the bounded requests below.
void invalidateAll(ListView* lv) {
    lv->host->invalidate(lv, nullptr);
}
void invalidate(ListView* lv, const ListRect& r) {
    // Empty and inverted rectangles are dropped here, so callers can pass a hidden bar's zeroed
    // rectangle or a band that was clipped away without testing it first.
    if (r.right <= r.left || r.bottom <= r.top) return;
    lv->host->invalidate(lv, &r);
}
void invalidateHeader(ListView* lv) {
    invalidate(lv, lv->headerRect);
}

// A range test on the enumerators' values: the modes that take the capture have to stay contiguous
// between these two ends, and a new one has to be placed among them.
bool capturedMode(int mode) {
    return mode >= MODE_HEADER_PRESS && mode <= MODE_PAGE_DOWN;
}
bool horizontalMode(int mode) {
    return mode >= MODE_HTRACK_DRAG && mode <= MODE_PAGE_RIGHT;
}

// Repaints what showed a press of the mode.
void repaintPress(ListView* lv, int mode) {
    // The tests go from narrow to wide because the ranges overlap: a tracker drag repaints just
    // its tracker, the other horizontal modes the whole horizontal bar, and what remains of the
    // captured range falls to the vertical bar. Callers pass the mode they saved, since lv->mode
    // is already idle by then.
    if (mode == MODE_HEADER_PRESS || mode == MODE_HEADER_DRAG) invalidateHeader(lv);
    else if (mode == MODE_HTRACK_DRAG) invalidate(lv, lv->htrackRect);
    else if (mode == MODE_VTRACK_DRAG) invalidate(lv, lv->vtrackRect);
    else if (horizontalMode(mode)) invalidate(lv, lv->hbarRect);
    else if (capturedMode(mode)) invalidate(lv, lv->vbarRect);
}

// timerId is nonzero just while a repeat runs. Clearing it also makes listTimerTick ignore a tick
// that was already on its way.
void killRepeat(ListView* lv) {
    if (lv->timerId) lv->host->killTimer(lv);
    lv->timerId = 0;
    lv->repeatPending = 0;
}

// The rows drawn: one above the first shown to one past the last whole row.
void scanRange(const ListView* lv, int* first, int* last) {
    *first = std::max(lv->topRow - 1, 0);
    *last = std::min(lv->topRow + visibleRows(lv), lv->rowCount - 1);
}

// The band of rows a..b (in range, a <= b), limited to the rows on screen; nothing off it.
void invalidateBand(ListView* lv, int a, int b) {
    // Rows are clipped before pixels, so a range of many thousand rows costs no more than one
    // screenful. On an empty list last is -1, a ends above b and nothing is asked for.
    int first, last;
    scanRange(lv, &first, &last);
    a = std::max(a, first);
    b = std::min(b, last);
    if (a > b) return;
    // The band reaches selectionBottom above its first row and selectionTop below its last. The
    // two clamps that follow keep this margin off the header and the horizontal bar.
    ListRect r{lv->listRect.left, rowTop(lv, a) - lv->metrics.selectionBottom, lv->listRect.right,
               rowTop(lv, b) + rh(lv) + lv->metrics.selectionTop};
    r.top = std::max(r.top, lv->listRect.top);
    r.bottom = std::min(r.bottom, lv->listRect.bottom);
    invalidate(lv, r);
}

// Sets the bit and nothing else: the caller has checked the row, and does the repaint and the
// notification itself.
void select(ListView* lv, int row) {
    lv->rows[row].state |= ROW_SELECTED;
}

// The left edge of a column from -scrollX with plain widths of the shown ones before it.
int plainLeft(const ListView* lv, int column) {
    // Unlike columnSpans this neither stretches nor cuts a column at the header's end, so
    // resizeMove can derive a true width from it. With widths 100 and 80 and scrollX 30, the
    // second column starts at 70. A hidden column is found as well, at the place where it would
    // begin, because the match is tested before the shown flag.
    long long x = -lv->scrollX;
    for (unsigned i = 0; i < lv->columnCount; ++i) {
        unsigned c = lv->displayOrder[i];
        if (static_cast<int>(c) == column) break;
        if (shown(lv->columns[c])) x += lv->columns[c].width;
    }
    // Half the int range leaves callers room to add a width or a snap distance without overflow.
    return static_cast<int>(std::clamp<long long>(x, INT_MIN / 2, INT_MAX / 2));
}

// A column's number is its fixed index in columns; its position is where displayOrder shows it,
// and that changes as headers are dragged. The result is -1 when the number is not in the order.
int positionOf(const ListView* lv, int column) {
    for (unsigned i = 0; i < lv->columnCount; ++i)
        if (static_cast<int>(lv->displayOrder[i]) == column) return static_cast<int>(i);
    return -1;
}

// A resize drag is reported once, when it is released or loses the capture. A header drag is
// reported at each swap and once more at its end.
void columnsChanged(ListView* lv) {
    if (lv->onColumnsChanged) lv->onColumnsChanged(lv);
}

// The first wait grows with the host's delay setting, from 250 at 0 to 1000 at 3; a setting of 1
// gives 500. repeatPending tells the first tick to start the timer again at the faster repeat
// rate.
void startRepeat(ListView* lv) {
    int d = std::clamp(lv->host->keyboardDelay(lv), 0, 3);
    lv->repeatPending = 1;
    lv->timerId = kListRepeatTimer;
    lv->host->startTimer(lv, static_cast<unsigned>(d * 250 + 250));
}

// Mode and flag are set before the host is called, so that anything it calls back into during the
// call already finds the press under way.
void takeCapture(ListView* lv, int mode) {
    lv->mode = mode;
    lv->captured = 1;
    lv->host->capture(lv);
}

}  // namespace

ListView* newListView() {
    // Zeroed memory gives null arrays and callbacks and no bars. The assignments below cover the
    // fields where zero would be wrong: index 0 is a real row or column, so "none" has to be -1.
    auto* lv = static_cast<ListView*>(std::calloc(1, sizeof(ListView)));
    if (!lv) return nullptr;
    lv->rowHeight = 1;
    lv->focusRow = lv->anchorRow = -1;
    lv->pressColumn = lv->pressRow = -1;
    lv->host = &kNoListHost;
    return lv;
}

// The list owns its column headings, its arrays and the record. The items the rows point to belong
// to the caller and are not freed. Null is accepted.
void freeListView(ListView* lv) {
    if (!lv) return;
    for (unsigned i = 0; i < lv->columnCount; ++i) std::free(lv->columns[i].heading);
    std::free(lv->columns);
    std::free(lv->displayOrder);
    std::free(lv->rows);
    std::free(lv);
}

// Counts whole rows only: a list area of 105 pixels with rows of 20 gives 5, and the partly shown
// sixth is left to scanRange. It is 0 when the area is lower than one row.
int visibleRows(const ListView* lv) {
    return height(lv->listRect) / rh(lv);
}

// The row may be off screen, so the result can lie above or below the list area. With the area
// starting at 20, rows of 20 and topRow 3, row 5 starts at 60. The product is made in 64 bits
// because a far row times its height can exceed an int.
int rowTop(const ListView* lv, int row) {
    long long y = static_cast<long long>(lv->listRect.top) + (static_cast<long long>(row) - lv->topRow) * rh(lv);
    return static_cast<int>(std::clamp<long long>(y, INT_MIN / 2, INT_MAX / 2));
}

// Returns the new column's number, which stays valid however the columns are reordered, or -1 when
// memory runs out. The heading is copied and may be null; such a column is left out of the column
// menu.
int addColumn(ListView* lv, const char* heading, int width, ListGetText getText, int flags) {
    char* copy = nullptr;
    if (heading) {
        std::size_t n = std::strlen(heading);
        copy = static_cast<char*>(std::malloc(n + 1));
        if (!copy) return -1;
        std::memcpy(copy, heading, n + 1);
    }
    unsigned n = lv->columnCount;
    auto* columns = static_cast<ListColumn*>(std::realloc(lv->columns, (n + 1) * sizeof(ListColumn)));
    if (!columns) {
        std::free(copy);
        return -1;
    }
    // Stored at once, before the second allocation can fail, because realloc may already have
    // freed the old block. After a failure there columnCount is still n, so the extra slot is
    // simply not used. The count is raised last, when both arrays hold the new entry.
    lv->columns = columns;
    auto* order = static_cast<unsigned*>(std::realloc(lv->displayOrder, (n + 1) * sizeof(unsigned)));
    if (!order) {
        std::free(copy);
        return -1;
    }
    lv->displayOrder = order;
    // The width is clamped and the flags are masked to the two bits known here; other bits from
    // the caller are dropped.
    lv->columns[n] = ListColumn{copy, clampWidth(width), flags & (COLUMN_NO_HIDE | COLUMN_HIDDEN), getText, nullptr,
                                TEXT_LEFT};
    lv->displayOrder[n] = n;
    lv->columnCount = n + 1;
    invalidateAll(lv);
    relayout(lv);
    return static_cast<int>(n);
}

// Accepts only a permutation of all column numbers, since other code indexes columns through
// displayOrder unchecked. For three columns {2, 0, 1} is taken, while {0, 0, 1}, a wrong count or
// null gives 0, 1, 2.
void setDisplayOrder(ListView* lv, const unsigned* order, unsigned count) {
    unsigned n = lv->columnCount;
    bool ok = order && count == n;
    if (ok) {
        std::vector<bool> seen(n, false);
        for (unsigned i = 0; i < n && ok; ++i) {
            if (order[i] >= n || seen[order[i]]) ok = false;
            else seen[order[i]] = true;
        }
    }
    for (unsigned i = 0; i < n; ++i) lv->displayOrder[i] = ok ? order[i] : i;
    invalidateAll(lv);
    relayout(lv);
}

// Returns the row's index, or -1 with the list unchanged when it is full or memory runs out. The
// item pointer is stored, not owned.
int appendRow(ListView* lv, void* item) {
    if (lv->rowCount == INT_MAX) return -1;
    if (lv->rowCount >= lv->rowCapacity) {
        // Grown by half the capacity (in whole steps of 128), so that 100 000 appends copy
        // the array a few dozen times rather than 780.
        long long grow = std::max<long long>(kListRowGrowth, lv->rowCapacity / 2 / kListRowGrowth * kListRowGrowth);
        // From empty the capacity runs 128, 256, 384, 512, 768, 1152. The sum is made in 64 bits
        // and capped at INT_MAX, as rowCapacity is an int.
        long long capacity = std::min<long long>(static_cast<long long>(lv->rowCapacity) + grow, INT_MAX);
        auto* rows = static_cast<ListRow*>(std::realloc(lv->rows, static_cast<std::size_t>(capacity) * sizeof(ListRow)));
        if (!rows) return -1;
        lv->rows = rows;
        lv->rowCapacity = static_cast<int>(capacity);
    }
    int index = lv->rowCount++;
    lv->rows[index] = ListRow{0, item};
    if (!lv->updatesSuspended) {
        relayout(lv);
        invalidateAll(lv);
    }
    return index;
}

// Gives the array back instead of keeping its capacity; the items are the caller's to release.
// While updates are suspended the layout still describes the old rows until endUpdate.
void clearRows(ListView* lv) {
    std::free(lv->rows);
    lv->rows = nullptr;
    lv->rowCount = lv->rowCapacity = 0;
    lv->anchorRow = lv->focusRow = -1;
    // A row press still held down must not act on a row appended later under the same index. With
    // -1 the release finds no row and changes nothing.
    if (lv->mode == MODE_ROW_PRESS) lv->pressRow = -1;
    if (!lv->updatesSuspended) {
        relayout(lv);
        invalidateAll(lv);
    }
}

void removeRow(ListView* lv, int index) {
    if (lv->rowCount == 1) {
        clearRows(lv);
        return;
    }
    if (!validRow(lv, index)) return;
    // The anchor follows its row: with the anchor at 7, removing row 3 moves it to 6. It is
    // dropped when its own row goes, and rowPressDown or focusMove then picks a new one.
    if (lv->anchorRow == index) lv->anchorRow = -1;
    else if (lv->anchorRow > index) --lv->anchorRow;
    // memmove, because source and target overlap. For the last row the length is 0.
    std::memmove(lv->rows + index, lv->rows + index + 1,
                 static_cast<std::size_t>(lv->rowCount - index - 1) * sizeof(ListRow));
    --lv->rowCount;
    if (lv->pressRow >= lv->rowCount) lv->pressRow = -1;
    // The focus keeps its number, not its row, so it lands on the row that moved up into the gap.
    // Only past the end does it step back: in a list of ten with the focus on 9, removing row 9
    // leaves it on 8.
    if (lv->focusRow >= lv->rowCount) {
        lv->focusRow = lv->rowCount - 1;
        invalidateRow(lv, lv->focusRow);
    }
    if (!lv->updatesSuspended) {
        invalidateAll(lv);
        relayout(lv);
    }
}

// Removes many rows in one pass instead of one memmove for each. The indices must be ascending,
// because k only moves forward and one that follows a larger index is passed over. Duplicates,
// negative indices and indices past the end do no harm. From A B C D E, removing {1, 3} leaves A C
// E.
void removeRows(ListView* lv, const int* rows, int count) {
    if (!rows || count <= 0) return;
    int kept = 0, k = 0, anchor = lv->anchorRow;
    for (int i = 0; i < lv->rowCount; ++i) {
        while (k < count && rows[k] < i) ++k;
        if (k < count && rows[k] == i) {
            if (lv->anchorRow == i) anchor = -1;
            continue;
        }
        // kept is the index this row is about to take, so the anchor moves with it: an anchor on 4
        // becomes 2 when rows 1 and 3 go.
        if (lv->anchorRow == i) anchor = kept;
        lv->rows[kept++] = lv->rows[i];
    }
    // Nothing matched, so the rows were copied onto themselves and neither layout nor screen needs
    // work.
    if (kept == lv->rowCount) return;
    if (kept == 0) {
        clearRows(lv);
        return;
    }
    lv->anchorRow = anchor;
    lv->rowCount = kept;
    if (lv->pressRow >= lv->rowCount) lv->pressRow = -1;
    if (lv->focusRow >= lv->rowCount) lv->focusRow = lv->rowCount - 1;
    if (!lv->updatesSuspended) {
        invalidateAll(lv);
        relayout(lv);
    }
}

// Calls nest: suspendCount counts them, and updatesSuspended is the flag the row functions test.
// In between, adding and removing rows skips the layout, so every call needs its endUpdate.
void beginUpdate(ListView* lv) {
    ++lv->suspendCount;
    lv->updatesSuspended = 1;
}

void endUpdate(ListView* lv) {
    // An endUpdate too many is ignored. Only the outermost one repaints and lays out, once for all
    // changes made meanwhile.
    if (lv->suspendCount <= 0) return;
    if (--lv->suspendCount == 0) {
        lv->updatesSuspended = 0;
        invalidateAll(lv);
        relayout(lv);
    }
}

// Only stores the height. The header is one row high and its height is set in setSize alone, so
// setSize has to follow for the header and the list area to agree.
void setRowHeight(ListView* lv, int h) {
    lv->rowHeight = static_cast<unsigned>(std::max(1, h));
}

// Negative sizes count as 0. The header is cut to the window's height while the list area still
// starts one row down: with rows of 20 and a window 10 high, the header covers 0 to 10 and the
// list area is empty at 20.
void setSize(ListView* lv, int w, int h) {
    w = std::max(0, w);
    h = std::max(0, h);
    int r = rh(lv);
    lv->clientRect = {0, 0, w, h};
    lv->headerRect = {0, 0, w, std::min(r, h)};
    lv->listRect = {0, r, w, std::max(r, h)};
    relayout(lv);
    lv->pageRows = static_cast<unsigned>(visibleRows(lv));
}

// Derives the list area, both bars and both trackers from the client size, the columns and the
// rows, and pulls scrollX and topRow back into range. It has to run after a change to any of
// these. The bars depend on each other, since each takes room the other needs, so the vertical one
// is judged before the horizontal one, again once that has taken its height, and finally on the
// settled area.
void relayout(ListView* lv) {
    const ListMetrics& m = lv->metrics;
    int W = lv->clientRect.right, H = lv->clientRect.bottom, r = rh(lv);
    int top = lv->listRect.top = r;
    int bottomAll = std::max(top, H);
    int rightBar = std::max(0, W - m.vbarWidth);

    long long total = 0;
    // Hidden columns take no room. The cap at half of INT_MAX keeps the later differences within
    // int.
    for (unsigned i = 0; i < lv->columnCount; ++i)
        if (shown(lv->columns[i])) total += lv->columns[i].width;
    lv->totalWidth = static_cast<int>(std::min<long long>(total, INT_MAX / 2));

    int avail = W;
    int fits = height(lv->listRect) / r;
    bool vNeeded = false;
    // A first judgement with the full height, as if there were no horizontal bar. A vertical bar
    // found necessary here already narrows the room the columns are measured against.
    if (lv->rowCount > 0 && fits < lv->rowCount) {
        lv->listRect.right = rightBar;
        avail = rightBar;
        vNeeded = true;
    } else {
        lv->listRect.right = W;
    }

    // One bar can bring on the other. Take a client of 300 x 220, rows of 20 and bars 16 thick:
    // ten rows just fit the 200 pixels, but columns of 320 need the horizontal bar, the 184 pixels
    // left hold nine rows, and so the vertical bar appears too and avail drops to 284.
    if (avail < lv->totalWidth) {
        lv->listRect.bottom = std::max(top, H - m.hbarHeight);
        if (!vNeeded) {
            fits = height(lv->listRect) / r;
            if (lv->rowCount > 0 && fits < lv->rowCount) {
                lv->listRect.right = rightBar;
                avail = rightBar;
            }
        }
        // The whole control is repainted here only when the bar appears or goes. For other changes
        // the repaint is the caller's.
        if (!lv->hbarShown) invalidateAll(lv);
        lv->hbarShown = 1;
        lv->hbarRect = {lv->listRect.left, lv->listRect.bottom, lv->listRect.right, bottomAll};
        // The furthest scroll puts the right end of the columns at the right edge of the list.
        // After a wider window or a narrower column the old scrollX may lie beyond that and is
        // pulled back.
        int range = lv->totalWidth - avail;
        lv->scrollX = std::clamp(lv->scrollX, 0, std::max(0, range));
        int bar = width(lv->hbarRect);
        int free = avail - m.rightButtonWidth - m.leftButtonWidth;
        // The tracker covers the same share of the free track as the list shows of the columns.
        // With 300 of 400 shown and buttons of 16, free is 268 and the tracker 201 long. At
        // scrollX 50 of 100 it sits half way along the remaining 67, 33 pixels, so its left edge
        // is 49.
        int length = truncClamp(static_cast<float>(avail) / static_cast<float>(lv->totalWidth) * static_cast<float>(free),
                                0, bar);
        // No shorter than the borders of its image, yet no longer than the bar. The second limit
        // is applied last because the clamp of left below needs a length that fits.
        length = std::min(std::max(length, m.htrackBorders), bar);
        float along = range > 0 ? static_cast<float>(lv->scrollX) / static_cast<float>(range) *
                                      static_cast<float>(free - length)
                                : 0.0f;
        int left = truncClamp(along, 0, std::max(0, free - length)) + m.leftButtonWidth;
        // In a window too narrow for both buttons the free track is small or negative; this keeps
        // the tracker inside the bar even then.
        left = std::clamp(left, lv->hbarRect.left, lv->hbarRect.right - length);
        lv->htrackRect = {left, lv->hbarRect.top, left + length, lv->hbarRect.bottom};
    } else {
        // Everything fits, so the scroll position goes back to the start, and zeroed rectangles
        // keep hit tests and repaints away from the bar.
        lv->listRect.bottom = bottomAll;
        if (lv->hbarShown) invalidateAll(lv);
        lv->hbarShown = 0;
        lv->scrollX = 0;
        lv->hbarRect = lv->htrackRect = {0, 0, 0, 0};
    }

    // Counted again on the settled height, since the horizontal bar may have cost a row. This last
    // count decides whether the vertical bar is shown.
    fits = height(lv->listRect) / r;
    if (lv->rowCount > 0 && fits < lv->rowCount) {
        lv->listRect.right = rightBar;
        lv->headerRect.right = rightBar;
        if (!lv->vbarShown) invalidateAll(lv);
        lv->vbarShown = 1;
        lv->vbarRect = {lv->listRect.right, lv->listRect.top, std::max(lv->listRect.right, W), lv->listRect.bottom};
        // The last page stays full: with 100 rows and 10 fitting, topRow is at most 90. The clamp
        // after it matters when no whole row fits, where the last row is still allowed at the top.
        if (lv->topRow + fits > lv->rowCount) lv->topRow = lv->rowCount - fits;
        lv->topRow = std::clamp(lv->topRow, 0, lv->rowCount - 1);
        int bar = height(lv->vbarRect);
        int track = height(lv->listRect) - m.upButtonHeight - m.downButtonHeight;
        // The same proportions as for the horizontal tracker. With 100 rows, 10 fitting, an area
        // of 200 and buttons of 16, the track is 168 and the tracker 16 long unless vtrackBorders
        // asks for more. At topRow 45 of 90 it lies 76 pixels below the up button.
        int length = truncClamp(static_cast<float>(fits) / static_cast<float>(lv->rowCount) * static_cast<float>(track),
                                0, bar);
        length = std::min(std::max(length, m.vtrackBorders), bar);
        int range = lv->rowCount - fits;  // > 0 here
        float along = static_cast<float>(lv->topRow) / static_cast<float>(range) * static_cast<float>(track - length);
        int t = lv->vbarRect.top + m.upButtonHeight + truncClamp(along, 0, std::max(0, track - length));
        t = std::clamp(t, lv->vbarRect.top, lv->vbarRect.bottom - length);
        lv->vtrackRect = {lv->vbarRect.left, t, lv->vbarRect.right, t + length};
    } else {
        lv->listRect.right = W;
        lv->headerRect.right = W;
        if (lv->vbarShown) invalidateAll(lv);
        lv->vbarShown = 0;
        lv->topRow = 0;
        lv->vbarRect = lv->vtrackRect = {0, 0, 0, 0};
        if (lv->hbarShown) lv->hbarRect.right = lv->listRect.right;
    }
    lv->pageRows = static_cast<unsigned>(visibleRows(lv));
}

// Invalid indices, -1 among them, and rows off screen are ignored, so callers can pass the old and
// the new focus row without testing them.
void invalidateRow(ListView* lv, int index) {
    if (!validRow(lv, index)) return;
    int first, last;
    scanRange(lv, &first, &last);
    if (index < first || index > last) return;
    ListRect r{lv->listRect.left, rowTop(lv, index) - lv->metrics.selectionBottom, lv->listRect.right,
               rowTop(lv, index) + rh(lv) + lv->metrics.selectionTop};
    r.top = std::max(r.top, lv->listRect.top);
    r.bottom = std::min(r.bottom, lv->listRect.bottom);
    invalidate(lv, r);
}

// Returns how many columns are shown even when that exceeds max; only the first max spans are
// written. The spans are in display order and already shifted by scrollX, so the first may start
// left of 0.
int columnSpans(const ListView* lv, ListColumnSpan* out, int max) {
    int n = 0;
    long long x = -lv->scrollX;
    int end = lv->headerRect.right;
    for (unsigned i = 0; i < lv->columnCount; ++i) {
        unsigned c = lv->displayOrder[i];
        if (c >= lv->columnCount || !shown(lv->columns[c])) continue;
        long long right = x + lv->columns[c].width;
        // A column that ends close to the header's right edge, or beyond it, ends exactly there.
        // With the edge at 300 and a snap of 5, a column ending at 297 is stretched and one ending
        // at 340 is cut. Columns after it get empty spans at 300, which no hit test matches.
        if (right > end - edgeSnap(lv)) right = end;
        if (n < max) out[n] = ListColumnSpan{static_cast<int>(c), static_cast<int>(x), static_cast<int>(right)};
        ++n;
        x = right;
    }
    return n;
}

namespace {
std::vector<ListColumnSpan> spans(const ListView* lv) {
    // One slot for each column is the most columnSpans can fill; the second resize drops the slots
    // of hidden columns.
    std::vector<ListColumnSpan> s(lv->columnCount);
    s.resize(static_cast<std::size_t>(columnSpans(lv, s.data(), static_cast<int>(s.size()))));
    return s;
}
}  // namespace

// The part of the cell inside the list area. It is all zeros for an unknown row or column or a
// hidden column, and empty in height or width when the cell is scrolled out of view.
ListRect cellRect(const ListView* lv, int row, int column) {
    ListRect r{0, 0, 0, 0};
    if (!validRow(lv, row) || column < 0 || column >= static_cast<int>(lv->columnCount)) return r;
    for (const ListColumnSpan& s : spans(lv)) {
        if (s.column != column) continue;
        r.left = std::max(s.left, lv->listRect.left);
        // Uses the column's own width, not the span's right end, so the stretch at the header's
        // edge does not count as part of the cell.
        r.right = std::min(s.left + lv->columns[column].width, lv->listRect.right);
        r.top = std::max(rowTop(lv, row), lv->listRect.top);
        r.bottom = std::min(rowTop(lv, row) + rh(lv), lv->listRect.bottom);
        if (r.right < r.left) r.right = r.left;
        if (r.bottom < r.top) r.bottom = r.top;
        return r;
    }
    return r;
}

// Works on the adjusted spans, so a column stretched to the header's edge is hit there too. Right
// of the last column the answer is -1.
int columnAt(const ListView* lv, int x) {
    for (const ListColumnSpan& s : spans(lv))
        if (x >= s.left && x < s.right) return s.column;
    return -1;
}

// Gives the column whose right edge lies within the snap distance of x on either side; the first
// in display order wins where two are close. Hidden columns have no divider.
int dividerAt(const ListView* lv, int x) {
    long long edge = -lv->scrollX;
    long long cap = lv->headerRect.right - edgeSnap(lv);
    for (unsigned i = 0; i < lv->columnCount; ++i) {
        unsigned c = lv->displayOrder[i];
        if (c >= lv->columnCount || !shown(lv->columns[c])) continue;
        // The divider of a column that runs past the header is held one snap distance inside it,
        // so it can still be grabbed. With the header ending at 300 and a snap of 5, a column
        // ending at 340 is resized from 290 onwards.
        edge = std::min(edge + lv->columns[c].width, cap);
        if (edge - edgeSnap(lv) <= x && x <= edge + edgeSnap(lv)) return static_cast<int>(c);
    }
    return -1;
}

// Rounds down above the list as well, where plain division would round toward zero: one pixel
// above it gives topRow - 1, not topRow. The result may be outside the list, so callers check it
// with validRow.
int rowAt(const ListView* lv, int y) {
    int d = y - lv->listRect.top, r = rh(lv);
    int q = d >= 0 ? d / r : -((-d + r - 1) / r);
    return q + lv->topRow;
}

// Takes the ends in either order, both included, and adds to the selection without clearing it.
// Rows that were already selected are notified again. The range is checked once, before the loop,
// so onRowSelected must not shorten the list meanwhile.
void selectRange(ListView* lv, int a, int b) {
    if (!validRow(lv, a) || !validRow(lv, b)) return;
    if (a > b) std::swap(a, b);
    for (int i = a; i <= b; ++i) {
        select(lv, i);
        notifySelected(lv, i);
    }
    invalidateBand(lv, a, b);
}

// Rows are deselected without a callback. Over the whole walk only the lowest and highest changed
// rows on screen are remembered, so one band is repainted however many rows were selected.
void clearSelection(ListView* lv) {
    int first, last;
    scanRange(lv, &first, &last);
    int lo = INT_MAX, hi = -1;
    for (int i = 0; i < lv->rowCount; ++i) {
        if (!(lv->rows[i].state & ROW_SELECTED)) continue;
        lv->rows[i].state &= ~ROW_SELECTED;
        if (i >= first && i <= last) {
            lo = std::min(lo, i);
            hi = std::max(hi, i);
        }
    }
    if (!lv->updatesSuspended && hi >= 0) invalidateBand(lv, lo, hi);
}

// -1 removes the focus; another invalid index changes nothing. The old row is repainted before the
// number changes and the new one after. Selection, anchor and scroll position stay as they are.
void setFocusRow(ListView* lv, int index) {
    if (index != -1 && !validRow(lv, index)) return;
    invalidateRow(lv, lv->focusRow);
    lv->focusRow = index;
    invalidateRow(lv, index);
}

// Stays silent for a row that is not selected, so callers can toggle a row and call this without
// looking at the outcome.
void notifySelected(ListView* lv, int index) {
    if (!validRow(lv, index) || !(lv->rows[index].state & ROW_SELECTED)) return;
    if (lv->onRowSelected) lv->onRowSelected(lv, index, lv->rows[index].item);
}

// Starts after index, so -1 begins at the first row, and feeding each result back in visits the
// whole selection until -1 comes back.
int nextSelected(const ListView* lv, int index) {
    if (index < -1) return -1;
    for (int i = index + 1; i < lv->rowCount; ++i)
        if (lv->rows[i].state & ROW_SELECTED) return i;
    return -1;
}

// The mirror of nextSelected: here -1 begins at the last row, and so does an index past the end.
int prevSelected(const ListView* lv, int index) {
    int from = index == -1 ? lv->rowCount - 1 : std::min(index - 1, lv->rowCount - 1);
    for (int i = from; i >= 0; --i)
        if (lv->rows[i].state & ROW_SELECTED) return i;
    return -1;
}

void ensureVisible(ListView* lv, int index) {
    if (!validRow(lv, index)) return;
    int v = visibleRows(lv), top = lv->topRow;
    // Scrolls as little as possible: a row above becomes the first, a row below the last whole
    // one. With 10 rows visible from 5, row 20 gives a topRow of 11. When no whole row fits, one
    // is assumed and the row itself goes to the top.
    if (index < top) top = index;
    else if (index > top + v - 1) top = std::max(0, index - std::max(v, 1) + 1);
    if (top == lv->topRow) return;
    lv->topRow = top;
    invalidateAll(lv);
    relayout(lv);
}

// Makes the focus row the only selected one before the activation callback runs, so onRowSelected
// comes before onRowActivated for it.
void activateFocusRow(ListView* lv) {
    int f = lv->focusRow;
    if (!validRow(lv, f)) return;
    clearSelection(lv);
    select(lv, f);
    notifySelected(lv, f);
    invalidateRow(lv, f);
    lv->anchorRow = f;
    if (lv->onRowActivated) lv->onRowActivated(lv, f, lv->rows[f].item);
}

// Stops at both ends: with columns of 400 in a list 300 wide, scrollX 80 plus 40 gives 100.
// Without a horizontal bar the target is 0. The sum is made in 64 bits, so an extreme dx cannot
// overflow.
void scrollColumnsBy(ListView* lv, int dx) {
    long long n = std::max<long long>(static_cast<long long>(lv->scrollX) + dx, 0);
    int w = width(lv->listRect);
    if (n + w > lv->totalWidth) n = static_cast<long long>(lv->totalWidth) - w;
    if (!lv->hbarShown || n < 0) n = 0;
    if (n == lv->scrollX) return;
    lv->scrollX = static_cast<int>(n);
    relayout(lv);
    invalidateAll(lv);
}

// Stops where the last page is full: with 100 rows, 10 visible and topRow 85, a step of 10 gives
// 90. If all rows fit, the difference goes negative and the clamp turns it into 0.
void scrollRowsBy(ListView* lv, int d) {
    long long v = visibleRows(lv);
    long long n = std::max<long long>(static_cast<long long>(lv->topRow) + d, 0);
    if (n + v > lv->rowCount) n = lv->rowCount - v;
    n = std::clamp<long long>(n, 0, std::max(0, lv->rowCount - 1));
    if (n == lv->topRow) return;
    lv->topRow = static_cast<int>(n);
    relayout(lv);
    invalidateAll(lv);
}

// ---- input ----

namespace {

// A press without Shift moves just the focus and the anchor; listButtonUp does the selecting. That
// leaves a selected group whole while it is still open whether the press becomes a drag. With
// Shift the range is selected here, and the release leaves it alone.
void rowPressDown(ListView* lv, int y, int keys) {
    lv->mode = MODE_ROW_PRESS;
    int row = rowAt(lv, y);
    lv->pressRow = validRow(lv, row) ? row : -1;
    if (!(keys & kListKeyShift)) {
        invalidateRow(lv, lv->focusRow);
        lv->focusRow = lv->pressRow;
        invalidateRow(lv, lv->focusRow);
        lv->anchorRow = lv->focusRow;
        return;
    }
    if (lv->rowCount == 0) return;  // nothing to select from or to
    if (!(keys & kListKeyControl)) clearSelection(lv);
    // A Shift press below the last row extends to the last row. A missing anchor is taken from the
    // focus row, or else from the end itself, which selects a single row. The anchor then stays,
    // so later Shift presses pivot about the same row.
    int end = lv->pressRow != -1 ? lv->pressRow : lv->rowCount - 1;
    if (!validRow(lv, lv->anchorRow)) lv->anchorRow = validRow(lv, lv->focusRow) ? lv->focusRow : end;
    selectRange(lv, lv->anchorRow, end);
    invalidateRow(lv, lv->focusRow);
    lv->focusRow = end;
    invalidateRow(lv, end);
}

void hbarDown(ListView* lv, int x, int y) {
    const ListMetrics& m = lv->metrics;
    const ListRect& bar = lv->hbarRect;
    const ListRect& t = lv->htrackRect;
    if (inRect(t, x, y)) {
        takeCapture(lv, MODE_HTRACK_DRAG);
        // Where in the tracker it was grabbed. htrackMove subtracts this, so the tracker keeps its
        // place under the pointer instead of jumping to it.
        lv->grabOffset = {x - t.left, y - t.top};
        invalidate(lv, t);
        return;
    }
    // Mode and step are settled before scrolling, because t refers to the live tracker rectangle
    // and scrollColumnsBy moves it. The first step is taken at once; the timer then repeats it for
    // as long as the press lasts.
    int mode, step;
    if (x < bar.left + m.leftButtonWidth) mode = MODE_LEFT_BUTTON, step = -kListButtonStep;
    else if (x > bar.right - m.rightButtonWidth) mode = MODE_RIGHT_BUTTON, step = kListButtonStep;
    else if (x < t.left) mode = MODE_PAGE_LEFT, step = -kListPageStep;
    else if (x > t.right) mode = MODE_PAGE_RIGHT, step = kListPageStep;
    else return;
    takeCapture(lv, mode);
    scrollColumnsBy(lv, step);
    invalidate(lv, lv->hbarRect);
    if (mode == MODE_LEFT_BUTTON || mode == MODE_RIGHT_BUTTON) lv->buttonHot = 1;
    startRepeat(lv);
}

void vbarDown(ListView* lv, int x, int y) {
    const ListMetrics& m = lv->metrics;
    const ListRect& bar = lv->vbarRect;
    const ListRect& t = lv->vtrackRect;
    if (inRect(t, x, y)) {
        takeCapture(lv, MODE_VTRACK_DRAG);
        lv->grabOffset = {x - t.left, y - t.top};
        invalidate(lv, t);
        return;
    }
    // pageRows is unsigned; it is brought into int range here because it is negated below. A page
    // is the number of whole rows visible.
    int page = static_cast<int>(std::min<unsigned>(lv->pageRows, INT_MAX));
    int mode, step;
    if (y < bar.top + m.upButtonHeight) mode = MODE_UP_BUTTON, step = -1;
    else if (y > bar.bottom - m.downButtonHeight) mode = MODE_DOWN_BUTTON, step = 1;
    else if (y < t.top) mode = MODE_PAGE_UP, step = -page;
    else if (y > t.bottom) mode = MODE_PAGE_DOWN, step = page;
    else return;
    takeCapture(lv, mode);
    scrollRowsBy(lv, step);
    invalidate(lv, lv->vbarRect);
    if (mode == MODE_UP_BUTTON || mode == MODE_DOWN_BUTTON) lv->buttonHot = 1;
    startRepeat(lv);
}

// Tells whether the pointer is still over the button that was pressed, using the same bounds as
// the press. Modes without a button answer false.
bool inPressedButton(const ListView* lv, int x, int y) {
    const ListMetrics& m = lv->metrics;
    switch (lv->mode) {
        case MODE_LEFT_BUTTON: return inRect(lv->hbarRect, x, y) && x < lv->hbarRect.left + m.leftButtonWidth;
        case MODE_RIGHT_BUTTON: return inRect(lv->hbarRect, x, y) && x > lv->hbarRect.right - m.rightButtonWidth;
        case MODE_UP_BUTTON: return inRect(lv->vbarRect, x, y) && y < lv->vbarRect.top + m.upButtonHeight;
        case MODE_DOWN_BUTTON: return inRect(lv->vbarRect, x, y) && y > lv->vbarRect.bottom - m.downButtonHeight;
        default: return false;
    }
}

void resizeMove(ListView* lv, int x) {
    int c = lv->pressColumn;
    if (c < 0 || c >= static_cast<int>(lv->columnCount)) return;
    ListColumn& col = lv->columns[c];
    int left = plainLeft(lv, c);
    int w = col.width, flags = col.flags;
    // Beyond the snap distance the width follows the pointer, and a column hidden earlier in the
    // same drag comes back. With left at 100 and a snap of 5, x 180 gives a width of 80, while x
    // 104 hides the column or, if it may not be hidden, gives it the minimum width.
    if (x > left + edgeSnap(lv)) {
        w = clampWidth(static_cast<long long>(x) - left);
        flags &= ~COLUMN_HIDDEN;
    } else if (flags & COLUMN_NO_HIDE) {
        w = kListMinColumnWidth;
    } else {
        flags |= COLUMN_HIDDEN;
        // The width the column will have when it is shown again from the column menu, which
        // toggles just the flag.
        w = scaleToDpi(kListHiddenWidth, lv->dpi);
    }
    if (w == col.width && flags == col.flags) return;
    col.width = w;
    col.flags = flags;
    // Columns to the left of this one do not move, so the repaint starts at its left edge.
    invalidate(lv, ListRect{std::max(left, 0), 0, lv->clientRect.right, lv->clientRect.bottom});
    relayout(lv);
}

// Finds the nearest shown columns before and after the dragged one and moves it by at most one
// position for each mouse move. The exchange is with the adjacent entry of displayOrder, so a
// hidden column in between takes a move of its own.
void headerDragMove(ListView* lv, int x) {
    int d = lv->pressColumn;
    int p = positionOf(lv, d);
    if (p < 0) return;
    int dw = lv->columns[d].width;
    bool haveP = false, haveN = false;
    int pl = 0, pr = 0, nl = 0, nr = 0;
    long long edge = -lv->scrollX;
    for (unsigned i = 0; i < lv->columnCount; ++i) {
        unsigned c = lv->displayOrder[i];
        if (!shown(lv->columns[c])) continue;
        int left = static_cast<int>(edge), right = static_cast<int>(edge + lv->columns[c].width);
        edge += lv->columns[c].width;
        if (static_cast<int>(i) < p) {
            haveP = true;
            pl = left, pr = right;
        } else if (static_cast<int>(i) > p && !haveN) {
            haveN = true;
            nl = left, nr = right;
        }
    }
    unsigned* order = lv->displayOrder;
    // The pointer must be past the neighbour's edge and also lie where the dragged column will be
    // after the swap; otherwise the two could change places back and forth. With a neighbour at 0
    // to 200 and a dragged column 50 wide, nothing happens at x 180, but at x 40 they swap.
    if (haveP && x < pr && x < pl + dw && p > 0) {
        std::swap(order[p], order[p - 1]);
        invalidate(lv, ListRect{pl, 0, pr + dw, lv->clientRect.bottom});
    } else if (haveN && x > nl && x > nr - dw && p + 1 < static_cast<int>(lv->columnCount)) {
        std::swap(order[p], order[p + 1]);
        invalidate(lv, ListRect{nl - dw, 0, nr, lv->clientRect.bottom});
    } else {
        return;
    }
    // No relayout is needed: a new order changes neither the total width nor the scroll range.
    columnsChanged(lv);
}

void htrackMove(ListView* lv, int x) {
    if (x == lv->pressPoint.x) return;
    const ListMetrics& m = lv->metrics;
    int range = lv->totalWidth - width(lv->listRect);
    int free = width(lv->hbarRect) - m.leftButtonWidth - m.rightButtonWidth - width(lv->htrackRect);
    if (free <= 0 || range <= 0) return;  // nothing to drag along
    // The inverse of the tracker placement in relayout. With a range of 100, a free travel of 67,
    // a button of 16 and a grab offset of 10, x 59 means 33 pixels along, and 33 * 100 / 67 gives
    // a scrollX of 49.
    float v = static_cast<float>(x - lv->grabOffset.x - m.leftButtonWidth) * static_cast<float>(range) /
              static_cast<float>(free);
    int n = truncClamp(v, 0, range);
    if (n == lv->scrollX) return;
    lv->scrollX = n;
    relayout(lv);
    invalidateAll(lv);
}

void vtrackMove(ListView* lv, int y) {
    if (y == lv->pressPoint.y) return;
    const ListMetrics& m = lv->metrics;
    int v = visibleRows(lv);
    int range = lv->rowCount - v;
    int free = height(lv->listRect) - m.upButtonHeight - m.downButtonHeight - height(lv->vtrackRect);
    if (free <= 0 || range <= 0) return;
    // As in htrackMove, but the bar starts below the header, so its top is subtracted too. With 90
    // rows of range and 152 pixels of travel, a tracker 76 pixels down gives row 45.
    float f = static_cast<float>(y - lv->grabOffset.y - lv->vbarRect.top - m.upButtonHeight) *
              static_cast<float>(range) / static_cast<float>(free);
    int n = truncClamp(f, 0, range);
    if (n == lv->topRow) return;
    lv->topRow = n;
    relayout(lv);
    invalidateAll(lv);
}

// Fits the column to its heading and to the text of every row, so the cost grows with the list;
// fittingWidth makes do with samples. All measuring happens between beginMeasure and endMeasure.
void autoSize(ListView* lv, int c) {
    ListColumn& col = lv->columns[c];
    int borders = lv->metrics.headerLeft + lv->metrics.headerRight;
    long long w = kListAutoSizeMin;
    void* measure = lv->host->beginMeasure(lv);
    if (col.heading) w = std::max<long long>(w, lv->host->textWidth(measure, col.heading) + borders);
    if (col.getText) {
        for (int i = 0; i < lv->rowCount; ++i) {
            const char* text = col.getText(lv->rows[i].item);
            if (text) w = std::max<long long>(w, lv->host->textWidth(measure, text) + borders);
        }
    }
    lv->host->endMeasure(lv, measure);
    col.width = clampWidth(w);
    invalidateAll(lv);
    relayout(lv);
    // The divider has moved away from under the pointer, so the resize cursor is taken back
    // without waiting for the next mouse move.
    lv->host->setCursor(lv, 0);
    columnsChanged(lv);
}

void columnMenu(ListView* lv, int x, int y) {
    std::vector<ListMenuEntry> entries;
    for (unsigned i = 0; i < lv->columnCount; ++i) {
        unsigned c = lv->displayOrder[i];
        const ListColumn& col = lv->columns[c];
        if (!col.heading || (col.flags & COLUMN_NO_HIDE)) continue;
        // Commands are the column number plus 1, which leaves 0 free to mean that nothing was
        // chosen.
        entries.push_back(ListMenuEntry{col.heading, static_cast<int>(c) + 1, shown(col) ? 1 : 0});
    }
    if (entries.empty()) return;
    int command = lv->host->columnMenu(lv, entries.data(), static_cast<int>(entries.size()), ListPoint{x, y});
    // The answer is compared with the commands offered before it is used as an index, so a
    // dismissed menu or a foreign number changes nothing.
    bool listed = false;
    for (const ListMenuEntry& e : entries) listed = listed || e.command == command;
    if (!listed) return;
    lv->columns[command - 1].flags ^= COLUMN_HIDDEN;
    relayout(lv);
    invalidateAll(lv);
    columnsChanged(lv);
}

void rowContext(ListView* lv, int x, int y) {
    int row = rowAt(lv, y), column = columnAt(lv, x);
    if (!validRow(lv, row) || column < 0) {
        clearSelection(lv);
        return;
    }
    if (row != lv->focusRow) setFocusRow(lv, row);
    // A click inside the selection keeps it, so the owner's menu can act on the whole group. A
    // click on an unselected row first makes that row the whole selection.
    if (!(lv->rows[row].state & ROW_SELECTED)) {
        clearSelection(lv);
        select(lv, row);
        invalidateRow(lv, row);
        notifySelected(lv, row);
    }
    if (lv->onRowContext) lv->onRowContext(lv, row, column, lv->rows[row].item);
}

// The caller makes sure that there is at least one row; the clamp below needs an upper bound of 0
// or more.
void focusMove(ListView* lv, int key, int ctrl, int shift) {
    int old = validRow(lv, lv->focusRow) ? lv->focusRow : -1;
    long long n = old == -1 ? 0 : old;
    long long page = lv->pageRows;
    switch (key) {
        case kListVkPrior: n -= page; break;
        case kListVkNext: n += page; break;
        case kListVkEnd: n = lv->rowCount - 1; break;
        case kListVkHome: n = 0; break;
        case kListVkUp: n -= 1; break;
        default: n += 1; break;
    }
    // Moves past an end stop there: with 100 rows, the focus on 95 and a page of 10, Page Down
    // goes to 99. If the focus does not move, the selection is left alone as well.
    int row = static_cast<int>(std::clamp<long long>(n, 0, lv->rowCount - 1));
    if (row == lv->focusRow) return;
    // Ctrl leaves the existing selection in place: alone it only moves the focus, and with Shift
    // the new range is added to what was selected.
    if (!ctrl) {
        clearSelection(lv);
        select(lv, row);
        invalidateRow(lv, row);
        notifySelected(lv, row);
    }
    if (shift) {
        // Without an anchor the range starts at the row the focus is leaving. Shift keeps the
        // anchor for the next key; a move without Shift takes it along.
        if (!validRow(lv, lv->anchorRow)) lv->anchorRow = old != -1 ? old : row;
        invalidateRow(lv, old);
        lv->focusRow = row;
        invalidateRow(lv, row);
        ensureVisible(lv, row);
        selectRange(lv, lv->anchorRow, row);
    } else {
        invalidateRow(lv, old);
        lv->focusRow = row;
        invalidateRow(lv, row);
        ensureVisible(lv, row);
        lv->anchorRow = row;
    }
}

}  // namespace

void listButtonDown(ListView* lv, int x, int y, int keys) {
    if (capturedMode(lv->mode)) return;  // a second press before the release: ignored
    lv->mode = MODE_IDLE;
    // The release decides by the keys held at the press, so letting go of Shift or Ctrl early
    // changes nothing.
    lv->pressKeys = keys;
    lv->pressPoint = {x, y};
    if (inRect(lv->headerRect, x, y)) {
        // Dividers are tested before columns because their reach overlaps the columns on both
        // sides.
        lv->pressColumn = dividerAt(lv, x);
        if (lv->pressColumn != -1) {
            takeCapture(lv, MODE_COLUMN_RESIZE);
            return;
        }
        lv->pressColumn = columnAt(lv, x);
        if (lv->pressColumn != -1) {
            takeCapture(lv, MODE_HEADER_PRESS);
            invalidateHeader(lv);
        }
    } else if (lv->hbarShown && inRect(lv->hbarRect, x, y)) {
        hbarDown(lv, x, y);
    } else if (lv->vbarShown && inRect(lv->vbarRect, x, y)) {
        vbarDown(lv, x, y);
    } else if (inRect(lv->listRect, x, y)) {
        rowPressDown(lv, y, keys);
    }
}

void listButtonUp(ListView* lv, int, int) {
    int mode = lv->mode;
    // Idle before the capture goes, so that the capture change this release causes is not
    // taken for a loss.
    lv->mode = MODE_IDLE;
    if (lv->captured) {
        lv->captured = 0;
        lv->host->releaseCapture(lv);
    }
    // The mode saved above is used, as lv->mode is idle by now. Capture, timer and button state
    // are all gone before a callback runs, so the owner is called on a list at rest.
    repaintPress(lv, mode);
    killRepeat(lv);
    lv->buttonHot = 0;
    if (mode == MODE_HEADER_DRAG || mode == MODE_COLUMN_RESIZE) columnsChanged(lv);
    // Only a press that stayed within the slop is still in this mode; beyond it listMouseMove has
    // turned it into a header drag, which is no click.
    if (mode == MODE_HEADER_PRESS && lv->onHeaderClick && lv->pressColumn >= 0 &&
        lv->pressColumn < static_cast<int>(lv->columnCount))
        lv->onHeaderClick(lv, lv->pressColumn);
    // A press that became a row drag has left this mode, so the selection stays as it was dragged.
    // One toggle serves both cases: after clearing it always selects, and with Ctrl it flips the
    // row.
    if (mode == MODE_ROW_PRESS && validRow(lv, lv->pressRow) && !(lv->pressKeys & kListKeyShift)) {
        if (!(lv->pressKeys & kListKeyControl)) clearSelection(lv);
        lv->rows[lv->pressRow].state ^= ROW_SELECTED;
        notifySelected(lv, lv->pressRow);
        invalidateRow(lv, lv->pressRow);
    }
}

// Ends the press as a release would, but without a header click, and without calling
// releaseCapture since the capture is already gone. Widths and orders reached so far are kept and
// therefore reported. When listButtonUp gave up the capture itself, the mode is idle and this
// returns.
void listCaptureLost(ListView* lv) {
    int mode = lv->mode;
    if (!capturedMode(mode)) return;
    lv->mode = MODE_IDLE;
    lv->captured = 0;
    killRepeat(lv);
    lv->buttonHot = 0;
    repaintPress(lv, mode);
    if (mode == MODE_HEADER_DRAG || mode == MODE_COLUMN_RESIZE) columnsChanged(lv);
}

void listMouseMove(ListView* lv, int x, int y, int keys) {
    // The row modes hold no capture: a release outside the control never reaches it.
    if ((lv->mode == MODE_ROW_PRESS || lv->mode == MODE_ROW_DRAG) && !(keys & kListKeyLButton))
        lv->mode = MODE_IDLE;
    switch (lv->mode) {
        case MODE_IDLE:
            lv->host->setCursor(lv, inRect(lv->headerRect, x, y) && dividerAt(lv, x) != -1);
            break;
        case MODE_HEADER_PRESS:
            if (std::abs(x - lv->pressPoint.x) > kListHeaderDragSlop ||
                std::abs(y - lv->pressPoint.y) > kListHeaderDragSlop) {
                lv->mode = MODE_HEADER_DRAG;
                invalidateHeader(lv);
            }
            break;
        case MODE_COLUMN_RESIZE: resizeMove(lv, x); break;
        case MODE_HEADER_DRAG: headerDragMove(lv, x); break;
        case MODE_HTRACK_DRAG: htrackMove(lv, x); break;
        case MODE_VTRACK_DRAG: vtrackMove(lv, y); break;
        case MODE_LEFT_BUTTON:
        case MODE_RIGHT_BUTTON:
        case MODE_UP_BUTTON:
        case MODE_DOWN_BUTTON: {
            int hot = inPressedButton(lv, x, y) ? 1 : 0;
            // Repaints only when the pointer crosses the button's edge, not on each move within
            // it.
            if (hot != lv->buttonHot) {
                lv->buttonHot = hot;
                invalidate(lv, horizontalMode(lv->mode) ? lv->hbarRect : lv->vbarRect);
            }
            break;
        }
        case MODE_ROW_PRESS:
            if (!validRow(lv, lv->focusRow)) break;
            if (std::abs(x - lv->pressPoint.x) <= kListRowDragSlop && std::abs(y - lv->pressPoint.y) <= kListRowDragSlop)
                break;
            // Only a selected row can be dragged. A plain press selects nothing until its release,
            // so pulling at an unselected row starts no drag. The mode changes before the
            // callback, so that further moves do not begin a second one.
            if (lv->rows[lv->focusRow].state & ROW_SELECTED) {
                lv->mode = MODE_ROW_DRAG;
                if (lv->onBeginDrag) lv->onBeginDrag(lv, lv->focusRow, lv->rows[lv->focusRow].item);
            }
            break;
        default: lv->host->setCursor(lv, 0); break;
    }
}

void listDoubleClick(ListView* lv, int x, int y, int keys) {
    // The second press of a quick pair in a scroll bar is one more press there.
    if ((lv->hbarShown && inRect(lv->hbarRect, x, y)) || (lv->vbarShown && inRect(lv->vbarRect, x, y))) {
        listButtonDown(lv, x, y, keys);
        return;
    }
    lv->pressPoint = {x, y};
    if (inRect(lv->headerRect, x, y)) {
        int c = dividerAt(lv, x);
        if (c != -1) autoSize(lv, c);
    } else if (inRect(lv->listRect, x, y)) {
        // No hit test is needed: the first press of the pair has already put the focus on the row
        // under the pointer or, below the last row, removed it so that nothing is activated.
        activateFocusRow(lv);
    }
}

void listRightButton(ListView* lv, int x, int y) {
    if (inRect(lv->headerRect, x, y)) columnMenu(lv, x, y);
    else if (inRect(lv->listRect, x, y)) rowContext(lv, x, y);
}

void listWheel(ListView* lv, int delta) {
    // Five rows per notch of 120; the small deltas of fine wheels add up to notches.
    long long sum = static_cast<long long>(lv->wheelRemainder) + delta;
    // Division rounds toward zero and the remainder keeps its sign, so both directions behave
    // alike. Three deltas of 50 make one notch and leave 30. A positive delta lowers topRow, hence
    // the minus sign below.
    long long notches = sum / kListWheelDelta;
    lv->wheelRemainder = static_cast<int>(sum - notches * kListWheelDelta);
    if (notches == 0) return;
    long long rows = std::clamp<long long>(-notches * kListWheelRows, INT_MIN / 2, INT_MAX / 2);
    scrollRowsBy(lv, static_cast<int>(rows));
}

void listTimerTick(ListView* lv, int x, int y) {
    if (!lv->timerId) return;
    const ListMetrics& m = lv->metrics;
    int mode = lv->mode;
    int page = static_cast<int>(std::min<unsigned>(lv->pageRows, INT_MAX));
    // A step is taken only while the pointer is over the part that was pressed. Paging thus stops
    // once the tracker reaches the pointer, and a button rests while the pointer is off it, though
    // the timer goes on.
    if (lv->hbarShown && inRect(lv->hbarRect, x, y)) {
        const ListRect& b = lv->hbarRect;
        if (x < b.left + m.leftButtonWidth && mode == MODE_LEFT_BUTTON) scrollColumnsBy(lv, -kListButtonStep);
        else if (x > b.right - m.rightButtonWidth && mode == MODE_RIGHT_BUTTON) scrollColumnsBy(lv, kListButtonStep);
        else if (x < lv->htrackRect.left && mode == MODE_PAGE_LEFT) scrollColumnsBy(lv, -kListPageStep);
        else if (x > lv->htrackRect.right && mode == MODE_PAGE_RIGHT) scrollColumnsBy(lv, kListPageStep);
    } else if (lv->vbarShown && inRect(lv->vbarRect, x, y)) {
        const ListRect& b = lv->vbarRect;
        if (y < b.top + m.upButtonHeight && mode == MODE_UP_BUTTON) scrollRowsBy(lv, -1);
        else if (y > b.bottom - m.downButtonHeight && mode == MODE_DOWN_BUTTON) scrollRowsBy(lv, 1);
        else if (y < lv->vtrackRect.top && mode == MODE_PAGE_UP) scrollRowsBy(lv, -page);
        else if (y > lv->vtrackRect.bottom && mode == MODE_PAGE_DOWN) scrollRowsBy(lv, page);
    }
    // The first tick ends the long initial wait and sets the repeat rate from the host's speed
    // setting: 400 at 0 down to 28 at 31.
    if (lv->repeatPending) {
        lv->repeatPending = 0;
        int s = std::clamp(lv->host->keyboardSpeed(lv), 0, 31);
        lv->host->startTimer(lv, static_cast<unsigned>(std::max(10, 400 - 12 * s)));
    }
}

// Keys used here return; the rest reach the owner's onKey at the end. That includes the movement
// keys with Alt held or on an empty list, and A without Ctrl.
void listKey(ListView* lv, int key, int alt, int ctrl, int shift) {
    switch (key) {
        case kListVkReturn: activateFocusRow(lv); return;
        case kListVkSpace: {
            int f = lv->focusRow;
            if (!validRow(lv, f)) return;
            // Plain Space only ever selects, while Ctrl makes it a toggle. If the toggle
            // deselects, notifySelected makes no callback.
            if (ctrl) lv->rows[f].state ^= ROW_SELECTED;
            else select(lv, f);
            notifySelected(lv, f);
            invalidateRow(lv, f);
            ensureVisible(lv, f);
            return;
        }
        case kListVkPrior:
        case kListVkNext:
        case kListVkEnd:
        case kListVkHome:
        case kListVkUp:
        case kListVkDown:
            if (!alt && lv->rowCount > 0) {
                focusMove(lv, key, ctrl, shift);
                return;
            }
            break;
        case kListVkA:
            if (ctrl && lv->rowCount > 0) {
                // Focus and anchor stay where they are, and onRowSelected is called for each row.
                selectRange(lv, 0, lv->rowCount - 1);
                return;
            }
            break;
        default: break;
    }
    if (lv->onKey) lv->onKey(lv, key, alt, ctrl, shift);
}

void listFocus(ListView* lv, int gained) {
    lv->hasFocus = gained ? 1 : 0;
    invalidateRow(lv, lv->focusRow);
}

// Returns a width and changes no column. Null samples are skipped; with neither heading nor
// samples the result is the automatic minimum, clamped like any other width.
int fittingWidth(ListView* lv, const char* heading, const char* const* samples, int count) {
    const int borders = lv->metrics.headerLeft + lv->metrics.headerRight + kListFitMargin;
    long long w = kListAutoSizeMin;
    void* measure = lv->host->beginMeasure(lv);
    if (heading) w = std::max<long long>(w, lv->host->textWidth(measure, heading) + borders);
    for (int i = 0; i < count; ++i)
        if (samples[i]) w = std::max<long long>(w, lv->host->textWidth(measure, samples[i]) + borders);
    lv->host->endMeasure(lv, measure);
    return clampWidth(w);
}

}  // namespace quorbel
