// The playlist model. The play order is an array of record references beside the list, so
// shuffling and the stack never reorder what the user sees; a path index keeps the
// only-once rule O(1) per added track.
#include "playlist/playlist.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/collation.h"
#include "base/settings.h"
#include "base/text_codepage.h"
#include "base/text.h"
#include "base/url.h"
#include "engine/engine.h"
#include "playlist/playlist_files.h"
#include "tags/rename.h"
#include "tags/tag_dispatch.h"

namespace quorbel {

// The listed records by their paths folded to lower case: an open-addressed table of
// record references (linear probing, at most half full), 16-32 bytes a track where a map
// of folded copies of the paths took some 150.
struct PathIndex {
    std::vector<const TrackRecord*> slots;  // a power of two in size, or empty; null is free
    size_t used = 0;
};

// Listed records asked for a tag read: `asked` holds each until its copy comes back (or it
// leaves the list); `waiting` those not yet copied, in the order asked. Copies go out a
// block at a time, so that selecting a hundred thousand rows copies them as the worker
// gets through them, not all at once.
struct TagReads {
    std::unordered_set<const TrackRecord*> asked;
    std::deque<TrackRecord*> waiting;
    int blocksOut = 0;
};

namespace {

// --- do-nothing links -------------------------------------------------------------------

void viewNothing(void*) {}
// The answer -1 means "no row", which the removal code tests for before it touches the view.
int32_t viewNoRow(void*, TrackRecord*) { return -1; }
void viewNoRemove(void*, int32_t) {}
void viewNoRemoveRows(void*, const int32_t*, int32_t) {}
void viewNoRefill(void*, const Playlist*) {}
void viewNoTitle(void*, const TrackRecord*) {}

// Used while no view is set, so that the model can call its links without null checks.
constexpr PlaylistView kNoView = {
    .view = nullptr,
    .beginUpdate = viewNothing,
    .endUpdate = viewNothing,
    .appendRow = viewNoRow,
    .removeRow = viewNoRemove,
    .removeRows = viewNoRemoveRows,
    .clearRows = viewNothing,
    .refill = viewNoRefill,
    .redraw = viewNothing,
    .titleChanged = viewNoTitle,
    .playerRedraw = viewNothing,
};

int engineNoPost(void*, uint32_t) { return 0; }
int engineNoOpen(void*, const char*) { return 0; }
// With no engine set, addFile therefore accepts URLs only.
int engineNoSupport(void*, const char*) { return 0; }

constexpr PlaylistEngine kNoEngine = {
    .engine = nullptr,
    .post = engineNoPost,
    .postOpen = engineNoOpen,
    .isSupported = engineNoSupport,
};

// Zero means the work was not taken: addFile then reads the track itself.
int workerNoRead(void*, TrackRecord*, int32_t) { return 0; }
void workerNoActivate(void*, TrackRecord*, int32_t) {}
int workerNoShuffle(void*) { return 0; }
void workerNoStop(void*) {}

constexpr PlaylistWorker kNoWorker = {
    .worker = nullptr,
    .queueRead = workerNoRead,
    .queueActivate = workerNoActivate,
    .queueShuffle = workerNoShuffle,
    .stop = workerNoStop,
    .queueLoad = nullptr,  // loads and selection reads then happen on the calling thread
    .queueTagReads = nullptr,
};

// --- texts ----------------------------------------------------------------------------

// Case-insensitive order of two texts; an absent text comes before a present one.
int compareText(const char* a, const char* b) {
    // Two absent texts are equal; with only a absent the result is 0 - 1 = -1.
    if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
    for (;; ++a, ++b) {
        // Compared as unsigned, so bytes above 0x7F come after ASCII. A text that ends early
        // supplies 0 and sorts before its longer relative.
        unsigned char x = static_cast<unsigned char>(lowerAscii(*a));
        unsigned char y = static_cast<unsigned char>(lowerAscii(*b));
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

// Each "\.." drops the component before it; at most kLastSongChars characters.
std::string normalisedPath(const char* path) {
    std::string out;
    for (const char* p = path; *p; ++p) {
        if (p[0] == '\\' && p[1] == '.' && p[2] == '.') {
            size_t cut = out.rfind('\\');
            out.resize(cut == std::string::npos ? 0 : cut);
            p += 2;
            continue;
        }
        out.push_back(*p);
    }
    out.resize(textCharsPrefix(out.data(), out.size(), kLastSongChars));
    return out;
}

// --- path index -----------------------------------------------------------------------

// Paths are one path whatever their letter case, non-ASCII letters too, as the file system
// has them: the index hashes and compares their fold keys.
uint64_t foldedHash(const char* path) {
    uint64_t h = 1469598103934665603ull;
    for (char c : pathFoldKey(path)) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

size_t homeSlot(const PathIndex* x, const char* path) { return foldedHash(path) & (x->slots.size() - 1); }

void placeInIndex(PathIndex* x, const TrackRecord* r) {
    size_t i = homeSlot(x, r->path);
    while (x->slots[i]) i = (i + 1) & (x->slots.size() - 1);
    x->slots[i] = r;
}

void indexAdd(Playlist* pl, const TrackRecord* r) {
    PathIndex* x = pl->paths;
    if ((x->used + 1) * 2 > x->slots.size()) {
        std::vector<const TrackRecord*> old(std::max<size_t>(64, x->slots.size() * 2), nullptr);
        old.swap(x->slots);
        for (const TrackRecord* t : old)
            if (t) placeInIndex(x, t);
    }
    placeInIndex(x, r);
    ++x->used;
}

// The record's own slot goes; the entries after it in its run move back where their
// probes would still find them.
void indexRemove(Playlist* pl, const TrackRecord* r) {
    PathIndex* x = pl->paths;
    if (x->slots.empty()) return;
    const size_t mask = x->slots.size() - 1;
    size_t i = homeSlot(x, r->path);
    while (x->slots[i] != r) {
        if (!x->slots[i]) return;
        i = (i + 1) & mask;
    }
    for (size_t j = (i + 1) & mask; x->slots[j]; j = (j + 1) & mask) {
        const size_t home = homeSlot(x, x->slots[j]->path);
        // Movable when its home does not lie cyclically in (i, j].
        const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (!between) {
            x->slots[i] = x->slots[j];
            i = j;
        }
    }
    x->slots[i] = nullptr;
    --x->used;
}

bool indexHas(const Playlist* pl, const char* path) {
    const PathIndex* x = pl->paths;
    if (x->slots.empty()) return false;
    const std::string key = pathFoldKey(path);
    for (size_t i = homeSlot(x, path); x->slots[i]; i = (i + 1) & (x->slots.size() - 1))
        if (pathFoldKey(x->slots[i]->path) == key) return true;
    return false;
}

void indexClear(Playlist* pl) {
    std::vector<const TrackRecord*>().swap(pl->paths->slots);
    pl->paths->used = 0;
}

// --- list links -----------------------------------------------------------------------

void unlink(Playlist* pl, TrackRecord* r) {
    // A missing neighbour means the record was at that end, so the list's own head or tail moves
    // instead. r must be in the list: for an unlinked record both branches would empty it.
    if (r->prev) r->prev->next = r->next; else pl->head = r->next;
    if (r->next) r->next->prev = r->prev; else pl->tail = r->prev;
    r->next = r->prev = nullptr;
}

// Overwrites both links of r without looking at them, so a record must be unlinked first unless
// the whole list is being rebuilt.
void linkAtTail(Playlist* pl, TrackRecord* r) {
    r->prev = pl->tail;
    r->next = nullptr;
    if (pl->tail) pl->tail->next = r; else pl->head = r;
    pl->tail = r;
}

void linkBefore(Playlist* pl, TrackRecord* target, TrackRecord* r) {
    r->next = target;
    r->prev = target->prev;
    if (target->prev) target->prev->next = r; else pl->head = r;
    target->prev = r;
}

void linkAfter(Playlist* pl, TrackRecord* target, TrackRecord* r) {
    r->prev = target;
    r->next = target->next;
    if (target->next) target->next->prev = r; else pl->tail = r;
    target->next = r;
}

// --- stack labels ---------------------------------------------------------------------

void clearLabel(TrackRecord* r) {
    r->stackOffset = kNotInOrder;
    r->stackText[0] = 0;
}

void label(const Playlist* pl, uint32_t i) {
    TrackRecord* r = pl->order[i];
    // The distance from the current entry: with current at 5, entry 3 gets -2 and entry 8 gets 3.
    // The subtraction is done in 64 bits because both operands may be unsigned.
    int32_t offset = static_cast<int32_t>(static_cast<int64_t>(i) - pl->current);
    r->stackOffset = offset;
    if (i == pl->current) {
        // Four bytes, to take the terminator along.
        std::memcpy(r->stackText, ">>>", 4);
        return;
    }
    // What "%d" gives, without the formatter: every append and shuffle labels records.
    char digits[kStackTextChars];
    // Digits are written backwards from the end of the buffer: for -12 first 2, then 1, then the
    // sign.
    char* p = digits + sizeof digits;
    *--p = 0;
    // Negated as unsigned, because the lowest int32 value has no positive counterpart.
    uint32_t magnitude = offset < 0 ? 0u - static_cast<uint32_t>(offset) : static_cast<uint32_t>(offset);
    do *--p = static_cast<char>('0' + magnitude % 10); while (magnitude /= 10);
    if (offset < 0) *--p = '-';
    std::memcpy(r->stackText, p, static_cast<size_t>(digits + sizeof digits - p));
}

bool growOrder(Playlist* pl) {
    // Grows one entry early, so at least one slot is still free after the next append.
    if (pl->orderCount + 1 < pl->orderCapacity) return true;
    uint32_t capacity = pl->orderCapacity + kOrderGrowth;
    void* grown = std::realloc(pl->order, capacity * sizeof(TrackRecord*));
    // On failure the old array is untouched and still in use; callers leave the order as it was.
    if (!grown) return false;
    pl->order = static_cast<TrackRecord**>(grown);
    pl->orderCapacity = capacity;
    return true;
}

void freeOrder(Playlist* pl) {
    std::free(pl->order);
    pl->order = nullptr;
    // The position goes back to 0 with the array, so an emptied order starts from its beginning
    // when it is filled again.
    pl->orderCount = pl->orderCapacity = pl->current = 0;
}

// Every entry from `from` on loses its label; the duplicates left before it get theirs back.
void cutOrder(Playlist* pl, uint32_t from) {
    for (uint32_t i = from; i < pl->orderCount; ++i) clearLabel(pl->order[i]);
    pl->orderCount = from;
    relabelOrder(pl);
}

// Uniform index below n from the runtime's rand, whose range may be as small as 15 bits.
uint32_t randomBelow(uint32_t n) {
    // Three 15-bit draws make a 45-bit number. That is far wider than a 32-bit n, so the remainder
    // favours low indexes only imperceptibly. n must not be 0; reshuffle passes at least 2.
    uint64_t wide = (static_cast<uint64_t>(std::rand() & 0x7FFF) << 30) ^
                    (static_cast<uint64_t>(std::rand() & 0x7FFF) << 15) ^
                    static_cast<uint64_t>(std::rand() & 0x7FFF);
    return static_cast<uint32_t>(wide % n);
}

// --- title from the path --------------------------------------------------------------

void titleFromPath(TrackRecord* r) {
    // A web address keeps its full text as title, since its last component may say little.
    if (startsWithNoCase(r->path, "http://")) {
        r->title = copyText(r->path);
        return;
    }
    const char* name = afterLastSeparator(r->path);
    // Only the last dot counts: "a.b.mp3" gives "a.b", and a name without a dot is used whole.
    const char* dot = std::strrchr(name, '.');
    r->title = dot ? copyText(name, static_cast<int>(dot - name)) : copyText(name);
}

// appendTrack that says whether the record joined the list.
bool appendKept(Playlist* pl, TrackRecord* r, int32_t recordGeneration) {
    if (recordGeneration != pl->generation.load(std::memory_order_relaxed) ||
        (settings().Fileonce && indexHas(pl, r->path))) {
        destroyTrack(r);
        return false;
    }
    linkAtTail(pl, r);
    indexAdd(pl, r);
    if (!r->title) titleFromPath(r);
    packTrackTexts(r);  // one block for a record that may stay for long
    queueAtEnd(pl, r);
    r->row = pl->view->appendRow(pl->view->view, r);
    return true;
}

bool matchesLastSong(const char* path) { return isLastSong(path, settings().RememberLastSong); }

// A record left the list (or is about to be destroyed): a read of it that comes back
// finds nobody to give its tags to.
void forgetTagRead(Playlist* pl, const TrackRecord* r) { pl->tagReads->asked.erase(r); }

constexpr int kTagBlocksOut = 2;

void sendTagReads(Playlist* pl) {
    TagReads* t = pl->tagReads;
    while (t->blocksOut < kTagBlocksOut && !t->waiting.empty()) {
        auto* block = static_cast<TagReadBlock*>(std::calloc(1, sizeof(TagReadBlock)));
        if (!block) return;
        block->generation = pl->generation.load(std::memory_order_relaxed);
        while (block->count < kTagReadRecords && !t->waiting.empty()) {
            TrackRecord* r = t->waiting.front();
            t->waiting.pop_front();
            if (!t->asked.count(r)) continue;
            TrackRecord* copy = copyTrackTags(r);
            if (!copy) {
                t->asked.erase(r);
                continue;
            }
            block->listed[block->count] = r;
            block->copies[block->count] = copy;
            block->lengths[block->count++] = r->trackLength;
        }
        if (!block->count) {
            std::free(block);
            return;
        }
        if (!pl->worker->queueTagReads(pl->worker->worker, block)) {
            // The worker refused: read them here, as without a worker.
            for (int32_t i = 0; i < block->count; ++i) {
                t->asked.erase(block->listed[i]);
                readTrackTags(block->listed[i]);
            }
            destroyTagReadBlock(block);
            continue;
        }
        ++t->blocksOut;
    }
}

// 1 when the read needs no doing here: nothing to read, or the worker will read it.
bool readTagsLater(Playlist* pl, TrackRecord* r) {
    if (r->tagSource != kTagsUnread) return true;  // readTrackTags would read nothing
    if (!pl->worker->queueTagReads || r->detached) return false;
    TagReads* t = pl->tagReads;
    if (!t->asked.insert(r).second) return true;  // already on its way
    t->waiting.push_back(r);
    sendTagReads(pl);
    return true;
}

// --- sorting --------------------------------------------------------------------------

int compareNumber(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int byPath(const TrackRecord* a, const TrackRecord* b) { return compareText(a->path, b->path); }
int byTrackNumber(const TrackRecord* a, const TrackRecord* b) {
    // Read as a signed byte, as sortPlaylist does for column 5; the two must agree, because this
    // function settles its ties. Equal numbers fall back to the path.
    int c = compareNumber(static_cast<int8_t>(a->trackNumber), static_cast<int8_t>(b->trackNumber));
    return c ? c : byPath(a, b);
}
int byAlbum(const TrackRecord* a, const TrackRecord* b) {
    int c = compareText(a->album, b->album);
    return c ? c : byTrackNumber(a, b);
}
int byArtist(const TrackRecord* a, const TrackRecord* b) {
    // Ties pass down a chain: artist, then album, then track number, then path. Year, comment and
    // genre enter the same chain at the artist.
    int c = compareText(a->artist, b->artist);
    return c ? c : byAlbum(a, b);
}
int byStack(const TrackRecord* a, const TrackRecord* b) {
    auto key = [](const TrackRecord* r) -> int64_t {
        // Records outside the play order come after all queued ones.
        return r->stackOffset == kNotInOrder ? INT64_MAX : r->stackOffset;
    };
    return compareNumber(key(a), key(b));
}
int byTitle(const TrackRecord* a, const TrackRecord* b) { return compareText(a->title, b->title); }
int byYear(const TrackRecord* a, const TrackRecord* b) {
    int c = compareText(a->year, b->year);
    return c ? c : byArtist(a, b);
}
int byComment(const TrackRecord* a, const TrackRecord* b) {
    int c = compareText(a->comment, b->comment);
    return c ? c : byArtist(a, b);
}
int byGenre(const TrackRecord* a, const TrackRecord* b) {
    int c = compareText(columnGenre(a), columnGenre(b));
    return c ? c : byArtist(a, b);
}
int byLength(const TrackRecord* a, const TrackRecord* b) {
    return compareNumber(a->trackLength, b->trackLength);
}

// The text a text column sorts by first (the genre by its name, the file name column by
// the whole path).
const char* trackSortText(const TrackRecord* r, int column) {
    // Columns 0, 5 and 10 have numeric keys in sortPlaylist and do not get here; 8 and 9 both take
    // the default.
    switch (column) {
    case 1: return r->title;
    case 2: return r->artist;
    case 3: return r->album;
    case 4: return r->year;
    case 6: return r->comment;
    case 7: return columnGenre(r);
    default: return r->path;
    }
}

using TrackOrder = int (*)(const TrackRecord*, const TrackRecord*);
// Indexed by column number, so the sequence must match the cases in sortPlaylist and
// trackSortText.
constexpr TrackOrder kColumnOrder[kTrackColumns] = {
    byStack, byTitle, byArtist, byAlbum, byYear, byTrackNumber,
    byComment, byGenre, byPath, byPath, byLength,
};

}  // namespace

// --- lifecycle ------------------------------------------------------------------------

TrackBatch* createTrackBatch() { return static_cast<TrackBatch*>(std::calloc(1, sizeof(TrackBatch))); }

void destroyTrackBatch(TrackBatch* batch) {
    if (!batch) return;
    // Bounded by the array size as well as by count. This frees the records too, so it is for
    // batches that were not delivered; receiveBatch frees only the batch.
    for (int32_t i = 0; i < batch->count && i < kBatchRecords; ++i) destroyTrack(batch->records[i]);
    std::free(batch);
}

Playlist* createPlaylist() {
    auto* pl = new Playlist{};
    pl->generation.store(0);
    pl->view = &kNoView;
    pl->engine = &kNoEngine;
    pl->worker = &kNoWorker;
    pl->paths = new PathIndex;
    pl->tagReads = new TagReads;
    return pl;
}

void destroyPlaylist(Playlist* pl) {
    if (!pl) return;
    pl->generation.fetch_add(1);
    pl->worker->stop(pl->worker->worker);
    clearPlaylist(pl);
    if (pl->active && pl->active->detached) destroyTrack(pl->active);
    delete pl->paths;
    delete pl->tagReads;
    delete pl;
}

// Only the pointer is kept, so a table must outlive its use by the playlist. Null goes back to
// doing nothing.
void setPlaylistView(Playlist* pl, const PlaylistView* view) { pl->view = view ? view : &kNoView; }
void setPlaylistEngine(Playlist* pl, const PlaylistEngine* engine) { pl->engine = engine ? engine : &kNoEngine; }
void setPlaylistWorker(Playlist* pl, const PlaylistWorker* worker) { pl->worker = worker ? worker : &kNoWorker; }

// --- list operations ------------------------------------------------------------------

void clearPlaylist(Playlist* pl) {
    pl->generation.fetch_add(1);
    TrackRecord* keep = pl->active;
    if (keep && !keep->detached) {
        unlink(pl, keep);
        keep->detached = 1;
        keep->row = -1;
        clearLabel(keep);
    }
    pl->view->clearRows(pl->view->view);
    for (TrackRecord* r = pl->head; r;) {
        TrackRecord* next = r->next;
        destroyTrack(r);
        r = next;
    }
    pl->head = pl->tail = nullptr;
    indexClear(pl);
    // Reads on their way come back under the old generation and are dropped.
    pl->tagReads->asked.clear();
    pl->tagReads->waiting.clear();
    pl->playAfterLoads = 0;
    freeOrder(pl);
    pl->view->redraw(pl->view->view);
}

TrackRecord* trackForPath(const PlaylistEngine* engine, const char* pathOrUrl, const char* title) {
    if (!pathOrUrl || !std::strchr(pathOrUrl, '.')) return nullptr;
    // A playlist is loaded by readPlaylistFile, never played as a track.
    if (playlistType(pathOrUrl) != kNotPlaylist) return nullptr;
    if (!isUrl(pathOrUrl) && !engine->isSupported(engine->engine, pathOrUrl)) return nullptr;
    TrackRecord* r = createTrack(pathOrUrl);
    if (r && title && *title) r->title = copyText(title);
    return r;
}

bool isLastSong(const char* pathOrUrl, const char* lastSong) {
    return samePathNoCase(normalisedPath(pathOrUrl).c_str(), lastSong);
}

int queueLoad(Playlist* pl, LoadJob* job) {
    if (!pl->worker->queueLoad) return 0;
    job->generation = pl->generation.load(std::memory_order_relaxed);
    job->engine = pl->engine;
    job->findLastSong = pl->findLastSong;
    if (pl->findLastSong) job->lastSong = settings().RememberLastSong;
    if (!pl->worker->queueLoad(pl->worker->worker, job)) return 0;
    pl->readNextInForeground = 0;  // the load's first record is sent ahead on its own
    ++pl->loadsOut;
    return 1;
}

void loadArrived(Playlist* pl, int lastSongAmongEntries) {
    if (pl->loadsOut) --pl->loadsOut;
    if (!pl->loadsOut && pl->playAfterLoads) {
        pl->playAfterLoads = 0;
        setActive(pl, pickFromOrder(pl));
        playActive(pl, 1);
    }
    if (pl->onLoaded) pl->onLoaded(pl->onLoadedContext, lastSongAmongEntries);
}

void playWhenLoaded(Playlist* pl) {
    if (pl->loadsOut) {
        pl->playAfterLoads = 1;
        return;
    }
    setActive(pl, pickFromOrder(pl));
    playActive(pl, 1);
}

void readTagsSoon(Playlist* pl, TrackRecord* r) {
    if (r && !readTagsLater(pl, r)) readTrackTags(r);
}

void destroyTagReadBlock(TagReadBlock* block) {
    if (!block) return;
    for (int32_t i = 0; i < block->count && i < kTagReadRecords; ++i) destroyTrack(block->copies[i]);
    std::free(block);
}

void receiveTagReads(Playlist* pl, TagReadBlock* block) {
    if (!block) return;
    TagReads* t = pl->tagReads;
    if (t->blocksOut) --t->blocksOut;
    if (block->generation == pl->generation.load(std::memory_order_relaxed)) {
        for (int32_t i = 0; i < block->count && i < kTagReadRecords; ++i) {
            TrackRecord* r = block->listed[i];
            TrackRecord* copy = block->copies[i];
            if (!t->asked.erase(r)) continue;  // left the list meanwhile
            // Edited, read or renamed since it was copied: what came back is out of date.
            if (r->tagDirty || r->tagSource != kTagsUnread || r->trackLength != block->lengths[i] ||
                std::strcmp(r->path, copy->path) != 0)
                continue;
            const bool titleMoved = (r->title && copy->title) ? std::strcmp(r->title, copy->title) != 0
                                                               : r->title != copy->title;
            swapTrackTags(r, copy);
            packTrackTexts(r);
            refreshTrackRow(r);
            if (r == pl->active && titleMoved) pl->view->titleChanged(pl->view->view, r);
        }
    }
    destroyTagReadBlock(block);
    sendTagReads(pl);
}

uint32_t tagReadsWaiting(const Playlist* pl) { return static_cast<uint32_t>(pl->tagReads->asked.size()); }

void addFile(Playlist* pl, const char* pathOrUrl, const char* title) {
    TrackRecord* r = trackForPath(pl->engine, pathOrUrl, title);
    if (!r) return;
    const Settings& s = settings();
    int32_t gen = pl->generation.load(std::memory_order_relaxed);
    if (s.ReadID3tag && s.BackgroundReadID3 && !pl->readNextInForeground &&
        pl->worker->queueRead(pl->worker->worker, r, gen)) {
        if (pl->findLastSong && matchesLastSong(pathOrUrl))
            pl->worker->queueActivate(pl->worker->worker, r, gen);
        return;
    }
    pl->readNextInForeground = 0;
    if (s.ReadID3tag) readTrackTags(r);
    if (r->trackLength == 0 && s.WorkOutTrackLengths) readTrackLength(r);
    // Read here, so what the worker would do once the record is appended happens now.
    bool activate = pl->findLastSong && matchesLastSong(pathOrUrl);
    if (appendKept(pl, r, gen) && activate) setActive(pl, r);
}

void appendTrack(Playlist* pl, TrackRecord* r, int32_t recordGeneration) { appendKept(pl, r, recordGeneration); }

void receiveBatch(Playlist* pl, TrackBatch* batch) {
    if (!batch) return;
    pl->view->beginUpdate(pl->view->view);
    for (int32_t i = 0; i < batch->count && i < kBatchRecords; ++i)
        appendTrack(pl, batch->records[i], batch->generations[i]);
    pl->view->endUpdate(pl->view->view);
    // The records now belong to the list or are gone, so only the container is freed;
    // destroyTrackBatch would free them again.
    std::free(batch);
}

void removeTrack(Playlist* pl, TrackRecord* r) {
    if (!r || r->detached) return;
    if (r->row >= 0) {
        pl->view->removeRow(pl->view->view, r->row);
        for (TrackRecord* n = r->next; n; n = n->next)
            if (n->row > 0) --n->row;
    }
    unlink(pl, r);
    indexRemove(pl, r);
    forgetTagRead(pl, r);
    // Queued twice (the stack menu's "queue at end" takes a queued record too): every
    // entry goes, or the order would keep a record that is freed below.
    do unstack(pl, r); while (orderIndex(pl, r) >= 0);
    if (r == pl->active) {
        r->detached = 1;
        r->row = -1;
    } else {
        destroyTrack(r);
    }
}

void removeTracks(Playlist* pl, TrackRecord* const* records, uint32_t count) {
    if (!records || count == 0) return;
    std::unordered_set<const TrackRecord*> gone;
    gone.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        if (records[i] && !records[i]->detached) gone.insert(records[i]);
    if (gone.empty()) return;
    // Rows first, numbered as they are now; then the survivors are renumbered in one walk.
    std::vector<int32_t> rows;
    std::vector<TrackRecord*> doomed;
    rows.reserve(gone.size());
    doomed.reserve(gone.size());
    int32_t nextRow = 0;
    for (TrackRecord* r = pl->head; r;) {
        TrackRecord* next = r->next;
        if (gone.count(r)) {
            if (r->row >= 0) rows.push_back(r->row);
            unlink(pl, r);
            indexRemove(pl, r);
            forgetTagRead(pl, r);
            clearLabel(r);
            doomed.push_back(r);
        } else if (r->row >= 0) {
            r->row = nextRow++;
        }
        r = next;
    }
    std::sort(rows.begin(), rows.end());
    if (!rows.empty()) {
        if (pl->view->removeRows) {
            pl->view->removeRows(pl->view->view, rows.data(), static_cast<int32_t>(rows.size()));
        } else {
            // A table written before the slot existed: one row at a time, the last first.
            for (size_t i = rows.size(); i-- > 0;) pl->view->removeRow(pl->view->view, rows[i]);
        }
    }
    // The order keeps its survivors in place; `current` moves back by the entries removed
    // before it, and stays on the next survivor when its own entry went.
    uint32_t kept = 0, current = pl->current;
    for (uint32_t i = 0; i < pl->orderCount; ++i) {
        if (gone.count(pl->order[i])) {
            if (i < pl->current) --current;
            continue;
        }
        pl->order[kept++] = pl->order[i];
    }
    pl->orderCount = kept;
    pl->current = current;
    if (pl->orderCount == 0) freeOrder(pl);
    relabelOrder(pl);
    for (TrackRecord* r : doomed) {
        if (r == pl->active) {
            r->detached = 1;
            r->row = -1;
        } else {
            destroyTrack(r);
        }
    }
}

void removeDuplicates(Playlist* pl) {
    std::unordered_set<std::string> seen;
    pl->view->beginUpdate(pl->view->view);
    for (TrackRecord* r = pl->head; r;) {
        TrackRecord* next = r->next;
        if (!seen.insert(pathFoldKey(r->path)).second) removeTrack(pl, r);
        r = next;
    }
    pl->view->endUpdate(pl->view->view);
}

// Changes the list links only: the play order, the labels and the stored row numbers stay as they
// are, and the view is not told.
void moveBefore(Playlist* pl, TrackRecord* target, TrackRecord* moved) {
    if (!target || !moved || target == moved) return;
    unlink(pl, moved);
    linkBefore(pl, target, moved);
}

void moveAfter(Playlist* pl, TrackRecord* target, TrackRecord* moved) {
    if (!target || !moved || target == moved) return;
    unlink(pl, moved);
    linkAfter(pl, target, moved);
}

void sortPlaylist(Playlist* pl, int column, int descending) {
    if (column < 0 || column >= kTrackColumns) return;
    if (column == 0) descending = 0;
    // The first key of each record is copied beside it as its sort key (the user's order,
    // ignoring case), so that most comparisons touch neither the record nor its texts; ties
    // go to the column's full comparison.
    struct Item {
        std::string text;
        int64_t number;  // the numeric key, or 1/0 for a present/absent text
        TrackRecord* record;
    };
    std::vector<Item> items;
    for (TrackRecord* r = pl->head; r; r = r->next) {
        Item item{{}, 0, r};
        switch (column) {
        case 0: item.number = r->stackOffset == kNotInOrder ? INT64_MAX : r->stackOffset; break;
        case 5: item.number = static_cast<int8_t>(r->trackNumber); break;
        case 10: item.number = r->trackLength; break;
        default:
            if (const char* text = trackSortText(r, column)) {
                item.text = sortKey(text);
                item.number = 1;
            }
        }
        items.push_back(std::move(item));
    }
    TrackOrder order = kColumnOrder[column];
    // Stable, so that ties keep the order the user had.
    std::stable_sort(items.begin(), items.end(), [order](const Item& a, const Item& b) {
        if (a.number != b.number) return a.number < b.number;
        int c = a.text.compare(b.text);
        return c ? c < 0 : order(a.record, b.record) < 0;
    });
    if (descending) std::reverse(items.begin(), items.end());
    pl->head = pl->tail = nullptr;
    for (const Item& item : items) linkAtTail(pl, item.record);
    pl->view->refill(pl->view->view, pl);
}

uint32_t trackCount(const Playlist* pl) {
    uint32_t n = 0;
    for (const TrackRecord* r = pl->head; r; r = r->next) ++n;
    return n;
}

void changeTrackPath(Playlist* pl, TrackRecord* r, const char* path) {
    // A detached record (the playing one after a clear or a removal) is not in the index.
    bool listed = !r->detached;
    bool remembered = r == pl->active;
    if (listed) indexRemove(pl, r);
    setTrackPath(r, path);
    if (listed) indexAdd(pl, r);
    if (remembered) copyTextCut(settings().RememberLastSong, kPathBytes, r->path);
}

int renameTrack(Playlist* pl, TrackRecord* r, int pattern, TagFileSystem& files) {
    char newPath[kFullPathBytes];
    if (!renameTrackFile(r, pattern, newPath, sizeof newPath, files)) return 0;
    if (std::strcmp(newPath, r->path) != 0) changeTrackPath(pl, r, newPath);
    return 1;
}

// --- active track and engine ----------------------------------------------------------

void setActive(Playlist* pl, TrackRecord* r) {
    if (r == pl->active) return;
    if (pl->active && pl->active->detached) destroyTrack(pl->active);
    pl->active = r;
    pl->view->titleChanged(pl->view->view, r);
    // An Ogg record is read again each time (its comments leave tagSource unread); a dirty
    // one holds edits its file does not have yet, which the read would undo.
    if (r && settings().ReadSelID3tag == 1 && !r->tagDirty && !readTagsLater(pl, r)) {
        const std::string before = r->title ? r->title : "";
        readTrackTags(r);
        // The title display was drawn from what the record held before the read.
        if (before != (r->title ? r->title : "")) pl->view->titleChanged(pl->view->view, r);
    }
    int32_t i = orderIndex(pl, r);
    if (i >= 0) pl->current = static_cast<uint32_t>(i);
    relabelOrder(pl);
    if (r) copyTextCut(settings().RememberLastSong, kPathBytes, r->path);
}

void playActive(Playlist* pl, int stopFirst) {
    // Posted even when no track is active: that is how "next" at the end of the order, with Repeat
    // off, stops playback.
    if (stopFirst == 1) pl->engine->post(pl->engine->engine, ENGCMD_STOP);
    if (!pl->active) return;
    // Opening is posted before playing, so the play command applies to the new track.
    pl->engine->postOpen(pl->engine->engine, pl->active->path);
    pl->engine->post(pl->engine->engine, ENGCMD_PLAY);
}

TrackRecord* pickFromOrder(Playlist* pl) {
    // A position past the end falls back to the first entry. current itself isn't changed here;
    // setActive moves it to the chosen record.
    if (pl->current < pl->orderCount) return pl->order[pl->current];
    if (!pl->active && settings().Shuffle) reshuffle(pl, 0);
    return pl->orderCount ? pl->order[0] : nullptr;
}

TrackRecord* nextFromOrder(Playlist* pl) {
    // If the current entry isn't the active track, that track was taken out of the order and its
    // successor moved into the slot. With B removed while playing from A B C, current already
    // points to C, and advancing would skip it.
    if (pl->active && pl->current < pl->orderCount && pl->order[pl->current] != pl->active)
        return pl->order[pl->current];
    if (pl->current < pl->orderCount) ++pl->current;
    if (pl->current < pl->orderCount) return pl->order[pl->current];
    // The end of the order without Repeat: null makes the caller clear the active track and stop.
    if (settings().Repeat != 1) return nullptr;
    if (settings().Shuffle) reshuffle(pl, 0);
    return pl->orderCount ? pl->order[0] : nullptr;
}

// Follows the same steps as nextFromOrder but changes nothing: the position is not advanced and a
// wrap does not reshuffle. A change to one belongs in the other.
TrackRecord* peekNextFromOrder(const Playlist* pl) {
    if (pl->active && pl->current < pl->orderCount && pl->order[pl->current] != pl->active)
        return pl->order[pl->current];
    const uint32_t next = pl->current < pl->orderCount ? pl->current + 1 : pl->current;
    if (next < pl->orderCount) return pl->order[next];
    if (settings().Repeat != 1) return nullptr;
    return pl->orderCount ? pl->order[0] : nullptr;
}

TrackRecord* previousFromOrder(Playlist* pl) {
    if (!pl->orderCount) return nullptr;
    // After the end was reached current equals the count, so with three entries and current at 3
    // the last one, order[2], is returned. The minimum keeps the index inside the array.
    if (pl->current > 0) return pl->order[std::min(pl->current, pl->orderCount) - 1];
    // Already at the first entry: Repeat wraps to the last, otherwise the first is played again.
    return settings().Repeat == 1 ? pl->order[pl->orderCount - 1] : pl->order[0];
}

// --- play order -----------------------------------------------------------------------

void relabelOrder(Playlist* pl) {
    // Labels are distances from current, so a change of position alters them all. A record queued
    // twice shows the offset of its later entry.
    for (uint32_t i = 0; i < pl->orderCount; ++i) label(pl, i);
    pl->view->redraw(pl->view->view);
}

int32_t orderIndex(const Playlist* pl, const TrackRecord* r) {
    if (!r) return -1;
    for (uint32_t i = 0; i < pl->orderCount; ++i)
        if (pl->order[i] == r) return static_cast<int32_t>(i);
    return -1;
}

void queueAtEnd(Playlist* pl, TrackRecord* r) {
    // If the array can't grow, the track stays in the list but is left out of the play order.
    if (!r || !growOrder(pl)) return;
    // Pulls a position beyond the end back to it, so that the entry added below is the current
    // one.
    if (pl->orderCount < pl->current) pl->current = pl->orderCount;
    pl->order[pl->orderCount] = r;
    label(pl, pl->orderCount++);
    pl->view->redraw(pl->view->view);
}

void unstack(Playlist* pl, TrackRecord* r) {
    // Cleared first, because relabelOrder below only visits queued records; if r has a second
    // entry, that pass gives it a label again.
    clearLabel(r);
    int32_t i = orderIndex(pl, r);
    if (i >= 0) {
        auto at = static_cast<uint32_t>(i);
        // Closes the gap: removing entry 1 of 5 moves 5 - 1 - 1 = 3 pointers.
        std::memmove(pl->order + at, pl->order + at + 1, (pl->orderCount - at - 1) * sizeof(TrackRecord*));
        --pl->orderCount;
        // Keeps current on the same track when an earlier one leaves. When the current entry
        // itself leaves, its successor takes the slot.
        if (at < pl->current) --pl->current;
    }
    relabelOrder(pl);
    if (pl->orderCount == 0) freeOrder(pl);
}

void clearStack(Playlist* pl) {
    for (uint32_t i = 0; i < pl->orderCount; ++i) clearLabel(pl->order[i]);
    freeOrder(pl);
    pl->view->redraw(pl->view->view);
}

void restackAll(Playlist* pl) {
    // The array is kept for reuse. Labels written while refilling count from position 0, so they
    // are redone once the active track has been found.
    pl->orderCount = pl->current = 0;
    for (TrackRecord* r = pl->head; r; r = r->next) queueAtEnd(pl, r);
    // A detached or absent active track is not in the list, and current then stays at 0.
    int32_t i = orderIndex(pl, pl->active);
    if (i >= 0) pl->current = static_cast<uint32_t>(i);
    relabelOrder(pl);
}

void reshuffle(Playlist* pl, int keepActiveFirst) {
    uint32_t n = pl->orderCount;
    if (!n) return;
    // Fisher-Yates rather than a sort with a random comparison: every order is equally
    // likely, and no sort is handed an inconsistent comparison.
    for (uint32_t i = n - 1; i > 0; --i) std::swap(pl->order[i], pl->order[randomBelow(i + 1)]);
    pl->current = 0;
    if (pl->active) {
        // With 1 the playing track moves to the front, so all the others are still to come.
        // Otherwise it is only kept from the front, by a swap with the last entry, so that the
        // same track isn't heard twice running.
        if (keepActiveFirst == 1) {
            int32_t i = orderIndex(pl, pl->active);
            if (i >= 0) std::swap(pl->order[i], pl->order[0]);
        } else if (pl->order[0] == pl->active) {
            std::swap(pl->order[0], pl->order[n - 1]);
        }
    }
    relabelOrder(pl);
}

void truncateAfterCurrent(Playlist* pl) {
    // The current entry itself stays; the cut begins with the one after it.
    if (pl->orderCount && pl->current < pl->orderCount) cutOrder(pl, pl->current + 1);
}

void truncateAfter(Playlist* pl, TrackRecord* r) {
    if (!pl->orderCount || pl->current >= pl->orderCount) return;
    // The search starts at current, so a track queued only before it cuts nothing.
    for (uint32_t a = pl->current; a < pl->orderCount; ++a) {
        if (pl->order[a] == r) {
            cutOrder(pl, a + 1);
            return;
        }
    }
}

void playNext(Playlist* pl, TrackRecord* r) {
    if (!r) return;
    // Taken out first so that it moves instead of appearing twice. This may shift current or, if r
    // was the only entry, free the array, so the test below must come after it.
    unstack(pl, r);
    if (pl->current < pl->orderCount && pl->order && growOrder(pl)) {
        uint32_t at = pl->current + 1;
        // With A B C, current at 0 and D to insert, B and C move one place right and the order
        // becomes A D B C.
        std::memmove(pl->order + at + 1, pl->order + at, (pl->orderCount - at) * sizeof(TrackRecord*));
        pl->order[at] = r;
        ++pl->orderCount;
        // Entries before the insertion keep their distance from current, so only these need new
        // labels.
        for (uint32_t i = at; i < pl->orderCount; ++i) label(pl, i);
        pl->view->redraw(pl->view->view);
        return;
    }
    queueAtEnd(pl, r);
}

// --- commands -------------------------------------------------------------------------

void playCommand(Playlist* pl) {
    // A null pick is passed on as well: the active track is cleared and playActive then only
    // stops.
    setActive(pl, pickFromOrder(pl));
    playActive(pl, 1);
}

void nextTrackCommand(Playlist* pl) {
    setActive(pl, nextFromOrder(pl));
    playActive(pl, 1);
}

void previousTrackCommand(Playlist* pl) {
    setActive(pl, previousFromOrder(pl));
    playActive(pl, 1);
}

void activateRecord(Playlist* pl, TrackRecord* r) {
    if (!r) return;
    // A track not yet queued replaces what was to follow; one already queued is played from its
    // place and the order stays whole.
    if (orderIndex(pl, r) < 0) {
        truncateAfterCurrent(pl);
        queueAtEnd(pl, r);
    }
    setActive(pl, r);
    // The call above put current on r, so this normally picks r again and returns at once. If r
    // could not be queued, the order's own pick is played instead.
    setActive(pl, pickFromOrder(pl));
    playActive(pl, 1);
}

void toggleShuffle(Playlist* pl) {
    settings().Shuffle = !settings().Shuffle;
    // Turning shuffle off rebuilds the order from the whole list, so tracks that had been
    // unstacked or cut come back.
    if (settings().Shuffle) reshuffle(pl, 0); else restackAll(pl);
}

// Returns the menu entries as a set of bits, chosen by where the track stands relative to current.
uint32_t stackMenuEntries(const Playlist* pl, const TrackRecord* r) {
    constexpr uint32_t kAlways = kStackClear | kStackRestackAll;
    int32_t i = orderIndex(pl, r);
    if (i < 0) return kStackPlayNow | kStackPlayNext | kStackQueueAtEnd | kAlways;
    // With Repeat on, ending the order at a track only makes it loop, so real stopping is offered
    // as an entry that also turns Repeat off.
    uint32_t stop = settings().Repeat ? (kStackRepeatAfterThis | kStackStopAfterThisRepeatOff) : kStackStopAfterThis;
    auto at = static_cast<uint32_t>(i);
    // Already played entries get no stop choice, because truncateAfter searches from current
    // onwards.
    if (at < pl->current) return kStackPlayFromHere | kStackPlayNext | kStackUnstack | kStackQueueAtEnd | kAlways;
    if (at == pl->current) return kStackPlayFromHere | stop | kAlways;
    return kStackPlayFromHere | kStackPlayNext | kStackUnstack | stop | kStackQueueAtEnd | kAlways;
}

void runStackMenuEntry(Playlist* pl, StackMenuEntry entry, TrackRecord* r, TrackRecord* const* selected,
                       int selectedCount) {
    // Without a selection the entry acts on the clicked record. The pointer refers to the
    // parameter r, so it is good only during this call.
    if (selectedCount <= 0) {
        selected = &r;
        selectedCount = 1;
    }
    switch (entry) {
    case kStackPlayFromHere: {
        int32_t i = orderIndex(pl, r);
        if (i < 0) return;
        pl->current = static_cast<uint32_t>(i);
        relabelOrder(pl);
        setActive(pl, pickFromOrder(pl));
        playActive(pl, 1);
        return;
    }
    case kStackPlayNow: {
        // The upcoming entries are replaced by the selection, and playback starts with its first
        // track.
        truncateAfterCurrent(pl);
        for (int k = 0; k < selectedCount; ++k) queueAtEnd(pl, selected[k]);
        int32_t i = orderIndex(pl, selected[0]);
        if (i >= 0) pl->current = static_cast<uint32_t>(i);
        relabelOrder(pl);
        setActive(pl, pickFromOrder(pl));
        playActive(pl, 1);
        return;
    }
    case kStackPlayNext:
        // Backwards, because each track goes directly after current: for X and Y, Y is inserted
        // first and X then pushes it back, giving X Y.
        for (int k = selectedCount - 1; k >= 0; --k) playNext(pl, selected[k]);
        return;
    case kStackUnstack:
        for (int k = 0; k < selectedCount; ++k) unstack(pl, selected[k]);
        return;
    case kStackStopAfterThisRepeatOff:
        // Must be off for the cut below to end playback; otherwise the shortened order would start
        // again from its first entry.
        settings().Repeat = 0;
        pl->view->playerRedraw(pl->view->view);
        [[fallthrough]];
    case kStackRepeatAfterThis:
    case kStackStopAfterThis:
        truncateAfter(pl, r);
        return;
    case kStackQueueAtEnd:
        for (int k = 0; k < selectedCount; ++k) {
            // A queued track moves to the end instead of gaining a second entry there.
            unstack(pl, selected[k]);
            queueAtEnd(pl, selected[k]);
        }
        return;
    case kStackClear:
        clearStack(pl);
        return;
    case kStackRestackAll:
        restackAll(pl);
        return;
    }
}

}  // namespace quorbel
