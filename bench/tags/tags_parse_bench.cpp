// The ID3v2 parse alone, over a tag already in memory (a mutagen-tagged fixture with
// seven text frames, a comment, a TXXX and a picture, read once), so only the parser is timed.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "tags/id3v2.h"
#include "tags/memory_file.h"

static std::vector<uint8_t> gFile;

static void parseId3v2(benchmark::State& state) {
    quorbel::MemoryTagFile file(gFile);
    for (auto _ : state) {
        quorbel::TrackRecord* r = quorbel::createTrack("http://bench/a.mp3");
        benchmark::DoNotOptimize(quorbel::readId3v2(file, r));
        quorbel::destroyTrack(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(parseId3v2);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::ifstream in(QUORBEL_FIXTURES_DIR "/tags/mutagen-v23.mp3", std::ios::binary);
    gFile.assign(std::istreambuf_iterator<char>(in), {});
    if (gFile.empty()) return 2;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
