// The worker thread on its own message queue, and a message-only window of the
// user-interface thread that receives its notes. A window, not the thread queue: menus,
// window drags, message boxes and modal dialogs run loops that drop thread messages, and
// a dropped batch would lose the user's tracks.
#include "playlist/playlist_worker_win.h"

#include <windows.h>

#include <atomic>

#include "base/win_handle.h"
#include "playlist/playlist_worker.h"

namespace quorbel {

namespace {

struct WorkerThread {
    Playlist* playlist;
    HWND notes;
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

LRESULT CALLBACK notesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) return onNcCreate(window, lParam);
    auto* pl = reinterpret_cast<Playlist*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (pl && dispatchPlaylistNote(pl, message, wParam, lParam)) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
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

// --- the thread ------------------------------------------------------------------------

DWORD WINAPI workerMain(void* parameter) {
    WorkerThread* w = self(parameter);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue before anyone posts
    SetEvent(w->ready);
    while (GetMessageA(&m, nullptr, 0, 0) > 0)
        if (!handleWorkerMessage(&w->state, m.message, m.wParam, m.lParam)) break;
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
    while (PeekMessageA(&m, w->notes, PLNOTE_BATCH, PLNOTE_ACTIVATE, PM_REMOVE))
        discardPlaylistNote(m.message, m.wParam, m.lParam);
    DestroyWindow(w->notes);
    setPlaylistWorker(w->playlist, nullptr);
    delete w;
}

}  // namespace

int startPlaylistWorker(Playlist* pl) {
    if (!registerNotesClass()) return 0;
    auto* w = new WorkerThread{};
    w->playlist = pl;
    w->outbox = {.target = w, .post = postNote, .readsWaiting = readsWaiting};
    w->state = {.generation = &pl->generation, .outbox = &w->outbox, .pending = nullptr};
    w->link = {
        .worker = w,
        .queueRead = queueRead,
        .queueActivate = queueActivate,
        .queueShuffle = queueShuffle,
        .stop = stop,
    };
    w->notes = CreateWindowExA(0, kPlaylistNotesClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleA(nullptr), pl);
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
