// The playlist window: creation, the interface window's and the list view's callbacks,
// geometry, background, close-hides, row dragging with the mouse captured, dropped files,
// showing, minimising and maximising.
#include "playlist_window/playlist_window_win.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>

#include "base/dpi_win.h"
#include "base/settings.h"
#include "player/player_commands_win.h"
#include "player/player_window_win.h"
#include "playlist/add_files.h"
#include "playlist_window/list_view_win.h"
#include "playlist_window/playlist_rows.h"
#include "playlist_window/playlist_skin_win.h"
#include "playlist_window/quick_find_win.h"
#include "playlist_window/row_context_win.h"
#include "playlist_window/tag_editor_win.h"
#include "resources/resource_ids.h"
#include "tags/tag_dispatch.h"

namespace quorbel {
namespace {

// Joins the portable playlist rows to a real window: it creates the window and its list view, and
// routes their callbacks to the row functions, the settings and the player. One gState holds the
// window, the view and the playlist, and the functions here work on it. Creation installs the
// links and callbacks first, because creating the window already calls back to build the list view
// and fill it. Closing only hides the window. Destruction clears the window and view pointers,
// after which the remaining entry points find null and do nothing.
struct PlaylistWindowState {
    InterfaceWindow* window = nullptr;
    PlaylistRows rows{};
};
// The address of rows is handed to the track view and the playlist's view table, so it is reset in
// place and never moved.
PlaylistWindowState gState;

// Static because setTrackView is given its address.
TrackView gTrackView{};

// Left, top, right, bottom insets of the list view.
RECT listPlace(int width, int height) {
    const PlaylistSkinRecord* skin = playlistSkin();
    const std::int32_t* b = skin ? skin->listBorders : nullptr;
    const int left = b ? b[0] : 0, top = b ? b[1] : 0, right = b ? b[2] : 0, bottom = b ? b[3] : 0;
    // A window smaller than its borders gives an empty rectangle instead of a negative size. At
    // 300 by 200 with borders 10, 20, 10, 30 the list covers 10, 20 to 290, 170.
    return RECT{left, top, std::max(left, width - right), std::max(top, height - bottom)};
}

void paintBackground(const DrawContext& ctx) {
    const PlaylistSkinRecord* skin = playlistSkin();
    InterfaceWindow* w = gState.window;
    if (!skin || !w || !w->hwnd) return;
    RECT client{};
    GetClientRect(w->hwnd, &client);
    // dx shifts window coordinates into those of the drawing target, so the list view can paint
    // the same background in line with the window's. A 300 wide window with dx -10 ends at 290,
    // and a clip starting there has nothing to draw.
    if (client.right + ctx.dx <= ctx.clip.left) return;
    const TiledImage& bg = skin->tiled[kTiledBackground];
    drawTiled(ctx, client, bg.tiles, bg.image, false);
}

void checkEditorItem(int on) {
    if (HMENU menu = playerMenu())
        CheckMenuItem(menu, IDM_PLAYLIST_EDITOR, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// No window: the two keys that destroy the receiving window there do nothing here.
void otherKey(int key, int alt, int ctrl, int shift) { handleKey(nullptr, key, alt, ctrl, shift); }

void trackDisplayChanged() {
    // Draws only once the player window has its device context; a refill can come before that.
    if (playerWindow().dc) drawTrackNumber();
}

constexpr PlaylistRowsLink kRowsLink{.trackDisplayChanged = trackDisplayChanged, .otherKey = otherKey};

// --- list view callbacks -------------------------------------------------------------------

void listBackground(ListView*, const DrawContext& ctx) { paintBackground(ctx); }

void listColumnsChanged(ListView* lv) { copyColumnState(lv, settings()); }

void listRowSelected(ListView*, int, void* item) {
    auto* r = static_cast<TrackRecord*>(item);
    // A dirty record holds edits its file does not have yet; an Ogg record would be read
    // again (its comments leave tagSource unread) and lose them.
    // The file is read on the worker when there is one; the row is redrawn when it is back.
    if (settings().ReadSelID3tag && r && !r->tagDirty) {
        if (Playlist* pl = gState.rows.playlist)
            readTagsSoon(pl, r);
        else
            readTrackTags(r);
    }
}

void listRowActivated(ListView*, int row, void*) {
    // A track delay pending after the last track ended must not start a second one.
    if (playerWindow().hwnd) KillTimer(playerWindow().hwnd, kDelayTimer);
    activateRow(&gState.rows, row);
}

void dragMove(InterfaceWindow* w, LPARAM point, WPARAM) {
    ListView* lv = gState.rows.view;
    if (!lv || !lv->hwnd) return;
    // The signed macros matter here: with the mouse captured, a pointer above or left of the
    // window gives negative coordinates, and an unsigned -5 would read as 65531.
    POINT p{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
    MapWindowPoints(w->hwnd, lv->hwnd, &p, 1);
    dragRowsTo(&gState.rows, p.y);
}

void dragEnd(InterfaceWindow* w, LPARAM, WPARAM) {
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once, so the drag is already
    // over when that arrives. A capture that another window has taken is left alone.
    w->dragMode = 0;
    if (GetCapture() == w->hwnd) ReleaseCapture();
}

// The capture goes to the interface window and not to the list view, so the rest of the drag
// arrives through dragMove and dragEnd. dragRow must be set before the first move, as dragRowsTo
// measures its offset from it.
void listBeginDrag(ListView*, int row, void*) {
    InterfaceWindow* w = gState.window;
    if (!w || !w->hwnd) return;
    gState.rows.dragRow = row;
    w->onDragMove = dragMove;
    w->onDragEnd = dragEnd;
    w->dragMode = 1;
    SetCapture(w->hwnd);
}

// Posted and not called, so the menu work starts from the message loop after the list view has
// finished its own message. windowAppMessage unpacks the row and column.
void listRowContext(ListView*, int row, int column, void*) {
    if (gState.window && gState.window->hwnd)
        PostMessageA(gState.window->hwnd, PLMSG_ROW_CONTEXT, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
}

void listHeaderClick(ListView*, int column) { sortByHeading(&gState.rows, column); }

void listKeyPressed(ListView*, int key, int alt, int ctrl, int shift) { playlistKey(&gState.rows, key, alt, ctrl, shift); }

// --- interface window callbacks --------------------------------------------------------------

void createPlaylistView(InterfaceWindow* w, const RECT& client) {
    const RECT r = listPlace(client.right, client.bottom);
    ListView* lv = createListView(w->hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (!lv) return;
    lv->onPaintBackground = listBackground;
    lv->onColumnsChanged = listColumnsChanged;
    lv->onRowSelected = listRowSelected;
    lv->onRowActivated = listRowActivated;
    lv->onBeginDrag = listBeginDrag;
    lv->onRowContext = listRowContext;
    lv->onHeaderClick = listHeaderClick;
    lv->onKey = listKeyPressed;
    gState.rows.view = lv;
    addPlaylistColumns(lv, settings());
    if (gState.rows.playlist) refillRows(lv, gState.rows.playlist);
    connectRowContext(lv, w->hwnd, PLMSG_END_EDIT, gState.rows.playlist);
}

void windowPaint(InterfaceWindow*, const DrawContext& ctx) { paintBackground(ctx); }

void windowKey(InterfaceWindow*, int key, int alt, int ctrl, int shift) { playlistKey(&gState.rows, key, alt, ctrl, shift); }

void windowDropFiles(InterfaceWindow*, HDROP drop) {
    Playlist* pl = gState.rows.playlist;
    if (!pl) {
        // A drop handle has to be released by someone: here when there is no playlist, otherwise
        // it is passed to addDroppedFiles and not touched again.
        DragFinish(drop);
        return;
    }
    pl->readNextInForeground = 1;
    addDroppedFiles(pl, drop);
}

void windowMoved(InterfaceWindow* w, const RECT& screen, int sized) {
    // A minimised or maximised window is not where the user left it: the rectangle to
    // remember is the restored one, which WM_WINDOWPOSCHANGED reports again on restore.
    if (!IsIconic(w->hwnd) && !IsZoomed(w->hwnd)) {
        Settings& s = settings();
        s.PlaylistLeft = screen.left;
        s.PlaylistTop = screen.top;
        s.PlaylistRight = screen.right;
        s.PlaylistBottom = screen.bottom;
    }
    ListView* lv = gState.rows.view;
    // A move without a size change needs nothing, since a child window travels with its parent.
    if (!sized || !lv || !lv->hwnd) return;
    const RECT r = listPlace(w->width, w->height);
    SetWindowPos(lv->hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The whole list repaints because the window's background shows through it and is tiled to the
    // window's size, so a resize can change parts the list view itself did not uncover.
    InvalidateRect(lv->hwnd, nullptr, FALSE);
}

void windowFocus(InterfaceWindow*, int gained) {
    ListView* lv = gState.rows.view;
    // Passes the keyboard to the list view; keys that still reach the window go through windowKey
    // to the same key table.
    if (gained && lv && lv->hwnd) SetFocus(lv->hwnd);
}

LRESULT windowAppMessage(InterfaceWindow*, UINT message, WPARAM wParam, LPARAM lParam) {
    // The first message comes from listRowContext; the second is the one createPlaylistView gave
    // to connectRowContext.
    if (message == PLMSG_ROW_CONTEXT) onRowContext(static_cast<int>(wParam), static_cast<int>(lParam));
    if (message == PLMSG_END_EDIT) commitTagEdit();
    return 0;
}

void windowCommand(InterfaceWindow*, WPARAM wParam, LPARAM lParam) { onTagEditorCommand(wParam, lParam); }

void windowClose(InterfaceWindow* w) {
    // The window and its rows stay alive; the cleared setting makes the next createPlaylistWindow
    // start hidden.
    settings().ShowPlaylist = 0;
    checkEditorItem(0);
    ShowWindow(w->hwnd, SW_HIDE);
}

// The verbs and indicators of the skin in use, and its minimum size.
void addSkinParts(InterfaceWindow* w) {
    removeAllParts(w);
    const PlaylistSkinRecord* skin = playlistSkin();
    if (!skin) return;
    for (const VerbButton& v : skin->verbs) addVerb(w, v.alignFlags, v.x, v.y, &v.image, v.verb);
    for (const IndicatorDef& i : skin->indicators)
        addIndicator(w, i.name.c_str(), i.alignFlags, i.numbers[0], i.numbers[1], i.numbers[2], i.numbers[3]);
    w->minWidth = static_cast<unsigned>(std::max(0, skin->minWidth));
    w->minHeight = static_cast<unsigned>(std::max(0, skin->minHeight));
}

// The skin built again for a DPI and the factor in use, the parts from it, the list's
// font, rows and columns (kept at 96 DPI) at that DPI. The parts go before the skin they
// point into.
void rebuildSkin(InterfaceWindow* w, int dpi) {
    ListView* lv = gState.rows.view;
    if (lv) copyColumnState(lv, settings());
    removeAllParts(w);
    setPlaylistSkinDpi(dpi);
    w->dpi = dpi;
    loadBuiltInPlaylistSkin();
    addSkinParts(w);
    if (lv) {
        refreshListViewForDpi(lv, dpi);
        applyColumnWidths(lv, settings());
    }
}

// Another monitor: the skin for its DPI, then the rectangle the system suggests.
void windowDpiChanged(InterfaceWindow* w, int dpi, const RECT& to) {
    const bool changed = dpi > 0 && dpi != playlistSkinDpi();
    if (changed) rebuildSkin(w, dpi);
    SetWindowPos(w->hwnd, nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (changed) refreshInterfaceWindow(w);
}

void windowDestroyed(InterfaceWindow*) {
    // When destroyPlaylistWindow started this, the row context is already disconnected and this is
    // a second call.
    disconnectRowContext();
    gState.rows.view = nullptr;  // the list view goes with its parent
    gState.window = nullptr;
    closeQuickFind();
}

// --- view table slots that need the window ---------------------------------------------------

void verbShow(int show) { showPlaylistWindow(show); }
void verbMove(int by) { moveSelection(by); }

}  // namespace

HWND createPlaylistWindow(Playlist* playlist) {
    if (gState.window) return gState.window->hwnd;
    gState.rows = PlaylistRows{};
    gState.rows.playlist = playlist;
    setPlaylistRowsLink(&kRowsLink);
    gTrackView = playlistTrackView(&gState.rows);
    setTrackView(&gTrackView);

    InterfaceWindow* w = newInterfaceWindow();
    w->onCreated = createPlaylistView;
    w->onPaintWindow = windowPaint;
    w->onKey = windowKey;
    w->onDropFiles = windowDropFiles;
    w->onMoved = windowMoved;
    w->onFocus = windowFocus;
    w->onCommand = windowCommand;
    w->onAppMessage = windowAppMessage;
    w->onClose = windowClose;
    w->onDestroy = windowDestroyed;
    w->onDpiChanged = windowDpiChanged;
    w->dpi = playlistSkinDpi();
    addSkinParts(w);
    gState.window = w;
    const Settings& wanted = settings();
    HWND hwnd = createInterfaceWindow(
        w, RECT{wanted.PlaylistLeft, wanted.PlaylistTop, wanted.PlaylistRight, wanted.PlaylistBottom});
    if (!hwnd) {
        gState.window = nullptr;
        setTrackView(nullptr);
        return nullptr;
    }
    // The window knows its monitor better than its saved corner did (it may straddle two):
    // the skin and the list for that DPI, in the same rectangle.
    if (const int dpi = dpiForWindow(hwnd); dpi != playlistSkinDpi()) {
        rebuildSkin(w, dpi);
        refreshInterfaceWindow(w);
    }
    // The rectangle in use (grown to the minimum, say) is the one saved.
    RECT placed{};
    if (GetWindowRect(hwnd, &placed)) {
        Settings& s = settings();
        s.PlaylistLeft = placed.left;
        s.PlaylistTop = placed.top;
        s.PlaylistRight = placed.right;
        s.PlaylistBottom = placed.bottom;
    }
    if (settings().ShowPlaylist) {
        if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
        ShowWindow(hwnd, SW_SHOWNORMAL);
    } else {
        ShowWindow(hwnd, SW_HIDE);
    }
    checkEditorItem(settings().ShowPlaylist);
    return hwnd;
}

void rescalePlaylistWindow() {
    InterfaceWindow* w = gState.window;
    if (!w || !w->hwnd) return;
    rebuildSkin(w, playlistSkinDpi());
    refreshInterfaceWindow(w);
}

void destroyPlaylistWindow() {
    // An open editor's edit is written while its window still stands: destroyed with the
    // window, its focus-loss notice would go to a dying window and the edit be lost.
    disconnectRowContext();
    if (gState.window && gState.window->hwnd) DestroyWindow(gState.window->hwnd);
    // Repeats what windowDestroyed does, so the state is also cleared when there was no window to
    // destroy.
    gState.window = nullptr;
    gState.rows.view = nullptr;
    // Tracks must stop reporting to rows that no longer have a view, and the rows link returns to
    // its do-nothing functions.
    setTrackView(nullptr);
    setPlaylistRowsLink(nullptr);
}

InterfaceWindow* playlistWindow() { return gState.window; }
ListView* playlistView() { return gState.rows.view; }
Playlist* playlistWindowPlaylist() { return gState.rows.playlist; }

void showPlaylistWindow(int show) {
    // The menu mark follows the request even when there is no window to show.
    checkEditorItem(show);
    InterfaceWindow* w = gState.window;
    if (!w || !w->hwnd) return;
    if (show) {
        if (IsIconic(w->hwnd)) ShowWindow(w->hwnd, SW_RESTORE);
        ShowWindow(w->hwnd, SW_SHOW);
    } else {
        ShowWindow(w->hwnd, SW_HIDE);
    }
}

void refillPlaylistView() {
    if (gState.rows.view && gState.rows.playlist) refillRows(gState.rows.view, gState.rows.playlist);
}

void removeSelectedTracks() { removeSelectedTracks(&gState.rows); }
int moveSelection(int offset) { return moveSelection(&gState.rows, offset); }
void playlistKey(int key, int alt, int ctrl, int shift) { playlistKey(&gState.rows, key, alt, ctrl, shift); }

void minimisePlaylistWindow() {
    if (gState.window && gState.window->hwnd) ShowWindow(gState.window->hwnd, SW_MINIMIZE);
}

void toggleMaximisePlaylistWindow() {
    InterfaceWindow* w = gState.window;
    if (!w || !w->hwnd) return;
    ShowWindow(w->hwnd, IsZoomed(w->hwnd) ? SW_RESTORE : SW_MAXIMIZE);
}

// May be filled before the window exists: the slots do nothing until createPlaylistView stores a
// view.
void fillPlaylistWindowViewSlots(PlaylistView* table) { fillPlaylistViewSlots(table, &gState.rows); }

void fillPlaylistWindowVerbs(VerbEnvironment* e) {
    e->toggleFindDialog = toggleQuickFind;
    e->showPlaylistWindow = verbShow;
    // Removes the selected tracks from the playlist; it does not merely clear their selection
    // marks.
    e->clearSelected = [] { removeSelectedTracks(); };
    e->moveSelected = verbMove;
    e->minimisePlaylistWindow = minimisePlaylistWindow;
    e->toggleMaximisePlaylistWindow = toggleMaximisePlaylistWindow;
}

}  // namespace quorbel
