// A right click on a cell of a real list view, in process under Wine: the menus open at
// the cell's bottom-left corner on the screen and work on the selected rows, the editor
// opens over the cell, the next right click commits it first, and disconnecting (the
// window going) writes an open edit.
#include "playlist_window/row_context_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "playlist/playlist_fakes.h"
#include "playlist_window/context_menus_win.h"
#include "playlist_window/list_view_win.h"
#include "playlist_window/playlist_skin_win.h"
#include "playlist_window/tag_editor_win.h"
#include "tags/tag_dispatch.h"
#include "tags/tag_edit.h"
#include "tags/tag_test_util.h"

namespace quorbel::test {
namespace {

constexpr UINT kEndEdit = 0x8002;
constexpr int kColumnWidth = 60;

struct Tracker {
    static inline std::string wanted;
    static inline POINT at{};
    static inline int menus = 0;
    static UINT track(HMENU menu, UINT, int x, int y, HWND) {
        ++menus;
        at = {x, y};
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char caption[128] = "";
            GetMenuStringA(menu, static_cast<UINT>(i), caption, sizeof caption, MF_BYPOSITION);
            if (wanted == caption) return GetMenuItemID(menu, i);
        }
        return 0;
    }
    static int box(HWND, const char*, const char*, UINT) { return IDOK; }
};
constexpr ContextMenuUi kTestUi = {.trackMenu = Tracker::track, .messageBox = Tracker::box};

LRESULT CALLBACK parentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && onTagEditorCommand(wp, lp)) return 0;
    if (m == kEndEdit) {
        commitTagEdit();
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

const char* noText(void*) {
    return "";
}

struct ContextRig : PlaylistRig {
    std::filesystem::path folder;
    HWND parent = nullptr;
    ListView* lv = nullptr;

    ContextRig() {
        quietSettings();
        if (!playlistSkin()) loadBuiltInPlaylistSkin();
        setContextMenuUi(&kTestUi);
        folder = std::filesystem::temp_directory_path() /
                 ("quorbel-context-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        WNDCLASSA wc{};
        wc.lpfnWndProc = parentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "RowContextTestParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, wc.lpszClassName, "rows", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 50, 60,
                                 760, 300, nullptr, nullptr, wc.hInstance, nullptr);
        lv = createListView(parent, 7, 9, 740, 280);
        beginUpdate(lv);
        for (int c = 0; c < kTrackColumns; ++c) addColumn(lv, "Column", kColumnWidth, noText, 0);
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) {
            Bytes bytes = audio(3000);
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            addFile(pl, (folder / name).string().c_str(), nullptr);
            appendRow(lv, pl->tail);
        }
        endUpdate(lv);
        connectRowContext(lv, parent, kEndEdit, pl);
    }
    ~ContextRig() {
        disconnectRowContext();
        DestroyWindow(parent);
        setContextMenuUi(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TrackRecord* record(int row) const { return static_cast<TrackRecord*>(lv->rows[row].item); }
    POINT corner(int row, int column) const {
        ListRect cell = cellRect(lv, row, column);
        POINT p{cell.left, cell.bottom};
        ClientToScreen(lv->hwnd, &p);
        return p;
    }
    std::string order() const {
        std::string out;
        for (uint32_t i = 0; i < pl->orderCount; ++i) out += pl->order[i]->title;
        return out;
    }
};

TEST(RowContext, MenusOpenAtTheCellAndTakeTheSelectedRows) {
    ContextRig rig;
    activateRecord(rig.pl, rig.record(0));
    selectRange(rig.lv, 2, 3);
    Tracker::wanted = "Play next";
    Tracker::menus = 0;
    onRowContext(3, 4);  // a tag cell opens the editor; the stack cell the menu
    commitTagEdit();
    onRowContext(3, kColumnStack);
    EXPECT_EQ(Tracker::menus, 1);
    POINT expected = rig.corner(3, kColumnStack);
    EXPECT_EQ(Tracker::at.x, expected.x);
    EXPECT_EQ(Tracker::at.y, expected.y);
    EXPECT_EQ(rig.order(), "acdb");  // c and d follow the current a, in row order
    // The rename menu at the Filename cell, for the selection.
    setTitle(rig.record(2), "Renamed C");
    setTitle(rig.record(3), "Renamed D");
    Tracker::wanted = "Rename to <title>";
    onRowContext(2, kColumnFilename);
    expected = rig.corner(2, kColumnFilename);
    EXPECT_EQ(Tracker::at.x, expected.x);
    EXPECT_EQ(Tracker::at.y, expected.y);
    EXPECT_STREQ(rig.record(2)->fileName, "Renamed C.mp3");
    EXPECT_STREQ(rig.record(3)->fileName, "Renamed D.mp3");
    EXPECT_TRUE(std::filesystem::exists(rig.folder / "Renamed D.mp3"));
    EXPECT_FALSE(std::filesystem::exists(rig.folder / "d.mp3"));
    // Nothing for no row.
    Tracker::menus = 0;
    onRowContext(-1, kColumnStack);
    EXPECT_EQ(Tracker::menus, 0);
}

TEST(RowContext, EditorOverTheCellCommittedByTheNextRightClickAndOnDisconnect) {
    ContextRig rig;
    selectRange(rig.lv, 1, 2);
    onRowContext(1, kColumnArtist);
    ASSERT_TRUE(tagEditorOpen());
    RECT r;
    GetWindowRect(tagEditorWindow(), &r);
    ListRect cell = cellRect(rig.lv, 1, kColumnArtist);
    POINT topLeft{cell.left, cell.top};
    ClientToScreen(rig.lv->hwnd, &topLeft);
    EXPECT_EQ(r.left, topLeft.x - 2);
    EXPECT_EQ(r.top, topLeft.y - 2);
    EXPECT_EQ(r.right - r.left, cell.right - cell.left + 4);
    SetWindowTextA(tagEditorWindow(), "Both");
    EXPECT_STREQ(rig.record(2)->artist, "Both");
    // The next right click commits, then opens the new editor (the list selects an
    // unselected row it is given first).
    clearSelection(rig.lv);
    selectRange(rig.lv, 0, 0);
    onRowContext(0, kColumnAlbum);
    EXPECT_EQ(rig.record(1)->tagDirty, 0);
    EXPECT_EQ(rig.record(2)->tagDirty, 0);
    ASSERT_TRUE(tagEditorOpen());
    EXPECT_EQ(tagEditorColumn(), kColumnAlbum);
    SetWindowTextA(tagEditorWindow(), "Kept At Exit");
    // The window going: the open edit is written, not lost.
    std::string path = rig.record(0)->path;
    disconnectRowContext();
    EXPECT_FALSE(tagEditorOpen());
    TrackPtr onDisk = newTrack(path.c_str());
    readTrackTags(onDisk.get());
    EXPECT_STREQ(onDisk->album, "Kept At Exit");
    TrackPtr other = newTrack(rig.record(2)->path);
    readTrackTags(other.get());
    EXPECT_STREQ(other->artist, "Both");
}

}  // namespace
}  // namespace quorbel::test
