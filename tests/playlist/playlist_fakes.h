// Test doubles for the playlist's links: an engine that records its commands, a view
// that keeps rows like the list view does, and a worker that only holds what it is given.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"
#include "engine/engine.h"
#include "playlist/playlist.h"

namespace quorbel::test {

inline bool sameNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
        if (!x) return true;
    }
}

// The name restarts after each slash of either kind, so a path ending in one gives an empty
// string.
inline std::string baseName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

struct FakeEngine {
    std::string log;            // "STOP OPEN:c.mp3 PLAY"
    std::vector<std::string> offered;  // every path the extension test saw
    PlaylistEngine link{};

    FakeEngine() {
        // The lambdas capture nothing, so that they convert to plain function pointers; the object
        // travels in the engine field instead.
        link = {
            .engine = this,
            .post = [](void* e, uint32_t command) {
                auto* self = static_cast<FakeEngine*>(e);
                self->say(command == ENGCMD_STOP    ? "STOP"
                          : command == ENGCMD_PLAY  ? "PLAY"
                          : command == ENGCMD_PAUSE ? "PAUSE"
                                                    : "?");
                return 1;
            },
            .postOpen = [](void* e, const char* path) {
                static_cast<FakeEngine*>(e)->say("OPEN:" + baseName(path));
                return 1;
            },
            .isSupported = [](void* e, const char* path) {
                // Noted before the extension is judged, so a refused path such as five.txt shows
                // up too.
                static_cast<FakeEngine*>(e)->offered.push_back(path);
                const char* ext = pathExtension(path);
                for (const char* known : {"mp3", "ogg", "wav"})
                    if (ext && sameNoCase(ext, known)) return 1;
                return 0;
            },
        };
    }
    void say(const std::string& word) { log += (log.empty() ? "" : " ") + word; }
};

struct FakeView {
    std::vector<TrackRecord*> rows;
    // Calls of beginUpdate less those of endUpdate, so 0 again once they are paired.
    int depth = 0;
    int titles = 0;
    int playerRedraws = 0;
    // Counts calls of removeRows, not the rows they removed.
    int bulkRemovals = 0;
    PlaylistView link{};

    FakeView() {
        link = {
            .view = this,
            .beginUpdate = [](void* v) { ++static_cast<FakeView*>(v)->depth; },
            .endUpdate = [](void* v) { --static_cast<FakeView*>(v)->depth; },
            .appendRow = [](void* v, TrackRecord* r) {
                auto* self = static_cast<FakeView*>(v);
                self->rows.push_back(r);
                return static_cast<int32_t>(self->rows.size() - 1);
            },
            .removeRow = [](void* v, int32_t row) {
                auto* self = static_cast<FakeView*>(v);
                self->rows.erase(self->rows.begin() + row);
            },
            .removeRows = [](void* v, const int32_t* which, int32_t count) {
                auto* self = static_cast<FakeView*>(v);
                // Goes from the last index to the first, which needs them ascending: for 1 and 3
                // in a b c d, d goes and then b. The other way round, index 3 would lie past the
                // end.
                for (int32_t i = count; i-- > 0;) self->rows.erase(self->rows.begin() + which[i]);
                ++self->bulkRemovals;
            },
            .clearRows = [](void* v) { static_cast<FakeView*>(v)->rows.clear(); },
            .refill = [](void* v, const Playlist* pl) {
                auto* self = static_cast<FakeView*>(v);
                self->rows.clear();
                for (TrackRecord* r = pl->head; r; r = r->next) {
                    // Renumbers the records along with the rows, so that both agree after a sort.
                    r->row = static_cast<int32_t>(self->rows.size());
                    self->rows.push_back(r);
                }
            },
            .redraw = [](void*) {},
            .titleChanged = [](void* v, const TrackRecord*) { ++static_cast<FakeView*>(v)->titles; },
            .playerRedraw = [](void* v) { ++static_cast<FakeView*>(v)->playerRedraws; },
        };
    }
};

// Holds queued records like a worker that has not answered yet.
struct FakeWorker {
    struct Read {
        // Held for the playlist until deliver() hands it back or stop destroys it.
        TrackRecord* record;
        int32_t generation;
    };
    std::vector<Read> reads;
    // The same records may also be in reads, so stop does not destroy them from here.
    std::vector<TrackRecord*> activations;
    int shuffles = 0;
    int stopped = 0;
    PlaylistWorker link{};

    FakeWorker() {
        link = {
            .worker = this,
            .queueRead = [](void* w, TrackRecord* r, int32_t g) {
                static_cast<FakeWorker*>(w)->reads.push_back({r, g});
                return 1;
            },
            .queueActivate = [](void* w, TrackRecord* r, int32_t) {
                static_cast<FakeWorker*>(w)->activations.push_back(r);
            },
            .queueShuffle = [](void* w) {
                ++static_cast<FakeWorker*>(w)->shuffles;
                return 1;
            },
            .stop = [](void* w) {
                auto* self = static_cast<FakeWorker*>(w);
                ++self->stopped;
                for (Read& read : self->reads) destroyTrack(read.record);
                self->reads.clear();
            },
            .queueLoad = nullptr,
            .queueTagReads = nullptr,
        };
    }
    // What the worker would post back: everything held, in one batch per 32.
    void deliver(Playlist* pl) {
        size_t i = 0;
        while (i < reads.size()) {
            TrackBatch* batch = createTrackBatch();
            // Both loops share i, so each batch goes on where the last one ended.
            for (; i < reads.size() && batch->count < kBatchRecords; ++i) {
                batch->records[batch->count] = reads[i].record;
                batch->generations[batch->count++] = reads[i].generation;
            }
            receiveBatch(pl, batch);
        }
        // The records left with their batches; kept here, stop would destroy them a second time.
        reads.clear();
    }
};

// Settings a model test starts from: defaults, without touching any file.
inline void quietSettings() {
    // The settings are shared by the whole program, so values from an earlier test are dropped
    // first.
    settings() = Settings{};
    settings().ReadID3tag = 0;
    settings().ReadSelID3tag = 0;
    settings().WorkOutTrackLengths = 0;
}

// A playlist wired to the fakes, destroyed with them.
struct PlaylistRig {
    FakeEngine engine;
    FakeView view;
    Playlist* pl = createPlaylist();

    PlaylistRig() {
        setPlaylistEngine(pl, &engine.link);
        setPlaylistView(pl, &view.link);
    }
    // Runs before the members are destroyed, so the engine and view are still there for the
    // playlist's last calls.
    ~PlaylistRig() { destroyPlaylist(pl); }
    TrackRecord* find(const std::string& title) const {
        for (TrackRecord* r = pl->head; r; r = r->next)
            if (r->title && title == r->title) return r;
        return nullptr;
    }
};

}  // namespace quorbel::test
