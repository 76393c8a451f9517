// Time from addFolder until all 10 000 records of the benchmark folder have arrived through
// the worker, and the longest time the user-interface thread spent on one batch.
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/settings.h"
#include "bench_files_win.h"
#include "engine/modules.h"
#include "playlist/add_files.h"
#include "playlist/playlist_worker_win.h"

using namespace quorbel;

namespace {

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
    int depth = 0;
};

int acceptsMp3(void*, const char* path) {
    const char* ext = pathExtension(path);
    return ext && lstrcmpiA(ext, "mp3") == 0;
}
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
int32_t noRow(void*, TrackRecord*) {
    return -1;
}
void nothing(void*) {}
void noRemove(void*, int32_t) {}
void noRefill(void*, const Playlist*) {}
void noTitle(void*, const TrackRecord*) {}

struct Run {
    double seconds;
    double queueSeconds;  // the part spent in addFolder itself, on this thread
    Timings timings;
    uint32_t arrived;
    uint32_t tagged;
    uint32_t withLength;
};

Run loadOnce(const std::string& folder) {
    Run run{};
    const PlaylistEngine engine = {
        .engine = nullptr, .post = noPost, .postOpen = noOpen, .isSupported = acceptsMp3};
    const PlaylistView view = {
        .view = &run.timings,
        .beginUpdate = beginBatch,
        .endUpdate = endBatch,
        .appendRow = noRow,
        .removeRow = noRemove,
        .clearRows = nothing,
        .refill = noRefill,
        .redraw = nothing,
        .titleChanged = noTitle,
        .playerRedraw = nothing,
    };
    Playlist* pl = createPlaylist();
    setPlaylistEngine(pl, &engine);
    startPlaylistWorker(pl);
    double t0 = now();
    addFolder(pl, folder.c_str());
    run.queueSeconds = now() - t0;
    // The view goes in only now, so that only batch handling is timed.
    setPlaylistView(pl, &view);
    while (trackCount(pl) < kFiles && now() - t0 < 120) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    run.seconds = now() - t0;
    run.arrived = trackCount(pl);
    for (TrackRecord* r = pl->head; r; r = r->next) {
        run.tagged += r->tagSource != kTagsUnread;
        run.withLength += r->trackLength != 0;
    }
    setPlaylistView(pl, nullptr);
    destroyPlaylist(pl);
    return run;
}

}  // namespace

int main() {
    std::string folder = bench::buildFolder() + "\\fixtures\\playlist-bench\\files";
    if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::printf("missing %s: run ./quorbel.sh test once to make the fixtures\n", folder.c_str());
        return 1;
    }
    settings() = Settings{};
    settings().ReadID3tag = 1;
    settings().BackgroundReadID3 = 1;
    settings().WorkOutTrackLengths = 1;
    loadOnce(folder);  // cold: fills the file cache
    for (int i = 0; i < 3; ++i) {
        Run r = loadOnce(folder);
        std::printf(
            "warm run %d: %u of %u records arrived in %.3f s (addFolder itself %.3f s); %d batches, "
            "longest batch %.3f ms; %u with tags, %u with a length\n",
            i + 1, r.arrived, kFiles, r.seconds, r.queueSeconds, r.timings.batches,
            r.timings.longestBatch * 1000, r.tagged, r.withLength);
    }
    return 0;
}
