// Extension lookup, done for every path the playlist is offered.
#include <benchmark/benchmark.h>

#include "engine/modules.h"

using namespace quorbel;

static void BM_FindExtension(benchmark::State& state) {
    DecoderModule m{};
    for (const char* e : {"MP3", "MP2", "MP1", "OGG", "OGA", "WAV"}) addExtension(&m, e, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(findExtension(&m, pathExtension("C:\\Music\\Some Artist\\track.wav")));
    }
    freeExtensions(&m);
}
BENCHMARK(BM_FindExtension);

BENCHMARK_MAIN();
