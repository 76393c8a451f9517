// Drives the list view's portable half with random sizes, rows, columns, presses, moves,
// releases, double clicks, keys, wheel turns and timer ticks, and checks after every step
// that the record stays in range and no callback names a row outside the list.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "playlist_window/list_view.h"

namespace {

using namespace quorbel;

// Hands out the input from the front and gives zeros once it runs out, so a step cut short by the
// end still has defined arguments.
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    bool more() const { return n > 0; }
    int byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    // Both ends are included, and hi must not be below lo. A byte of 40 in range(-2, 30) gives 40
    // % 33 = 7, so 5. Only one byte is drawn, so a span wider than 256 values is reached only in
    // its first 256.
    int range(int lo, int hi) { return lo + byte() % (hi - lo + 1); }
    int signed16() { return static_cast<std::int16_t>(byte() | byte() << 8); }
};

void fail() {
    std::abort();
}
void checkRow(ListView* lv, int row) {
    if (row < 0 || row >= lv->rowCount) fail();
}
// The selected bit must already be set when this callback runs, not afterwards.
void onSelected(ListView* lv, int row, void*) {
    checkRow(lv, row);
    if (!(lv->rows[row].state & ROW_SELECTED)) fail();
}
void onRow(ListView* lv, int row, void*) {
    checkRow(lv, row);
}
void onContext(ListView* lv, int row, int column, void*) {
    checkRow(lv, row);
    if (column < 0 || column >= static_cast<int>(lv->columnCount)) fail();
}
void onHeader(ListView* lv, int column) {
    if (column < 0 || column >= static_cast<int>(lv->columnCount)) fail();
}
const char* text(void* item) {
    return static_cast<const char*>(item);
}

// Set before each right click and handed back by menu. It runs from -1 to 13 while columns are
// added only up to 12, so some choices match no entry.
int gMenuChoice = 0;
void noInvalidate(ListView*, const ListRect*) {}
void noLv(ListView*) {}
void noTimer(ListView*, unsigned period) {
    if (period < 10 || period > 1000) fail();
}
void noCursor(ListView*, int) {}
int delay(ListView*) { return 7; }   // out of range on purpose: clamped
int speed(ListView*) { return -3; }
void* begin(ListView*) { return nullptr; }
// Six units a character, so "Heading" measures 42. There is no null check here, so null row texts
// and headings must be caught before this call.
int width(void*, const char* t) {
    int n = 0;
    while (t[n]) ++n;
    return n * 6;
}
void end(ListView*, void*) {}
int menu(ListView* lv, const ListMenuEntry* e, int count, ListPoint) {
    for (int i = 0; i < count; ++i)
        if (e[i].command < 1 || e[i].command > static_cast<int>(lv->columnCount)) fail();
    return gMenuChoice;
}
const ListViewHost kHost = {
    .invalidate = noInvalidate, .capture = noLv, .releaseCapture = noLv, .startTimer = noTimer,
    .killTimer = noLv, .setCursor = noCursor, .keyboardDelay = delay, .keyboardSpeed = speed,
    .beginMeasure = begin, .textWidth = width, .endMeasure = end, .columnMenu = menu,
};

// Shared edges and an empty inner rectangle pass; one with its sides swapped does not.
bool inside(const ListRect& inner, const ListRect& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom && inner.left <= inner.right && inner.top <= inner.bottom;
}

// Focus and anchor may be -1, the only value that passes in an empty list, where topRow must be 0.
// A total width of 500 in a list 300 wide lets scrollX reach 200; columns that fit hold it at 0.
void checkInvariants(const ListView* lv) {
    if (lv->focusRow < -1 || lv->focusRow >= lv->rowCount) fail();
    if (lv->anchorRow < -1 || lv->anchorRow >= lv->rowCount) fail();
    if (lv->topRow < 0 || lv->topRow > std::max(0, lv->rowCount - 1)) fail();
    int listWidth = lv->listRect.right - lv->listRect.left;
    if (lv->scrollX < 0 || lv->scrollX > std::max(0, lv->totalWidth - listWidth)) fail();
    if (lv->rowHeight < 1) fail();
    // The display order must be a permutation: with columnCount entries, all in range and none
    // repeated, no column can be missing. The range test comes first because seen is indexed by
    // the same value.
    std::vector<bool> seen(lv->columnCount, false);
    for (unsigned i = 0; i < lv->columnCount; ++i) {
        unsigned c = lv->displayOrder[i];
        if (c >= lv->columnCount || seen[c]) fail();
        seen[c] = true;
        if (lv->columns[c].width < kListMinColumnWidth || lv->columns[c].width > kListMaxColumnWidth) fail();
    }
    if (lv->hbarShown && !inside(lv->htrackRect, lv->hbarRect)) fail();
    if (lv->vbarShown && !inside(lv->vtrackRect, lv->vbarRect)) fail();
    if (lv->vbarShown && lv->rowCount == 0) fail();
    if (lv->listRect.bottom < lv->listRect.top || lv->listRect.right < lv->listRect.left) fail();
    if (lv->mode < MODE_IDLE || lv->mode > MODE_ROW_DRAG) fail();
}

const char* const kTexts[] = {"a", "longer text here", "", nullptr, "0123456789012345678901234567890123456789"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    ListView* lv = newListView();
    if (!lv) return 0;
    lv->host = &kHost;
    // Braced initialisers are evaluated left to right, so the input bytes map to the metrics in a
    // fixed order and a saved input replays the same way.
    lv->metrics = ListMetrics{in.range(0, 20), in.range(0, 20), in.range(0, 20), in.range(0, 20), in.range(0, 20),
                              in.range(0, 20), in.range(0, 8),  in.range(0, 8),  in.range(0, 40), in.range(0, 40),
                              in.range(0, 4),  in.range(0, 4),  in.range(0, 4),  in.range(0, 4)};
    setRowHeight(lv, in.range(-2, 30));
    lv->onRowSelected = onSelected;
    lv->onRowActivated = onRow;
    lv->onBeginDrag = onRow;
    lv->onRowContext = onContext;
    lv->onHeaderClick = onHeader;
    setSize(lv, in.range(0, 255) * 3, in.range(0, 255) * 2);
    // The cap bounds the time one input can take: at up to 40 rows a step, the list stays within
    // 16000 rows.
    for (int step = 0; in.more() && step < 400; ++step) {
        int op = in.byte() % 18;
        // Drawn for every operation, used or not. The remainder keeps its sign, so x spans -999 to
        // 999 and points also fall left of and above the view.
        int x = in.signed16() % 1000, y = in.signed16() % 700;
        switch (op) {
            case 0: setSize(lv, in.range(0, 255) * 3, in.range(0, 255) * 2); break;
            case 1: {
                int n = in.range(1, 40);
                for (int i = 0; i < n; ++i) appendRow(lv, const_cast<char*>(kTexts[i % 5]));
                break;
            }
            case 2: removeRow(lv, in.range(-2, lv->rowCount + 1)); break;
            case 3: if (in.byte() % 8 == 0) clearRows(lv); break;
            case 4:
                if (lv->columnCount < 12) {
                    int c = addColumn(lv, in.byte() % 3 ? "Heading" : nullptr, in.signed16() * 4, text,
                                      in.byte() & (COLUMN_NO_HIDE | COLUMN_HIDDEN));
                    if (c >= 0) lv->columns[c].align = in.range(-1, 3);
                }
                break;
            case 5: listButtonDown(lv, x, y, in.byte() & (kListKeyShift | kListKeyControl)); break;
            case 6: listMouseMove(lv, x, y, in.byte() & (kListKeyLButton | kListKeyShift)); break;
            case 7: listButtonUp(lv, x, y); break;
            case 8: listDoubleClick(lv, x, y, 0); break;
            case 9: gMenuChoice = in.range(-1, 13); listRightButton(lv, x, y); break;
            case 10: {
                static const int keys[] = {kListVkReturn, kListVkSpace, kListVkPrior, kListVkNext, kListVkEnd,
                                           kListVkHome,   kListVkUp,    kListVkDown,  kListVkA,    0x2E};
                // One byte picks both key and flags: 0x53 is 83, so key 3, kListVkNext, with the
                // first and third flags set.
                int b = in.byte();
                listKey(lv, keys[b % 10], (b >> 4) & 1, (b >> 5) & 1, (b >> 6) & 1);
                break;
            }
            case 11: listWheel(lv, in.signed16()); break;
            case 12: listTimerTick(lv, x, y); break;
            case 13: listCaptureLost(lv); break;
            case 14: {
                std::vector<unsigned> order(lv->columnCount);
                // The modulus is one more than the count, so an entry can be one past the last
                // column, and entries can repeat. The order left behind must still pass the
                // permutation check.
                for (unsigned& o : order) o = static_cast<unsigned>(in.byte() % (lv->columnCount + 1));
                setDisplayOrder(lv, order.data(), static_cast<unsigned>(order.size()));
                break;
            }
            // The largest product is about 32.8 million, far beyond any row here yet within int.
            case 15: scrollRowsBy(lv, in.signed16() * 1000); scrollColumnsBy(lv, in.signed16() * 1000); break;
            case 16: in.byte() & 1 ? beginUpdate(lv) : endUpdate(lv); break;
            case 17: ensureVisible(lv, in.range(-1, lv->rowCount)); selectRange(lv, in.range(-1, lv->rowCount), x); break;
        }
        // The checks wait while updates are suspended; the loop after the last step closes open
        // suspensions so that the final check always runs.
        if (!lv->updatesSuspended) checkInvariants(lv);
    }
    while (lv->suspendCount) endUpdate(lv);
    checkInvariants(lv);
    freeListView(lv);
    return 0;
}
