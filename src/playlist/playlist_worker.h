// The playlist worker: reads tags and lengths of queued records off the user-interface
// thread and hands them back in batches. The message handling here is portable; the
// thread, its queue and the notes window live in playlist_worker_win.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "playlist/playlist.h"

namespace quorbel {

// Commands in the worker's own thread queue.
inline constexpr uint32_t PLWORK_QUIT = 0x8001;      // end the thread
inline constexpr uint32_t PLWORK_READ = 0x8002;      // wParam generation, lParam TrackRecord
inline constexpr uint32_t PLWORK_SHUFFLE = 0x8003;   // reshuffle once the reads before it are back
inline constexpr uint32_t PLWORK_ACTIVATE = 0x8004;  // wParam generation, lParam TrackRecord
inline constexpr uint32_t PLWORK_LOAD = 0x8005;      // lParam LoadJob
inline constexpr uint32_t PLWORK_TAGS = 0x8006;      // lParam TagReadBlock

// Results for the user-interface thread.
inline constexpr uint32_t PLNOTE_BATCH = 0x8201;  // wParam TrackBatch (the receiver frees it)
inline constexpr uint32_t PLNOTE_SHUFFLE = 0x8202;
inline constexpr uint32_t PLNOTE_ACTIVATE = 0x8203;  // wParam TrackRecord, lParam its generation
// A load's first track is in; wParam 1 when a PLNOTE_ACTIVATE of the remembered last song
// is still to come from it.
inline constexpr uint32_t PLNOTE_LOADED = 0x8204;
inline constexpr uint32_t PLNOTE_TAGS = 0x8205;  // wParam TagReadBlock (the receiver frees it)

// Where the worker's results go and what it may ask of its own queue. Worker thread only.
struct WorkerOutbox {
    void* target;
    // 1 when the note was taken; on 0 a batch stays the worker's, which destroys it.
    int (*post)(void* target, uint32_t note, uintptr_t wParam, intptr_t lParam);
    // Nonzero while another PLWORK_READ waits in the worker's queue.
    int (*readsWaiting)(void* target);
    // A folder's entries not starting with ".", as full paths, files and folders apart, each
    // sorted ignoring case; 0 when it cannot be listed. Null: loads of folders add nothing.
    int (*listFolder)(void* target, const std::string& folder, std::vector<std::string>* files,
                      std::vector<std::string>* folders);
    // A folder's scan failed: the box addFolder shows.
    void (*folderError)(void* target, const char* text, const char* caption);
    // A PLWORK_TAGS waiting in the queue, taken out of turn during a long load; or null.
    TagReadBlock* (*takeTagReads)(void* target);
};

struct WorkerState {
    const std::atomic<int32_t>* generation;  // the playlist's, read without a lock
    const WorkerOutbox* outbox;
    TrackBatch* pending;  // the worker's until posted
};

// One command; 0 on PLWORK_QUIT, when the thread is to end. Other messages are ignored.
// A PLWORK_LOAD runs to its end here (or until the playlist's generation moves on).
int handleWorkerMessage(WorkerState* state, uint32_t message, uintptr_t wParam, intptr_t lParam);
// On leaving the thread: the pending batch and its records are destroyed.
void finishWorker(WorkerState* state);
// A command left in the queue after the thread stopped reading it: the record of a
// PLWORK_READ is destroyed (a PLWORK_ACTIVATE names a record a read already owns), as are
// a load's job and a tag read's copies.
void discardWorkerMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

// The user-interface side: one note handled against the playlist; 0 when it is no note.
int dispatchPlaylistNote(Playlist* playlist, uint32_t message, uintptr_t wParam, intptr_t lParam);
// A note that will never be handled (shutdown): its batch is destroyed with its records,
// a tag read's block with its copies.
void discardPlaylistNote(uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace quorbel
