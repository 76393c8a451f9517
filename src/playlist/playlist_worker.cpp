// The worker's command handling and the user-interface thread's handling of its notes.
// Ownership: a record is the worker's from PLWORK_READ until its batch is posted.
#include "playlist/playlist_worker.h"

#include <cstdlib>
#include <cstring>

#include "base/settings.h"
#include "base/url.h"
#include "playlist/add_files.h"
#include "playlist/playlist_files.h"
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

// Selection reads come before everything queued ahead of them: the user is looking.
void onTagReads(WorkerState* s, TagReadBlock* block) {
    if (isCurrent(s, block->generation))
        for (int32_t i = 0; i < block->count && i < kTagReadRecords; ++i) readTrackTags(block->copies[i]);
    if (!s->outbox->post(s->outbox->target, PLNOTE_TAGS, reinterpret_cast<uintptr_t>(block), 0))
        destroyTagReadBlock(block);
}

void serveTagReads(WorkerState* s) {
    if (!s->outbox->takeTagReads) return;
    while (TagReadBlock* block = s->outbox->takeTagReads(s->outbox->target)) onTagReads(s, block);
}

void keep(WorkerState* s, TrackRecord* r, int32_t generation) {
    if (!s->pending) s->pending = createTrackBatch();
    if (s->pending) {
        s->pending->records[s->pending->count] = r;
        s->pending->generations[s->pending->count++] = generation;
    } else {
        destroyTrack(r);  // out of memory: the track is dropped, not leaked
    }
}

// --- loads ------------------------------------------------------------------------------

struct LoadRun {
    WorkerState* s;
    const LoadJob* job;
    bool firstSent = false;  // the load's first record is on its way, and PLNOTE_LOADED with it
    bool lastSongToCome = false;
    bool stopped = false;
};

bool isCandidate(const LoadJob* job, const char* path) {
    if (!std::strchr(path, '.') || playlistType(path) != kNotPlaylist) return false;
    return isUrl(path) || job->engine->isSupported(job->engine->engine, path);
}

void postLoaded(LoadRun* run) {
    run->firstSent = true;
    run->s->outbox->post(run->s->outbox->target, PLNOTE_LOADED, run->lastSongToCome ? 1 : 0, 0);
}

// One entry, as addFile would take it; the first record and an activation go at once.
void offer(LoadRun* run, const char* path, const char* title) {
    if (run->stopped) return;
    WorkerState* s = run->s;
    if (!isCurrent(s, run->job->generation)) {
        run->stopped = true;  // cleared, or the playlist is going
        return;
    }
    serveTagReads(s);
    TrackRecord* r = trackForPath(run->job->engine, path, title);
    if (!r) return;
    const bool activate = run->job->findLastSong && isLastSong(path, run->job->lastSong.c_str());
    if (settings().ReadID3tag) readTrackTags(r);
    if (r->trackLength == 0 && settings().WorkOutTrackLengths) readTrackLength(r);
    keep(s, r, run->job->generation);
    if (!run->firstSent || activate || (s->pending && s->pending->count == kBatchRecords)) flush(s);
    if (activate) s->outbox->post(s->outbox->target, PLNOTE_ACTIVATE, reinterpret_cast<uintptr_t>(r), run->job->generation);
    if (!run->firstSent) postLoaded(run);
}

struct EntryContext {
    LoadRun* run;
    const char* base;
    int rootLength;
    int dirLength;
};

void offerJoined(const EntryContext* c, const char* entry, const char* title) {
    char joined[kJoinedChars];
    if (joinPlaylistPath(entry, c->base, c->rootLength, c->dirLength, joined)) offer(c->run, joined, title);
}
void offerLine(void* context, const char* line) { offerJoined(static_cast<EntryContext*>(context), line, nullptr); }
void offerPlsEntry(void* context, const char* file, const char* title) {
    offerJoined(static_cast<EntryContext*>(context), file, title);
}

void offerPlaylistText(LoadRun* run, const char* path, int type, const std::string& bytes) {
    EntryContext c{run, path, pathRootLength(path), directoryLength(path)};
    if (type == kPlaylistPls)
        parsePls(bytes.data(), bytes.size(), offerPlsEntry, &c);
    else
        parseM3u(bytes.data(), bytes.size(), offerLine, &c);
}

// readPlaylistFile of a file found in a folder: a playlist's entries (with the shuffle a
// load asks for), anything else as itself.
void offerFile(LoadRun* run, const std::string& path) {
    const int type = playlistType(path.c_str());
    if (type == kNotPlaylist) {
        offer(run, path.c_str(), nullptr);
        return;
    }
    std::string bytes;
    if (playlistFiles().readFile(path.c_str(), type == kPlaylistPls ? kPlsLimitBytes : kM3uLimitBytes, &bytes))
        offerPlaylistText(run, path.c_str(), type, playlistTextInRecord(bytes));
    if (settings().Shuffle && !run->stopped) {
        flush(run->s);
        run->s->outbox->post(run->s->outbox->target, PLNOTE_SHUFFLE, 0, 0);
    }
}

void offerFolder(LoadRun* run, const std::string& folder) {
    if (run->stopped || !run->s->outbox->listFolder) return;
    std::string path = folder;
    if (path.size() > 1 && path.back() == '\\') path.pop_back();
    std::vector<std::string> files, folders;
    if (!run->s->outbox->listFolder(run->s->outbox->target, path, &files, &folders)) {
        if (run->s->outbox->folderError)
            run->s->outbox->folderError(run->s->outbox->target, kScanFailedText,
                                        (path == "\\" ? path : path + "\\").c_str());
        return;
    }
    for (const std::string& f : files) offerFile(run, f);
    for (const std::string& f : folders) offerFolder(run, f);
}

// Whether the last song is among the entries after the first that addFile would take:
// its activation is then still to come when the first record is in.
bool lastSongAfterFirst(const LoadJob* job) {
    struct Scan {
        const LoadJob* job;
        const char* base;
        int rootLength, dirLength;
        int candidates = 0;
        bool found = false;
    } scan{job, job->path.c_str(), pathRootLength(job->path.c_str()), directoryLength(job->path.c_str())};
    parseM3u(job->text.data(), job->text.size(), [](void* context, const char* line) {
        auto* c = static_cast<Scan*>(context);
        char joined[kJoinedChars];
        if (c->found || !joinPlaylistPath(line, c->base, c->rootLength, c->dirLength, joined)) return;
        if (!isCandidate(c->job, joined)) return;
        if (c->candidates++ > 0 && isLastSong(joined, c->job->lastSong.c_str())) c->found = true;
    }, &scan);
    return scan.found;
}

void onLoad(WorkerState* s, LoadJob* job) {
    LoadRun run{s, job};
    if (job->kind == kLoadPlaylistText) {
        // Written in UTF-8, or by an earlier version in the legacy code page.
        job->text = playlistTextInRecord(job->text);
        run.lastSongToCome = job->findLastSong && isCurrent(s, job->generation) && lastSongAfterFirst(job);
        offerPlaylistText(&run, job->path.c_str(), kPlaylistM3u, job->text);
    } else if (job->kind == kLoadFolder) {
        offerFolder(&run, job->path);
    }
    flush(s);
    if (!run.firstSent) {
        run.lastSongToCome = false;
        postLoaded(&run);
    }
    delete job;
}

void onRead(WorkerState* s, int32_t generation, TrackRecord* r) {
    serveTagReads(s);
    if (isCurrent(s, generation)) {
        readTrackTags(r);
        if (r->trackLength == 0 && settings().WorkOutTrackLengths) readTrackLength(r);
        keep(s, r, generation);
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
        case PLWORK_LOAD:
            onLoad(s, reinterpret_cast<LoadJob*>(lParam));
            return 1;
        case PLWORK_TAGS:
            onTagReads(s, reinterpret_cast<TagReadBlock*>(lParam));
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
    if (message == PLWORK_LOAD) delete reinterpret_cast<LoadJob*>(lParam);
    if (message == PLWORK_TAGS) destroyTagReadBlock(reinterpret_cast<TagReadBlock*>(lParam));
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
        case PLNOTE_LOADED:
            loadArrived(pl, static_cast<int>(wParam));
            return 1;
        case PLNOTE_TAGS:
            receiveTagReads(pl, reinterpret_cast<TagReadBlock*>(wParam));
            return 1;
        default:
            return 0;
    }
}

void discardPlaylistNote(uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == PLNOTE_BATCH) destroyTrackBatch(reinterpret_cast<TrackBatch*>(wParam));
    if (message == PLNOTE_TAGS) destroyTagReadBlock(reinterpret_cast<TagReadBlock*>(wParam));
}

}  // namespace quorbel
