// The worker thread on its own message queue, and a message-only window of the
// user-interface thread that receives its notes. A window, not the thread queue: menus,
// window drags, message boxes and modal dialogs run loops that drop thread messages, and
// a dropped batch would lose the user's tracks.
//
// The notes of a long load come faster than the list can take them, and posted messages
// are handed out before input and painting: handled as they come, they would keep the
// user's clicks waiting until the load ends. So they wait in a queue of their own, taken
// in slices of a few tens of milliseconds from a timer, which comes after input and paint.
#include "playlist/playlist_worker_win.h"

#include <windows.h>

#include <atomic>
#include <deque>

#include "base/thread_name_win.h"
#include "base/win_handle.h"
#include "playlist/add_files.h"
#include "playlist/playlist_worker.h"

namespace quorbel {

namespace {

struct Note {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline constexpr UINT_PTR kDrainTimer = 1;
inline constexpr UINT kDrainPeriodMs = USER_TIMER_MINIMUM;
inline constexpr double kDrainSliceMs = 30;

struct WorkerThread {
    Playlist* playlist;
    HWND notes;
    std::deque<Note> waiting;  // notes not yet handled, in the order they came
    bool draining;
    bool timerSet;
    std::atomic<int> tagBlocks;  // PLWORK_TAGS posted and not yet taken
    UniqueThread thread;
    DWORD threadId;
    HANDLE ready;
    std::atomic<int> stopping;
    WorkerOutbox outbox;
    WorkerState state;
    PlaylistWorker link;
};

WorkerThread* self(void* worker) {
    return static_cast<WorkerThread*>(worker);
}

// --- the notes window (user-interface thread) -------------------------------------------

LRESULT onNcCreate(HWND window, LPARAM lParam) {
    auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcA(window, WM_NCCREATE, 0, lParam);
}

double nowMs() {
    static const double perMs = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / perMs;
}

bool userWaits(UINT kinds) { return HIWORD(GetQueueStatus(kinds)) != 0; }

void setDrainTimer(WorkerThread* w, bool on) {
    if (on == w->timerSet) return;
    w->timerSet = on;
    if (on)
        SetTimer(w->notes, kDrainTimer, kDrainPeriodMs, nullptr);
    else
        KillTimer(w->notes, kDrainTimer);
}

// Handles waiting notes for one slice, or until input arrives. A box shown by a handler
// runs its own loop, which may bring the timer here again: that tick leaves it be.
void drain(WorkerThread* w) {
    if (w->draining) return;
    w->draining = true;
    const double start = nowMs();
    while (!w->waiting.empty()) {
        const Note n = w->waiting.front();
        w->waiting.pop_front();
        dispatchPlaylistNote(w->playlist, n.message, n.wParam, n.lParam);
        if (nowMs() - start >= kDrainSliceMs || userWaits(QS_INPUT)) break;
    }
    w->draining = false;
    setDrainTimer(w, !w->waiting.empty());
}

void takeNote(WorkerThread* w, UINT message, WPARAM wParam, LPARAM lParam) {
    w->waiting.push_back(Note{message, wParam, lParam});
    // Alone and with nothing else to do, a note is handled at once: one added file shows
    // without a timer's delay.
    if (!w->timerSet && !w->draining && w->waiting.size() == 1 && !userWaits(QS_INPUT | QS_PAINT))
        drain(w);
    else
        setDrainTimer(w, true);
}

LRESULT CALLBACK notesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) return onNcCreate(window, lParam);
    auto* w = reinterpret_cast<WorkerThread*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!w) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case PLNOTE_BATCH:
    case PLNOTE_SHUFFLE:
    case PLNOTE_ACTIVATE:
    case PLNOTE_LOADED:
        takeNote(w, message, wParam, lParam);
        return 0;
    case PLNOTE_TAGS:  // a few records of the list; nothing waits on its order
        dispatchPlaylistNote(w->playlist, message, wParam, lParam);
        return 0;
    case WM_TIMER:
        if (wParam == kDrainTimer) drain(w);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool registerNotesClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = notesProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kPlaylistNotesClass;
    return RegisterClassExA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// --- the worker's outbox (worker thread) ------------------------------------------------

// A full queue refuses posts; the user-interface thread empties it soon, unless it is
// stopping us, in which case the batch is ours to destroy.
int postNote(void* target, uint32_t note, uintptr_t wParam, intptr_t lParam) {
    WorkerThread* w = self(target);
    while (!PostMessageA(w->notes, note, wParam, lParam)) {
        if (w->stopping.load() || !IsWindow(w->notes)) return 0;
        Sleep(1);
    }
    return 1;
}

int readsWaiting(void*) {
    MSG m;
    return PeekMessageA(&m, nullptr, PLWORK_READ, PLWORK_READ, PM_NOREMOVE);
}

int listFolder(void*, const std::string& folder, std::vector<std::string>* files, std::vector<std::string>* folders) {
    return listFolderEntries(folder, files, folders);
}

void folderError(void*, const char* text, const char* caption) { showFolderError(text, caption); }

TagReadBlock* takeTagReads(void* target) {
    WorkerThread* w = self(target);
    if (w->tagBlocks.load() == 0) return nullptr;  // no round trip to the queue for nothing
    MSG m;
    if (!PeekMessageA(&m, nullptr, PLWORK_TAGS, PLWORK_TAGS, PM_REMOVE)) return nullptr;
    w->tagBlocks.fetch_sub(1);
    return reinterpret_cast<TagReadBlock*>(m.lParam);
}

// --- the thread ------------------------------------------------------------------------

DWORD WINAPI workerMain(void* parameter) {
    WorkerThread* w = self(parameter);
    nameThisThread(L"quorbel_worker");
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue before anyone posts
    SetEvent(w->ready);
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        if (m.message == PLWORK_TAGS) w->tagBlocks.fetch_sub(1);
        if (!handleWorkerMessage(&w->state, m.message, m.wParam, m.lParam)) break;
    }
    finishWorker(&w->state);
    // Nothing is posted after PLWORK_QUIT, but a quit for another reason may leave reads.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) discardWorkerMessage(m.message, m.wParam, m.lParam);
    return 0;
}

// --- the playlist's link (user-interface thread) ---------------------------------------

int queueRead(void* worker, TrackRecord* r, int32_t generation) {
    return PostThreadMessageA(self(worker)->threadId, PLWORK_READ, static_cast<WPARAM>(generation),
                              reinterpret_cast<LPARAM>(r)) != 0;
}

void queueActivate(void* worker, TrackRecord* r, int32_t generation) {
    PostThreadMessageA(self(worker)->threadId, PLWORK_ACTIVATE, static_cast<WPARAM>(generation),
                       reinterpret_cast<LPARAM>(r));
}

int queueShuffle(void* worker) {
    return PostThreadMessageA(self(worker)->threadId, PLWORK_SHUFFLE, 0, 0) != 0;
}

int queueLoad(void* worker, LoadJob* job) {
    return PostThreadMessageA(self(worker)->threadId, PLWORK_LOAD, 0, reinterpret_cast<LPARAM>(job)) != 0;
}

int queueTagReads(void* worker, TagReadBlock* block) {
    WorkerThread* w = self(worker);
    w->tagBlocks.fetch_add(1);
    if (PostThreadMessageA(w->threadId, PLWORK_TAGS, 0, reinterpret_cast<LPARAM>(block))) return 1;
    w->tagBlocks.fetch_sub(1);
    return 0;
}

void stop(void* worker) {
    WorkerThread* w = self(worker);
    w->stopping.store(1);
    // The queue may be full for a moment; the reads ahead of the quit are stale by now
    // (the playlist moved its generation on), so they are destroyed without being read.
    while (!PostThreadMessageA(w->threadId, PLWORK_QUIT, 0, 0) &&
           WaitForSingleObject(w->thread.get(), 1) == WAIT_TIMEOUT) {
    }
    WaitForSingleObject(w->thread.get(), INFINITE);
    MSG m;
    while (PeekMessageA(&m, w->notes, PLNOTE_BATCH, PLNOTE_TAGS, PM_REMOVE))
        discardPlaylistNote(m.message, m.wParam, m.lParam);
    for (const Note& n : w->waiting) discardPlaylistNote(n.message, n.wParam, n.lParam);
    w->waiting.clear();
    setDrainTimer(w, false);
    DestroyWindow(w->notes);
    setPlaylistWorker(w->playlist, nullptr);
    delete w;
}

}  // namespace

int startPlaylistWorker(Playlist* pl) {
    if (!registerNotesClass()) return 0;
    auto* w = new WorkerThread{};
    w->playlist = pl;
    w->outbox = {
        .target = w,
        .post = postNote,
        .readsWaiting = readsWaiting,
        .listFolder = listFolder,
        .folderError = folderError,
        .takeTagReads = takeTagReads,
    };
    w->state = {.generation = &pl->generation, .outbox = &w->outbox, .pending = nullptr};
    w->link = {
        .worker = w,
        .queueRead = queueRead,
        .queueActivate = queueActivate,
        .queueShuffle = queueShuffle,
        .stop = stop,
        .queueLoad = queueLoad,
        .queueTagReads = queueTagReads,
    };
    w->notes = CreateWindowExA(0, kPlaylistNotesClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleA(nullptr), w);
    UniqueEvent ready(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    w->ready = ready.get();
    if (w->notes && ready) w->thread.reset(CreateThread(nullptr, 0, workerMain, w, 0, &w->threadId));
    if (!w->thread) {
        if (w->notes) DestroyWindow(w->notes);
        delete w;
        return 0;
    }
    WaitForSingleObject(w->ready, INFINITE);
    w->ready = nullptr;
    setPlaylistWorker(pl, &w->link);
    return 1;
}

}  // namespace quorbel
