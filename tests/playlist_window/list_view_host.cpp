// list_view_host.exe: one interface window with the built-in playlist skin's background
// and a list view at the skin's list borders, filled with synthetic rows, so that the
// end-to-end script can drive the control with xdotool and read what it did.
//   --rows N           rows to show (default 60)
//   --log FILE         every callback, one line each
//   --state FILE       F2 writes the control's state here (F3 moves the focus to the window)
//   --widths a,b,...   column widths given to addColumn (as a settings file would)
//   --order a,b,...    display order given to setDisplayOrder
//   --size WxH, --pos X,Y   the window's rectangle
//   --bench FILE       time the benchmark figures in-process, write them, and exit
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "playlist_window/interface_window_win.h"
#include "playlist_window/list_view_win.h"
#include "playlist_window/playlist_skin_win.h"

namespace quorbel {
namespace {

// Sizes the headings, widths, text buffers and getters below, which are all indexed by column.
constexpr int kColumns = 11;
constexpr int kStateKey = VK_F2;
constexpr int kUnfocusKey = VK_F3;  // the window takes the keyboard focus from the list
const char* const kHeadings[kColumns] = {"#",       "Title", "Artist", "Album",    "Year",    "Track",
                                         "Comment", "Genre", "Path",   "Filename", "Length"};
const int kDefaultWidths[kColumns] = {24, 150, 120, 120, 50, 50, 70, 100, 100, 100, 60};

std::FILE* gLog = nullptr;
std::string gStatePath;
ListView* gList = nullptr;
InterfaceWindow* gWindow = nullptr;
// Never negative: main() raises a negative argument to 0.
int gRows = 60;
// --widths replaces the whole list. It may come out shorter than kColumns; onCreated() then takes
// the defaults for the rest.
std::vector<int> gWidths(kDefaultWidths, kDefaultWidths + kColumns);
std::vector<unsigned> gOrder;
// Kept apart from gOrder, so that an --order without a usable number still reaches
// setDisplayOrder() as an empty list.
bool gOrderGiven = false;
// Read by cellText() on each call, so it has to be set before the first row is painted or
// measured.
bool gBenchTexts = false;

void logLine(const char* format, ...) {
    // Without --log each callback still runs but leaves no trace.
    if (!gLog) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(gLog, format, args);
    va_end(args);
    std::fputc('\n', gLog);
    std::fflush(gLog);
}

// The item pointer is the row number itself and is never followed. Row 0 therefore has a null
// item.
int rowOf(void* item) {
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(item));
}

// One buffer per column: a text is used before the same column asks again.
char gText[kColumns][160];
// The benchmark's second pass: every third row in Japanese.
bool gBenchJapanese = false;
template <int C>
const char* cellText(void* item) {
    int r = rowOf(item);
    char* b = gText[C];
    if (gBenchTexts) {
        // 20 to 40 characters.
        if (gBenchJapanese && r % 3 == 0)
            std::snprintf(b, 160, "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\xAD\x8C %d \xE5\x88\x97 %d%.*s", r, C,
                          3 * (10 + r % 21), "\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC"
                          "\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC"
                          "\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC"
                          "\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC"
                          "\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC\xE3\x83\xBC");
        else std::snprintf(b, 160, "%s %d of column %d%.*s", kHeadings[C], r, C, r % 21, "....................");
        return b;
    }
    switch (C) {
        case 0: std::snprintf(b, 64, "%d", r + 1); break;
        case 1: std::snprintf(b, 64, r % 7 == 3 ? "A title long enough to be cut at the edge %d" : "Title %d", r); break;
        case 2: std::snprintf(b, 64, "Artist %d", r % 13); break;
        case 5: std::snprintf(b, 64, "%d", r % 20 + 1); break;
        case 10: std::snprintf(b, 64, "%d:%02d", r % 9, r % 60); break;
        case 4: std::snprintf(b, 64, "%d", 1970 + r % 50); break;
        default: std::snprintf(b, 64, "%s %d", kHeadings[C], r); break;
    }
    return b;
}
const ListGetText kGetText[kColumns] = {cellText<0>, cellText<1>, cellText<2>, cellText<3>,
                                        cellText<4>, cellText<5>, cellText<6>, cellText<7>,
                                        cellText<8>, cellText<9>, cellText<10>};

// Stack numbers of played rows are black, the playing row's title white.
int stackClass(void* item) {
    // Rows 1, 6, 11 and so on get class 2 for the number, rows 2, 7, 12 class 1 for the title. The
    // rest stay at class 0.
    return rowOf(item) % 5 == 1 ? 2 : 0;
}
int titleClass(void* item) {
    return rowOf(item) % 5 == 2 ? 1 : 0;
}

// The event callbacks just write a word and its numbers: a context click on row 3 in column 1 logs
// "context 3 1". The item is ignored, as it repeats the row number.
void onColumnsChanged(ListView*) {
    logLine("columns");
}
void onRowSelected(ListView*, int row, void*) {
    logLine("selected %d", row);
}
void onRowActivated(ListView*, int row, void*) {
    logLine("activated %d", row);
}
void onBeginDrag(ListView*, int row, void*) {
    logLine("drag %d", row);
}
void onRowContext(ListView*, int row, int column, void*) {
    logLine("context %d %d", row, column);
}
void onHeaderClick(ListView*, int column) {
    logLine("header %d", column);
}

void rect(std::FILE* f, const char* name, const ListRect& r) {
    std::fprintf(f, "%s=%d,%d,%d,%d\n", name, r.left, r.top, r.right, r.bottom);
}

void writeState() {
    // Without --state the key does nothing and no "state" line is logged.
    if (gStatePath.empty()) return;
    // Written beside the target and renamed at the end, so a reader finds either the previous
    // state or a complete new one, never half a file.
    std::string tmp = gStatePath + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return;
    const ListView* lv = gList;
    std::fprintf(f, "rowHeight=%u\npageRows=%u\n", lv->rowHeight, lv->pageRows);
    rect(f, "clientRect", lv->clientRect);
    rect(f, "headerRect", lv->headerRect);
    rect(f, "listRect", lv->listRect);
    rect(f, "hbarRect", lv->hbarRect);
    rect(f, "htrackRect", lv->htrackRect);
    rect(f, "vbarRect", lv->vbarRect);
    rect(f, "vtrackRect", lv->vtrackRect);
    std::fprintf(f, "rowCount=%d\ntopRow=%d\nscrollX=%d\ntotalWidth=%d\nfocusRow=%d\nanchorRow=%d\nmode=%d\n",
                 lv->rowCount, lv->topRow, lv->scrollX, lv->totalWidth, lv->focusRow, lv->anchorRow, lv->mode);
    std::fprintf(f, "hasFocus=%d\nhbarShown=%d\nvbarShown=%d\n", lv->hasFocus, lv->hbarShown, lv->vbarShown);
    // The corner of the list's client area, once on the screen, for placing a real pointer, and
    // once within the interface window.
    POINT screen{0, 0}, inWindow{0, 0};
    ClientToScreen(lv->hwnd, &screen);
    MapWindowPoints(lv->hwnd, gWindow->hwnd, &inWindow, 1);
    std::fprintf(f, "screen=%ld,%ld\ninWindow=%ld,%ld\n", screen.x, screen.y, inWindow.x, inWindow.y);
    std::fprintf(f, "selected=");
    // The comma operator keeps the print and the change of first under the one if. Rows 2 and 5
    // give "selected=2,5", and no selection leaves the value empty.
    for (int i = 0, first = 1; i < lv->rowCount; ++i)
        if (lv->rows[i].state & ROW_SELECTED) std::fprintf(f, first ? "%d" : ",%d", i), first = 0;
    std::fprintf(f, "\nwidths=");
    // Widths, hidden flags and alignments go by column index, whatever order the columns are shown
    // in; the order line has the display order.
    for (unsigned i = 0; i < lv->columnCount; ++i) std::fprintf(f, i ? ",%d" : "%d", lv->columns[i].width);
    std::fprintf(f, "\norder=");
    for (unsigned i = 0; i < lv->columnCount; ++i) std::fprintf(f, i ? ",%u" : "%u", lv->displayOrder[i]);
    std::fprintf(f, "\nhidden=");
    for (unsigned i = 0; i < lv->columnCount; ++i)
        std::fprintf(f, i ? ",%d" : "%d", (lv->columns[i].flags & COLUMN_HIDDEN) ? 1 : 0);
    std::fprintf(f, "\nalign=");
    for (unsigned i = 0; i < lv->columnCount; ++i) std::fprintf(f, i ? ",%d" : "%d", lv->columns[i].align);
    // Text widths the painter needs: headings, then each shown row's cells.
    WindowDc dc(lv->hwnd);
    // The skin's list font, or the system font when the skin has none; widths measured in another
    // font would not match the painted text. Neither font is owned here, so neither is deleted.
    HFONT font = playlistSkin()->listFont ? playlistSkin()->listFont.get()
                                          : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    SelectGuard select(dc.get(), font);
    // The name of the face GDI really selected, which can differ from the one asked for when that
    // is not installed.
    char face[64] = {};
    GetTextFaceA(dc.get(), sizeof face, face);
    std::fprintf(f, "\nface=%s\n", face);
    for (unsigned c = 0; c < lv->columnCount; ++c) {
        SIZE s{};
        GetTextExtentPoint32A(dc.get(), lv->columns[c].heading, lstrlenA(lv->columns[c].heading), &s);
        std::fprintf(f, "heading%u=%s|%ld\n", c, lv->columns[c].heading, s.cx);
    }
    // An inclusive bound that takes in one row beyond the full ones, for a row cut off at the
    // bottom. With topRow 10, pageRows 15 and 60 rows it lists rows 10 to 25. With no rows last is
    // -1 and the loop does not run.
    int last = std::min(lv->topRow + static_cast<int>(lv->pageRows), lv->rowCount - 1);
    for (int r = lv->topRow; r <= last; ++r) {
        std::fprintf(f, "row%d=", r);
        for (unsigned c = 0; c < lv->columnCount; ++c) {
            const char* t = lv->columns[c].getText(lv->rows[r].item);
            SIZE s{};
            GetTextExtentPoint32A(dc.get(), t, lstrlenA(t), &s);
            // Only the first two columns have a colour getter; the others are written as class 0.
            int cls = lv->columns[c].getColourClass ? lv->columns[c].getColourClass(lv->rows[r].item) : 0;
            // Cells are parted by tabs, each as text, width in pixels and colour class.
            std::fprintf(f, c ? "\t%s|%ld|%d" : "%s|%ld|%d", t, s.cx, cls);
        }
        std::fputc('\n', f);
    }
    std::fclose(f);
    // Follows fclose(), since Windows does not rename a file that is still open this way. The log
    // line comes last, so whoever waits for "state" finds the new file in place.
    MoveFileExA(tmp.c_str(), gStatePath.c_str(), MOVEFILE_REPLACE_EXISTING);
    logLine("state");
}

void onListKey(ListView*, int key, int alt, int ctrl, int shift) {
    // The two control keys return early and stay out of the log, so the "key" lines hold just the
    // keys meant for the list.
    if (key == kStateKey) {
        writeState();
        return;
    }
    if (key == kUnfocusKey) {
        SetFocus(gWindow->hwnd);
        return;
    }
    logLine("key %d %d %d %d", key, alt, ctrl, shift);
}

// The window's own background, also painted under the list's corner and header strip.
void paintBackground(const DrawContext& ctx, int width, int height) {
    // Both callers pass the window's size, the list's callback too, so the same tiling is asked
    // for in either place.
    const TiledImage& bg = playlistSkin()->tiled[kTiledBackground];
    drawTiled(ctx, RECT{0, 0, width, height}, bg.tiles, bg.image, false);
}
void onListBackground(ListView*, const DrawContext& ctx) {
    paintBackground(ctx, gWindow->width, gWindow->height);
}
void onPaintWindow(InterfaceWindow* w, const DrawContext& ctx) {
    paintBackground(ctx, w->width, w->height);
}

RECT listPlace(int width, int height) {
    // The borders are margins: left, top, right and bottom. The max keeps a small window from
    // turning the rectangle inside out: with margins of 10 and a width of 15, the right edge is
    // max(10, 5) = 10, a list of width 0.
    const std::int32_t* b = playlistSkin()->listBorders;
    return RECT{b[0], b[1], std::max<LONG>(b[0], width - b[2]), std::max<LONG>(b[1], height - b[3])};
}

void onCreated(InterfaceWindow* w, const RECT& client) {
    RECT r = listPlace(client.right, client.bottom);
    gList = createListView(w->hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top);
    // gList stays null, which main() tests after creation and turns into exit code 2.
    if (!gList) return;
    ListView* lv = gList;
    lv->onPaintBackground = onListBackground;
    lv->onColumnsChanged = onColumnsChanged;
    lv->onRowSelected = onRowSelected;
    lv->onRowActivated = onRowActivated;
    lv->onBeginDrag = onBeginDrag;
    lv->onRowContext = onRowContext;
    lv->onHeaderClick = onHeaderClick;
    lv->onKey = onListKey;
    // Columns, display order and rows all go in within one update, which endUpdate() closes.
    beginUpdate(lv);
    for (int c = 0; c < kColumns; ++c) {
        // Three numbers in --widths set columns 0 to 2, and columns 3 to 10 take their defaults.
        // Numbers beyond the last column are ignored.
        int width = c < static_cast<int>(gWidths.size()) ? gWidths[c] : kDefaultWidths[c];
        addColumn(lv, kHeadings[c], width, kGetText[c], c == 0 ? COLUMN_NO_HIDE : 0);
    }
    lv->columns[0].getColourClass = stackClass;
    lv->columns[0].align = TEXT_RIGHT;
    lv->columns[1].getColourClass = titleClass;
    lv->columns[5].align = TEXT_CENTRE;
    lv->columns[10].align = TEXT_RIGHT;
    // Has to follow the loop above, because the order names columns by index and they must exist
    // by then.
    if (gOrderGiven) setDisplayOrder(lv, gOrder.data(), static_cast<unsigned>(gOrder.size()));
    // The item is the row number, which rowOf() turns back.
    for (int i = 0; i < gRows; ++i) appendRow(lv, reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
    endUpdate(lv);
}

void onMoved(InterfaceWindow* w, const RECT&, int sized) {
    // A plain move leaves the list's place within the window as it was. gList is null as long as
    // no list has been created.
    if (!sized || !gList) return;
    RECT r = listPlace(w->width, w->height);
    SetWindowPos(gList->hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
}

// F2 also dumps the state when the window itself has the focus.
void onWindowKey(InterfaceWindow*, int key, int, int, int) {
    // After F3 the keys go to the window and no longer to the list, so without this F2 would write
    // nothing.
    if (key == kStateKey) writeState();
}

void onClose(InterfaceWindow* w) {
    // Destroying the window leads to onDestroy(), whose PostQuitMessage ends the loop in main().
    DestroyWindow(w->hwnd);
}
void onDestroy(InterfaceWindow*) {
    PostQuitMessage(0);
}

std::vector<int> numbers(const char* text) {
    std::vector<int> out;
    // Stops at the first place where no number can be read: "24,150,,7" gives 24 and 150, and
    // "12x" gives 12. Null or empty text gives an empty list.
    while (text && *text) {
        char* end = nullptr;
        long v = std::strtol(text, &end, 10);
        if (end == text) break;
        out.push_back(static_cast<int>(v));
        text = *end == ',' ? end + 1 : end;
    }
    return out;
}

// ---- benchmark ----

double now() {
    static LARGE_INTEGER frequency{};
    // The frequency is fixed while the system runs, so it is asked for once. Multiplying by 1000
    // gives milliseconds: 25000 ticks at 10 MHz are 2.5.
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

struct Figure {
    std::vector<double> ms;
    double median() {
        // Sorts the samples in place, so the order of the runs is lost. Of 50 samples it takes
        // index 25, the upper of the two middle ones.
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
    double worst() { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

void pump() {
    // Empties the queue without waiting, so that messages left from one run are not timed in the
    // next.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Holds VK_CONTROL down in the thread's key state, as a real ctrl+A would.
void withControl(bool down) {
    // The whole table is read first, so the other keys keep their state. GetKeyState reports a key
    // as down by the high bit, 0x80. The change applies to this thread alone, not to the real
    // keyboard.
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

void timeFigures(HWND target, Figure* paint, Figure* page, Figure* all, int runs, void (*reset)()) {
    // Each run times a full repaint, a page down and a ctrl+A. The messages may only mark areas as
    // invalid, and UpdateWindow paints them at once, so each time includes the drawing.
    for (int i = 0; i < runs; ++i) {
        double t = now();
        InvalidateRect(target, nullptr, FALSE);
        UpdateWindow(target);
        paint->ms.push_back(now() - t);
        // Reset and painted before the clock is read again, so that its own work stays out of the
        // page figure.
        reset();
        UpdateWindow(target);
        t = now();
        SendMessageA(target, WM_KEYDOWN, VK_NEXT, 0);
        UpdateWindow(target);
        page->ms.push_back(now() - t);
        withControl(true);
        t = now();
        SendMessageA(target, WM_KEYDOWN, 'A', 0);
        UpdateWindow(target);
        all->ms.push_back(now() - t);
        // Let go before the next run, or its page down would arrive as ctrl+page down.
        withControl(false);
        pump();
    }
}

// Back to the top with the focus on the last row shown, so that page down scrolls a whole page.
void resetOwn() {
    clearSelection(gList);
    // Minus the row count is at least as far as any scroll position, so the list ends at the top
    // wherever it stood. With 30 rows to a page the focus then goes to row 29.
    scrollRowsBy(gList, -gList->rowCount);
    setFocusRow(gList, std::max(0, static_cast<int>(gList->pageRows) - 1));
    // The anchor moves with the focus, so no run starts from the range the previous one left.
    gList->anchorRow = gList->focusRow;
}

// Wine's own list view on the same rows, for scale.
HWND gSys = nullptr;
// The same count as kBenchRows in runBench(), so that the two controls are compared on equal
// terms.
constexpr int kSysRows = 100000;
LRESULT sysNotify(LPARAM l) {
    auto* h = reinterpret_cast<NMHDR*>(l);
    // Each WM_NOTIFY structure begins with an NMHDR, so the sender and code can be read before the
    // cast to the larger type.
    if (h->hwndFrom == gSys && h->code == LVN_GETDISPINFOA) {
        auto* d = reinterpret_cast<NMLVDISPINFOA*>(l);
        // An owner-data list view keeps no texts and asks its parent whenever it needs one.
        // lstrcpynA cuts the text to the control's buffer and always ends it with a null.
        if (d->item.mask & LVIF_TEXT) {
            const char* t = kGetText[d->item.iSubItem](reinterpret_cast<void*>(static_cast<std::uintptr_t>(d->item.iItem)));
            lstrcpynA(d->item.pszText, t, d->item.cchTextMax);
        }
    }
    return 0;
}
WNDPROC gOldProc = nullptr;
LRESULT CALLBACK benchParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Takes over the parent's notifications entirely; the rest goes on to the interface window's
    // own procedure, which CallWindowProcA has to call.
    if (m == WM_NOTIFY) return sysNotify(l);
    return CallWindowProcA(gOldProc, h, m, w, l);
}
void resetSys() {
    // Index -1 applies the change to all items at once, which clears the selection.
    ListView_SetItemState(gSys, -1, 0, LVIS_SELECTED);
    ListView_EnsureVisible(gSys, 0, FALSE);
    int last = std::max(0, ListView_GetCountPerPage(gSys) - 1);
    ListView_SetItemState(gSys, last, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Writes to out, or to the standard output for "-".
int runBench(const char* out) {
    std::FILE* f = std::strcmp(out, "-") == 0 ? stdout : std::fopen(out, "w");
    if (!f) return 1;
    constexpr int kRuns = 50;
    constexpr int kBenchRows = 100000;
    HWND top = gWindow->hwnd;
    SetWindowPos(top, nullptr, 0, 0, 800 + 40, 600 + 16, SWP_NOMOVE | SWP_NOZORDER);
    const std::int32_t* b = playlistSkin()->listBorders;
    SetWindowPos(gList->hwnd, nullptr, b[0], b[1], 800, 600, SWP_NOZORDER);
    pump();
    clearRows(gList);
    double t = now();
    beginUpdate(gList);
    for (int i = 0; i < kBenchRows; ++i) appendRow(gList, reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
    endUpdate(gList);
    double append = now() - t;
    UpdateWindow(gList->hwnd);
    SetFocus(gList->hwnd);
    Figure paint, page, all;
    timeFigures(gList->hwnd, &paint, &page, &all, kRuns, resetOwn);
    // Auto-size of the title column over every row: a double click on its divider.
    ListColumnSpan spans[kColumns];
    columnSpans(gList, spans, kColumns);
    int divider = spans[1].right;
    t = now();
    SendMessageA(gList->hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(divider, 2));
    double autosize = now() - t;
    std::fprintf(f, "list %dx%d, %d columns, %d rows, row height %u, %d runs\n", gList->clientRect.right,
                 gList->clientRect.bottom, kColumns, gList->rowCount, gList->rowHeight, kRuns);
    std::fprintf(f, "paint one screen: median %.2f ms, worst %.2f ms\n", paint.median(), paint.worst());
    std::fprintf(f, "scroll one page: median %.2f ms, worst %.2f ms\n", page.median(), page.worst());
    std::fprintf(f, "select all: median %.2f ms, worst %.2f ms\n", all.median(), all.worst());
    std::fprintf(f, "append %d rows in one update: %.1f ms\n", kBenchRows, append);
    std::fprintf(f, "auto-size one column over %d rows: %.1f ms\n", kBenchRows, autosize);
    // The same rows with a third of them in Japanese (10 to 30 kana and kanji after the words).
    gBenchJapanese = true;
    Figure jpaint, jpage, jall;
    timeFigures(gList->hwnd, &jpaint, &jpage, &jall, kRuns, resetOwn);
    gBenchJapanese = false;
    std::fprintf(f, "a third of the rows Japanese: paint one screen: median %.2f ms, worst %.2f ms\n", jpaint.median(),
                 jpaint.worst());
    std::fprintf(f, "a third of the rows Japanese: scroll one page: median %.2f ms, worst %.2f ms\n", jpage.median(),
                 jpage.worst());

    // SysListView32 with LVS_OWNERDATA beside it, same size, rows and texts.
    ShowWindow(gList->hwnd, SW_HIDE);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    gOldProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(benchParentProc)));
    gSys = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, b[0], b[1], 800,
                           600, top, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (gSys) {
        ListView_SetExtendedListViewStyle(gSys, LVS_EX_FULLROWSELECT);
        for (int c = 0; c < kColumns; ++c) {
            LVCOLUMNA col{};
            col.mask = LVCF_TEXT | LVCF_WIDTH;
            col.pszText = const_cast<char*>(kHeadings[c]);
            col.cx = gList->columns[c].width;
            SendMessageA(gSys, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
        }
        ListView_SetItemCountEx(gSys, kSysRows, 0);
        SetFocus(gSys);
        UpdateWindow(gSys);
        Figure sp, spage, sall;
        timeFigures(gSys, &sp, &spage, &sall, kRuns, resetSys);
        std::fprintf(f, "SysListView32 paint one screen: median %.2f ms, worst %.2f ms\n", sp.median(), sp.worst());
        std::fprintf(f, "SysListView32 scroll one page: median %.2f ms, worst %.2f ms\n", spage.median(),
                     spage.worst());
        std::fprintf(f, "SysListView32 select all: median %.2f ms, worst %.2f ms\n", sall.median(), sall.worst());
    }
    if (f != stdout) std::fclose(f);
    else std::fflush(f);
    return 0;
}

}  // namespace
}  // namespace quorbel

int main(int argc, char** argv) {
    using namespace quorbel;
    int x = 40, y = 40, w = 640, h = 420;
    const char* bench = nullptr;
    // Options come in pairs of name and value. A last name without a value is ignored, so "--rows
    // 100 --log" sets only the rows, and an unknown name is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        const char* v = argv[i + 1];
        // atoi gives 0 for text that is no number, which shows an empty list.
        if (a == "--rows") gRows = std::max(0, std::atoi(v));
        else if (a == "--log") gLog = std::fopen(v, "w");
        else if (a == "--state") gStatePath = v;
        else if (a == "--widths") gWidths = numbers(v);
        else if (a == "--order") {
            gOrderGiven = true;
            for (int n : numbers(v)) gOrder.push_back(static_cast<unsigned>(n));
        } else if (a == "--size") std::sscanf(v, "%dx%d", &w, &h);
        else if (a == "--pos") std::sscanf(v, "%d,%d", &x, &y);
        else if (a == "--bench") bench = v;
    }
#ifdef QUORBEL_LIST_BENCH
    // A build with this macro runs the benchmark without any arguments and prints to the standard
    // output.
    if (!bench) bench = "-";
#endif
    // Set before the window exists, since the list is filled and can ask for texts from
    // onCreated() on.
    if (bench) gBenchTexts = true;
    loadBuiltInPlaylistSkin();
    registerInterfaceClass();
    gWindow = newInterfaceWindow();
    gWindow->minWidth = static_cast<unsigned>(playlistSkin()->minWidth);
    gWindow->minHeight = static_cast<unsigned>(playlistSkin()->minHeight);
    gWindow->onCreated = onCreated;
    gWindow->onMoved = onMoved;
    gWindow->onPaintWindow = onPaintWindow;
    gWindow->onClose = onClose;
    gWindow->onKey = onWindowKey;
    gWindow->onDestroy = onDestroy;
    // onCreated() runs within this call, so gList can be tested right after it. The default
    // rectangle is {40, 40, 680, 460}.
    HWND hwnd = createInterfaceWindow(gWindow, RECT{x, y, x + w, y + h});
    if (!hwnd || !gList) return 2;
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    // Logged after the first paint, so whoever waits for this line finds the window shown and
    // filled.
    logLine("ready");
    if (bench) {
        // The benchmark sends its own messages and pumps the queue itself, so the loop below is
        // not entered.
        int rc = runBench(bench);
        DestroyWindow(hwnd);
        return rc;
    }
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    // The loop ends once the window is destroyed, so nothing paints with the skin any more.
    releaseBuiltInPlaylistSkin();
    return 0;
}
