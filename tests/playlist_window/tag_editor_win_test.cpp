// The in-place tag editor in process under Wine, over a host window with a list of rows
// and real files in a folder of its own: the editor each column opens, changes going to
// every selected record, the keys and presses that end it, what is written at commit and
// what is reported when a write fails, numbering, and read-only files.
#include "playlist_window/tag_editor_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/settings.h"
#include "playlist/playlist_fakes.h"
#include "playlist_window/context_menus_win.h"
#include "playlist_window/interface_window_win.h"
#include "tags/ogg_test_util.h"
#include "tags/tag_dispatch.h"
#include "tags/tag_edit.h"
#include "tags/tag_test_util.h"

namespace quorbel::test {
namespace {

// Drives the tag editor on a real window and checks both the records in memory and the files
// behind them. EditorRig builds a playlist of small files and hands the editor a TagEditorHost,
// whose callbacks answer from the rig's rows and selection flags. Typing reaches the records at
// once through WM_COMMAND in hostProc; the files change at a commit, so tests compare row() with
// onDisk() or bytes(). Message boxes are caught by Boxes instead of being shown. The host, the
// settings and the caught boxes are shared by the whole process, so one rig must be gone before
// the next is made.
constexpr UINT kEndEdit = 0x8002;

// Stands in for the menu and the message box, which would otherwise wait for a user. The list is
// static and outlives a rig: the rig's constructor empties it, and a test that checks several
// steps empties it in between.
struct Boxes {
    static inline std::vector<std::string> shown;
    static int box(HWND, const char* text, const char* caption, UINT type) {
        // Caption, text and type joined by bars; tests that care only about the caption cut at the
        // first bar.
        shown.push_back(std::string(caption) + "|" + text + "|" + std::to_string(type));
        return IDOK;
    }
    // 0 is what a popup menu returns when it is closed without a choice.
    static UINT noMenu(HMENU, UINT, int, int, HWND) { return 0; }
};
constexpr ContextMenuUi kBoxUi = {.trackMenu = Boxes::noMenu, .messageBox = Boxes::box};

// The edit box and the genre list notify their parent by WM_COMMAND. If this did not pass the
// notices on, typed text would stay in the control and not reach the records.
LRESULT CALLBACK hostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && onTagEditorCommand(wp, lp)) return 0;
    // The editor is told this number in TagEditorHost::endEditMessage. It lies in the WM_APP
    // range, apart from the system's own messages.
    if (m == kEndEdit) {
        commitTagEdit();
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// Rows of the playlist with a selection flag each, cells 100 x 16 from (10, 20).
struct EditorRig : PlaylistRig {
    std::filesystem::path folder;
    // Runs parallel to view.rows, one flag for each row; add() has to extend both.
    std::vector<bool> selected;
    HWND window = nullptr;
    // The editor is given this member's address, and host.list points at the rig, so a rig must
    // not be copied or moved while it is registered.
    TagEditorHost host{};

    // The last row's file has the extension given.
    explicit EditorRig(int rows, const char* lastExtension = ".mp3") {
        quietSettings();
        Boxes::shown.clear();
        setContextMenuUi(&kBoxUi);
        // Process id and test name keep parallel runs apart. Two rigs in one test share the name,
        // which works because the first is destroyed before the second is built.
        folder = std::filesystem::temp_directory_path() /
                 ("quorbel-editor-" + std::to_string(GetCurrentProcessId()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (int i = 0; i < rows; ++i) {
            // Rows are named a, b, c and so on: three rows with ".wav" give a.mp3, b.mp3 and
            // c.wav.
            std::string name = std::string(1, static_cast<char>('a' + i)) + (i == rows - 1 ? lastExtension : ".mp3");
            Bytes bytes = audio(4000);
            // The stream is a temporary and closes at the end of this statement, so the file is
            // complete before addFile sees it.
            std::ofstream((folder / name), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            addFile(pl, (folder / name).string().c_str(), nullptr);
        }
        selected.assign(static_cast<size_t>(rows), false);
        WNDCLASSA wc{};
        wc.lpfnWndProc = hostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TagEditorTestHost";
        // The class stays registered after the first rig, so later calls fail; that is harmless,
        // since the earlier registration has the same procedure.
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "TagEditorTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                 300, nullptr, nullptr, wc.hInstance, nullptr);
        // The callbacks are lambdas without captures, as plain function pointers require. They get
        // back to the rig through their first argument, which is the list pointer set here.
        host = {
            .window = window,
            .endEditMessage = kEndEdit,
            .playlist = pl,
            .list = this,
            .nextSelected =
                [](void* l, int row) {
                    auto* self = static_cast<EditorRig*>(l);
                    // The search begins after the row given, so -1 finds the first selected row,
                    // and a result of -1 ends the walk. With rows 0 and 2 selected, 0 leads to 2
                    // and 2 leads to -1.
                    for (int r = row + 1; r < static_cast<int>(self->selected.size()); ++r)
                        if (self->selected[static_cast<size_t>(r)]) return r;
                    return -1;
                },
            .recordAt =
                [](void* l, int row) {
                    return static_cast<EditorRig*>(l)->view.rows.at(static_cast<size_t>(row));
                },
            .deselect =
                [](void* l, int row) {
                    // This is how the editor drops rows it will not edit; tests then read the
                    // outcome from rig.selected.
                    static_cast<EditorRig*>(l)->selected[static_cast<size_t>(row)] = false;
                },
            .cellRect =
                [](void*, int row, int column) {
                    // Row 1, column 2 gives left 210, top 36, right 310, bottom 52.
                    return RECT{10 + column * 100, 20 + row * 16, 110 + column * 100, 36 + row * 16};
                },
            .font = [](void*) { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); },
        };
        setTagEditorHost(&host);
    }
    // Order matters. The commit comes first, while window, host, files and Boxes are still in
    // place, which also closes an editor left open by a failed assertion. The host is withdrawn
    // before its window is destroyed.
    ~EditorRig() {
        commitTagEdit();
        setTagEditorHost(nullptr);
        DestroyWindow(window);
        setContextMenuUi(nullptr);
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TrackRecord* row(int i) const { return view.rows.at(static_cast<size_t>(i)); }
    // A file of these bytes appended as the last row; its index.
    int add(const std::string& name, const Bytes& bytes) {
        std::ofstream((folder / name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        addFile(pl, (folder / name).string().c_str(), nullptr);
        // Without this flag, select() on the new row would write past the end of the vector.
        selected.push_back(false);
        return static_cast<int>(view.rows.size()) - 1;
    }
    // Adds to the selection and clears nothing; a test that wants fewer rows resets the flags
    // first.
    void select(std::initializer_list<int> rows) {
        for (int r : rows) selected[static_cast<size_t>(r)] = true;
    }
    // The file read afresh.
    TrackPtr onDisk(int i) const {
        // A new record made from the path alone, so unsaved edits in the playlist's record cannot
        // pass for written ones.
        TrackPtr r = newTrack(row(i)->path);
        readTrackTags(r.get());
        return r;
    }
    Bytes bytes(int i) const {
        std::ifstream in(row(i)->path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Runs until the queue is empty, which includes messages posted while it runs, such as the
    // end-of-edit message that follows a key. It does not wait for later ones.
    static void pump() {
        MSG m;
        // No window filter, so messages for the editor and for the genre drop-down are fetched as
        // well as the host's.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // Types into the editor as the edit box's own change notices report it.
    static void type(const char* text) { SetWindowTextA(tagEditorWindow(), text); }
};

std::string className(HWND w) {
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    return name;
}

TEST(TagEditor, EachColumnOpensItsControl) {
    struct Row {
        int column;
        int id3v2;
        const char* cls;
        int id;
        bool digits;
        int limit;  // EM_GETLIMITTEXT; 0 for the genre list
    };
    // Without ID3v2 the limits are the ID3v1 field sizes: 30 for title, artist and album, 4 for
    // the year, and 28 for the comment, whose last two bytes ID3v1.1 uses for the track number.
    // 0x7FFFFFFE is what a single-line edit box reports when its limit is lifted. The track number
    // keeps three digits either way.
    const Row rows[] = {
        {kColumnTitle, 0, "Edit", kTagEditBoxId, false, 30},
        {kColumnTitle, 1, "Edit", kTagEditBoxId, false, 0x7FFFFFFE},
        {kColumnArtist, 0, "Edit", kTagEditBoxId, false, 30},
        {kColumnAlbum, 0, "Edit", kTagEditBoxId, false, 30},
        {kColumnYear, 0, "Edit", kTagEditBoxId, true, 4},
        {kColumnYear, 1, "Edit", kTagEditBoxId, true, 0x7FFFFFFE},
        {kColumnTrackNum, 0, "Edit", kTagEditBoxId, true, 3},
        {kColumnTrackNum, 1, "Edit", kTagEditBoxId, true, 3},
        {kColumnComment, 0, "Edit", kTagEditBoxId, false, 28},
        {kColumnComment, 1, "Edit", kTagEditBoxId, false, 0x7FFFFFFE},
        {kColumnGenre, 0, "ComboBox", kTagGenreListId, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.column) + " id3v2 " + std::to_string(row.id3v2));
        EditorRig rig(2);
        // Set after the rig is built, because its constructor calls quietSettings().
        settings().SuportID3v2 = row.id3v2;
        rig.select({1});
        startTagEdit(1, row.column);
        HWND e = tagEditorWindow();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(tagEditorColumn(), row.column);
        // Compared without regard to case, as Windows treats class names.
        EXPECT_EQ(lstrcmpiA(className(e).c_str(), row.cls), 0) << className(e);
        EXPECT_EQ(GetDlgCtrlID(e), row.id);
        EXPECT_EQ(GetParent(e), rig.window);
        LONG style = GetWindowLongA(e, GWL_STYLE);
        EXPECT_TRUE(style & WS_VISIBLE);
        if (row.id == kTagEditBoxId) {
            EXPECT_EQ((style & ES_NUMBER) != 0, row.digits);
            EXPECT_EQ(static_cast<int>(SendMessageA(e, EM_GETLIMITTEXT, 0, 0)), row.limit);
        }
        // The cell grown by 2 on each side (the list's drop-down part nine cells high).
        RECT r;
        GetWindowRect(e, &r);
        // GetWindowRect answers in screen coordinates while cellRect uses the host's client area;
        // the count of 2 converts both corners of the rectangle.
        MapWindowPoints(nullptr, rig.window, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, 10 + row.column * 100 - 2);
        EXPECT_EQ(r.top, 20 + 16 - 2);
        EXPECT_EQ(r.right, 110 + row.column * 100 + 2);
        // Height is checked for the edit box alone: 16 plus 2 above and below. A combo box sets
        // the height of its closed part itself.
        if (row.id == kTagEditBoxId) {
            EXPECT_EQ(r.bottom - r.top, 20);
        }
        commitTagEdit();
        // The commit destroys the control; it is not merely hidden.
        EXPECT_FALSE(IsWindow(e));
    }
}

TEST(TagEditor, GenreListHoldsEveryNameSortedWithItsIndex) {
    EditorRig rig(1);
    // Set before the editor opens, so that the list has a genre to preselect.
    rig.row(0)->genre = 17;  // Rock
    rig.select({0});
    startTagEdit(0, kColumnGenre);
    HWND e = tagEditorWindow();
    ASSERT_EQ(SendMessageA(e, CB_GETCOUNT, 0, 0), kGenreCount);
    std::string previous;
    for (int i = 0; i < kGenreCount; ++i) {
        char name[64] = "";
        SendMessageA(e, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
        // The list is sorted by name, so a position says nothing about the genre's number; the
        // number travels as item data and indexes GenreTable.
        auto index = SendMessageA(e, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, kGenreCount);
        EXPECT_STREQ(name, GenreTable[index]);
        EXPECT_LE(lstrcmpiA(previous.c_str(), name), 0) << previous << " before " << name;
        previous = name;
    }
    char current[64] = "";
    SendMessageA(e, CB_GETLBTEXT, static_cast<WPARAM>(SendMessageA(e, CB_GETCURSEL, 0, 0)),
                 reinterpret_cast<LPARAM>(current));
    EXPECT_STREQ(current, "Rock");
    EXPECT_EQ(rig.row(0)->tagDirty, 0);  // filling the list changed nothing
}

TEST(TagEditor, TitleEditsOnlyTheClickedRowAndArtistEveryRow) {
    {
        // A block of its own, so this rig is destroyed before the second one takes over the same
        // folder and the editor's host.
        EditorRig rig(3);
        rig.select({0, 1, 2});
        startTagEdit(1, kColumnTitle);
        // A title belongs to one track, so the click on row 1 deselects the other rows before
        // typing can reach them.
        EXPECT_EQ(rig.selected, (std::vector<bool>{false, true, false}));
        EditorRig::type("Only Me");
        EXPECT_STREQ(rig.row(1)->title, "Only Me");
        // The file has no tag, and its title is the file name without the extension.
        EXPECT_STREQ(rig.row(0)->title, "a");
        Bytes other = rig.bytes(0);
        commitTagEdit();
        EXPECT_STREQ(rig.onDisk(1)->title, "Only Me");
        EXPECT_EQ(rig.bytes(0), other);
        EXPECT_EQ(rig.bytes(2), audio(4000));
    }
    {
        EditorRig rig(5);
        rig.select({0, 1, 3, 4});
        startTagEdit(3, kColumnArtist);
        // Each change goes to all four selected records while the editor is still open; the
        // unselected row 2 keeps no artist.
        for (const char* typed : {"N", "Ne", "New Band"}) {
            EditorRig::type(typed);
            for (int i : {0, 1, 3, 4}) EXPECT_STREQ(rig.row(i)->artist, typed) << i;
            EXPECT_EQ(rig.row(2)->artist, nullptr);
        }
        commitTagEdit();
        for (int i : {0, 1, 3, 4}) {
            EXPECT_STREQ(rig.onDisk(i)->artist, "New Band") << i;
            EXPECT_EQ(rig.row(i)->tagDirty, 0);
        }
        EXPECT_EQ(rig.bytes(2), audio(4000));
        EXPECT_EQ(indicatorText("status"), nullptr);
    }
}

// With several rows selected, a click in the track column numbers them from 1 in row order and
// opens no editor. The clicked row 2 does not become number 1, and the files are already written
// when startTagEdit returns. Row 1 is not selected and keeps 255, which here means no number.
TEST(TagEditor, NumberingFiveRowsAndATrackAboveTheLimit) {
    EditorRig rig(6);
    rig.select({0, 2, 3, 4, 5});
    startTagEdit(2, kColumnTrackNum);
    EXPECT_FALSE(tagEditorOpen());
    const int expected[] = {1, 255, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rig.row(i)->trackNumber, expected[i]) << i;
        EXPECT_EQ(rig.onDisk(i)->trackNumber, expected[i]) << i;
    }
    EXPECT_EQ(indicatorText("status"), nullptr);
    // One row: an edit box, and 300 is not taken.
    std::fill(rig.selected.begin(), rig.selected.end(), false);
    rig.select({1});
    startTagEdit(1, kColumnTrackNum);
    ASSERT_TRUE(tagEditorOpen());
    EditorRig::type("30");
    EXPECT_EQ(rig.row(1)->trackNumber, 30);
    // The box accepts three digits, so 300 has to be refused by its value. The record returns to
    // having no number and is no longer dirty, which is why the commit leaves the file without a
    // tag.
    EditorRig::type("300");
    EXPECT_EQ(rig.row(1)->trackNumber, kNoTrackNumber);
    EXPECT_EQ(rig.row(1)->tagDirty, 0);
    commitTagEdit();
    EXPECT_EQ(rig.onDisk(1)->tagSource, kTagsUnread);  // never written
}

TEST(TagEditor, GenreChoiceGoesToEverySelectedRecord) {
    EditorRig rig(3);
    rig.select({0, 2});
    startTagEdit(0, kColumnGenre);
    HWND e = tagEditorWindow();
    LRESULT pop =
        SendMessageA(e, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Pop"));
    SendMessageA(e, CB_SETCURSEL, static_cast<WPARAM>(pop), 0);
    // CB_SETCURSEL does not raise CBN_SELCHANGE, which comes from a user's choice, so the test
    // sends the notice itself.
    SendMessageA(rig.window, WM_COMMAND, MAKEWPARAM(kTagGenreListId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(e));
    // 13 is the genre's number, not its position in the sorted list.
    EXPECT_EQ(rig.row(0)->genre, 13);
    EXPECT_EQ(rig.row(2)->genre, 13);
    EXPECT_EQ(rig.row(1)->genre, kNoGenre);
    // A press in the genre list's own drop-down does not end the editor.
    SendMessageA(e, CB_SHOWDROPDOWN, TRUE, 0);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    // The drop-down is a window of its own, not part of the combo box, so a press in it is aimed
    // at another handle than the editor's.
    ASSERT_TRUE(GetComboBoxInfo(e, &info));
    EXPECT_EQ(className(info.hwndList), "ComboLBox");
    // Posted, not sent, so that the press passes through the message queue as real mouse input
    // does.
    PostMessageA(info.hwndList, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    EditorRig::pump();
    EXPECT_TRUE(tagEditorOpen());
    SendMessageA(e, CB_SHOWDROPDOWN, FALSE, 0);
    // A press anywhere else does, and the files get the genre.
    PostMessageA(rig.window, WM_LBUTTONDOWN, 0, MAKELPARAM(300, 250));
    EditorRig::pump();
    EXPECT_FALSE(tagEditorOpen());
    EXPECT_EQ(rig.onDisk(0)->genre, 13);
    EXPECT_EQ(rig.onDisk(2)->genre, 13);
}

TEST(TagEditor, EnterAndTabCommitEscapePutsBack) {
    for (WPARAM key : {VK_RETURN, VK_TAB, VK_ESCAPE}) {
        SCOPED_TRACE(key);
        EditorRig rig(2);
        // Gives Escape something it must not undo: it takes back what this editor typed, while the
        // artist set earlier stays unsaved and dirty. Enter and Tab write both changes.
        setArtist(rig.row(0), "Unwritten");  // dirty before the editor opened
        rig.select({0, 1});
        startTagEdit(0, kColumnAlbum);
        EditorRig::type("Typed");
        EXPECT_STREQ(rig.row(1)->album, "Typed");
        PostMessageA(tagEditorWindow(), WM_KEYDOWN, key, 0);
        EditorRig::pump();
        EXPECT_FALSE(tagEditorOpen());
        if (key == VK_ESCAPE) {
            EXPECT_EQ(rig.row(0)->album, nullptr);
            EXPECT_EQ(rig.row(1)->album, nullptr);
            EXPECT_EQ(rig.row(0)->tagDirty, 1);  // its earlier edit is still to be written
            EXPECT_EQ(rig.row(1)->tagDirty, 0);
            // Escape writes no file, not even for row 0 with its earlier edit pending.
            EXPECT_EQ(rig.bytes(0), audio(4000));
            EXPECT_EQ(rig.bytes(1), audio(4000));
        } else {
            EXPECT_STREQ(rig.onDisk(0)->album, "Typed");
            EXPECT_STREQ(rig.onDisk(0)->artist, "Unwritten");
            EXPECT_STREQ(rig.onDisk(1)->album, "Typed");
        }
    }
}

TEST(TagEditor, ClosingPostsNoEndOfEditForTheDestroyedEditor) {
    EditorRig rig(1);
    rig.select({0});
    startTagEdit(0, kColumnTitle);
    // A control loses focus on destruction only if it had it, so the focus is set first to provoke
    // the notice this test looks for.
    SetFocus(tagEditorWindow());
    commitTagEdit();
    MSG m;
    // A message left behind would reach hostProc at the next pump and commit whatever editor was
    // open by then.
    EXPECT_FALSE(PeekMessageA(&m, rig.window, kEndEdit, kEndEdit, PM_NOREMOVE));
}

TEST(TagEditor, ReadOnlyFilesAreRefusedOrDropOut) {
    EditorRig rig(3);
    SetFileAttributesA(rig.row(1)->path, FILE_ATTRIBUTE_READONLY);
    rig.select({1});
    // The same box appears for both columns, and no editor opens for either.
    for (int column : {kColumnArtist, kColumnLength}) {
        Boxes::shown.clear();
        startTagEdit(1, column);
        EXPECT_FALSE(tagEditorOpen());
        ASSERT_EQ(Boxes::shown.size(), 1u);
        EXPECT_EQ(Boxes::shown[0],
                  "Cannot update tag|This file's ID3 tag cannot be updated.  This is because Quorbel "
                  "cannot write to this file.|" +
                      std::to_string(MB_OK | MB_ICONERROR));
    }
    rig.select({0, 1, 2});
    Boxes::shown.clear();
    startTagEdit(0, kColumnArtist);
    // Among writable files the read-only row simply leaves the selection, and no box is shown.
    EXPECT_EQ(rig.selected, (std::vector<bool>{true, false, true}));
    EditorRig::type("Band");
    commitTagEdit();
    EXPECT_TRUE(Boxes::shown.empty());
    EXPECT_EQ(rig.bytes(1), audio(4000));
    EXPECT_EQ(rig.row(1)->artist, nullptr);
    EXPECT_STREQ(rig.onDisk(2)->artist, "Band");
    // Made writable again so the rig can remove its folder: DeleteFile refuses a read-only file.
    SetFileAttributesA(rig.row(1)->path, FILE_ATTRIBUTE_NORMAL);
}

// WAV tags are read only: the editor refuses such a file as it does a read-only one.
TEST(TagEditor, FilesWhoseTagsAreReadOnlyAreRefusedOrDropOut) {
    // The .wav file holds the same bytes as the two .mp3 files, so its name alone sets it apart.
    EditorRig rig(3, ".wav");
    rig.select({2});
    Boxes::shown.clear();
    startTagEdit(2, kColumnArtist);
    EXPECT_FALSE(tagEditorOpen());
    ASSERT_EQ(Boxes::shown.size(), 1u);
    EXPECT_EQ(Boxes::shown[0].substr(0, Boxes::shown[0].find('|')), "Cannot update tag");
    rig.select({0, 1, 2});
    Boxes::shown.clear();
    startTagEdit(0, kColumnArtist);
    // Row 2 drops out without a box, since the other two rows can still be edited.
    EXPECT_EQ(rig.selected, (std::vector<bool>{true, true, false}));
    EditorRig::type("Band");
    commitTagEdit();
    EXPECT_TRUE(Boxes::shown.empty());
    EXPECT_EQ(rig.row(2)->artist, nullptr);
    EXPECT_EQ(rig.bytes(2), audio(4000));
    EXPECT_STREQ(rig.onDisk(1)->artist, "Band");
}

TEST(TagEditor, AFailedWriteIsReportedOnceAndRetriedAtTheNextCommit) {
    EditorRig rig(2);
    rig.select({0});
    startTagEdit(0, kColumnTitle);
    EditorRig::type("Held");
    // Another program holds the file without sharing.
    HANDLE held = CreateFileA(rig.row(0)->path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    commitTagEdit();
    // The record stays dirty after the failed write; that flag is what makes the later commit try
    // again.
    EXPECT_EQ(rig.row(0)->tagDirty, 1);
    ASSERT_EQ(Boxes::shown.size(), 1u);
    EXPECT_EQ(Boxes::shown[0].substr(0, Boxes::shown[0].find('|')), "Cannot update tag");
    EXPECT_NE(Boxes::shown[0].find("\"a.mp3\""), std::string::npos) << Boxes::shown[0];
    // Released before bytes(0) below, which could not open the file while it is held.
    CloseHandle(held);
    EXPECT_EQ(rig.bytes(0), audio(4000));
    // The next commit, after an edit of another row, writes it; a WAV never written is no failure.
    Boxes::shown.clear();
    std::fill(rig.selected.begin(), rig.selected.end(), false);
    rig.select({1});
    startTagEdit(1, kColumnTitle);
    EditorRig::type("Other");
    commitTagEdit();
    EXPECT_TRUE(Boxes::shown.empty());
    // Row 0 was not selected in the second edit, so a commit writes records still dirty from
    // before as well as those just edited.
    EXPECT_STREQ(rig.onDisk(0)->title, "Held");
    EXPECT_STREQ(rig.onDisk(1)->title, "Other");
}

// An Ogg row: written as Vorbis comments with PreferNativeOGGtags on; with it off the file
// is left as it is and the record stays dirty, which is not reported as a failure.
TEST(TagEditor, OggTitleWithAndWithoutNativeComments) {
    const Bytes ogg = fixtureBytes("rename", "tone.ogg");
    ASSERT_FALSE(ogg.empty());
    for (int native : {1, 0}) {
        SCOPED_TRACE(native);
        // Starts with no rows, so the Ogg file added below becomes row 0 and is the only file in
        // the playlist.
        EditorRig rig(0);
        settings().PreferNativeOGGtags = native;
        int row = rig.add("x.ogg", ogg);
        rig.select({row});
        startTagEdit(row, kColumnTitle);
        ASSERT_TRUE(tagEditorOpen());
        EditorRig::type("Edited");
        commitTagEdit();
        EXPECT_TRUE(Boxes::shown.empty());
        if (native) {
            EXPECT_EQ(rig.row(row)->tagDirty, 0);
            EXPECT_STREQ(rig.onDisk(row)->title, "Edited");
            // The rewritten file has as many Ogg pages as the fixture, so the new comments neither
            // add nor lose one.
            EXPECT_EQ(checkedPages(rig.bytes(row)).size(), checkedPages(ogg).size());
        } else {
            // With the setting off the edit stays in memory: the record remains dirty, the file
            // keeps its bytes, and the check above has shown that no box appeared.
            EXPECT_EQ(rig.row(row)->tagDirty, 1);
            EXPECT_EQ(rig.bytes(row), ogg);
        }
    }
}

}  // namespace
}  // namespace quorbel::test
