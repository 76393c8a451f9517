// The skinned owner-data list ("Quorbel_ListView"): its record, the operations the owner
// and the playlist model call, layout, hit tests, and the mouse, wheel, key and timer state
// machine. This half is portable: it changes the record and asks its window for effects
// (invalidate, capture, timer, cursor, text widths, the column menu) through ListViewHost,
// so the whole of it runs natively under the sanitizers, in unit tests and in a fuzzer.
// list_view_win.cpp is the window: it turns messages into the events below and paints.
//
// Threads: user-interface thread only.
#pragma once

#include <cstdint>

struct HWND__;  // the window handle's own type, so that the record needs no windows.h

namespace quorbel {

struct DrawContext;
struct ListView;

inline constexpr char kListViewClass[] = "Quorbel_ListView";

// Column flags.
inline constexpr int COLUMN_NO_HIDE = 2;
inline constexpr int COLUMN_HIDDEN = 4;
// Column alignment; any other value draws left-aligned.
inline constexpr int TEXT_LEFT = 0;
inline constexpr int TEXT_CENTRE = 1;
inline constexpr int TEXT_RIGHT = 2;
// Row state bits.
inline constexpr int ROW_SELECTED = 1;

// Mouse key flags as the button messages carry them.
inline constexpr int kListKeyLButton = 0x0001;
inline constexpr int kListKeyShift = 0x0004;
inline constexpr int kListKeyControl = 0x0008;

// Virtual keys the control handles itself.
inline constexpr int kListVkReturn = 0x0D;
inline constexpr int kListVkSpace = 0x20;
inline constexpr int kListVkPrior = 0x21;
inline constexpr int kListVkNext = 0x22;
inline constexpr int kListVkEnd = 0x23;
inline constexpr int kListVkHome = 0x24;
inline constexpr int kListVkUp = 0x26;
inline constexpr int kListVkDown = 0x28;
inline constexpr int kListVkA = 'A';

// Widths the owner (and the settings file through it) may give a column: 8 is the
// narrowest a divider drag leaves, 10000 is wider than any screen, so that the sum of all
// widths cannot overflow.
inline constexpr int kListMinColumnWidth = 8;
inline constexpr int kListMaxColumnWidth = 10000;
inline constexpr int kListHiddenWidth = 100;  // what a column hidden by a drag gets back, at 96 DPI
inline constexpr int kListAutoSizeMin = 16;
inline constexpr int kListFitMargin = 8;  // beyond the text: the right-aligned inset and a little air
inline constexpr int kListEdgeSnap = 8;       // divider reach and the header-end stretch
inline constexpr int kListHeaderDragSlop = 16;
inline constexpr int kListRowDragSlop = 4;
inline constexpr int kListRowGrowth = 128;
inline constexpr int kListWheelRows = 5;
inline constexpr int kListWheelDelta = 120;  // one notch of an ordinary wheel
inline constexpr int kListButtonStep = 10;   // pixels per horizontal arrow step
inline constexpr int kListPageStep = 100;    // pixels per horizontal page step
inline constexpr std::uintptr_t kListRepeatTimer = 1;

enum ListMode {
    MODE_IDLE = 0,
    MODE_HEADER_PRESS = 1,
    MODE_COLUMN_RESIZE = 2,
    MODE_HEADER_DRAG = 3,
    MODE_HTRACK_DRAG = 4,
    MODE_LEFT_BUTTON = 5,
    MODE_RIGHT_BUTTON = 6,
    MODE_PAGE_LEFT = 7,
    MODE_PAGE_RIGHT = 8,
    MODE_VTRACK_DRAG = 9,
    MODE_UP_BUTTON = 10,
    MODE_DOWN_BUTTON = 11,
    MODE_PAGE_UP = 12,
    MODE_PAGE_DOWN = 13,
    MODE_ROW_PRESS = 14,
    MODE_ROW_DRAG = 15,
};

struct ListRect {
    int left, top, right, bottom;
};
struct ListPoint {
    int x, y;
};

using ListGetText = const char* (*)(void* item);
using ListGetColourClass = int (*)(void* item);

struct ListColumn {
    char* heading;  // owned copy, may be none
    int width;
    int flags;
    ListGetText getText;
    ListGetColourClass getColourClass;
    int align;
};

struct ListRow {
    int state;
    void* item;  // the owner's; never dereferenced here
};

// One entry of the header's column menu.
struct ListMenuEntry {
    const char* text;
    int command;  // column index + 1
    int checked;
};

// What the list needs of its window. list_view_win.cpp installs the real one; until then
// (and in the portable tests) every slot does nothing.
struct ListViewHost {
    void (*invalidate)(ListView* lv, const ListRect* rect);  // none: the whole control
    void (*capture)(ListView* lv);
    void (*releaseCapture)(ListView* lv);
    void (*startTimer)(ListView* lv, unsigned periodMs);  // timer kListRepeatTimer, restarted
    void (*killTimer)(ListView* lv);
    void (*setCursor)(ListView* lv, int sizeWE);
    int (*keyboardDelay)(ListView* lv);  // 0..3
    int (*keyboardSpeed)(ListView* lv);  // 0..31
    // Text widths in the skin font, between one begin and end (auto-size measures many).
    void* (*beginMeasure)(ListView* lv);
    int (*textWidth)(void* measure, const char* text);
    void (*endMeasure)(ListView* lv, void* measure);
    // Shows the menu at the point (client coordinates); the chosen command or 0.
    int (*columnMenu)(ListView* lv, const ListMenuEntry* entries, int count, ListPoint at);
};
extern const ListViewHost kNoListHost;

// Sizes taken from the skin's images (list_view_win.cpp fills them from the playlist skin).
struct ListMetrics {
    int vbarWidth, hbarHeight;
    int leftButtonWidth, rightButtonWidth, upButtonHeight, downButtonHeight;
    int headerLeft, headerRight;          // header tile borders
    int htrackBorders, vtrackBorders;     // tracker tiles: left + right, top + bottom
    int selectionTop, selectionBottom;    // selection tile borders
    int listLeft, listRight;              // list background tile borders
};

struct ListView {
    HWND__* hwnd;
    int updatesSuspended;
    int suspendCount;
    int hasFocus;
    unsigned rowHeight;
    unsigned pageRows;
    ListRect clientRect;
    ListRect headerRect;
    ListRect listRect;
    ListRect hbarRect, htrackRect;
    ListRect vbarRect, vtrackRect;
    unsigned columnCount;
    ListColumn* columns;
    unsigned* displayOrder;
    ListRow* rows;
    int rowCapacity, rowCount;
    int scrollX;
    int totalWidth;
    int hbarShown, vbarShown;
    int topRow;
    int focusRow;
    int anchorRow;
    int mode;
    std::uintptr_t timerId;
    int repeatPending;
    int buttonHot;
    int pressColumn;
    int pressRow;
    ListPoint pressPoint;
    ListPoint grabOffset;
    int pressKeys;
    void (*onPaintBackground)(ListView* lv, const DrawContext& ctx);
    void (*onColumnsChanged)(ListView* lv);
    void (*onRowSelected)(ListView* lv, int row, void* item);
    void (*onRowActivated)(ListView* lv, int row, void* item);
    void (*onBeginDrag)(ListView* lv, int row, void* item);
    void (*onRowContext)(ListView* lv, int row, int column, void* item);
    void (*onHeaderClick)(ListView* lv, int column);
    void (*onKey)(ListView* lv, int key, int alt, int ctrl, int shift);
    // Beyond the control's own fields: the owner's record, the window's effects, the
    // skin's sizes and the wheel's unused remainder.
    void* owner;
    const ListViewHost* host;
    ListMetrics metrics;
    int wheelRemainder;
    int captured;  // the control holds the mouse capture for the current mode
    // The monitor's DPI: the divider's reach follows it (0 counts as 96).
    int dpi;
};

// The record without a window: cleared, focus and anchor -1, host kNoListHost, row height
// 1. list_view_win.cpp's createListView makes one of these and its window.
ListView* newListView();
void freeListView(ListView* lv);

// Operations. Each one that takes a row index ignores one outside 0..rowCount-1 (-1
// keeps its meaning where it has one).
int addColumn(ListView* lv, const char* heading, int width, ListGetText getText, int flags);  // index or -1
// The width that shows the heading and each of the sample texts whole in the skin font,
// with the header's borders and a margin as a right-aligned cell keeps.
int fittingWidth(ListView* lv, const char* heading, const char* const* samples, int count);
void setDisplayOrder(ListView* lv, const unsigned* order, unsigned count);  // not a permutation: 0..n-1
int appendRow(ListView* lv, void* item);  // row index, or -1 when no memory (nothing changed)
void clearRows(ListView* lv);
void removeRow(ListView* lv, int index);
// Several rows in one pass (ascending, as numbered before; others are ignored), with what
// removeRow does to the anchor and the focus.
void removeRows(ListView* lv, const int* rows, int count);
void beginUpdate(ListView* lv);
void endUpdate(ListView* lv);
void setRowHeight(ListView* lv, int height);  // at least 1
void setSize(ListView* lv, int width, int height);
void relayout(ListView* lv);
void invalidateRow(ListView* lv, int index);
ListRect cellRect(const ListView* lv, int row, int column);
int columnAt(const ListView* lv, int x);
int dividerAt(const ListView* lv, int x);
int rowAt(const ListView* lv, int y);
void selectRange(ListView* lv, int a, int b);
void clearSelection(ListView* lv);
void setFocusRow(ListView* lv, int index);
void notifySelected(ListView* lv, int index);
int nextSelected(const ListView* lv, int index);
int prevSelected(const ListView* lv, int index);
void ensureVisible(ListView* lv, int index);
void activateFocusRow(ListView* lv);
void scrollColumnsBy(ListView* lv, int dx);
void scrollRowsBy(ListView* lv, int d);
// Whole rows that fit in the list area now.
int visibleRows(const ListView* lv);
// y of a row's top in control coordinates.
int rowTop(const ListView* lv, int row);

// Extents of the shown columns in display order, as the header draws them: left, the
// drawn right edge (the last one seen stretched or cut to the header's end).
struct ListColumnSpan {
    int column;
    int left, right;
};
// Fills at most max spans; returns how many there are.
int columnSpans(const ListView* lv, ListColumnSpan* out, int max);

// Events, from the window's messages (points in client coordinates, keys as above).
void listButtonDown(ListView* lv, int x, int y, int keys);
void listButtonUp(ListView* lv, int x, int y);
void listMouseMove(ListView* lv, int x, int y, int keys);
void listDoubleClick(ListView* lv, int x, int y, int keys);
void listRightButton(ListView* lv, int x, int y);
void listWheel(ListView* lv, int delta);
void listTimerTick(ListView* lv, int cursorX, int cursorY);
void listKey(ListView* lv, int key, int alt, int ctrl, int shift);
void listCaptureLost(ListView* lv);
void listFocus(ListView* lv, int gained);

}  // namespace quorbel
