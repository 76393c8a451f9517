// The stack and rename menus in process, with the tracking call and the message box
// replaced: the entries each position offers in their order, the bold default and the
// separator; the chosen entry run on several selected rows; one "Error" box for a
// rename of several files of which some fail.
#include "playlist_window/context_menus_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playlist/playlist_fakes.h"
#include "tags/fake_files.h"
#include "tags/tag_test_util.h"

namespace quorbel::test {
namespace {

// "*" before the default entry's caption, "-" for a separator; "|" between entries.
std::string describe(HMENU menu) {
    std::string out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // Zeroed for each item, so an entry that gives no text leaves an empty caption.
        char caption[128] = "";
        MENUITEMINFOA info{};
        // GetMenuItemInfoA fails unless cbSize holds the structure's size. cch goes in as the
        // buffer size and comes back as the text length, so both are set afresh for each item.
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_ID;
        info.dwTypeData = caption;
        info.cch = sizeof caption;
        EXPECT_TRUE(GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info));
        if (!out.empty()) out += "|";
        // Tested before the default mark and the caption, neither of which is wanted for a
        // separator. A bold "Play now", a separator and "Clear stack" give "*Play now|-|Clear
        // stack".
        if (info.fType & MFT_SEPARATOR) {
            out += "-";
            continue;
        }
        if (info.fState & MFS_DEFAULT) out += "*";
        out += caption;
    }
    return out;
}

// The replaced tracking call: notes what it was given and chooses the entry by caption.
struct Tracker {
    // Static, because ContextMenuUi holds plain function pointers with no place for an object. The
    // values outlast a test, so reset() has to come before each menu run.
    static inline std::string wanted;
    static inline std::vector<std::string> menus;
    static inline UINT flags = 0;
    static inline POINT at{};
    static inline std::vector<std::string> boxes;
    static UINT track(HMENU menu, UINT f, int x, int y, HWND) {
        // Noted before the choice is made, so the menu can be checked even when no entry is
        // chosen.
        menus.push_back(describe(menu));
        flags = f;
        at = {x, y};
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char caption[128] = "";
            GetMenuStringA(menu, static_cast<UINT>(i), caption, sizeof caption, MF_BYPOSITION);
            // The id goes back as TrackPopupMenu returns it under TPM_RETURNCMD; the 0 below is
            // its answer for a dismissed menu.
            if (wanted == caption) return GetMenuItemID(menu, i);
        }
        return 0;
    }
    static int box(HWND, const char* text, const char* caption, UINT type) {
        // One string per box, such as "Error:Some text:64", where 64 is MB_OK | MB_ICONINFORMATION
        // in decimal.
        boxes.push_back(std::string(caption) + ":" + text + ":" + std::to_string(type));
        return IDOK;
    }
    static void reset(const char* choice) {
        // The position in at keeps its old value here; the next track() call overwrites it.
        wanted = choice;
        menus.clear();
        boxes.clear();
        flags = 0;
    }
};
constexpr ContextMenuUi kTestUi = {.trackMenu = Tracker::track, .messageBox = Tracker::box};

// Start state: the play order is a, b, c, d with c active, and e is in the list alone. That gives
// one record for each position the menu tells apart: before the active one, active, after it and
// outside the order.
struct MenuRig : PlaylistRig {
    MenuRig() {
        quietSettings();
        setContextMenuUi(&kTestUi);
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"}) addFile(pl, name, nullptr);
        activateRecord(pl, find("c"));
        unstack(pl, find("e"));  // e is in the list but not in the play order
    }
    // The replacement is set through a free function and not held by the rig, so the destructor
    // has to pair with the constructor's call.
    ~MenuRig() { setContextMenuUi(nullptr); }
    std::string order() const {
        // One-letter titles are joined without a gap: the start state reads "abcd", and a record
        // queued twice shows twice.
        std::string out;
        for (uint32_t i = 0; i < pl->orderCount; ++i) out += pl->order[i]->title;
        return out;
    }
};

TEST(StackMenu, EntriesInOrderWithTheBoldDefaultAndTheSeparator) {
    const std::string tail = "|-|Clear stack|Restack all";
    struct Row {
        const char* record;
        int repeat;
        std::string menu;
    };
    // The active c has no "Play next", "Unstack" or "Queue at end". Only c and d, from the active
    // record onwards, offer a stop, and Repeat 1 splits that entry into a repeating and a stopping
    // one. For a and e Repeat changes nothing.
    const Row rows[] = {
        {"a", 0, "*Play from here|Play next|Unstack|Queue at end" + tail},
        {"a", 1, "*Play from here|Play next|Unstack|Queue at end" + tail},
        {"c", 0, "*Play from here|Stop after this" + tail},
        {"c", 1, "*Play from here|Repeat after this|Stop after this (repeat->off)" + tail},
        {"d", 0, "*Play from here|Play next|Unstack|Stop after this|Queue at end" + tail},
        {"d", 1,
         "*Play from here|Play next|Unstack|Repeat after this|Stop after this (repeat->off)|Queue at end" +
             tail},
        {"e", 0, "*Play now|Play next|Queue at end" + tail},
        {"e", 1, "*Play now|Play next|Queue at end" + tail},
    };
    MenuRig rig;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.record) + " repeat " + std::to_string(row.repeat));
        settings().Repeat = row.repeat;
        // UniqueMenu owns the handle, so each pass frees its menu before the next one is built.
        UniqueMenu menu = buildStackMenu(stackMenuEntries(rig.pl, rig.find(row.record)));
        EXPECT_EQ(describe(menu.get()), row.menu);
        // The default is the play entry, by command.
        UINT def = GetMenuDefaultItem(menu.get(), FALSE, 0);
        // Asked with fByPos FALSE, so def is a command id; without a default it would be (UINT)-1
        // and match neither.
        EXPECT_TRUE(def == kStackPlayFromHere || def == kStackPlayNow);
    }
}

TEST(StackMenu, ChosenEntriesRunOnTheSelectedRows) {
    struct Row {
        const char* choice;
        const char* clicked;
        std::vector<const char*> selected;
        int repeat;
        std::string orderAfter;
        std::string engine;  // what was posted
        int repeatAfter;
    };
    // Each row starts from "abcd" with c active. "Queue at end" moves a and b behind d, giving
    // "cdab". "Play now" on a and e appends both, giving "abcae", and opens a, the first selected.
    // The stop and repeat entries on c both drop d; only the stop sets Repeat to 0.
    const Row rows[] = {
        {"Play next", "a", {"a", "b"}, 0, "cabd", "", 0},  // after c, a and b in row order
        {"Play now", "e", {"a", "e"}, 0, "abcae", "STOP OPEN:a.mp3 PLAY", 0},
        {"Play from here", "a", {"a"}, 0, "abcd", "STOP OPEN:a.mp3 PLAY", 0},
        {"Queue at end", "a", {"a", "b"}, 0, "cdab", "", 0},
        {"Unstack", "d", {"a", "d"}, 0, "bc", "", 0},
        {"Clear stack", "a", {"a"}, 0, "", "", 0},
        {"Restack all", "a", {"a"}, 0, "abcde", "", 0},
        {"Stop after this (repeat->off)", "c", {"c"}, 1, "abc", "", 0},
        {"Repeat after this", "c", {"c"}, 1, "abc", "", 1},
        {"", "a", {"a", "b"}, 0, "abcd", "", 0},  // dismissed: nothing
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.choice) + " on " + row.clicked);
        // A new rig for each row, since most entries change the play order.
        MenuRig rig;
        settings().Repeat = row.repeat;
        std::vector<TrackRecord*> selected;
        for (const char* s : row.selected) selected.push_back(rig.find(s));
        // Cleared after the rig is built, so that nothing logged by its set-up counts as the
        // menu's work. The redraw count is taken as a difference for the same reason.
        rig.engine.log.clear();
        int redraws = rig.view.playerRedraws;
        Tracker::reset(row.choice);
        runStackMenu(nullptr, POINT{40, 70}, rig.pl, rig.find(row.clicked), selected.data(),
                     static_cast<int>(selected.size()));
        EXPECT_EQ(Tracker::menus.size(), 1u);
        // TPM_RETURNCMD makes the call return the chosen id, and TPM_NONOTIFY keeps menu messages
        // from the owner window.
        EXPECT_EQ(Tracker::flags, static_cast<UINT>(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON));
        EXPECT_EQ(Tracker::at.x, 40);
        EXPECT_EQ(Tracker::at.y, 70);
        EXPECT_EQ(rig.order(), row.orderAfter);
        EXPECT_EQ(rig.engine.log, row.engine);
        EXPECT_EQ(settings().Repeat, row.repeatAfter);
        // The stop entry that turns Repeat off is the one choice here that redraws the player, and
        // it does so once.
        EXPECT_EQ(rig.view.playerRedraws - redraws,
                  std::string(row.choice) == "Stop after this (repeat->off)" ? 1 : 0);
    }
}

TEST(RenameMenu, SixEntriesAndOneErrorBoxForTheSelection) {
    MenuRig rig;
    // The temporary UniqueMenu lives to the end of the full expression, so describe() still reads
    // a live menu.
    EXPECT_EQ(describe(buildRenameMenu().get()),
              "Rename to <artist> - <album> - <tracknum> - <title>|Rename to <artist> - <tracknum> - <title>|"
              "Rename to <album> - <tracknum> - <title>|Rename to <album> - <tracknum>|"
              "Rename to <tracknum> - <title>|Rename to <title>");
    FakeFiles fs;
    // The order matters: all three get the title "Same", so a takes "Same.mp3" first and b then
    // finds the name in use.
    std::vector<TrackRecord*> selected = {rig.find("a"), rig.find("b"), rig.find("d")};
    for (TrackRecord* r : selected) {
        fs.files[r->path].bytes = audio(64);
        setTitle(r, "Same");
    }
    fs.files[selected[2]->path].readOnly = true;
    Tracker::reset("Rename to <title>");
    // The result is the number of files that failed: b for the taken name and d for being
    // read-only, while a succeeds.
    EXPECT_EQ(runRenameMenu(nullptr, POINT{1, 2}, rig.pl, selected.data(), 3, fs), 2);
    EXPECT_STREQ(selected[0]->fileName, "Same.mp3");
    EXPECT_STREQ(selected[1]->fileName, "b.mp3");
    EXPECT_STREQ(selected[2]->fileName, "d.mp3");
    ASSERT_EQ(Tracker::boxes.size(), 1u);
    EXPECT_EQ(Tracker::boxes[0],
              "Error:Some files could not be renamed.\n\nThis could be because they are either "
              "currently playing or are read-only.:" +
                  std::to_string(MB_OK | MB_ICONINFORMATION));
    // All renamed (or already so named): no box.
    Tracker::reset("Rename to <title>");
    EXPECT_EQ(runRenameMenu(nullptr, POINT{1, 2}, rig.pl, selected.data(), 1, fs), 0);
    EXPECT_TRUE(Tracker::boxes.empty());
    // With an empty choice nothing is tried, so the count is 0 although b and d still could not be
    // renamed.
    Tracker::reset("");
    EXPECT_EQ(runRenameMenu(nullptr, POINT{1, 2}, rig.pl, selected.data(), 3, fs), 0);
    EXPECT_TRUE(Tracker::boxes.empty());
}

}  // namespace
}  // namespace quorbel::test
