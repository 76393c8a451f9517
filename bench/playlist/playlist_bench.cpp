// A playlist of 100 000 records: appending them (with the only-once rule on), sorting by
// title, shuffling the play order, writing an M3U and removing every other record. One iteration is the whole list.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/settings.h"
#include "playlist/playlist.h"
#include "playlist/playlist_files.h"

using namespace quorbel;

namespace {

constexpr int kRecords = 100000;

// The index is part of each path, so no two records share one and the only-once rule finds no
// duplicate to refuse. Record 1234, for example, becomes "/music/Artist 234/Album 13/01234
// track.mp3". The fixed seed gives every call the same titles.
std::vector<TrackRecord*> makeRecords() {
    std::vector<TrackRecord*> records;
    records.reserve(kRecords);
    std::srand(7);
    for (int i = 0; i < kRecords; ++i) {
        char path[96];
        std::snprintf(path, sizeof path, "/music/Artist %03d/Album %02d/%05d track.mp3", i % 500, i % 37, i);
        TrackRecord* r = createTrack(path);
        char title[32];
        // The product wraps at 32 bits. The multiplier is odd, so different random numbers still
        // give different titles, spread over all eight hex digits.
        std::snprintf(title, sizeof title, "Title %08x", static_cast<unsigned>(std::rand()) * 2654435761u);
        r->title = copyText(title);
        records.push_back(r);
    }
    return records;
}

Playlist* filledPlaylist() {
    Playlist* pl = createPlaylist();
    for (TrackRecord* r : makeRecords()) appendTrack(pl, r, pl->generation);
    return pl;
}

// Called before any list is built. The full reset comes first, or it would switch the only-once
// rule off again.
void quiet() {
    settings() = Settings{};
    settings().Fileonce = 1;
}

// Creating the records and destroying the list happen with the clock paused, so only the appends
// count.
void BM_Append100k(benchmark::State& state) {
    quiet();
    for (auto _ : state) {
        state.PauseTiming();
        Playlist* pl = createPlaylist();
        std::vector<TrackRecord*> records = makeRecords();
        state.ResumeTiming();
        for (TrackRecord* r : records) appendTrack(pl, r, pl->generation);
        state.PauseTiming();
        destroyPlaylist(pl);
        state.ResumeTiming();
    }
}

void BM_SortByTitle100k(benchmark::State& state) {
    quiet();
    Playlist* pl = filledPlaylist();
    for (auto _ : state) {
        state.PauseTiming();
        sortPlaylist(pl, 8, 1);  // start each round from the same unsorted-by-title list
        state.ResumeTiming();
        // Without the untimed sort above, every round after the first would be handed a list
        // already in title order.
        sortPlaylist(pl, 1, 0);
    }
    destroyPlaylist(pl);
}

void BM_Shuffle100k(benchmark::State& state) {
    quiet();
    Playlist* pl = filledPlaylist();
    setActive(pl, pl->order[kRecords / 2]);
    // Each shuffle starts from the order the previous one left; the active record was chosen once,
    // outside the timing.
    for (auto _ : state) reshuffle(pl, 0);
    destroyPlaylist(pl);
}

void BM_WriteM3u100k(benchmark::State& state) {
    quiet();
    Playlist* pl = filledPlaylist();
    const char* path = "/tmp/quorbel-bench-playlist.m3u";
    for (auto _ : state) writePlaylistFile(pl, path);
    // Deleted after the loop, so the removal is not timed.
    std::remove(path);
    destroyPlaylist(pl);
}

// Every other record of the list at once, as removing a selection does.
void BM_RemoveHalf100k(benchmark::State& state) {
    quiet();
    for (auto _ : state) {
        state.PauseTiming();
        Playlist* pl = filledPlaylist();
        setActive(pl, pl->order[kRecords / 2]);
        std::vector<TrackRecord*> doomed;
        // Collects positions 0, 2, 4 and so on, 50000 records in all, before anything is removed,
        // since removal changes the links being followed. The inner test ends the walk when a
        // record has no successor.
        for (TrackRecord* r = pl->head; r; r = r->next ? r->next->next : nullptr) doomed.push_back(r);
        state.ResumeTiming();
        removeTracks(pl, doomed.data(), static_cast<uint32_t>(doomed.size()));
        state.PauseTiming();
        destroyPlaylist(pl);
        state.ResumeTiming();
    }
}

}  // namespace

// The count is fixed because the library otherwise chooses it from the timed part alone, and the
// untimed setup of 100 000 records would be repeated many more times.
BENCHMARK(BM_Append100k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SortByTitle100k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Shuffle100k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WriteM3u100k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RemoveHalf100k)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
