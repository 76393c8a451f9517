// The worker's command handling driven by hand: batches, the generation check, the
// activation order, and that every record ends in a batch or is destroyed (LeakSanitizer).
#include "playlist/playlist_worker.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "playlist_fakes.h"

namespace quorbel {
namespace {

struct Note {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// A queue of commands the test fills beforehand, run through the worker like its thread
// would; the notes it posts are kept in order.
struct WorkerRig {
    std::atomic<int32_t> generation{0};
    std::vector<Note> queue;
    size_t next = 0;
    std::vector<Note> notes;
    int refuse = 0;  // the receiver refuses posts
    // Folders a load may list: a folder's files and subfolders, each already sorted.
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> folders;
    std::vector<std::string> errors;  // captions of the scan-failed boxes
    WorkerOutbox outbox{};
    WorkerState state{};

    WorkerRig() {
        outbox = {
            .target = this,
            .post =
                [](void* t, uint32_t note, uintptr_t w, intptr_t l) {
                    auto* self = static_cast<WorkerRig*>(t);
                    if (self->refuse) return 0;
                    self->notes.push_back({note, w, l});
                    return 1;
                },
            .readsWaiting =
                [](void* t) {
                    auto* self = static_cast<WorkerRig*>(t);
                    for (size_t i = self->next; i < self->queue.size(); ++i)
                        if (self->queue[i].message == PLWORK_READ) return 1;
                    return 0;
                },
            .listFolder =
                [](void* t, const std::string& folder, std::vector<std::string>* files,
                   std::vector<std::string>* subfolders) {
                    auto* self = static_cast<WorkerRig*>(t);
                    auto it = self->folders.find(folder);
                    if (it == self->folders.end()) return 0;
                    *files = it->second.first;
                    *subfolders = it->second.second;
                    return 1;
                },
            .folderError = [](void* t, const char*, const char* caption) {
                static_cast<WorkerRig*>(t)->errors.push_back(caption);
            },
            .takeTagReads = nullptr,
        };
        state = {.generation = &generation, .outbox = &outbox, .pending = nullptr};
    }
    ~WorkerRig() {
        for (Note& n : notes) discardPlaylistNote(n.message, n.wParam, n.lParam);
        for (; next < queue.size(); ++next)
            discardWorkerMessage(queue[next].message, queue[next].wParam, queue[next].lParam);
        finishWorker(&state);
    }
    TrackRecord* read(const std::string& name, int32_t g) {
        TrackRecord* r = createTrack(("/nonexistent/" + name).c_str());
        queue.push_back({PLWORK_READ, static_cast<uintptr_t>(g), reinterpret_cast<intptr_t>(r)});
        return r;
    }
    void post(uint32_t message, int32_t g = 0, TrackRecord* r = nullptr) {
        queue.push_back({message, static_cast<uintptr_t>(g), reinterpret_cast<intptr_t>(r)});
    }
    // Runs until the queue is empty or a command ends the thread; 0 in the latter case.
    int run() {
        while (next < queue.size()) {
            Note n = queue[next++];
            if (!handleWorkerMessage(&state, n.message, n.wParam, n.lParam)) return 0;
        }
        return 1;
    }
    std::vector<int> batchSizes() const {
        std::vector<int> sizes;
        for (const Note& n : notes)
            if (n.message == PLNOTE_BATCH) sizes.push_back(reinterpret_cast<TrackBatch*>(n.wParam)->count);
        return sizes;
    }
};

class WorkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::quietSettings();
        settings().ReadID3tag = 1;
        settings().WorkOutTrackLengths = 1;
    }
};

TEST_F(WorkerTest, QueuedReadsComeBackInOrderInFullBatchesWhileMoreWait) {
    struct Row {
        int reads;
        std::vector<int> sizes;
    };
    const Row rows[] = {
        {1, {1}},
        {32, {32}},
        {100, {32, 32, 32, 4}},
        {65, {32, 32, 1}},
    };
    for (const Row& row : rows) {
        WorkerRig rig;
        std::vector<TrackRecord*> queued;
        for (int i = 0; i < row.reads; ++i) queued.push_back(rig.read(std::to_string(i) + ".mp3", 0));
        EXPECT_EQ(rig.run(), 1);
        EXPECT_EQ(rig.batchSizes(), row.sizes) << row.reads << " reads";
        std::vector<TrackRecord*> back;
        for (const Note& n : rig.notes) {
            auto* batch = reinterpret_cast<TrackBatch*>(n.wParam);
            for (int i = 0; i < batch->count; ++i) {
                back.push_back(batch->records[i]);
                EXPECT_EQ(batch->generations[i], 0);
            }
        }
        EXPECT_EQ(back, queued);
        EXPECT_EQ(rig.state.pending, nullptr);
    }
}

// A read that arrives while nothing else waits goes back at once, alone.
TEST_F(WorkerTest, ReadWithNothingWaitingIsPostedAtOnce) {
    WorkerRig rig;
    rig.read("a.mp3", 0);
    rig.run();
    rig.read("b.mp3", 0);
    rig.run();
    EXPECT_EQ(rig.batchSizes(), (std::vector<int>{1, 1}));
}

// Reads of an older generation are destroyed unread; the rest still come back.
TEST_F(WorkerTest, StaleReadsAreDestroyed) {
    WorkerRig rig;
    rig.generation = 3;
    for (int i = 0; i < 50; ++i) rig.read(std::to_string(i) + ".mp3", 2);
    TrackRecord* fresh = rig.read("new.mp3", 3);
    rig.run();
    ASSERT_EQ(rig.batchSizes(), (std::vector<int>{1}));
    EXPECT_EQ(reinterpret_cast<TrackBatch*>(rig.notes[0].wParam)->records[0], fresh);
}

TEST_F(WorkerTest, ActivateFlushesThePendingBatchFirstAndChecksTheGeneration) {
    struct Row {
        int32_t activateGeneration;
        std::vector<uint32_t> notes;
    };
    const Row rows[] = {
        {0, {PLNOTE_BATCH, PLNOTE_ACTIVATE, PLNOTE_BATCH}},
        {7, {PLNOTE_BATCH, PLNOTE_BATCH}},  // stale: no activation, the batch still goes
    };
    for (const Row& row : rows) {
        WorkerRig rig;
        // The read of b waits behind the activation, so a's batch is still pending then.
        TrackRecord* a = rig.read("a.mp3", 0);
        rig.post(PLWORK_ACTIVATE, row.activateGeneration, a);
        rig.read("b.mp3", 0);
        rig.run();
        std::vector<uint32_t> kinds;
        for (const Note& n : rig.notes) kinds.push_back(n.message);
        EXPECT_EQ(kinds, row.notes);
        EXPECT_EQ(reinterpret_cast<TrackBatch*>(rig.notes[0].wParam)->records[0], a);
        if (kinds.size() == 3) {
            EXPECT_EQ(rig.notes[1].wParam, reinterpret_cast<uintptr_t>(a));
        }
    }
}

TEST_F(WorkerTest, ShuffleIsAnsweredAfterTheBatchesBeforeIt) {
    WorkerRig rig;
    for (int i = 0; i < 40; ++i) rig.read(std::to_string(i) + ".mp3", 0);
    rig.post(PLWORK_SHUFFLE);
    rig.run();
    ASSERT_EQ(rig.notes.size(), 3u);
    EXPECT_EQ(rig.notes[2].message, PLNOTE_SHUFFLE);
}

// Quit with a batch pending and a read still queued behind it: all of it is destroyed
// (the rig's destructor plays the thread's exit). A stray message before it ends nothing.
TEST_F(WorkerTest, QuitFreesPendingAndQueuedRecords) {
    WorkerRig rig;
    for (int i = 0; i < 10; ++i) rig.read(std::to_string(i) + ".mp3", 0);
    rig.post(0x0400);
    rig.post(PLWORK_QUIT);
    rig.read("late.mp3", 0);
    EXPECT_EQ(rig.run(), 0);
    ASSERT_NE(rig.state.pending, nullptr);
    EXPECT_EQ(rig.state.pending->count, 10);
    EXPECT_TRUE(rig.notes.empty());
}

// A receiver that refuses the batch (shutting down) leaves it to the worker to destroy.
TEST_F(WorkerTest, RefusedBatchIsDestroyed) {
    WorkerRig rig;
    rig.refuse = 1;
    rig.read("a.mp3", 0);
    rig.run();
    EXPECT_TRUE(rig.notes.empty());
    EXPECT_EQ(rig.state.pending, nullptr);
}

// The user-interface side: batches are appended, an activation only takes a record that is
// still in the list under the current generation.
TEST_F(WorkerTest, NotesReachThePlaylist) {
    settings().ReadID3tag = 0;
    test::PlaylistRig rig;
    TrackBatch* batch = createTrackBatch();
    for (const char* name : {"/m/a.mp3", "/m/b.mp3", "/m/a.mp3"}) {
        batch->records[batch->count] = createTrack(name);
        batch->generations[batch->count++] = 0;
    }
    settings().Fileonce = 1;
    TrackRecord* kept = batch->records[1];
    EXPECT_EQ(dispatchPlaylistNote(rig.pl, PLNOTE_BATCH, reinterpret_cast<uintptr_t>(batch), 0), 1);
    EXPECT_EQ(trackCount(rig.pl), 2u);
    TrackRecord* outsider = createTrack("/m/c.mp3");
    EXPECT_EQ(dispatchPlaylistNote(rig.pl, PLNOTE_ACTIVATE, reinterpret_cast<uintptr_t>(outsider), 0), 1);
    EXPECT_EQ(rig.pl->active, nullptr);
    destroyTrack(outsider);
    EXPECT_EQ(dispatchPlaylistNote(rig.pl, PLNOTE_ACTIVATE, reinterpret_cast<uintptr_t>(kept), 5), 1);
    EXPECT_EQ(rig.pl->active, nullptr) << "stale generation";
    EXPECT_EQ(dispatchPlaylistNote(rig.pl, PLNOTE_ACTIVATE, reinterpret_cast<uintptr_t>(kept), 0), 1);
    EXPECT_EQ(rig.pl->active, kept);
    EXPECT_EQ(dispatchPlaylistNote(rig.pl, PLNOTE_SHUFFLE, 0, 0), 1);
    EXPECT_EQ(dispatchPlaylistNote(rig.pl, 0x8001, 0, 0), 0);
}

}  // namespace
}  // namespace quorbel
