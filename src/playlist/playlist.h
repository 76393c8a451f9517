// The playlist model: tracks in list order, the active track, the play order ("stack"),
// shuffle, repeat, sorting and the only-once rule. Portable; the engine, the windows and
// the worker thread are reached through the small link tables below.
//
// Threads: every operation runs on the user-interface thread. The worker thread reads
// nothing but `generation`, through the pointer its link is started with.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "tags/tag_file.h"
#include "tags/track_record.h"

namespace quorbel {

struct Playlist;

// The playlist view and the player's title display. The window code installs its own;
// until then every slot does nothing. Called on the user-interface thread only.
struct PlaylistView {
    void* view;
    void (*beginUpdate)(void* view);  // nested pairs; lay out and redraw at the outermost end
    void (*endUpdate)(void* view);
    int32_t (*appendRow)(void* view, TrackRecord* record);  // row index of the new last row
    void (*removeRow)(void* view, int32_t row);
    // Several rows at once, in one pass: rows ascending, numbered as before the removal.
    // May be empty (a table that predates it): removeRow then runs for each, the last first.
    void (*removeRows)(void* view, const int32_t* rows, int32_t count);
    void (*clearRows)(void* view);
    void (*refill)(void* view, const Playlist* playlist);  // rows rebuilt from the list order
    void (*redraw)(void* view);  // stack texts changed; cheap, may be called often
    void (*titleChanged)(void* view, const TrackRecord* active);  // the player's title strip
    void (*playerRedraw)(void* view);                            // a switch (Repeat) changed
};

// What the model needs of the engine. Installed once the engine runs (playlist_win.cpp).
struct PlaylistEngine {
    void* engine;
    int (*post)(void* engine, uint32_t command);       // a command without payload
    int (*postOpen)(void* engine, const char* path);   // ENGCMD_OPEN with a heap copy
    int (*isSupported)(void* engine, const char* path);  // some decoder takes its extension
};

// A whole load for the worker: the entries of a playlist's text, or a folder scanned as
// addFolder would, each entry taken as addFile would take it, the records coming back in
// batches in the order a load on the calling thread would have added them. After the
// first record (or at the end, when there is none) a PLNOTE_LOADED note says the load's
// first track is in, and whether the remembered last song is among its entries.
enum LoadKind : int32_t { kLoadPlaylistText = 1, kLoadFolder = 2 };
struct LoadJob {
    int32_t kind;
    int32_t generation;
    std::string path;  // the playlist's own path (entries are relative to it), or the folder
    std::string text;  // kLoadPlaylistText: the playlist's bytes
    int32_t findLastSong;
    std::string lastSong;          // the remembered last song when the job was made
    const PlaylistEngine* engine;  // its extension test only, which any thread may call
};

// Tags read on selection: copies of listed records go to the worker, which reads them as
// readTrackTags would read the records themselves; back on the user-interface thread each
// copy's tags replace its record's, unless the record changed or left the list meanwhile.
inline constexpr int kTagReadRecords = 64;
struct TagReadBlock {
    int32_t count;
    int32_t generation;
    TrackRecord* listed[kTagReadRecords];
    TrackRecord* copies[kTagReadRecords];
    uint32_t lengths[kTagReadRecords];  // each record's trackLength when it was copied
};
void destroyTagReadBlock(TagReadBlock* block);  // the copies with it, never the records

// The background reader. Until the worker thread exists this link takes nothing, and
// addFile reads every record on the calling thread.
struct PlaylistWorker {
    void* worker;
    // 1 when the record was handed over; from then on the worker owns it until it comes
    // back through receiveBatch.
    int (*queueRead)(void* worker, TrackRecord* record, int32_t generation);
    // Make the record active once it has been appended (after a queueRead of it).
    void (*queueActivate)(void* worker, TrackRecord* record, int32_t generation);
    // Reshuffle once every read queued so far has come back. 1 when taken.
    int (*queueShuffle)(void* worker);
    // destroyPlaylist: end the thread and destroy whatever it still holds.
    void (*stop)(void* worker);
    // Optional (may be null: everything then happens on the calling thread). 1 when the
    // job or block was taken; from then on it is the worker's.
    int (*queueLoad)(void* worker, LoadJob* job);
    int (*queueTagReads)(void* worker, TagReadBlock* block);
};

inline constexpr int kBatchRecords = 32;

// Records coming back from the worker, created by it with createTrackBatch; receiveBatch
// (or destroyTrackBatch, for batches never received) frees them.
struct TrackBatch {
    int32_t count;
    TrackRecord* records[kBatchRecords];
    int32_t generations[kBatchRecords];
};
TrackBatch* createTrackBatch();
void destroyTrackBatch(TrackBatch* batch);  // destroys the records still in it, too

inline constexpr uint32_t kOrderGrowth = 32;
inline constexpr int kLastSongChars = 256;

struct PathIndex;  // case-folded paths of the list, for the only-once rule
struct TagReads;   // records waiting for a tag read on the worker

struct Playlist {
    TrackRecord* head;
    TrackRecord* tail;
    TrackRecord* active;
    TrackRecord** order;
    uint32_t orderCount;
    uint32_t orderCapacity;
    uint32_t current;
    std::atomic<int32_t> generation;
    int32_t readNextInForeground;
    int32_t findLastSong;
    const PlaylistView* view;
    const PlaylistEngine* engine;
    const PlaylistWorker* worker;
    PathIndex* paths;
    TagReads* tagReads;
    uint32_t loadsOut;         // loads queued whose PLNOTE_LOADED has not come back yet
    int32_t playAfterLoads;    // playWhenLoaded is waiting for them
    // Called when a load's PLNOTE_LOADED is handled (after playWhenLoaded's play, if any).
    void (*onLoaded)(void* context, int lastSongAmongEntries);
    void* onLoadedContext;
};

Playlist* createPlaylist();
void destroyPlaylist(Playlist* playlist);
// Null restores the do-nothing link.
void setPlaylistView(Playlist* playlist, const PlaylistView* view);
void setPlaylistEngine(Playlist* playlist, const PlaylistEngine* engine);
void setPlaylistWorker(Playlist* playlist, const PlaylistWorker* worker);

// List operations.
void clearPlaylist(Playlist* playlist);
void addFile(Playlist* playlist, const char* pathOrUrl, const char* title);
void appendTrack(Playlist* playlist, TrackRecord* record, int32_t recordGeneration);
// What addFile takes of a path: the record it would create (tags unread), or null when it
// would add nothing. Any thread: the engine link's extension test is all it uses.
TrackRecord* trackForPath(const PlaylistEngine* engine, const char* pathOrUrl, const char* title);
// addFile's test against the remembered last song (at most kLastSongChars, ignoring case).
bool isLastSong(const char* pathOrUrl, const char* lastSong);
// Hands a load to the worker (a copy of the settings' last song goes with it when
// findLastSong is set); 0 when there is no worker to take it, and the caller loads here.
int queueLoad(Playlist* playlist, LoadJob* job);
// A load's first track is in (PLNOTE_LOADED).
void loadArrived(Playlist* playlist, int lastSongAmongEntries);
// setActive(pickFromOrder()) and playActive(1), once every queued load has its first track
// in: what a caller that loads and then plays would have found in the list.
void playWhenLoaded(Playlist* playlist);
// ReadSelID3tag's read of a listed record: on the worker when there is one (the row is
// redrawn when the tags come back), else here and now.
void readTagsSoon(Playlist* playlist, TrackRecord* record);
void receiveTagReads(Playlist* playlist, TagReadBlock* block);  // frees the block
uint32_t tagReadsWaiting(const Playlist* playlist);  // asked and not back yet
void receiveBatch(Playlist* playlist, TrackBatch* batch);  // frees the batch
void removeTrack(Playlist* playlist, TrackRecord* record);
// The same for a set of records (in any order, each once), in one pass over the list and
// the play order: removing half of a long list one record at a time would renumber the
// rows and shift the order for each of them.
void removeTracks(Playlist* playlist, TrackRecord* const* records, uint32_t count);
void removeDuplicates(Playlist* playlist);
void moveBefore(Playlist* playlist, TrackRecord* target, TrackRecord* moved);
void moveAfter(Playlist* playlist, TrackRecord* target, TrackRecord* moved);
void sortPlaylist(Playlist* playlist, int column, int descending);
uint32_t trackCount(const Playlist* playlist);
// A listed record's file got a new name: the only-once index is keyed by the new path,
// and the remembered last song follows the active track.
void changeTrackPath(Playlist* playlist, TrackRecord* record, const char* path);
// renameTrackFile (tags/rename.h) for a record of the list, then changeTrackPath.
// 1 when the file has its new name.
int renameTrack(Playlist* playlist, TrackRecord* record, int pattern,
                TagFileSystem& files = defaultTagFiles());

// Active track and engine.
void setActive(Playlist* playlist, TrackRecord* record);
void playActive(Playlist* playlist, int stopFirst);
TrackRecord* pickFromOrder(Playlist* playlist);
TrackRecord* nextFromOrder(Playlist* playlist);
// What nextFromOrder would give now, without moving `current` or reshuffling (with Shuffle
// and Repeat at the end it names the first of the present order).
TrackRecord* peekNextFromOrder(const Playlist* playlist);
TrackRecord* previousFromOrder(Playlist* playlist);

// Play-order operations; each leaves the stack texts right and redraws the view.
void relabelOrder(Playlist* playlist);
void queueAtEnd(Playlist* playlist, TrackRecord* record);
void unstack(Playlist* playlist, TrackRecord* record);
void clearStack(Playlist* playlist);
void restackAll(Playlist* playlist);
void reshuffle(Playlist* playlist, int keepActiveFirst);
void truncateAfterCurrent(Playlist* playlist);
void truncateAfter(Playlist* playlist, TrackRecord* record);
void playNext(Playlist* playlist, TrackRecord* record);
int32_t orderIndex(const Playlist* playlist, const TrackRecord* record);  // first, or -1

// The user's commands as the player and playlist windows issue them.
void playCommand(Playlist* playlist);      // Play when not paused
void nextTrackCommand(Playlist* playlist);
void previousTrackCommand(Playlist* playlist);
void activateRecord(Playlist* playlist, TrackRecord* record);  // double click on a row
void toggleShuffle(Playlist* playlist);

// The stack menu of a row: which entries it offers, and what each does. `selected` are the
// selected rows' records in row order.
enum StackMenuEntry : uint32_t {
    kStackPlayFromHere = 1u << 0,
    kStackPlayNow = 1u << 1,
    kStackPlayNext = 1u << 2,
    kStackUnstack = 1u << 3,
    kStackRepeatAfterThis = 1u << 4,
    kStackStopAfterThis = 1u << 5,
    kStackStopAfterThisRepeatOff = 1u << 6,
    kStackQueueAtEnd = 1u << 7,
    kStackClear = 1u << 8,
    kStackRestackAll = 1u << 9,
};
uint32_t stackMenuEntries(const Playlist* playlist, const TrackRecord* record);
void runStackMenuEntry(Playlist* playlist, StackMenuEntry entry, TrackRecord* record,
                       TrackRecord* const* selected, int selectedCount);

}  // namespace quorbel
