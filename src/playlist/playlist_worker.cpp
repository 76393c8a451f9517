// The worker's command handling and the user-interface thread's handling of its notes.
// Ownership: a record is the worker's from PLWORK_READ until its batch is posted.
#include "playlist/playlist_worker.h"

#include <cstdlib>

#include "base/settings.h"
#include "tags/tag_dispatch.h"

namespace quorbel {

namespace {

TrackRecord* recordOf(intptr_t lParam) {
    return reinterpret_cast<TrackRecord*>(lParam);
}
int32_t generationOf(uintptr_t wParam) {
    return static_cast<int32_t>(wParam);
}

bool isCurrent(const WorkerState* s, int32_t generation) {
    return generation == s->generation->load(std::memory_order_relaxed);
}

// The batch becomes the receiver's; when nobody takes it, its records die here.
void flush(WorkerState* s) {
    if (!s->pending) return;
    TrackBatch* batch = s->pending;
    s->pending = nullptr;
    if (!s->outbox->post(s->outbox->target, PLNOTE_BATCH, reinterpret_cast<uintptr_t>(batch), 0))
        destroyTrackBatch(batch);
}

void onRead(WorkerState* s, int32_t generation, TrackRecord* r) {
    if (isCurrent(s, generation)) {
        readTrackTags(r);
        if (r->trackLength == 0 && settings().WorkOutTrackLengths) readTrackLength(r);
        if (!s->pending) s->pending = createTrackBatch();
        if (s->pending) {
            s->pending->records[s->pending->count] = r;
            s->pending->generations[s->pending->count++] = generation;
        } else {
            destroyTrack(r);  // out of memory: the track is dropped, not leaked
        }
    } else {
        destroyTrack(r);  // the playlist was cleared after it was queued
    }
    if (s->pending && (s->pending->count == kBatchRecords || !s->outbox->readsWaiting(s->outbox->target)))
        flush(s);
}

// The batch goes first, so that the record has been appended when the note arrives.
void onActivate(WorkerState* s, int32_t generation, TrackRecord* r) {
    flush(s);
    if (isCurrent(s, generation))
        s->outbox->post(s->outbox->target, PLNOTE_ACTIVATE, reinterpret_cast<uintptr_t>(r), generation);
}

bool inList(const Playlist* pl, const TrackRecord* r) {
    for (const TrackRecord* t = pl->head; t; t = t->next)
        if (t == r) return true;
    return false;
}

}  // namespace

int handleWorkerMessage(WorkerState* s, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case PLWORK_READ:
            onRead(s, generationOf(wParam), recordOf(lParam));
            return 1;
        case PLWORK_SHUFFLE:
            s->outbox->post(s->outbox->target, PLNOTE_SHUFFLE, 0, 0);
            return 1;
        case PLWORK_ACTIVATE:
            onActivate(s, generationOf(wParam), recordOf(lParam));
            return 1;
        case PLWORK_QUIT:
            return 0;
        default:
            return 1;  // nobody else posts here; a stray message must not end the reads
    }
}

void finishWorker(WorkerState* s) {
    destroyTrackBatch(s->pending);
    s->pending = nullptr;
}

void discardWorkerMessage(uint32_t message, uintptr_t, intptr_t lParam) {
    if (message == PLWORK_READ) destroyTrack(recordOf(lParam));
}

int dispatchPlaylistNote(Playlist* pl, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case PLNOTE_BATCH:
            receiveBatch(pl, reinterpret_cast<TrackBatch*>(wParam));
            return 1;
        case PLNOTE_SHUFFLE:
            reshuffle(pl, 1);
            return 1;
        case PLNOTE_ACTIVATE: {
            // The record may have been refused on arrival (only-once rule) or cleared with the
            // list since the worker answered; only one still in the list may become active.
            auto* r = reinterpret_cast<TrackRecord*>(wParam);
            if (static_cast<int32_t>(lParam) == pl->generation.load(std::memory_order_relaxed) &&
                inList(pl, r))
                setActive(pl, r);
            return 1;
        }
        default:
            return 0;
    }
}

void discardPlaylistNote(uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == PLNOTE_BATCH) destroyTrackBatch(reinterpret_cast<TrackBatch*>(wParam));
}

}  // namespace quorbel
