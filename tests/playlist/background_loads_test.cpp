// Loads and selection reads that run on the worker: a playlist's entries and a folder's
// tree come back in the order a load on the calling thread would add them, the first
// record alone and then the note that it is in; a cleared list stops a load; tags read on
// a copy reach their record only while it is listed and unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "playlist/playlist_worker.h"
#include "playlist_fakes.h"
#include "tags/tag_dispatch.h"

namespace quorbel {
namespace {

struct Note {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// The worker's side: one load run through handleWorkerMessage, its notes kept in order.
struct LoadRig {
    std::atomic<int32_t> generation{0};
    std::vector<Note> notes;
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> folders;
    std::vector<std::string> errors;
    test::FakeEngine engine;
    WorkerOutbox outbox{};
    WorkerState state{};

    LoadRig() {
        outbox = {
            .target = this,
            .post =
                [](void* t, uint32_t note, uintptr_t w, intptr_t l) {
                    static_cast<LoadRig*>(t)->notes.push_back({note, w, l});
                    return 1;
                },
            .readsWaiting = [](void*) { return 0; },
            .listFolder =
                [](void* t, const std::string& folder, std::vector<std::string>* files,
                   std::vector<std::string>* subfolders) {
                    auto* self = static_cast<LoadRig*>(t);
                    auto it = self->folders.find(folder);
                    if (it == self->folders.end()) return 0;
                    *files = it->second.first;
                    *subfolders = it->second.second;
                    return 1;
                },
            .folderError = [](void* t, const char*, const char* caption) {
                static_cast<LoadRig*>(t)->errors.push_back(caption);
            },
            .takeTagReads = nullptr,
        };
        state = {.generation = &generation, .outbox = &outbox, .pending = nullptr};
    }
    ~LoadRig() {
        for (Note& n : notes) discardPlaylistNote(n.message, n.wParam, n.lParam);
        finishWorker(&state);
    }
    void run(int32_t kind, const std::string& path, const std::string& text, const char* lastSong = nullptr,
             int32_t jobGeneration = 0) {
        auto* job = new LoadJob{};
        job->kind = kind;
        job->generation = jobGeneration;
        job->path = path;
        job->text = text;
        job->findLastSong = lastSong != nullptr;
        if (lastSong) job->lastSong = lastSong;
        job->engine = &engine.link;
        EXPECT_EQ(handleWorkerMessage(&state, PLWORK_LOAD, 0, reinterpret_cast<intptr_t>(job)), 1);
    }
    // "B1 L0 B32 A:x.mp3 ..." : batches by size, PLNOTE_LOADED by its flag, activations by name.
    std::string shape() const {
        std::string out;
        for (const Note& n : notes) {
            if (!out.empty()) out += ' ';
            if (n.message == PLNOTE_BATCH) out += "B" + std::to_string(reinterpret_cast<TrackBatch*>(n.wParam)->count);
            if (n.message == PLNOTE_LOADED) out += "L" + std::to_string(n.wParam);
            if (n.message == PLNOTE_SHUFFLE) out += "S";
            if (n.message == PLNOTE_ACTIVATE) out += "A:" + test::baseName(reinterpret_cast<TrackRecord*>(n.wParam)->path);
        }
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Note& n : notes)
            if (n.message == PLNOTE_BATCH) {
                auto* b = reinterpret_cast<TrackBatch*>(n.wParam);
                for (int i = 0; i < b->count; ++i) out.push_back(test::baseName(b->records[i]->path));
            }
        return out;
    }
};

std::string lines(int count, int from = 0) {
    std::string text;
    for (int i = from; i < from + count; ++i) text += "t" + std::to_string(i) + ".mp3\r\n";
    return text;
}

class BackgroundLoadTest : public ::testing::Test {
  protected:
    void SetUp() override { test::quietSettings(); }
};

TEST_F(BackgroundLoadTest, PlaylistTextComesBackInOrderFirstRecordAloneThenItsNote) {
    LoadRig rig;
    // A comment, a nested playlist and an unplayable name add nothing, as addFile takes them.
    rig.run(kLoadPlaylistText, "/lists/default.m3u", "#EXTM3U\r\nnested.m3u\r\nnotes.txt\r\n" + lines(70));
    EXPECT_EQ(rig.shape(), "B1 L0 B32 B32 B5");
    std::vector<std::string> expected;
    for (int i = 0; i < 70; ++i) expected.push_back("t" + std::to_string(i) + ".mp3");
    EXPECT_EQ(rig.names(), expected);
}

TEST_F(BackgroundLoadTest, TheLastSongsActivationFollowsItsBatchAndTheNoteSaysWhetherItIsToCome) {
    struct Row {
        const char* lastSong;
        const char* shape;
    };
    const Row rows[] = {
        // Further down the list: the note says it will come, and it comes after its batch.
        {"/lists/t40.mp3", "B1 L1 B32 B8 A:t40.mp3 B9"},
        // The first record: activated before the note, which then has nothing to promise.
        {"/lists/t0.mp3", "B1 A:t0.mp3 L0 B32 B17"},
        // In another letter case, as addFile compares it.
        {"/LISTS/T40.MP3", "B1 L1 B32 B8 A:t40.mp3 B9"},
        {"/lists/absent.mp3", "B1 L0 B32 B17"},
    };
    for (const Row& row : rows) {
        LoadRig rig;
        rig.run(kLoadPlaylistText, "/lists/default.m3u", lines(50), row.lastSong);
        EXPECT_EQ(rig.shape(), row.shape) << row.lastSong;
    }
}

TEST_F(BackgroundLoadTest, ALoadOfAnOlderGenerationAddsNothingButStillSaysItIsDone) {
    LoadRig rig;
    rig.generation = 1;  // the list was cleared after the load was queued
    rig.run(kLoadPlaylistText, "/lists/default.m3u", lines(100), nullptr, 0);
    EXPECT_EQ(rig.shape(), "L0");
}

TEST_F(BackgroundLoadTest, FolderTreeGivesFilesThenPlaylistsEntriesThenSubfoldersAndReportsFailedScans) {
    const std::string top = "/music";
    const std::string list = "quorbel-load-test.m3u";  // in the current folder, on either system
    {
        std::FILE* f = std::fopen(list.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("x.mp3\r\n", f);
        std::fclose(f);
    }
    settings().Shuffle = 1;  // each playlist found asks for its shuffle after its entries
    LoadRig rig;
    rig.folders[top] = {{top + "/1.mp3", top + "/2.mp3", list, top + "/notes.txt"}, {top + "/Sub", top + "/Gone"}};
    rig.folders[top + "/Sub"] = {{top + "/Sub/3.ogg"}, {}};
    rig.run(kLoadFolder, top + "\\", "");
    std::remove(list.c_str());
    EXPECT_EQ(rig.names(), (std::vector<std::string>{"1.mp3", "2.mp3", "x.mp3", "3.ogg"}));
    EXPECT_EQ(rig.shape(), "B1 L0 B2 S B1");
    EXPECT_EQ(rig.errors, (std::vector<std::string>{top + "/Gone\\"}));
}

// --- selection reads ---------------------------------------------------------------------

// Holds the blocks the model hands over, as a worker that has not answered yet.
struct TagWorker {
    std::vector<TagReadBlock*> blocks;
    PlaylistWorker link{};
    TagWorker() {
        link = {
            .worker = this,
            .queueRead = [](void*, TrackRecord*, int32_t) { return 0; },
            .queueActivate = [](void*, TrackRecord*, int32_t) {},
            .queueShuffle = [](void*) { return 0; },
            .stop =
                [](void* w) {
                    for (TagReadBlock* b : static_cast<TagWorker*>(w)->blocks) destroyTagReadBlock(b);
                    static_cast<TagWorker*>(w)->blocks.clear();
                },
            .queueLoad = nullptr,
            .queueTagReads =
                [](void* w, TagReadBlock* block) {
                    static_cast<TagWorker*>(w)->blocks.push_back(block);
                    return 1;
                },
        };
    }
    ~TagWorker() {
        for (TagReadBlock* b : blocks) destroyTagReadBlock(b);
    }
    // Reads every copy held and hands the blocks back, oldest first.
    void answer(Playlist* pl) {
        while (!blocks.empty()) {
            TagReadBlock* b = blocks.front();
            blocks.erase(blocks.begin());
            for (int i = 0; i < b->count; ++i) readTrackTags(b->copies[i]);
            receiveTagReads(pl, b);
        }
    }
};

// An MP3 name with an ID3v1 tag whose title is given, removed again at the end.
struct TaggedFile {
    std::string path;
    explicit TaggedFile(const char* title) {
        static int n = 0;
        path = "quorbel-tag-read-" + std::to_string(++n) + ".mp3";
        unsigned char tag[128] = {'T', 'A', 'G'};
        std::memcpy(tag + 3, title, std::strlen(title));
        tag[127] = 255;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(tag, 1, sizeof tag, f);
            std::fclose(f);
        }
    }
    ~TaggedFile() { std::remove(path.c_str()); }
};

class SelectionReadTest : public ::testing::Test {
  protected:
    test::PlaylistRig rig;
    TagWorker worker;
    void SetUp() override {
        test::quietSettings();
        settings().ReadSelID3tag = 1;
        setPlaylistWorker(rig.pl, &worker.link);
    }
    void TearDown() override { setPlaylistWorker(rig.pl, nullptr); }
    TrackRecord* add(const std::string& path) {
        addFile(rig.pl, path.c_str(), nullptr);
        return rig.pl->tail;
    }
};

TEST_F(SelectionReadTest, TheRecordKeepsItsTagsUntilTheCopyComesBackThenTakesWhatTheFileHas) {
    TaggedFile file("From the tag");
    TrackRecord* r = add(file.path);
    ASSERT_TRUE(r);
    const int titlesBefore = rig.view.titles;
    setActive(rig.pl, r);
    ASSERT_TRUE(r->title);
    EXPECT_STRNE(r->title, "From the tag") << "read on this thread";
    ASSERT_EQ(worker.blocks.size(), 1u);
    worker.answer(rig.pl);
    EXPECT_STREQ(r->title, "From the tag");
    EXPECT_EQ(r->tagSource, kTagsFromId3v1);
    EXPECT_GT(rig.view.titles, titlesBefore + 1) << "the player's title follows the active record's new title";
    readTagsSoon(rig.pl, r);
    EXPECT_TRUE(worker.blocks.empty()) << "tags once read are not read again";
}

TEST_F(SelectionReadTest, ACopyComingBackAfterItsRecordChangedOrLeftIsDropped) {
    TaggedFile a("A"), b("B"), c("C");
    TrackRecord* edited = add(a.path);
    TrackRecord* removed = add(b.path);
    TrackRecord* kept = add(c.path);
    for (TrackRecord* r : {edited, removed, kept}) readTagsSoon(rig.pl, r);
    readTagsSoon(rig.pl, kept);  // asked twice: read once
    // The first two go at once, one each; the third waits for a block to come back.
    ASSERT_EQ(worker.blocks.size(), 2u);
    EXPECT_EQ(worker.blocks[0]->count + worker.blocks[1]->count, 2);
    setTitle(edited, "Typed in");
    removeTrack(rig.pl, removed);  // destroyed: its copy must find nobody
    worker.answer(rig.pl);
    EXPECT_STREQ(edited->title, "Typed in");
    EXPECT_STREQ(kept->title, "C");
}

TEST_F(SelectionReadTest, ManyRowsGoOutAFewBlocksAtATimeAndAClearDropsTheRest) {
    std::vector<TrackRecord*> records;
    for (int i = 0; i < 1000; ++i) records.push_back(add("/absent/quorbel/" + std::to_string(i) + ".mp3"));
    for (TrackRecord* r : records) readTagsSoon(rig.pl, r);
    EXPECT_EQ(worker.blocks.size(), 2u) << "copies are made as the worker gets through them";
    TagReadBlock* first = worker.blocks[0];
    worker.blocks.erase(worker.blocks.begin());
    receiveTagReads(rig.pl, first);
    EXPECT_EQ(worker.blocks.size(), 2u);
    clearPlaylist(rig.pl);
    worker.answer(rig.pl);
    EXPECT_TRUE(worker.blocks.empty());
}

TEST_F(SelectionReadTest, PlayingWaitsForQueuedLoadsFirstTracks) {
    add("/absent/a.mp3");
    rig.pl->loadsOut = 1;
    playWhenLoaded(rig.pl);
    EXPECT_EQ(rig.engine.log, "");
    loadArrived(rig.pl, 0);
    EXPECT_EQ(rig.engine.log, "STOP OPEN:a.mp3 PLAY");
}

}  // namespace
}  // namespace quorbel
