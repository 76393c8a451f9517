// Time from addFolder until all 10 000 records of the benchmark folder have arrived through
// the worker, and the longest time the user-interface thread spent on one batch: first with
// rows only counted, then with the list view receiving them in a shown 800 x 600 window.
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/settings.h"
#include "bench_files_win.h"
#include "engine/modules.h"
#include "playlist/add_files.h"
#include "playlist/playlist_worker_win.h"
#include "playlist_window/list_view_win.h"
#include "playlist_window/playlist_skin_win.h"

using namespace quorbel;

namespace {

// Must equal the number of files the fixture folder yields: loadOnce waits for this many records,
// and with fewer it runs to its time limit.
constexpr uint32_t kFiles = 10000;

double now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Rows are only counted: the cost measured is the model's and the worker's.
struct Timings {
    double batchStart = 0;
    double longestBatch = 0;
    int batches = 0;
    // Open beginUpdate calls. Only the outermost pair is timed, so depth going 0, 1, 2, 1, 0
    // counts as one batch.
    int depth = 0;
    double longestMessage = 0;  // any one message on this thread, painting included
};

// The extension may be null, for a path without one; the comparison ignores case, so "MP3" passes
// too.
int acceptsMp3(void*, const char* path) {
    const char* ext = pathExtension(path);
    return ext && lstrcmpiA(ext, "mp3") == 0;
}
// These two take the place of the engine's calls, as the playlist here runs with a null engine.
int noPost(void*, uint32_t) {
    return 0;
}
int noOpen(void*, const char*) {
    return 0;
}

void beginBatch(void* v) {
    auto* t = static_cast<Timings*>(v);
    if (t->depth++ == 0) t->batchStart = now();
}
void endBatch(void* v) {
    auto* t = static_cast<Timings*>(v);
    if (--t->depth) return;
    double spent = now() - t->batchStart;
    if (spent > t->longestBatch) t->longestBatch = spent;
    ++t->batches;
}
// -1 means that the record has no row; 0 would be a valid index.
int32_t noRow(void*, TrackRecord*) {
    return -1;
}
void nothing(void*) {}
void noRemove(void*, int32_t) {}
void noRemoveRows(void*, const int32_t*, int32_t) {}
void noRefill(void*, const Playlist*) {}
void noTitle(void*, const TrackRecord*) {}

// --- the list view as the playlist's view ---------------------------------------------

constexpr int kListWidth = 800;
constexpr int kListHeight = 600;

struct ListSink {
    ListView* lv;
    Timings* timings;
};
// Filled anew by loadOnce for each run. The list callbacks receive its address as their context,
// so runs cannot overlap.
ListSink gSink;

// The list view's text callback receives only the row's item, so the column is fixed at compile
// time and every column gets a function of its own.
template <int Column>
const char* columnText(void* item) {
    return trackColumnText[Column](static_cast<const TrackRecord*>(item));
}
template <int... Columns>
constexpr ListGetText kColumnTexts[] = {columnText<Columns>...};
// Needs one index per track column. makeList reads this through a plain pointer up to
// kTrackColumns, so the compiler would not notice a missing entry.
constexpr const ListGetText* kTexts = kColumnTexts<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10>;
constexpr const char* kHeadings[kTrackColumns] = {"", "Title", "Artist", "Album", "Year", "Track",
                                                   "Comment", "Genre", "Path", "Filename", "Length"};

// The clock starts before the list view suspends its updates and, in listEnd, stops after it has
// resumed them, so both ends count towards the batch.
void listBegin(void* v) {
    auto* s = static_cast<ListSink*>(v);
    beginBatch(s->timings);
    beginUpdate(s->lv);
}
void listEnd(void* v) {
    auto* s = static_cast<ListSink*>(v);
    endUpdate(s->lv);  // the layout and invalidation of the batch count as its cost
    endBatch(s->timings);
}
int32_t listAppend(void* v, TrackRecord* r) {
    return appendRow(static_cast<ListSink*>(v)->lv, r);
}
void listRemove(void* v, int32_t row) {
    removeRow(static_cast<ListSink*>(v)->lv, row);
}
void listRemoveRows(void* v, const int32_t* rows, int32_t count) {
    removeRows(static_cast<ListSink*>(v)->lv, rows, count);
}
void listClear(void* v) {
    clearRows(static_cast<ListSink*>(v)->lv);
}
// Rebuilds all rows in list order and stores each new index in its record, since the old indexes
// no longer hold once the rows are cleared.
void listRefill(void* v, const Playlist* pl) {
    ListView* lv = static_cast<ListSink*>(v)->lv;
    beginUpdate(lv);
    clearRows(lv);
    for (TrackRecord* r = pl->head; r; r = r->next) r->row = appendRow(lv, r);
    endUpdate(lv);
}
void listRedraw(void* v) {
    InvalidateRect(static_cast<ListSink*>(v)->lv->hwnd, nullptr, FALSE);
}
void listRowItem(void* v, int32_t row, TrackRecord* r) {
    ListView* lv = static_cast<ListSink*>(v)->lv;
    // A record without a row carries -1, and such an index, or one past the end, is ignored.
    if (row >= 0 && row < lv->rowCount) lv->rows[row].item = r;
}
int listSuspended(void* v) {
    return static_cast<ListSink*>(v)->lv->updatesSuspended;
}
void listInvalidateRow(void* v, int32_t row) {
    invalidateRow(static_cast<ListSink*>(v)->lv, row);
}

// A shown window with a list view of the playlist's columns as the settings give them.
ListView* makeList(HWND* window) {
    *window = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40,
                              kListWidth + 40, kListHeight + 60, nullptr, nullptr, nullptr, nullptr);
    if (!*window) return nullptr;
    ListView* lv = createListView(*window, 0, 0, kListWidth, kListHeight);
    if (!lv) return nullptr;
    // Columns and their order are set inside one update, so the list view is not brought up to
    // date after each column.
    beginUpdate(lv);
    for (int c = 0; c < kTrackColumns; ++c)
        addColumn(lv, kHeadings[c], settings().PlaylistCol[c], kTexts[c],
                  (c == 0 ? COLUMN_NO_HIDE : 0) | (settings().PlaylistVis[c] ? 0 : COLUMN_HIDDEN));
    unsigned order[kTrackColumns];
    for (int c = 0; c < kTrackColumns; ++c) order[c] = static_cast<unsigned>(settings().PlaylistSeq[c]);
    setDisplayOrder(lv, order, kTrackColumns);
    endUpdate(lv);
    // Paints the window now, before loadOnce starts its clock.
    UpdateWindow(*window);
    return lv;
}

struct Run {
    double seconds;
    // Included in `seconds` as well, since both are measured from the same start.
    double queueSeconds;  // the part spent in addFolder itself, on this thread
    Timings timings;
    uint32_t arrived;
    uint32_t tagged;
    uint32_t withLength;
};

// Loads the folder into a fresh playlist and pumps messages on this thread until every record has
// arrived or 120 seconds have passed. The engine and view tables are locals, so the playlist that
// points to them is destroyed before this returns. If the list view cannot be made, the result is
// all zeros and is reported as 0 records arrived.
Run loadOnce(const std::string& folder, bool withList) {
    Run run{};
    HWND window = nullptr;
    ListView* lv = withList ? makeList(&window) : nullptr;
    if (withList && !lv) {
        std::printf("no list view window\n");
        return run;
    }
    const PlaylistEngine engine = {
        .engine = nullptr, .post = noPost, .postOpen = noOpen, .isSupported = acceptsMp3};
    const PlaylistView view = {
        .view = &run.timings,
        .beginUpdate = beginBatch,
        .endUpdate = endBatch,
        .appendRow = noRow,
        .removeRow = noRemove,
        .removeRows = noRemoveRows,
        .clearRows = nothing,
        .refill = noRefill,
        .redraw = nothing,
        .titleChanged = noTitle,
        .playerRedraw = nothing,
    };
    // In the runs that only count rows, lv is null here; that does no harm because listView is not
    // installed then.
    gSink = ListSink{lv, &run.timings};
    const PlaylistView listView = {
        .view = &gSink,
        .beginUpdate = listBegin,
        .endUpdate = listEnd,
        .appendRow = listAppend,
        .removeRow = listRemove,
        .removeRows = listRemoveRows,
        .clearRows = listClear,
        .refill = listRefill,
        .redraw = listRedraw,
        .titleChanged = noTitle,
        .playerRedraw = nothing,
    };
    const TrackView trackView = {
        .view = &gSink, .setRowItem = listRowItem, .updatesSuspended = listSuspended, .invalidateRow = listInvalidateRow};
    Playlist* pl = createPlaylist();
    setPlaylistEngine(pl, &engine);
    // Started before the clock, so bringing up the worker is not part of the result.
    startPlaylistWorker(pl);
    double t0 = now();
    addFolder(pl, folder.c_str());
    run.queueSeconds = now() - t0;
    // The view goes in only now, so that only batch handling is timed.
    if (withList) setTrackView(&trackView);
    setPlaylistView(pl, withList ? &listView : &view);
    while (trackCount(pl) < kFiles && now() - t0 < 120) {
        // With no handles to wait for, this sleeps until a message arrives, or for 100 ms so that
        // the time limit is checked again. It wakes only for new messages, so the loop below has
        // to empty the queue each time; one left behind would not end the next wait.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            double m0 = now();
            DispatchMessageA(&m);
            double spent = now() - m0;
            if (spent > run.timings.longestMessage) run.timings.longestMessage = spent;
        }
    }
    // The count is tested only once the queue is empty, so the time includes whatever was
    // dispatched along with the last batch, painting among it.
    run.seconds = now() - t0;
    run.arrived = trackCount(pl);
    for (TrackRecord* r = pl->head; r; r = r->next) {
        // Adds 1 for each record whose tags have been read. The walk comes after the clock has
        // stopped.
        run.tagged += r->tagSource != kTagsUnread;
        run.withLength += r->trackLength != 0;
    }
    // Both views are detached first, so that destroying the playlist makes no calls into the list
    // view or the timings; the window, which holds the list view, goes last.
    setPlaylistView(pl, nullptr);
    setTrackView(nullptr);
    destroyPlaylist(pl);
    if (window) DestroyWindow(window);
    return run;
}

}  // namespace

int main() {
    std::string folder = bench::buildFolder() + "\\fixtures\\playlist-bench\\files";
    if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::printf("missing %s: run ./quorbel.sh test once to make the fixtures\n", folder.c_str());
        return 1;
    }
    // The settings must be in place before loadOnce, as makeList takes column widths, visibility
    // and order from them.
    settings() = Settings{};
    settings().ReadID3tag = 1;
    settings().BackgroundReadID3 = 1;
    settings().WorkOutTrackLengths = 1;
    // Loaded once ahead of all runs and released after the last one, so its cost is in none of
    // them.
    if (!loadBuiltInPlaylistSkin()) {
        std::printf("no built-in playlist skin\n");
        return 1;
    }
    // The result is dropped: this run reads the files from disk, while the three runs of each kind
    // below find them cached.
    loadOnce(folder, false);  // cold: fills the file cache
    for (bool withList : {false, true}) {
        for (int i = 0; i < 3; ++i) {
            Run r = loadOnce(folder, withList);
            // A run that hit the time limit shows up here as fewer records arrived than expected.
            std::printf(
                "%s, warm run %d: %u of %u records arrived in %.3f s (addFolder itself %.3f s); %d batches, "
                "longest batch %.3f ms, longest message %.3f ms; %u with tags, %u with a length\n",
                withList ? "list view" : "rows counted", i + 1, r.arrived, kFiles, r.seconds, r.queueSeconds,
                r.timings.batches, r.timings.longestBatch * 1000, r.timings.longestMessage * 1000, r.tagged,
                r.withLength);
        }
    }
    releaseBuiltInPlaylistSkin();
    return 0;
}
