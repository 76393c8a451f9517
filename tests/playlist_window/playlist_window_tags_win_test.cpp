// The real playlist window's right click under Wine, in process: a right click on a tag
// cell opens the editor over it through PLMSG_ROW_CONTEXT, a right click on the Stack cell
// the stack menu at its bottom-left corner, and destroying the window with the editor open
// writes what was typed.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/settings.h"
#include "player/player_commands_win.h"
#include "playlist/playlist_fakes.h"
#include "playlist_window/context_menus_win.h"
#include "playlist_window/interface_window_win.h"
#include "playlist_window/playlist_rows.h"
#include "playlist_window/playlist_skin_win.h"
#include "playlist_window/playlist_window_win.h"
#include "playlist_window/tag_editor_win.h"
#include "playlist_window/verbs.h"
#include "tags/tag_dispatch.h"
#include "tags/tag_edit.h"
#include "tags/tag_test_util.h"

namespace quorbel::test {
namespace {

// Runs the thread's waiting messages and returns once the queue is empty. GetMessage would block
// there instead.
void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Takes the place of the real menu and message box, which would wait for a user. The callbacks are
// plain function pointers with no object behind them, so the results are kept in statics and last
// from one test to the next.
struct Menus {
    static inline POINT at{};
    static inline int shown = 0;
    static UINT track(HMENU, UINT, int x, int y, HWND) {
        ++shown;
        at = {x, y};
        // Zero is what TrackPopupMenu gives under TPM_RETURNCMD when nothing was picked, so no
        // command follows.
        return 0;
    }
    static int box(HWND, const char*, const char*, UINT) { return IDOK; }
};
constexpr ContextMenuUi kMenus = {.trackMenu = Menus::track, .messageBox = Menus::box};

class PlaylistWindowTags : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The lookup goes in before the skin is loaded, so that the skin's verb names can be
        // resolved.
        setPlaylistVerbLookup(findVerb);
        if (!playlistSkin()) loadBuiltInPlaylistSkin();
        registerInterfaceClass();
        loadPlayerMenu(GetModuleHandleA(nullptr));
    }
    static void TearDownTestSuite() { destroyPlayerMenu(); }
    void SetUp() override {
        quietSettings();
        settings().ShowPlaylist = 1;
        settings().PlaylistLeft = 60;
        settings().PlaylistTop = 50;
        settings().PlaylistRight = 760;
        settings().PlaylistBottom = 450;
        setContextMenuUi(&kMenus);
        table = model.view.link;
        table.view = nullptr;
        fillPlaylistWindowViewSlots(&table);
        // Set after the slots are filled, so these two empty callbacks stand whatever the fill
        // wrote there.
        table.titleChanged = [](void*, const TrackRecord*) {};
        table.playerRedraw = [](void*) {};
        setPlaylistView(model.pl, &table);
        // The process id keeps test runs that overlap out of each other's folder. Anything left
        // under the same name is removed first.
        folder = std::filesystem::temp_directory_path() /
                 ("quorbel-pltags-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
            Bytes bytes = audio(3000);
            // The stream is a temporary and closes at the end of this statement, so the file is
            // complete before addFile gets its path.
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            addFile(model.pl, (folder / name).string().c_str(), nullptr);
        }
        createPlaylistWindow(model.pl);
        pump();
    }
    void TearDown() override {
        // The window goes first, while its view table and the menu callbacks are still in place. A
        // test may already have destroyed it, so a second call has to be harmless.
        destroyPlaylistWindow();
        setPlaylistView(model.pl, nullptr);
        setContextMenuUi(nullptr);
        pump();
        // With an error code, a file that cannot be removed does not throw out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ListView* lv() const { return playlistView(); }
    // A right click in the middle of the cell, as the mouse gives it.
    void rightClick(int row, int column) {
        ListRect cell = cellRect(lv(), row, column);
        SendMessageA(lv()->hwnd, WM_RBUTTONDOWN, MK_RBUTTON,
                     MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        SendMessageA(lv()->hwnd, WM_RBUTTONUP, 0,
                     MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        // SendMessage returns only after the click is handled. The pump then runs whatever the
        // handlers posted, so callers see the finished result.
        pump();
    }
    // Reads the tags into a new record, so the answer comes from the file and not from the
    // playlist's copy in memory.
    TrackPtr onDisk(const std::string& name) const {
        TrackPtr r = newTrack((folder / name).string().c_str());
        readTrackTags(r.get());
        return r;
    }

    PlaylistRig model;
    PlaylistView table{};
    std::filesystem::path folder;
};

TEST_F(PlaylistWindowTags, RightClickOnATagCellOpensTheEditorAndShutdownWritesIt) {
    ASSERT_NE(lv(), nullptr);
    rightClick(1, kColumnArtist);
    ASSERT_TRUE(tagEditorOpen());
    EXPECT_EQ(GetParent(tagEditorWindow()), playlistWindow()->hwnd);
    RECT r;
    GetWindowRect(tagEditorWindow(), &r);
    // The cell is in the list's client coordinates and GetWindowRect answers in screen
    // coordinates, so the corner is converted first. The editor starts 2 pixels left of it and 2
    // above.
    ListRect cell = cellRect(lv(), 1, kColumnArtist);
    POINT corner{cell.left, cell.top};
    ClientToScreen(lv()->hwnd, &corner);
    EXPECT_EQ(r.left, corner.x - 2);
    EXPECT_EQ(r.top, corner.y - 2);
    SetWindowTextA(tagEditorWindow(), "Typed Before Exit");
    // Typing reaches the record in memory at once, before any commit. The file is checked only
    // after the window is gone.
    EXPECT_STREQ(static_cast<TrackRecord*>(lv()->rows[1].item)->artist, "Typed Before Exit");
    destroyPlaylistWindow();
    EXPECT_FALSE(tagEditorOpen());
    EXPECT_STREQ(onDisk("b.mp3")->artist, "Typed Before Exit");
    // Row 1 is b.mp3, as the files were added in order. Its neighbour must still have no tags,
    // which shows that the write went to one file.
    EXPECT_EQ(onDisk("a.mp3")->tagSource, kTagsUnread);
}

TEST_F(PlaylistWindowTags, StackCellOpensTheMenuAtItsBottomLeftAfterCommittingTheEditor) {
    rightClick(0, kColumnAlbum);
    ASSERT_TRUE(tagEditorOpen());
    SetWindowTextA(tagEditorWindow(), "Album A");
    // The count is shared by all tests and the first click came before this point, so it starts
    // again here.
    Menus::shown = 0;
    // Nothing closes the editor explicitly: the click on another row has to commit the album to
    // a.mp3 before the menu opens.
    rightClick(2, kColumnStack);
    EXPECT_FALSE(tagEditorOpen());
    EXPECT_STREQ(onDisk("a.mp3")->album, "Album A");
    EXPECT_EQ(Menus::shown, 1);
    ListRect cell = cellRect(lv(), 2, kColumnStack);
    POINT corner{cell.left, cell.bottom};
    ClientToScreen(lv()->hwnd, &corner);
    EXPECT_EQ(Menus::at.x, corner.x);
    EXPECT_EQ(Menus::at.y, corner.y);
}

}  // namespace
}  // namespace quorbel::test
