// The right click's commands over the list view. The list's rows carry TrackRecord
// pointers as their items; the selection is read afresh from the rows at each step.
#include "playlist_window/row_context_win.h"

#include <vector>

#include "playlist_window/context_menus_win.h"
#include "playlist_window/playlist_skin_win.h"
#include "playlist_window/tag_editor_win.h"
#include "tags/tag_edit.h"

namespace quorbel {

namespace {

// Carries out right clicks on the list view's cells. One static RowContext, filled by
// connectRowContext, is shared by the click handlers and the callback table handed to the tag
// editor, whose functions get the list back as an untyped pointer. A click enters at onRowContext,
// which ends any open edit and then picks a menu or the editor by column. Until the context is
// connected, and again after it is disconnected, clicks open nothing.
struct RowContext {
    ListView* lv = nullptr;
    HWND window = nullptr;
    Playlist* playlist = nullptr;
    TagEditorHost host{};
};
RowContext gContext;

bool validRow(const ListView* lv, int row) {
    return lv && row >= 0 && row < lv->rowCount;
}

TrackRecord* recordOf(const ListView* lv, int row) {
    return validRow(lv, row) ? static_cast<TrackRecord*>(lv->rows[row].item) : nullptr;
}

// Starts at -1 so that row 0 is considered too; a negative result ends the walk. Rows without an
// item are left out, so the result can be shorter than the selection.
std::vector<TrackRecord*> selectedRecords(const ListView* lv) {
    std::vector<TrackRecord*> out;
    for (int row = nextSelected(lv, -1); row >= 0; row = nextSelected(lv, row))
        if (TrackRecord* r = recordOf(lv, row)) out.push_back(r);
    return out;
}

// The cell's bottom-left corner on the screen.
POINT cellCorner(const ListView* lv, int row, int column) {
    ListRect cell = cellRect(lv, row, column);
    POINT p{cell.left, cell.bottom};
    ClientToScreen(lv->hwnd, &p);
    return p;
}

int hostNextSelected(void* list, int row) {
    return nextSelected(static_cast<ListView*>(list), row);
}
TrackRecord* hostRecordAt(void* list, int row) {
    return recordOf(static_cast<ListView*>(list), row);
}
void hostDeselect(void* list, int row) {
    auto* lv = static_cast<ListView*>(list);
    if (!validRow(lv, row)) return;
    // Clears just the selection bit and keeps the row's other state flags. While updates are
    // suspended no repaint is requested here.
    lv->rows[row].state &= ~ROW_SELECTED;
    if (!lv->updatesSuspended) invalidateRow(lv, row);
}
RECT hostCellRect(void* list, int row, int column) {
    auto* lv = static_cast<ListView*>(list);
    ListRect cell = cellRect(lv, row, column);
    RECT r{cell.left, cell.top, cell.right, cell.bottom};
    // The RECT is passed as two points, turning list coordinates into those of the parent window.
    // The menus differ: cellCorner gives them screen coordinates.
    MapWindowPoints(lv->hwnd, GetParent(lv->hwnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}
HFONT hostFont(void*) {
    PlaylistSkinRecord* skin = playlistSkin();
    return skin ? skin->listFont.get() : nullptr;
}

}  // namespace

void connectRowContext(ListView* lv, HWND window, UINT endEditMessage, Playlist* playlist) {
    gContext.lv = lv;
    gContext.window = window;
    gContext.playlist = playlist;
    gContext.host = {
        .window = window,
        .endEditMessage = endEditMessage,
        .playlist = playlist,
        .list = lv,
        .nextSelected = hostNextSelected,
        .recordAt = hostRecordAt,
        .deselect = hostDeselect,
        .cellRect = hostCellRect,
        .font = hostFont,
    };
    // The pointer leads into the static gContext, so it stays valid after this function returns.
    setTagEditorHost(&gContext.host);
}

void disconnectRowContext() {
    // The commit comes first because the editor works through the host and the list, which the
    // next two lines take away.
    commitTagEdit();
    setTagEditorHost(nullptr);
    gContext = RowContext{};
}

void showStackMenu(int row) {
    TrackRecord* record = recordOf(gContext.lv, row);
    // Also covers a missing list: recordOf gives null for it, so selectedRecords below never sees
    // a null list.
    if (!record) return;
    std::vector<TrackRecord*> selected = selectedRecords(gContext.lv);
    runStackMenu(gContext.window, cellCorner(gContext.lv, row, kColumnStack), gContext.playlist, record,
                 selected.data(), static_cast<int>(selected.size()));
}

void showRenameMenu(int row, int column) {
    if (!recordOf(gContext.lv, row)) return;
    std::vector<TrackRecord*> selected = selectedRecords(gContext.lv);
    runRenameMenu(gContext.window, cellCorner(gContext.lv, row, column), gContext.playlist, selected.data(),
                  static_cast<int>(selected.size()));
}

void onRowContext(int row, int column) {
    // Done before the row and column are tested, so a click that hits no cell (-1) still ends an
    // open edit.
    commitTagEdit();
    if (row == -1 || column == -1 || !gContext.lv) return;
    if (column == kColumnStack)
        showStackMenu(row);
    else if (column == kColumnPath || column == kColumnFilename)
        showRenameMenu(row, column);
    else
        startTagEdit(row, column);
}

}  // namespace quorbel
