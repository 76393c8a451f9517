// The worker thread under Wine: records added on this thread come back through the notes
// window in order and in batches, also while a message box runs its own loop; a clear or
// a shutdown in the middle of a load leaves nothing behind.
#include "playlist/playlist_worker_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "playlist/playlist_worker.h"
#include "playlist_fakes.h"

namespace quorbel {
namespace {

// Not a speed target: only what ends a hung test.
constexpr DWORD kHangGuardMs = 60000;

std::string trackPath(const char* stem, int i) {
    char path[64];
    std::snprintf(path, sizeof path, "C:\\worker-test\\%s%05d.mp3", stem, i);
    return path;
}

void pumpPending() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

template <class Done>
bool pumpUntil(Done done) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > kHangGuardMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        pumpPending();
    }
    return true;
}

// Live blocks of a record's size on the process's heaps, where the C runtime allocates
// records: the count of live records, give or take blocks that stay put meanwhile.
size_t liveRecordBlocks() {
    HANDLE heaps[64];
    DWORD n = GetProcessHeaps(64, heaps);
    size_t count = 0;
    for (DWORD i = 0; i < n && i < 64; ++i) {
        HeapLock(heaps[i]);
        PROCESS_HEAP_ENTRY e{};
        while (HeapWalk(heaps[i], &e))
            if ((e.wFlags & PROCESS_HEAP_ENTRY_BUSY) && e.cbData == sizeof(TrackRecord)) ++count;
        HeapUnlock(heaps[i]);
    }
    return count;
}

// Rows as the list view would keep them, the size of every batch, and whether the active
// record was in the list when it became active.
struct BatchView : test::FakeView {
    std::vector<int> batches;
    size_t rowsAtBegin = 0;
    int activatedInList = -1;

    BatchView() {
        link.beginUpdate = [](void* v) {
            auto* self = static_cast<BatchView*>(static_cast<test::FakeView*>(v));
            if (self->depth++ == 0) self->rowsAtBegin = self->rows.size();
        };
        link.endUpdate = [](void* v) {
            auto* self = static_cast<BatchView*>(static_cast<test::FakeView*>(v));
            if (--self->depth == 0)
                self->batches.push_back(static_cast<int>(self->rows.size() - self->rowsAtBegin));
        };
        link.titleChanged = [](void* v, const TrackRecord* r) {
            auto* self = static_cast<BatchView*>(static_cast<test::FakeView*>(v));
            self->activatedInList = r && r->row >= 0 && static_cast<size_t>(r->row) < self->rows.size() &&
                                    self->rows[r->row] == r;
        };
    }
};

class WorkerThreadTest : public ::testing::Test {
  public:
    test::FakeEngine engine;
    BatchView view;
    Playlist* pl = nullptr;

    void SetUp() override {
        test::quietSettings();
        settings().ReadID3tag = 1;
        settings().BackgroundReadID3 = 1;
        settings().WorkOutTrackLengths = 1;
        pl = createPlaylist();
        setPlaylistEngine(pl, &engine.link);
        setPlaylistView(pl, &view.link);
        ASSERT_EQ(startPlaylistWorker(pl), 1);
    }
    void TearDown() override {
        if (pl) destroyPlaylist(pl);
    }
    void add(const char* stem, int count) {
        for (int i = 0; i < count; ++i) addFile(pl, trackPath(stem, i).c_str(), nullptr);
    }
    std::vector<std::string> listPaths() const {
        std::vector<std::string> paths;
        for (TrackRecord* r = pl->head; r; r = r->next) paths.push_back(r->path);
        return paths;
    }
    bool allBatchesFit() const {
        for (int n : view.batches)
            if (n < 1 || n > kBatchRecords) return false;
        return true;
    }
    // The last addFile also asks for an activation; its note comes after every batch.
    void addWithSentinel(const char* stem, int count) {
        std::string last = trackPath(stem, count - 1);
        std::snprintf(settings().RememberLastSong, kPathChars, "%s", last.c_str());
        pl->findLastSong = 1;
        add(stem, count);
        pl->findLastSong = 0;
    }
    bool sentinelArrived(const char* stem, int count) const {
        return pl->active && trackPath(stem, count - 1) == pl->active->path;
    }
};

TEST_F(WorkerThreadTest, FiveHundredFilesArriveInListOrderInBatchesOfAtMost32) {
    add("t", 500);
    ASSERT_TRUE(pumpUntil([&] { return trackCount(pl) == 500; }));
    std::vector<std::string> expected;
    for (int i = 0; i < 500; ++i) expected.push_back(trackPath("t", i));
    EXPECT_EQ(listPaths(), expected);
    EXPECT_TRUE(allBatchesFit());
    int sum = 0;
    for (int n : view.batches) sum += n;
    EXPECT_EQ(sum, 500);
    ASSERT_EQ(view.rows.size(), 500u);
    EXPECT_EQ(view.rows[499]->title, std::string("t00499"));
}

TEST_F(WorkerThreadTest, SingleFileArrivesAloneAndAtOnce) {
    add("one", 1);
    ASSERT_TRUE(pumpUntil([&] { return trackCount(pl) == 1; }));
    EXPECT_EQ(view.batches, std::vector<int>{1});
}

TEST_F(WorkerThreadTest, ClearDuringALargeLoadKeepsOnlyTheNewGeneration) {
    size_t before = liveRecordBlocks();
    add("old", 3000);
    ASSERT_TRUE(pumpUntil([&] { return trackCount(pl) >= 32; }));
    clearPlaylist(pl);
    addWithSentinel("new", 10);
    ASSERT_TRUE(pumpUntil([&] { return sentinelArrived("new", 10); }));
    pumpPending();
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.push_back(trackPath("new", i));
    EXPECT_EQ(listPaths(), expected);
    EXPECT_EQ(view.rows.size(), 10u);
    EXPECT_EQ(liveRecordBlocks(), before + 10) << "every old record was destroyed";
}

TEST_F(WorkerThreadTest, ActivationComesAfterTheRecordWasAppended) {
    std::string wanted = trackPath("a", 150);
    std::snprintf(settings().RememberLastSong, kPathChars, "%s", wanted.c_str());
    pl->findLastSong = 1;
    add("a", 200);
    pl->findLastSong = 0;
    ASSERT_TRUE(pumpUntil([&] { return trackCount(pl) == 200 && pl->active; }));
    EXPECT_EQ(pl->active->path, wanted);
    EXPECT_EQ(view.activatedInList, 1);
}

// This process's notes window: a player running beside the tests has one of its own.
HWND ownNotesWindow() {
    for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, kPlaylistNotesClass, nullptr); w;
         w = FindWindowExA(HWND_MESSAGE, w, kPlaylistNotesClass, nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process == GetCurrentProcessId()) return w;
    }
    return nullptr;
}

TEST_F(WorkerThreadTest, ShutdownDuringALoadEndsAndLeavesNoNotesBehind) {
    size_t before = liveRecordBlocks();
    add("s", 5000);
    ASSERT_GE(liveRecordBlocks(), before + 4000) << "the count must see the queued records";
    ASSERT_TRUE(pumpUntil([&] { return trackCount(pl) >= 1; }));
    Sleep(50);  // let batches pile up in this thread's queue unhandled
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    destroyPlaylist(pl);
    QueryPerformanceCounter(&t1);
    pl = nullptr;
    std::printf("shutdown in the middle of a load: %lld ms\n",
                static_cast<long long>((t1.QuadPart - t0.QuadPart) * 1000 / f.QuadPart));
    EXPECT_EQ(liveRecordBlocks(), before);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, PLNOTE_BATCH, PLNOTE_ACTIVATE, PM_NOREMOVE));
    EXPECT_EQ(ownNotesWindow(), nullptr);
}

// A message box's loop dispatches window messages but drops thread messages; the batches
// must arrive all the same. The box's timer adds the files and closes it once all are in.
struct ModalRun {
    WorkerThreadTest* test;
    int ticks = 0;
    int closedEarly = 0;
};
ModalRun* modalRun = nullptr;

BOOL CALLBACK closeBox(HWND window, LPARAM) {
    char cls[16];
    if (GetClassNameA(window, cls, sizeof cls) && std::string(cls) == "#32770")
        PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

TEST_F(WorkerThreadTest, FilesAddedWhileAMessageBoxRunsItsLoopAllArrive) {
    ModalRun run{this};
    modalRun = &run;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        ModalRun* r = modalRun;
        if (r->ticks++ == 0) r->test->add("m", 300);
        bool done = trackCount(r->test->pl) == 300;
        if (!done && r->ticks * 20 < static_cast<int>(kHangGuardMs)) return;
        r->closedEarly = !done;
        EnumThreadWindows(GetCurrentThreadId(), closeBox, 0);
    });
    ASSERT_NE(timer, 0u);
    MessageBoxA(nullptr, "Adding files", "Worker test", MB_OK);
    KillTimer(nullptr, timer);
    modalRun = nullptr;
    EXPECT_GT(run.ticks, 1);
    EXPECT_EQ(run.closedEarly, 0);
    EXPECT_EQ(trackCount(pl), 300u);
    EXPECT_TRUE(allBatchesFit());
}

}  // namespace
}  // namespace quorbel
