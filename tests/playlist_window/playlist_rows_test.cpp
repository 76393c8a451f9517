// The playlist's rows over a real (windowless) list view and the real model: colour
// classes, the columns from sane and damaged settings, moving the selection against a
// reference over random lists, removing, sorting by heading, activation, the key table and
// quick find's matching and selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "playlist/playlist_fakes.h"
#include "playlist_window/playlist_rows.h"
#include "playlist_window/verbs.h"

namespace quorbel::test {
namespace {

// Joins the playlist model to a windowless list view and checks that records, rows, selection and
// play order still agree after each operation. Rig sets up the pair: files added to the model
// reach the rows through the PlaylistView slots, and a title is its file's name without the
// extension, so a whole list can be compared as a string like "t0 t1 t2". The column tests use a
// bare list view, some with a host that measures text at a fixed width. Settings, the rows link
// and the verb environment are shared by the whole process, so tests reset the settings first and
// take the other two back at the end.
int gRowSelectedCalls = 0;
std::vector<int> gNotified;
// Keeps the rows in the order they were told, so a test can check which rows were newly selected
// and that no row was told twice.
void countSelected(ListView*, int row, void*) {
    ++gRowSelectedCalls;
    gNotified.push_back(row);
}

// A playlist of named tracks shown in a windowless list view of 20 visible rows.
struct Rig {
    PlaylistRig model;
    PlaylistRows rows{};
    PlaylistView table{};

    // The view is attached before files are added, so each addFile also goes through the slots and
    // appends its row. Attached later, it would have missed those calls.
    explicit Rig(int n, const char* prefix = "t") {
        quietSettings();
        rows.view = newListView();
        rows.playlist = model.pl;
        setRowHeight(rows.view, 10);
        // The header takes one row of 10, so 210 leaves 200 pixels, which is 20 rows.
        setSize(rows.view, 400, 210);
        addPlaylistColumns(rows.view, settings());
        rows.view->onRowSelected = countSelected;
        fillPlaylistViewSlots(&table, &rows);
        // These two slots are replaced after fillPlaylistViewSlots has set the table, so title
        // changes and player redraws do nothing in these tests.
        table.titleChanged = [](void*, const TrackRecord*) {};
        table.playerRedraw = [](void*) {};
        setPlaylistView(model.pl, &table);
        for (int i = 0; i < n; ++i) addFile(model.pl, (prefix + std::to_string(i) + ".mp3").c_str(), nullptr);
        // Building the list may itself cause notifications, so counting starts only now.
        gRowSelectedCalls = 0;
        gNotified.clear();
    }
    // The model is a member and is destroyed only after this body has run. It has to be detached
    // first, or a late change could still reach a list view that is already freed.
    ~Rig() {
        setPlaylistView(model.pl, nullptr);
        freeListView(rows.view);
    }
    ListView* lv() { return rows.view; }
    // Sets the flag directly, so neither the focus nor the notifications change. The rows must
    // exist.
    void select(std::initializer_list<int> which) {
        for (int r : which) lv()->rows[r].state |= ROW_SELECTED;
    }
    std::vector<int> selection() const {
        std::vector<int> out;
        for (int r = 0; r < rows.view->rowCount; ++r)
            if (rows.view->rows[r].state & ROW_SELECTED) out.push_back(r);
        return out;
    }
    // Follows the model's links and not the view's rows, so it gives the order of the records. An
    // empty list gives an empty string.
    std::string list() const {
        std::string out;
        for (const TrackRecord* r = model.pl->head; r; r = r->next) out += (out.empty() ? "" : " ") + std::string(r->title);
        return out;
    }
    // Rows, records and links agree.
    void expectConsistent(const std::string& where) const {
        int i = 0;
        const TrackRecord* prev = nullptr;
        for (const TrackRecord* r = model.pl->head; r; prev = r, r = r->next, ++i) {
            // Stops before rows[i] is read past the end. ASSERT returns only from this function,
            // so the calling test goes on.
            ASSERT_LT(i, rows.view->rowCount) << where;
            EXPECT_EQ(r->row, i) << where;
            EXPECT_EQ(rows.view->rows[i].item, r) << where;
            EXPECT_EQ(r->prev, prev) << where;
        }
        // After the loop prev is the last record, or null for an empty list, and the tail has to
        // match in both cases.
        EXPECT_EQ(model.pl->tail, prev) << where;
        // Catches rows left over in the view after their records are gone.
        EXPECT_EQ(i, rows.view->rowCount) << where;
    }
};

// Offset 0 is the playing track, negative offsets lie before it and positive ones after it.
// kNotInOrder marks a record outside the order and has to give class 0 in both functions, whatever
// its numeric value.
TEST(ColourClasses, NotInTheOrderIsNotPlayed) {
    struct Case {
        int32_t offset;
        int stack, playing;
    };
    const Case cases[] = {{0, 1, 1}, {-1, 2, 0}, {-50, 2, 0}, {1, 0, 0}, {7, 0, 0}, {kNotInOrder, 0, 0}};
    for (const Case& c : cases) {
        TrackRecord r{};
        r.stackOffset = c.offset;
        EXPECT_EQ(stackColourClass(&r), c.stack) << c.offset;
        EXPECT_EQ(playingColourClass(&r), c.playing) << c.offset;
    }
}

// Text 7 pixels a character, as the skin font measures it.
ListViewHost measuringHost() {
    // Starts from kNoListHost and replaces only the three measuring functions. beginMeasure
    // returns null, which is fine here because textWidth ignores its first argument. "Stack"
    // measures 5 * 7 = 35.
    ListViewHost h = kNoListHost;
    h.beginMeasure = [](ListView*) -> void* { return nullptr; };
    h.textWidth = [](void*, const char* text) { return 7 * static_cast<int>(std::strlen(text)); };
    h.endMeasure = [](ListView*, void*) {};
    return h;
}

TEST(PlaylistColumns, DefaultsGiveElevenColumnsWithThreeHidden) {
    quietSettings();
    // The list view keeps a pointer to the host, so the host must live as long as the list does.
    const ListViewHost host = measuringHost();
    ListView* lv = newListView();
    lv->host = &host;
    lv->metrics.headerLeft = lv->metrics.headerRight = 3;
    addPlaylistColumns(lv, settings());
    ASSERT_EQ(lv->columnCount, 11u);
    const char* headings[] = {"Stack",   "Title", "Artist", "Album",    "Year",    "TrackNum",
                              "Comment", "Genre", "Path",   "Filename", "Length"};
    // Stack fits its heading (wider than "9999" and ">>>"), TrackNum its heading, Length
    // "99:59:59": text, the header's borders and the margin.
    const int fitted = 3 + 3 + kListFitMargin;
    // Headings decide the first two fitted widths: "Stack" is 35 against 28 for "9999", and
    // "TrackNum" is 56. For Length it is the eight characters of "99:59:59", again 56, where the
    // heading would need only 42.
    const int widths[] = {35 + fitted, 200, 200, 200, 50, 56 + fitted, 70, 100, 100, 100, 56 + fitted};
    for (int c = 0; c < 11; ++c) {
        EXPECT_STREQ(lv->columns[c].heading, headings[c]);
        EXPECT_EQ(lv->columns[c].width, widths[c]);
        EXPECT_EQ(lv->displayOrder[c], static_cast<unsigned>(c));
        // Comment, Path and Filename start hidden. They still count as columns and keep their
        // place in the order.
        const bool hidden = c == 6 || c == 8 || c == 9;
        EXPECT_EQ((lv->columns[c].flags & COLUMN_HIDDEN) != 0, hidden) << c;
        EXPECT_EQ(lv->columns[c].align, c == 0 || c == 5 || c == 10 ? TEXT_RIGHT : TEXT_LEFT) << c;
    }
    // The first column may not be hidden, which is also why a setting that hides it is corrected
    // in a later test.
    EXPECT_EQ(lv->columns[0].flags & COLUMN_NO_HIDE, COLUMN_NO_HIDE);
    freeListView(lv);
}

// A width the user set stays, however narrow; none (or a damaged one) is fitted.
TEST(PlaylistColumns, UserWidthsStayAndMissingOnesAreFitted) {
    const struct {
        int stack, track, length;
        int wantStack, wantTrack, wantLength;
    } cases[] = {
        {20, 50, 50, 20, 50, 50},
        {33, 90, 51, 33, 90, 51},
        {-4, 0, 0, 35 + 14, 56 + 14, 56 + 14},
    };
    // One host serves the three lists. It is declared outside the loop and so outlives them.
    const ListViewHost host = measuringHost();
    for (const auto& c : cases) {
        // Resets the shared settings for each case, so that widths written back by the case before
        // do not carry over.
        quietSettings();
        Settings& s = settings();
        s.PlaylistCol[0] = c.stack;
        s.PlaylistCol[5] = c.track;
        s.PlaylistCol[10] = c.length;
        ListView* lv = newListView();
        lv->host = &host;
        lv->metrics.headerLeft = lv->metrics.headerRight = 3;
        addPlaylistColumns(lv, s);
        EXPECT_EQ(lv->columns[0].width, c.wantStack) << c.stack;
        EXPECT_EQ(lv->columns[5].width, c.wantTrack) << c.track;
        EXPECT_EQ(lv->columns[10].width, c.wantLength) << c.length;
        // addPlaylistColumns writes the fitted width back into the settings itself: a stored -4
        // becomes 35 + 14 = 49.
        EXPECT_EQ(s.PlaylistCol[0], c.wantStack);  // saved as shown
        freeListView(lv);
    }
}

// An order that is not a permutation of 0 to 10 is replaced as a whole and not repaired entry by
// entry. A width is instead brought into range: -50 becomes 8 and 100000 becomes 10000. The
// corrected values also replace the damaged ones in the settings.
TEST(PlaylistColumns, DamagedSettingsGiveTheDefaultOrderAndAreWrittenBackSane) {
    struct Case {
        const char* what;
        int seq;     // every PlaylistSeq entry, or -1000 to keep 0..10
        int width1;  // Title's width, or 0 to keep
        int vis0;
        int wantWidth1;
    };
    const Case cases[] = {
        {"all 0", 0, 0, 1, 200},       {"all 11", 11, 0, 1, 200},       {"all -1", -1, 0, 1, 200},
        {"all 99", 99, 0, 1, 200},     {"width -50", -1000, -50, 1, 8}, {"width 100000", -1000, 100000, 1, 10000},
        {"Stack not shown", -1000, 0, 0, 200},
    };
    for (const Case& c : cases) {
        quietSettings();
        Settings& s = settings();
        // -1 is one of the damaged values being tested, so "keep the order" needs a different
        // marker, -1000.
        if (c.seq != -1000) std::fill(std::begin(s.PlaylistSeq), std::end(s.PlaylistSeq), c.seq);
        if (c.width1) s.PlaylistCol[1] = c.width1;
        s.PlaylistVis[0] = c.vis0;
        ListView* lv = newListView();
        addPlaylistColumns(lv, s);
        for (int i = 0; i < 11; ++i) {
            EXPECT_EQ(lv->displayOrder[i], static_cast<unsigned>(i)) << c.what;
            EXPECT_EQ(s.PlaylistSeq[i], i) << c.what;
        }
        // Stack is shown although its setting says hidden, and the setting is put back to 1 as
        // well.
        EXPECT_EQ(lv->columns[0].flags & COLUMN_HIDDEN, 0) << c.what;
        EXPECT_EQ(s.PlaylistVis[0], 1) << c.what;
        EXPECT_EQ(lv->columns[1].width, c.wantWidth1) << c.what;
        EXPECT_EQ(s.PlaylistCol[1], c.wantWidth1) << c.what;
        freeListView(lv);
    }
}

// Columns 1 and 3 are swapped, which is still a valid permutation, so it must not be taken for
// damage and reset.
TEST(PlaylistColumns, AGivenPermutationIsKeptAndCopiedBack) {
    quietSettings();
    Settings& s = settings();
    const int order[] = {0, 3, 2, 1, 4, 5, 6, 7, 8, 9, 10};
    std::copy(std::begin(order), std::end(order), s.PlaylistSeq);
    s.PlaylistVis[1] = 0;
    ListView* lv = newListView();
    addPlaylistColumns(lv, s);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(lv->displayOrder[i], static_cast<unsigned>(order[i]));
    // Changes the list as a user would, by widening one column and showing a hidden one, and then
    // checks that copyColumnState carries both into the settings while the order and the hidden
    // Title stay.
    lv->columns[2].width = 321;
    lv->columns[6].flags &= ~COLUMN_HIDDEN;
    copyColumnState(lv, s);
    EXPECT_EQ(s.PlaylistCol[2], 321);
    EXPECT_EQ(s.PlaylistVis[1], 0);
    EXPECT_EQ(s.PlaylistVis[6], 1);
    EXPECT_EQ(s.PlaylistSeq[1], 3);
    freeListView(lv);
}

// The reference: selected rows move by k, the others keep their order in the free places;
// empty when the move is refused.
std::vector<int> referenceMove(int n, const std::vector<bool>& sel, int k) {
    bool any = false;
    for (int i = 0; i < n; ++i) {
        if (!sel[static_cast<size_t>(i)]) continue;
        any = true;
        // One selected row that would leave the list refuses the whole move, so a block is never
        // squeezed together at an end.
        if (i + k < 0 || i + k >= n) return {};
    }
    if (!any || k == 0) return {};
    // -1 marks a free place. With 6 rows, 2 and 4 selected and k = -2, rows 2 and 4 go to places 0
    // and 2, and the others fill 1, 3, 4 and 5 in order, giving 2 0 4 1 3 5.
    std::vector<int> out(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i)
        if (sel[static_cast<size_t>(i)]) out[static_cast<size_t>(i + k)] = i;
    // Only moves forward, which keeps the unselected rows in order. It cannot run off the end,
    // because there are exactly as many free places as unselected rows.
    int next = 0;
    for (int i = 0; i < n; ++i) {
        if (sel[static_cast<size_t>(i)]) continue;
        while (out[static_cast<size_t>(next)] != -1) ++next;
        out[static_cast<size_t>(next)] = i;
    }
    return out;
}

// Checks the return value, the new order, the selection and the focus together. The selection
// moves with its tracks, and the focus moves by the same offset but stays within the rows: in
// "focus on the unselected last row" 5 + 1 is held at 5. A refused move changes none of them, and
// a focus of -1 stays -1.
TEST(MoveSelection, WorkedCases) {
    struct Case {
        const char* what;
        std::vector<int> selected;
        int focus, offset, moved;
        const char* list;
        std::vector<int> selectedAfter;
        int focusAfter;
    };
    const Case cases[] = {
        {"rows 2 and 3 down", {2, 3}, 3, 1, 1, "t0 t1 t4 t2 t3 t5", {3, 4}, 4},
        {"last row down", {5}, 5, 1, 0, "t0 t1 t2 t3 t4 t5", {5}, 5},
        {"first row up", {0}, 0, -1, 0, "t0 t1 t2 t3 t4 t5", {0}, 0},
        {"three places in one step", {1}, 1, 3, 1, "t0 t2 t3 t4 t1 t5", {4}, 4},
        {"one step too far", {3}, 3, 3, 0, "t0 t1 t2 t3 t4 t5", {3}, 3},
        {"two apart, up", {2, 4}, 4, -2, 1, "t2 t0 t4 t1 t3 t5", {0, 2}, 2},
        // The focus on an unselected last row, another row selected: it stays on the rows.
        {"focus on the unselected last row", {1}, 5, 1, 1, "t0 t2 t1 t3 t4 t5", {2}, 5},
        // Nothing selected: nothing moves, the focus included.
        {"nothing selected", {}, 5, 1, 0, "t0 t1 t2 t3 t4 t5", {}, 5},
        {"no focus", {0}, -1, 1, 1, "t1 t0 t2 t3 t4 t5", {1}, -1},
    };
    for (const Case& c : cases) {
        Rig rig(6);
        for (int r : c.selected) rig.lv()->rows[r].state |= ROW_SELECTED;
        rig.lv()->focusRow = c.focus;
        EXPECT_EQ(moveSelection(&rig.rows, c.offset), c.moved) << c.what;
        EXPECT_EQ(rig.list(), c.list) << c.what;
        EXPECT_EQ(rig.selection(), c.selectedAfter) << c.what;
        EXPECT_EQ(rig.lv()->focusRow, c.focusAfter) << c.what;
        rig.expectConsistent(c.what);
    }
}

TEST(MoveSelection, RandomListsMatchTheReferenceAndKeepThePlayOrder) {
    // A fixed seed makes the same C library produce the same lists on each run, so a failing round
    // can be run again.
    std::srand(23);
    for (int round = 0; round < 2000; ++round) {
        const int n = 1 + std::rand() % 50;
        Rig rig(n);
        // Activating a random track gives the list a play order and stack labels, which the move
        // must then leave alone.
        activateRecord(rig.model.pl, rig.model.find("t" + std::to_string(std::rand() % n)));
        std::vector<bool> sel(static_cast<size_t>(n));
        // A density of 1 selects all rows, and 4 about a quarter of them.
        const int density = 1 + std::rand() % 4;
        for (int i = 0; i < n; ++i)
            if (std::rand() % density == 0) {
                sel[static_cast<size_t>(i)] = true;
                rig.lv()->rows[i].state |= ROW_SELECTED;
            }
        // Gives -1 to n - 1, so having no focus is tried too.
        rig.lv()->focusRow = std::rand() % (n + 1) - 1;
        const int focusBefore = rig.lv()->focusRow;
        // Gives -n to n. This includes 0, and it includes offsets no selection can make, so
        // refusals are tested as well as moves.
        const int k = std::rand() % (2 * n + 1) - n;
        std::vector<TrackRecord*> before;
        for (TrackRecord* r = rig.model.pl->head; r; r = r->next) before.push_back(r);
        // A copy of the pointers, because the array belongs to the model and is to be compared
        // with itself after the move.
        std::vector<TrackRecord*> order(rig.model.pl->order, rig.model.pl->order + rig.model.pl->orderCount);
        std::vector<std::string> labels;
        for (TrackRecord* r : before) labels.push_back(r->stackText);
        const std::string where = "round " + std::to_string(round) + " n " + std::to_string(n) + " k " + std::to_string(k);

        // Worked out from the selection before the move, since moveSelection changes the rows'
        // flags.
        const std::vector<int> want = referenceMove(n, sel, k);
        const int moved = moveSelection(&rig.rows, k);
        ASSERT_EQ(moved, want.empty() ? 0 : 1) << where;
        std::vector<TrackRecord*> after;
        for (TrackRecord* r = rig.model.pl->head; r; r = r->next) after.push_back(r);
        ASSERT_EQ(after.size(), before.size()) << where;
        for (int i = 0; i < n; ++i) {
            // want[i] is the old row whose record should now be at row i. When the move is
            // refused, want is empty and the old order has to stand.
            TrackRecord* expected = want.empty() ? before[static_cast<size_t>(i)] : before[static_cast<size_t>(want[static_cast<size_t>(i)])];
            ASSERT_EQ(after[static_cast<size_t>(i)], expected) << where << " row " << i;
            // The flag belongs to the track and not to the place, so row i must be selected
            // exactly when its record was selected before.
            const bool wasSelected = sel[static_cast<size_t>(want.empty() ? i : want[static_cast<size_t>(i)])];
            EXPECT_EQ((rig.lv()->rows[i].state & ROW_SELECTED) != 0, wasSelected) << where << " row " << i;
        }
        rig.expectConsistent(where);
        // Moving rows changes what the list shows, not what plays next: the play order must hold
        // the same records in the same sequence.
        EXPECT_EQ(std::vector<TrackRecord*>(rig.model.pl->order, rig.model.pl->order + rig.model.pl->orderCount), order)
            << where;
        // Labels are compared record by record and not row by row, since the records have changed
        // places.
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(labels[i], before[i]->stackText) << where;
        if (!moved) EXPECT_EQ(rig.lv()->focusRow, focusBefore) << where;
        else if (focusBefore == -1) EXPECT_EQ(rig.lv()->focusRow, -1) << where;
        else EXPECT_EQ(rig.lv()->focusRow, std::clamp(focusBefore + k, 0, n - 1)) << where;
    }
}

// The focus goes to the track that followed the old focus, or to the last row if none did. With
// rows 0, 2 and 4 removed and the focus on 2, the next track t3 ends up at row 1.
TEST(RemoveSelected, TheRowThatFollowedIsSelectedAndPlaybackGoesOn) {
    struct Case {
        const char* what;
        std::vector<int> selected;
        int focus;
        const char* list;
        int focusAfter;  // also the one row selected after, -1 for none
    };
    const Case cases[] = {
        {"the playing row in the middle", {2}, 2, "t0 t1 t3 t4", 2},
        {"the last row", {4}, 4, "t0 t1 t2 t3", 3},
        {"every other row", {0, 2, 4}, 2, "t1 t3", 1},
        {"all of them", {0, 1, 2, 3, 4}, 0, "", -1},
        {"none", {}, 1, "t0 t1 t2 t3 t4", 1},
    };
    for (const Case& c : cases) {
        Rig rig(5);
        activateRecord(rig.model.pl, rig.model.find("t2"));
        // Starting t2 has already written to the log. Emptying it means that a STOP found later
        // can only come from the removal.
        rig.model.engine.log.clear();
        for (int r : c.selected) rig.lv()->rows[r].state |= ROW_SELECTED;
        rig.lv()->focusRow = c.focus;
        removeSelectedTracks(&rig.rows);
        EXPECT_EQ(rig.list(), c.list) << c.what;
        EXPECT_EQ(rig.model.engine.log, "") << c.what;  // no STOP: the playing track plays on
        EXPECT_EQ(rig.lv()->focusRow, c.focusAfter) << c.what;
        // In the "none" case nothing is removed, yet the focus row 1 ends up selected. An empty
        // list ends with no selection and focus -1.
        EXPECT_EQ(rig.selection(), c.focusAfter < 0 ? std::vector<int>{} : std::vector<int>{c.focusAfter}) << c.what;
        rig.expectConsistent(c.what);
        // Three of the cases remove t2 itself, so the active record has to stay readable after its
        // row is gone.
        EXPECT_STREQ(rig.model.pl->active->title, "t2") << c.what;
    }
}

// The steps build on each other, because the direction depends on the previous click: column 1
// goes up, down and up again. Column 0 gives "b c a" on both clicks.
TEST(SortByHeading, SecondClickDescendsStackAlwaysAscends) {
    Rig rig(0);
    for (const char* title : {"b", "c", "a"}) addFile(rig.model.pl, (std::string(title) + ".mp3").c_str(), nullptr);
    // A row is selected and focused beforehand so that the checks in the loop can show that
    // sorting clears both.
    rig.lv()->rows[1].state |= ROW_SELECTED;
    rig.lv()->focusRow = 1;
    activateRecord(rig.model.pl, rig.model.find("c"));
    rig.model.engine.log.clear();
    struct Step {
        int column;
        const char* list;
    };
    const Step steps[] = {{1, "a b c"}, {1, "c b a"}, {1, "a b c"}, {0, "b c a"}, {0, "b c a"}};
    for (const Step& s : steps) {
        sortByHeading(&rig.rows, s.column);
        EXPECT_EQ(rig.list(), s.list) << s.column;
        EXPECT_EQ(rig.selection(), std::vector<int>{});
        EXPECT_EQ(rig.lv()->focusRow, -1);
        // Sorting relinks the records, so row numbers, items and both link directions are checked
        // after each step.
        rig.expectConsistent(s.list);
    }
    EXPECT_EQ(rig.model.engine.log, "");  // sorting never touches playback
    EXPECT_STREQ(rig.model.pl->active->title, "c");
}

TEST(ActivateRow, ARecordOutsideTheOrderIsQueuedAfterTheCurrentPosition) {
    Rig rig(5);
    activateRecord(rig.model.pl, rig.model.find("t1"));
    truncateAfter(rig.model.pl, rig.model.find("t2"));  // t3 and t4 leave the order
    rig.model.engine.log.clear();
    // t2 is still in the order at this point, but activating t4 cuts what comes after the current
    // t1 and then appends t4, giving t0, t1, t4.
    activateRow(&rig.rows, 4);
    EXPECT_EQ(rig.model.engine.log, "STOP OPEN:t4.mp3 PLAY");
    ASSERT_EQ(rig.model.pl->orderCount, 3u);  // t0 t1 then t4; t2 was cut after t1
    EXPECT_STREQ(rig.model.pl->order[2]->title, "t4");
    EXPECT_EQ(rig.model.pl->current, 2u);
    // Offset 0 means that t4 is now the playing position.
    EXPECT_EQ(rig.model.find("t4")->stackOffset, 0);
    activateRow(&rig.rows, 9);  // no such row
    // The list has five rows, so row 9 must be ignored. The unchanged log shows that nothing was
    // stopped or opened.
    EXPECT_EQ(rig.model.engine.log, "STOP OPEN:t4.mp3 PLAY");
}

struct KeyRecord {
    std::vector<std::string> calls;
} gKeys;
// Logs the key in decimal followed by the alt, ctrl and shift digits, so a plain Up gives "other
// 38 000".
void keyOther(int key, int alt, int ctrl, int shift) {
    gKeys.calls.push_back("other " + std::to_string(key) + " " + std::to_string(alt) + std::to_string(ctrl) +
                          std::to_string(shift));
}
void keyFind() { gKeys.calls.push_back("find"); }
int keySave(char*, int, int*) {
    gKeys.calls.push_back("save");
    return 0;
}
void keyMaximise() { gKeys.calls.push_back("maximise"); }
void keyMinimise() { gKeys.calls.push_back("minimise"); }

// A key from the table acts on the list or calls one verb, and the remaining keys go on to the
// player with their modifiers. Modifiers decide which it is: Alt+Up moves the two selected rows,
// while Up alone is passed on. With Ctrl, Delete and Backspace empty the list, not just the
// selection.
TEST(PlaylistKey, TheTableAndTheRestToThePlayer) {
    struct Case {
        int key, alt, ctrl, shift;
        const char* list;  // after, from t0..t4 with rows 1 and 2 selected
        const char* call;  // or ""
    };
    const Case cases[] = {
        {kKeyDelete, 0, 0, 0, "t0 t3 t4", ""},
        {kKeyBack, 0, 0, 0, "t0 t3 t4", ""},
        {kKeyDelete, 0, 0, 1, "t0 t3 t4", ""},  // shift+Delete only removes from the list
        {kKeyDelete, 0, 1, 0, "", ""},
        {kKeyBack, 0, 1, 0, "", ""},
        {kKeyUp, 1, 0, 0, "t1 t2 t0 t3 t4", ""},
        {kKeyDown, 1, 0, 0, "t0 t3 t1 t2 t4", ""},
        {kKeyUp, 0, 0, 0, "t0 t1 t2 t3 t4", "other 38 000"},
        {kKeyFind, 0, 0, 0, "t0 t1 t2 t3 t4", "find"},
        {kKeySave, 0, 0, 0, "t0 t1 t2 t3 t4", "save"},
        {kKeyPadAdd, 1, 0, 0, "t0 t1 t2 t3 t4", "maximise"},
        {kKeyPadSubtract, 1, 0, 0, "t0 t1 t2 t3 t4", "minimise"},
        {kKeyPadAdd, 0, 0, 0, "t0 t1 t2 t3 t4", "other 107 000"},
        {0x1B, 0, 0, 0, "t0 t1 t2 t3 t4", "other 27 000"},  // Escape goes on with no window
        {'5', 0, 0, 0, "t0 t1 t2 t3 t4", "other 53 000"},
    };
    const PlaylistRowsLink link{.trackDisplayChanged = [] {}, .otherKey = keyOther};
    setPlaylistRowsLink(&link);
    VerbEnvironment e = standInVerbEnvironment();
    e.toggleFindDialog = keyFind;
    e.chooseSavePath = keySave;
    e.toggleMaximisePlaylistWindow = keyMaximise;
    e.minimisePlaylistWindow = keyMinimise;
    setVerbEnvironment(&e);
    for (const Case& c : cases) {
        // A new list for each case, because several keys remove or move tracks.
        Rig rig(5);
        rig.select({1, 2});
        rig.lv()->focusRow = 2;
        gKeys.calls.clear();
        playlistKey(&rig.rows, c.key, c.alt, c.ctrl, c.shift);
        EXPECT_EQ(rig.list(), c.list) << c.key;
        EXPECT_EQ(gKeys.calls.empty() ? std::string() : gKeys.calls[0], c.call) << c.key;
        // At most one call: a key that was handled by a verb must not also go on to the player.
        EXPECT_LE(gKeys.calls.size(), 1u);
    }
    // The link and the environment are local to this test, so both are taken back before it
    // returns.
    setVerbEnvironment(nullptr);
    setPlaylistRowsLink(nullptr);
}

TEST(QuickFind, Matching) {
    struct Case {
        const char* field;
        const char* text;
        int match;
    };
    // An empty search text and a missing field match nothing. "aab" contains "ab" only if the
    // search starts again at the second character after a partial match. '@' and '`', like '{' and
    // '[', differ by the same single bit as a letter's two cases, so folding by that bit alone
    // would match them wrongly. Bytes that are not valid UTF-8, such as a lone E9, match only
    // themselves, while ASCII letters beside them still ignore case.
    const Case cases[] = {
        {"Love Song", "SONG", 1},    {"SONGBIRD", "song", 1},   {"Intro", "song", 0},
        {"Love Song", "", 0},        {nullptr, "song", 0},      {nullptr, "", 0},
        {"\xC9t\xE9", "\xE9", 1},    {"\xC9t\xE9", "\xC9T", 1}, {"\xC9t\xE9", "\xE9T", 0},
        {"\xE9t\xE9", "\xC9", 0},    {"abc", "abcd", 0},        {"aab", "ab", 1},
        {"Song", "song", 1},         {"x", "X", 1},             {"[a]", "[A]", 1},
        {"@", "`", 0},               {"Z", "z", 1},             {"{", "[", 0},
        // UTF-8: each letter equals its other case, in any script that has cases.
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9", 1},                        // "Été" has "é"
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T", 1},                       // "été" has "ÉT"
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83", 1},  // "ΣΟΦΙΑ" has "σ"
        {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", "\xCE\xA3\xCE\x9F", 1},  // "σοφία" has "ΣΟ"
        {"\xD0\xA4\xD0\xB8\xD0\xBB\xD1\x8C\xD0\xBC", "\xD0\x98\xD0\x9B\xD0\xAC", 1},  // "Фильм" has "ИЛЬ"
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\xAD\x8C", "\xE3\x81\xAE", 1},  // "日本の歌" has "の"
        {"Song \xF0\x9F\x8E\xB5", "g \xF0\x9F\x8E\xB5", 1},        // an emoji
        {"\xC3\xA9t\xC3\xA9", "\xA9", 0},   // a byte inside a character is no character
        {"\xC3\xA9", "\xC3", 0},              // nor is a character's first byte alone
        {"\xE6\x97\xA5", "\xE6\x97\xA5\xE6", 0},
        {"e\xCC\x81", "E\xCC\x81", 1},       // a combining accent after its letter
        {"\xCE\xA3", "s", 0},                  // sigma is no s
    };
    // A null field is printed as "(none)", because a null character pointer must not be sent to a
    // stream.
    for (const Case& c : cases)
        EXPECT_EQ(quickFindMatches(c.field, c.text), c.match) << (c.field ? c.field : "(none)") << " / " << c.text;
}

TEST(QuickFind, SelectsExactlyTheMatchesAndFocusesTheFirst) {
    Rig rig(0);
    // The last two titles are the same word in two encodings: row 5 in single bytes, row 6 in
    // UTF-8.
    const char* titles[] = {"Intro", "Love Song", "SONGBIRD", "Interlude", "songs", "\xC9t\xE9", "\xC3\x89t\xC3\xA9"};
    for (const char* t : titles) addFile(rig.model.pl, (std::string(t) + ".mp3").c_str(), nullptr);
    // Only Interlude, row 3, gets an artist, so a search over artists can find that row and no
    // other.
    rig.model.find("Interlude")->artist = copyText("The Song Band");
    // These rows do not match "SONG" and must lose their selection. The focus on row 5 must move
    // as well.
    rig.select({0, 3});
    rig.lv()->focusRow = 5;
    gNotified.clear();

    runQuickFindOver(rig.lv(), rig.model.pl, "SONG", kFindTitles);
    EXPECT_EQ(rig.selection(), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(rig.lv()->focusRow, 1);
    // Only matches are told, from top to bottom. Rows that lose their selection are not reported.
    EXPECT_EQ(gNotified, (std::vector<int>{1, 2, 4}));

    // The same search again: nothing became selected, so nothing is told again.
    gNotified.clear();
    runQuickFindOver(rig.lv(), rig.model.pl, "SONG", kFindTitles);
    EXPECT_EQ(gNotified, std::vector<int>{});

    runQuickFindOver(rig.lv(), rig.model.pl, "song", kFindArtists);
    EXPECT_EQ(rig.selection(), std::vector<int>{3});
    EXPECT_EQ(rig.lv()->focusRow, 3);
    // Row 3 was not selected by the search before, so it counts as newly selected and is told.
    EXPECT_EQ(gNotified, std::vector<int>{3});

    runQuickFindOver(rig.lv(), rig.model.pl, "song", kFindAlbums);  // no record has an album
    EXPECT_EQ(rig.selection(), std::vector<int>{});
    // A search that finds nothing still clears the old selection, but it has no first match to
    // focus, so the focus stays on row 3.
    EXPECT_EQ(rig.lv()->focusRow, 3);

    // A lone E9 byte finds row 5 only. In row 6 the letter is the pair C3 A9, which does not
    // contain that byte.
    runQuickFindOver(rig.lv(), rig.model.pl, "\xE9", kFindTitles);
    EXPECT_EQ(rig.selection(), std::vector<int>{5});
    runQuickFindOver(rig.lv(), rig.model.pl, "\xC3\xA9", kFindTitles);  // UTF-8 finds UTF-8 only
    EXPECT_EQ(rig.selection(), std::vector<int>{6});
    runQuickFindOver(rig.lv(), rig.model.pl, "", kFindTitles);  // empty: none, the focus stays
    EXPECT_EQ(rig.selection(), std::vector<int>{});
    EXPECT_EQ(rig.lv()->focusRow, 6);
}

// The titles run from t0 to t299, so "t250" fits exactly one. The view shows 20 rows and starts at
// the top, so the row is visible only if the search scrolls to it.
TEST(QuickFind, AMatchFarDownIsScrolledIntoView) {
    Rig rig(300);
    runQuickFindOver(rig.lv(), rig.model.pl, "t250", kFindTitles);
    EXPECT_EQ(rig.selection(), std::vector<int>{250});
    EXPECT_EQ(rig.lv()->focusRow, 250);
    EXPECT_LE(rig.lv()->topRow, 250);
    // topRow plus the visible count is the first row below the view, so the match has to lie
    // before it.
    EXPECT_GT(rig.lv()->topRow + visibleRows(rig.lv()), 250);
}

// Appending, removing, sorting and clearing are done on the model alone, and the rows must follow
// through the slots without further help.
TEST(PlaylistViewSlots, ModelChangesReachTheRows) {
    Rig rig(4);
    EXPECT_EQ(rig.lv()->rowCount, 4);
    rig.expectConsistent("appended");
    removeTrack(rig.model.pl, rig.model.find("t1"));
    rig.expectConsistent("removed");
    sortPlaylist(rig.model.pl, 1, 1);
    rig.expectConsistent("sorted");
    // With these arguments the titles run downwards. t1 is missing because it was removed before.
    EXPECT_EQ(rig.list(), "t3 t2 t0");
    clearPlaylist(rig.model.pl);
    EXPECT_EQ(rig.lv()->rowCount, 0);
    // Once the view is gone (shutdown) the slots do nothing.
    ListView* lv = rig.rows.view;
    // The slots look at rows.view on each call, so setting it to null cuts the list off while the
    // model still has its table.
    rig.rows.view = nullptr;
    addFile(rig.model.pl, "late.mp3", nullptr);
    // The list was cleared, so the late file is the head. No row was made for it, which leaves its
    // row number at -1.
    EXPECT_EQ(rig.model.pl->head->row, -1);
    // The view is put back so that Rig's destructor can free it.
    rig.rows.view = lv;
}

}  // namespace
}  // namespace quorbel::test
