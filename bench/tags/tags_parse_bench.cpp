// The ID3v2 parse alone, over a tag already in memory (the file given as the argument,
// read once), so that only the parser is timed.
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
    if (argc < 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    gFile.assign(std::istreambuf_iterator<char>(in), {});
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
