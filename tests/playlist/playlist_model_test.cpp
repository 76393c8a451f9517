// The list side of the playlist: adding and the only-once rule, rows, removing the playing
// track, clearing while the worker still holds records, sorting each column, moving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/text_codepage.h"
#include "playlist_fakes.h"

namespace quorbel::test {
namespace {

// Changes a playlist wired to recording fakes and compares its linked list, row numbers, view rows
// and play order afterwards. titles(), modelState() and names() turn that state into strings, so
// one comparison covers the order and the number of records. Where a worker is connected, queued
// records stay in the fake until deliver() sends them back. Every test starts with
// quietSettings(), because settings are shared by the whole program, and several leave it to a
// leak check or sanitizer to notice a record freed twice, too early or not at all.
std::string titles(const Playlist* pl) {
    std::string out;
    for (const TrackRecord* r = pl->head; r; r = r->next) out += (out.empty() ? "" : " ") + std::string(r->title);
    return out;
}

TEST(AddFile, TakesSupportedFilesAndEveryUrlOnly) {
    quietSettings();
    struct Row {
        const char* path;
        const char* title;  // nullptr: not added
    };
    const Row rows[] = {
        {"song.mp3", "song"},
        {"Song.OGG", "Song"},
        {"notes.txt", nullptr},
        {"noextension", nullptr},
        {"list.m3u", nullptr},
        {"other.PLS", nullptr},
        {"http://radio.example:8000/stream", "http://radio.example:8000/stream"},
        {"HTTPS://host.example/a.php", "a"},  // only "http://" keeps the whole text
        {"ftp://host.example/x.bin", "x"},
        {"http://host/hits.m3u", nullptr},
        {"dots.in.name.wav", "dots.in.name"},
    };
    for (const Row& row : rows) {
        // A new playlist for each row, so that head can be nothing but this row's record.
        PlaylistRig rig;
        addFile(rig.pl, row.path, nullptr);
        if (!row.title) {
            EXPECT_EQ(rig.pl->head, nullptr) << row.path;
            continue;
        }
        ASSERT_NE(rig.pl->head, nullptr) << row.path;
        EXPECT_STREQ(rig.pl->head->title, row.title) << row.path;
        EXPECT_EQ(rig.pl->head->row, 0);
        EXPECT_EQ(rig.view.rows.size(), 1u);
    }
}

TEST(AddFile, GivenTitleWinsOverTheFileName) {
    quietSettings();
    PlaylistRig rig;
    addFile(rig.pl, "track01.mp3", "Opening Theme");
    // An empty title counts as none, so this record gets its file name.
    addFile(rig.pl, "track02.mp3", "");
    EXPECT_EQ(titles(rig.pl), "Opening Theme track02");
}

TEST(FileOnce, SamePathInOtherCaseIsAddedOnce) {
    quietSettings();
    PlaylistRig rig;
    // The only-once rule is on by default, so quietSettings() is enough here. The first three
    // paths differ in letter case alone and count as one.
    for (const char* p : {"Dir/A.mp3", "dir/a.MP3", "DIR/A.MP3", "dir/b.mp3"}) addFile(rig.pl, p, nullptr);
    EXPECT_EQ(trackCount(rig.pl), 2u);
    // A refused path must not leave an entry in the play order either.
    EXPECT_EQ(rig.pl->orderCount, 2u);
}

// Non-ASCII letters fold too, as the file system folds them: Latin-1, Greek, Cyrillic.
TEST(FileOnce, NamesInOtherScriptsFoldTheirCase) {
    quietSettings();
    setRecordCodePage(&kUtf8CodePage);
    PlaylistRig rig;
    const char* const paths[] = {
        "\xc3\x89t\xc3\xa9/caf\xc3\xa9.mp3",             "\xc3\xa9T\xc3\x89/CAF\xc3\x89.mp3",  // Été/café, éTÉ/CAFÉ
        "\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1.ogg", "\xce\xb5\xce\x9b\xce\x9b\xce\x86\xce\x94\xce\x91.OGG",
        "\xd0\xa4\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbc.wav",  "\xd1\x84\xd0\x98\xd0\x9b\xd0\xac\xd0\x9c.wav",
        "\xe6\x97\xa5\xe6\x9c\xac.mp3",                    "cafe\xcc\x81.mp3",  // e + combining accent: another name
    };
    for (const char* p : paths) addFile(rig.pl, p, nullptr);
    // Each of the three pairs counts once, and the Japanese name and the one with the combining
    // accent are on their own: 3 + 2 = 5.
    EXPECT_EQ(trackCount(rig.pl), 5u);
    setRecordCodePage(nullptr);
}

TEST(FileOnce, SwitchingOnRemovesEveryLaterCopy) {
    quietSettings();
    // Off at first, because with the rule on addFile() would refuse the copies this test needs.
    settings().Fileonce = 0;
    PlaylistRig rig;
    for (const char* p : {"a.mp3", "b.mp3", "A.mp3", "c.mp3", "a.MP3", "B.mp3", "a.mp3"}) addFile(rig.pl, p, nullptr);
    ASSERT_EQ(trackCount(rig.pl), 7u);
    settings().Fileonce = 1;
    removeDuplicates(rig.pl);
    // The first of each stays in its place: four spellings of a and two of b shrink to one each,
    // so 7 records become 3.
    EXPECT_EQ(titles(rig.pl), "a b c");
    EXPECT_EQ(rig.pl->orderCount, 3u);
    int row = 0;
    for (TrackRecord* r = rig.pl->head; r; r = r->next, ++row) {
        EXPECT_EQ(r->row, row);
        // The number in the record and the place in the view are kept separately, so both are
        // checked against the list.
        EXPECT_EQ(rig.view.rows[static_cast<size_t>(row)], r);
    }
    // A removed copy frees its path for nothing else: adding it again is refused.
    addFile(rig.pl, "A.MP3", nullptr);
    EXPECT_EQ(trackCount(rig.pl), 3u);
    // And removing the last copy lets it in again.
    removeTrack(rig.pl, rig.find("a"));
    addFile(rig.pl, "A.MP3", nullptr);
    // The new record goes to the end and keeps the letter case it was added with.
    EXPECT_EQ(titles(rig.pl), "b c A");
}

TEST(RemoveTrack, FollowingRowsMoveUp) {
    quietSettings();
    PlaylistRig rig;
    for (const char* p : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) addFile(rig.pl, p, nullptr);
    removeTrack(rig.pl, rig.find("b"));
    EXPECT_EQ(titles(rig.pl), "a c d");
    // c moves from row 2 to 1 and d from 3 to 2; the view's own rows must have shrunk along with
    // them.
    EXPECT_EQ(rig.find("c")->row, 1);
    EXPECT_EQ(rig.find("d")->row, 2);
    EXPECT_EQ(rig.view.rows.size(), 3u);
}

TEST(RemoveTrack, ThePlayingTrackStaysAliveUntilAnotherBecomesActive) {
    quietSettings();
    PlaylistRig rig;
    for (const char* p : {"a.mp3", "b.mp3", "c.mp3"}) addFile(rig.pl, p, nullptr);
    TrackRecord* playing = rig.find("b");
    activateRecord(rig.pl, playing);
    removeTrack(rig.pl, playing);
    // The playing record leaves the list, the rows and the order, but the playlist still points at
    // it, so it is only marked as detached.
    EXPECT_EQ(rig.pl->active, playing);
    EXPECT_EQ(playing->detached, 1);
    EXPECT_EQ(playing->row, -1);
    EXPECT_EQ(playing->next, nullptr);
    EXPECT_EQ(playing->stackOffset, kNotInOrder);
    EXPECT_STREQ(playing->title, "b");  // still readable: the sanitizer would object otherwise
    EXPECT_EQ(titles(rig.pl), "a c");
    // Removing it a second time changes nothing.
    removeTrack(rig.pl, playing);
    EXPECT_EQ(trackCount(rig.pl), 2u);
    activateRecord(rig.pl, rig.find("a"));  // destroys it; the leak check proves it was freed once
    EXPECT_EQ(rig.pl->active, rig.find("a"));
}

// What the list, the rows, the order and the labels say, for comparing two playlists.
std::string modelState(const Playlist* pl, const FakeView& view) {
    std::string out = titles(pl) + " | rows";
    for (const TrackRecord* r = pl->head; r; r = r->next) out += " " + std::to_string(r->row);
    out += " | view";
    for (const TrackRecord* r : view.rows) out += " " + std::string(r->title);
    out += " | order";
    for (uint32_t i = 0; i < pl->orderCount; ++i) out += " " + std::string(pl->order[i]->title);
    out += " | current " + std::to_string(pl->current) + " | labels";
    for (const TrackRecord* r = pl->head; r; r = r->next) out += " " + std::string(r->stackText);
    // The active track is read even when it is detached and no longer in the list above, so two
    // playlists must also agree on what they keep playing.
    out += " | active " + std::string(pl->active ? pl->active->title : "-");
    return out;
}

TEST(RemoveTracks, SameEndAsRemovingEachInTurn) {
    quietSettings();
    // A fixed seed, so that a failing round comes back on the next run.
    std::srand(7);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + round % 23;
        // Three equal playlists: one loses its records singly, one in bulk, and one in bulk
        // through a view without the bulk call.
        PlaylistRig one, many, oldTable;
        oldTable.view.link.removeRows = nullptr;  // a view table that predates the slot
        for (PlaylistRig* rig : {&one, &many, &oldTable})
            for (int i = 0; i < n; ++i) addFile(rig->pl, ("t" + std::to_string(i) + ".mp3").c_str(), nullptr);
        // Some rounds with a shuffled order, a position moved on, a playing track, a
        // cut order (records outside it) and a record queued twice.
        const int played = std::rand() % n, cut = std::rand() % (n + 1);
        const bool shuffled = std::rand() % 2, twice = std::rand() % 3 == 0;
        std::vector<bool> gone(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) gone[static_cast<size_t>(i)] = std::rand() % 3 == 0;
        for (PlaylistRig* rig : {&one, &many, &oldTable}) {
            // Seeded again for each playlist, so that a shuffle drawing on std::rand() deals all
            // three the same order.
            std::srand(static_cast<unsigned>(round));
            if (shuffled) reshuffle(rig->pl, 0);
            activateRecord(rig->pl, rig->find("t" + std::to_string(played)));
            if (cut < n) truncateAfter(rig->pl, rig->find("t" + std::to_string(cut)));
            if (twice) queueAtEnd(rig->pl, rig->find("t0"));
        }
        // Each playlist has records of its own, so the same titles are looked up in both, before
        // any removal takes them out of reach of find().
        std::vector<TrackRecord*> doomed, doomedOld;
        for (int i = n - 1; i >= 0; --i)  // any order
            if (gone[static_cast<size_t>(i)]) {
                doomed.push_back(many.find("t" + std::to_string(i)));
                doomedOld.push_back(oldTable.find("t" + std::to_string(i)));
            }
        // Goes upwards while the bulk lists run downwards, so the result cannot depend on the
        // order given.
        for (int i = 0; i < n; ++i)
            if (gone[static_cast<size_t>(i)]) removeTrack(one.pl, one.find("t" + std::to_string(i)));
        removeTracks(many.pl, doomed.data(), static_cast<uint32_t>(doomed.size()));
        removeTracks(oldTable.pl, doomedOld.data(), static_cast<uint32_t>(doomedOld.size()));
        ASSERT_EQ(modelState(many.pl, many.view), modelState(one.pl, one.view)) << "round " << round;
        ASSERT_EQ(modelState(oldTable.pl, oldTable.view), modelState(one.pl, one.view)) << "round " << round;
        // However many records go, the view gets one bulk call, and none when there is nothing to
        // remove.
        EXPECT_EQ(many.view.bulkRemovals, doomed.empty() ? 0 : 1);
    }
}

TEST(RemoveTracks, NothingGivenOrAlreadyDetachedChangesNothing) {
    quietSettings();
    PlaylistRig rig;
    for (const char* p : {"a.mp3", "b.mp3", "c.mp3"}) addFile(rig.pl, p, nullptr);
    TrackRecord* playing = rig.find("b");
    activateRecord(rig.pl, playing);
    // A null array with a count, and below an array with a count of 0, must both be ignored.
    removeTracks(rig.pl, nullptr, 3);
    TrackRecord* all[] = {rig.find("a"), playing, rig.find("c")};
    removeTracks(rig.pl, all, 0);
    EXPECT_EQ(titles(rig.pl), "a b c");
    // After this call only the playing record may still be used; the array's other two pointers
    // lead nowhere.
    removeTracks(rig.pl, all, 3);
    EXPECT_EQ(rig.pl->head, nullptr);
    EXPECT_EQ(rig.pl->active, playing);
    EXPECT_EQ(playing->detached, 1);
    removeTracks(rig.pl, &playing, 1);  // detached: left alone, still the active track
    EXPECT_EQ(rig.pl->active, playing);
    EXPECT_EQ(rig.view.rows.size(), 0u);
}

TEST(ClearPlaylist, KeepsThePlayingTrackUntilTheNextSetActive) {
    quietSettings();
    PlaylistRig rig;
    for (const char* p : {"a.mp3", "b.mp3"}) addFile(rig.pl, p, nullptr);
    activateRecord(rig.pl, rig.find("b"));
    TrackRecord* playing = rig.pl->active;
    int32_t before = rig.pl->generation;
    clearPlaylist(rig.pl);
    // The generation goes up by exactly one. Records queued earlier carry the old number, which is
    // how they are told apart when they arrive.
    EXPECT_EQ(rig.pl->generation, before + 1);
    EXPECT_EQ(rig.pl->head, nullptr);
    EXPECT_EQ(rig.pl->orderCount, 0u);
    EXPECT_EQ(rig.view.rows.size(), 0u);
    EXPECT_EQ(rig.pl->active, playing);
    EXPECT_EQ(playing->detached, 1);
    EXPECT_EQ(playing->row, -1);
    addFile(rig.pl, "b.mp3", nullptr);  // the only-once rule forgot the cleared list
    EXPECT_EQ(trackCount(rig.pl), 1u);
    setActive(rig.pl, rig.pl->head);
    // The new record was created while the old one still existed, so the two addresses differ
    // although the path is the same.
    EXPECT_NE(rig.pl->active, playing);
}

TEST(ClearPlaylist, DetachedPlayingTrackIsFreedWithThePlaylist) {
    quietSettings();
    PlaylistRig rig;
    addFile(rig.pl, "a.mp3", nullptr);
    activateRecord(rig.pl, rig.pl->head);
    clearPlaylist(rig.pl);
    // The active track is already off the list by now, so a second clear must leave it as it is.
    clearPlaylist(rig.pl);  // twice: the detached record is not unlinked again
    EXPECT_EQ(rig.pl->active->detached, 1);
}  // destroyPlaylist frees it; the leak check would report it otherwise

TEST(Worker, RecordsQueuedBeforeAClearAreDestroyedOnArrival) {
    quietSettings();
    settings().ReadID3tag = 1;
    // Declared before the rig and so destroyed after it: the playlist still has a worker to call
    // while it is being destroyed.
    FakeWorker worker;
    PlaylistRig rig;
    setPlaylistWorker(rig.pl, &worker.link);
    for (int i = 0; i < 40; ++i) addFile(rig.pl, ("old" + std::to_string(i) + ".mp3").c_str(), nullptr);
    EXPECT_EQ(rig.pl->head, nullptr);  // all with the worker
    clearPlaylist(rig.pl);
    addFile(rig.pl, "new.mp3", nullptr);
    // The clear does not take back what is already queued, so the 40 old records are still held
    // beside the new one.
    ASSERT_EQ(worker.reads.size(), 41u);
    // With 32 to a batch the second one carries 8 old records and the new one. The generation
    // therefore has to be checked for each record; a check for each batch would lose or keep the
    // wrong ones.
    worker.deliver(rig.pl);
    EXPECT_EQ(titles(rig.pl), "new");
    EXPECT_EQ(rig.view.depth, 0);
}

TEST(Worker, ForegroundFlagReadsOneRecordAtOnce) {
    quietSettings();
    settings().ReadID3tag = 1;
    FakeWorker worker;
    PlaylistRig rig;
    setPlaylistWorker(rig.pl, &worker.link);
    // Applies to one record: the first is read and listed at once, and the flag is then cleared,
    // so the second goes to the worker as usual.
    rig.pl->readNextInForeground = 1;
    addFile(rig.pl, "first.mp3", nullptr);
    addFile(rig.pl, "second.mp3", nullptr);
    EXPECT_EQ(titles(rig.pl), "first");
    EXPECT_EQ(worker.reads.size(), 1u);
    EXPECT_EQ(rig.pl->readNextInForeground, 0);
    worker.deliver(rig.pl);
    EXPECT_EQ(titles(rig.pl), "first second");
}

TEST(Worker, LastSongIsActivatedThroughTheWorkerOrAtOnce) {
    quietSettings();
    for (int background = 0; background < 2; ++background) {
        settings().ReadID3tag = background;
        // Written anew in each round, because making a track active stores that track's path here.
        // The letter case differs from the added path on purpose.
        std::snprintf(settings().RememberLastSong, kPathChars, "%s", "c:\\music\\PROBE.mp3");
        FakeWorker worker;
        PlaylistRig rig;
        setPlaylistWorker(rig.pl, &worker.link);
        rig.pl->findLastSong = 1;
        addFile(rig.pl, "C:\\Music\\other.mp3", nullptr);
        // Matches the remembered path only once "Sub\.." is resolved and letter case is ignored.
        addFile(rig.pl, "C:\\Music\\Sub\\..\\probe.mp3", nullptr);
        addFile(rig.pl, "C:\\Music\\last.mp3", nullptr);
        if (background) {
            ASSERT_EQ(worker.activations.size(), 1u);
            // The second record queued is the one to activate, and the request names the very
            // record the worker is still holding for reading.
            EXPECT_EQ(worker.activations[0], worker.reads[1].record);
            worker.deliver(rig.pl);
            EXPECT_EQ(rig.pl->active, nullptr);  // until the worker answers
        } else {
            ASSERT_NE(rig.pl->active, nullptr);
            EXPECT_EQ(baseName(rig.pl->active->path), "probe.mp3");
            // The position in the play order has to move to the track along with the active
            // pointer.
            EXPECT_EQ(rig.pl->order[rig.pl->current], rig.pl->active);
        }
    }
}

TEST(SetActive, RemembersThePathAndRebuildsTheTitle) {
    quietSettings();
    PlaylistRig rig;
    addFile(rig.pl, "a.mp3", nullptr);
    setActive(rig.pl, rig.pl->head);
    EXPECT_STREQ(settings().RememberLastSong, rig.pl->head->path);
    EXPECT_EQ(rig.view.titles, 1);
    setActive(rig.pl, rig.pl->head);  // already active: nothing
    EXPECT_EQ(rig.view.titles, 1);
    setActive(rig.pl, nullptr);
    // Having no active track is a change as well, so the title is rebuilt for null too.
    EXPECT_EQ(rig.view.titles, 2);
}

TEST(PlayActive, PostsStopOpenPlay) {
    quietSettings();
    PlaylistRig rig;
    // The second argument asks for the stop. With 1 it is posted even though there is nothing to
    // open.
    playActive(rig.pl, 1);
    EXPECT_EQ(rig.engine.log, "STOP");  // nothing active: only stop
    addFile(rig.pl, "a.mp3", nullptr);
    setActive(rig.pl, rig.pl->head);
    rig.engine.log.clear();
    // With 0 the stop is left out and the log starts with the open.
    playActive(rig.pl, 0);
    EXPECT_EQ(rig.engine.log, "OPEN:a.mp3 PLAY");
}

TEST(PlayOrderOps, UnstackAtCurrentLeavesTheFollowingRecordCurrent) {
    quietSettings();
    PlaylistRig rig;
    for (const char* p : {"a.mp3", "b.mp3", "c.mp3"}) addFile(rig.pl, p, nullptr);
    setActive(rig.pl, rig.find("b"));
    // The order is a b c with b current at index 1. Taking b out moves c to index 1, so current
    // keeps its number and c gets the label of the current track.
    unstack(rig.pl, rig.find("b"));
    EXPECT_EQ(rig.pl->current, 1u);
    EXPECT_STREQ(rig.find("c")->stackText, ">>>");
    unstack(rig.pl, rig.find("a"));
    unstack(rig.pl, rig.find("c"));
    EXPECT_EQ(rig.pl->order, nullptr);  // the empty order frees its array
    EXPECT_EQ(rig.pl->orderCapacity, 0u);
}

TEST(PlayOrderOps, OrderGrowsInStepsOf32) {
    quietSettings();
    PlaylistRig rig;
    for (int i = 0; i < 100; ++i) addFile(rig.pl, ("t" + std::to_string(i) + ".mp3").c_str(), nullptr);
    EXPECT_EQ(rig.pl->orderCount, 100u);
    EXPECT_EQ(rig.pl->orderCapacity % 32, 0u);
    // Strictly more than 100 and a multiple of 32, so at least 128.
    EXPECT_GT(rig.pl->orderCapacity, 100u);
    // The current position is still 0, so the label of the last record is its distance from there.
    EXPECT_STREQ(rig.pl->order[99]->stackText, "99");
}

// --- sorting ------------------------------------------------------------------------

struct Tags {
    const char* name;
    const char* title;
    const char* artist;
    const char* album;
    const char* year;
    int track;  // -1 none
    const char* comment;
    int genre;  // -1 none
    uint32_t length;
};

// Chosen for their ties and gaps: values that differ in letter case alone, equal years, genres and
// lengths, and at least one absent value in every column that can lack one.
const Tags kTags[] = {
    {"p", "beta", "Zed", "Two", "1999", 2, "x", 17, 200},
    {"q", "Alpha", "adams", "One", "2001", -1, nullptr, 0, 30},
    {"r", nullptr, "Adams", "One", "1999", 1, "a", 17, 200},
    {"s", "alpha", nullptr, nullptr, nullptr, 3, "X", -1, 0},
    {"t", "Gamma", "adams", "one", "2001", 1, "b", 8, 5},
};

TrackRecord* taggedTrack(Playlist* pl, const Tags& t) {
    addFile(pl, (std::string(t.name) + ".mp3").c_str(), nullptr);
    // Tag reading is off, so the record just added is already in the list, at its end.
    TrackRecord* r = pl->tail;
    // Replaces the title made from the file name; null leaves the record without one, as r needs
    // for the title column. The other texts are copied, so the record does not depend on the
    // caller's strings.
    replaceTextField(r, kTextTitle, t.title);
    r->artist = copyText(t.artist);
    r->album = copyText(t.album);
    r->year = copyText(t.year);
    r->comment = copyText(t.comment);
    r->trackNumber = t.track < 0 ? kNoTrackNumber : static_cast<uint8_t>(t.track);
    r->genre = t.genre < 0 ? kNoGenre : static_cast<uint8_t>(t.genre);
    r->trackLength = t.length;
    return r;
}

std::string names(const Playlist* pl) {
    std::string out;
    // Takes the first letter of the file name, because titles may be null here or be the very
    // thing being sorted.
    for (const TrackRecord* r = pl->head; r; r = r->next) out += baseName(r->path).substr(0, 1);
    return out;
}

TEST(SortPlaylist, EachColumnWithItsTieBreaks) {
    quietSettings();
    struct Row {
        int column;
        const char* ascending;
    };
    const Row rows[] = {
        {1, "rqspt"},   // absent first; "Alpha" and "alpha" tie and keep their order
        {2, "sqrtp"},   // artist (absent first), then album, track number (none first), path
        {3, "sqrtp"},   // album "One"/"one" tie: track none (q) first, then r and t by path
        {4, "srpqt"},   // year, then the artist chain
        {5, "qrtps"},   // track number, none first, then path
        {6, "qrtsp"},   // comment: absent, "a", "b", then the "x"/"X" tie by the artist chain
        {7, "sqtrp"},   // genre name: none, Blues, Disco, then the Reggae tie by artist
        {8, "pqrst"},
        {9, "pqrst"},
        {10, "stqpr"},  // length, ties keep order
    };
    for (const Row& row : rows) {
        PlaylistRig rig;
        for (const Tags& t : kTags) taggedTrack(rig.pl, t);
        sortPlaylist(rig.pl, row.column, 0);
        EXPECT_EQ(names(rig.pl), row.ascending) << "column " << row.column;
        // Sorting relinks the records, so both ends of the list must be closed again.
        EXPECT_EQ(rig.pl->tail->next, nullptr);
        EXPECT_EQ(rig.pl->head->prev, nullptr);
        EXPECT_EQ(rig.view.rows.front(), rig.pl->head);  // the view was refilled
        // Descending is the exact reverse, ties included: column 1 gives rqspt and then tpsqr,
        // where s now comes before q. A descending sort that kept ties in place would fail here.
        std::string reversed(row.ascending);
        std::reverse(reversed.begin(), reversed.end());
        sortPlaylist(rig.pl, row.column, 1);
        EXPECT_EQ(names(rig.pl), reversed) << "column " << row.column << " descending";
    }
}

TEST(SortPlaylist, LettersOfEveryScriptIgnoreCase) {
    quietSettings();
    // Some literals are split, or spell a plain letter in hex, because a hex escape runs on over
    // any hex digits that follow: the e of "eta" would be taken into the letter before it.
    const struct {
        const char* titles;  // one title a line, for the files p, q, r, ...
        const char* ascending;
    } rows[] = {
        // "ωmega", "Αlpha", "Яблоко", "арбуз", "βeta", "ΓAMMA": Greek before Cyrillic, each in its order.
        {"\xCF\x89mega\n\xCE\x91lpha\n\xD0\xAF\xD0\xB1\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBE\n"
         "\xD0\xB0\xD1\x80\xD0\xB1\xD1\x83\xD0\xB7\n\xCE\xB2" "eta\n\xCE\x93\x41MMA",
         "qtupsr"},
#ifdef _WIN32
        // As the user's locale sorts: accented letters beside their plain ones, either case.
        {"Zo\xC3\xAB\nzoe\n\xC3\x89\x43OLE\n\xC3\xA9\x63ole", "rsqp"},  // "Zoë", "zoe", "ÉCOLE", "école"
        {"\xC3\x89tude\nZebra\napple\n\xC3\xA1\x62\x63", "srpq"},         // "Étude", "Zebra", "apple", "ábc"
#else
        // The native stand-in keeps the folded letters' code points in order: Latin-1 after z.
        {"Zo\xC3\xAB\nzoe\n\xC3\x89\x43OLE\n\xC3\xA9\x63ole", "qprs"},
#endif
    };
    for (const auto& row : rows) {
        PlaylistRig rig;
        std::string all = row.titles;
        char name = 'p';
        // Cuts the text at its line feeds and names the files p, q, r and so on. The last title
        // has no line feed, so its end is the text's size, and start then goes one past that and
        // ends the loop.
        for (std::size_t start = 0; start <= all.size(); ++name) {
            std::size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            // Both strings are locals, so that the pointers put into Tags stay good until
            // taggedTrack() has copied them.
            const std::string title = all.substr(start, end - start), file(1, name);
            taggedTrack(rig.pl, Tags{file.c_str(), title.c_str(), nullptr, nullptr, nullptr, -1, nullptr, -1, 0});
            start = end + 1;
        }
        sortPlaylist(rig.pl, 1, 0);
        EXPECT_EQ(names(rig.pl), row.ascending) << row.titles;
    }
}

TEST(SortPlaylist, YearTwiceReversesAndAThirdTimeRestores) {
    quietSettings();
    PlaylistRig rig;
    const char* years[] = {"1984", "2010", "1969", "1999"};
    const char* nameOf[] = {"a", "b", "c", "d"};
    // The years give c 1969, a 1984, d 1999, b 2010, hence "cadb" ascending and "bdac" descending.
    for (int i = 0; i < 4; ++i) taggedTrack(rig.pl, Tags{nameOf[i], nullptr, nullptr, nullptr, years[i], -1, nullptr, -1, 0});
    sortPlaylist(rig.pl, 4, 0);
    EXPECT_EQ(names(rig.pl), "cadb");
    sortPlaylist(rig.pl, 4, 1);
    EXPECT_EQ(names(rig.pl), "bdac");
    sortPlaylist(rig.pl, 4, 0);
    EXPECT_EQ(names(rig.pl), "cadb");
}

TEST(SortPlaylist, StackColumnPutsRecordsOutOfTheOrderLastAndNeverDescends) {
    quietSettings();
    PlaylistRig rig;
    for (const char* p : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) addFile(rig.pl, p, nullptr);
    setActive(rig.pl, rig.find("c"));
    unstack(rig.pl, rig.find("b"));
    playNext(rig.pl, rig.find("a"));  // order c a d: a -> 1, d -> 2, b out
    // Asks for descending, which this column ignores: the current track c comes first, then a at 1
    // and d at 2, and b last for having no place in the order.
    sortPlaylist(rig.pl, 0, 1);
    EXPECT_EQ(titles(rig.pl), "c a d b");
    EXPECT_EQ(orderIndex(rig.pl, rig.find("c")), 0);  // the play order is untouched
}

TEST(MoveTrack, BeforeAndAfterRelinkTheList) {
    quietSettings();
    struct Row {
        bool before;
        const char* target;
        const char* moved;
        const char* result;
    };
    // In the last row a record is moved before itself, which must leave the list as it was rather
    // than link the record to itself.
    const Row rows[] = {
        {true, "a", "d", "d a b c"}, {true, "c", "a", "b a c d"}, {false, "d", "a", "b c d a"},
        {false, "a", "d", "a d b c"}, {true, "b", "b", "a b c d"},
    };
    for (const Row& row : rows) {
        PlaylistRig rig;
        for (const char* p : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) addFile(rig.pl, p, nullptr);
        TrackRecord* target = rig.find(row.target);
        TrackRecord* moved = rig.find(row.moved);
        if (row.before) moveBefore(rig.pl, target, moved); else moveAfter(rig.pl, target, moved);
        EXPECT_EQ(titles(rig.pl), row.result);
        std::string back;
        // Walks back from the tail and puts each title in front, so the string matches only if the
        // prev links agree with the next links.
        for (TrackRecord* r = rig.pl->tail; r; r = r->prev) back = std::string(r->title) + (back.empty() ? "" : " ") + back;
        EXPECT_EQ(back, row.result);
    }
}

}  // namespace
}  // namespace quorbel::test
