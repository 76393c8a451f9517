// Whole-file decodes to 16-bit PCM through the decoder slots, next to the command-line
// decoders on the same libraries (madplay, oggdec) timed on the same files in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/module_registry.h"

using namespace quorbel;

namespace {

constexpr double kAudioSeconds = 60;  // length of the bench-60s fixtures

std::string fixture(const char* name) {
    return std::string(QUORBEL_FIXTURES_DIR) + "/" + name;
}

void decodeWith(benchmark::State& state, void (*init)(DecoderModule*), const char* file) {
    DecoderModule m{};
    init(&m);
    std::string path = fixture(file);
    std::vector<char> block(16384);
    for (auto _ : state) {
        if (m.open(&m, path.c_str(), 0, nullptr) != 1) {
            state.SkipWithError("fixture missing");
            break;
        }
        for (uint32_t bytes = uint32_t(block.size()); m.decode(&m, block.data(), &bytes);
             bytes = uint32_t(block.size())) {
            benchmark::DoNotOptimize(block.data());
        }
        m.close(&m);
    }
    m.shutdown(&m);
    state.counters["x_realtime"] =
        benchmark::Counter(kAudioSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void runPeer(benchmark::State& state, const std::string& command) {
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kAudioSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Mp3Decoder(benchmark::State& s) {
    decodeWith(s, initMp3Decoder, "bench-60s.mp3");
}
void BM_Madplay(benchmark::State& s) {
    runPeer(s, "madplay -Q -b 16 -o raw:/dev/null '" + fixture("bench-60s.mp3") + "'");
}
void BM_OggDecoder(benchmark::State& s) {
    decodeWith(s, initOggDecoder, "bench-60s.ogg");
}
void BM_Oggdec(benchmark::State& s) {
    runPeer(s, "oggdec -Q -R -b 16 -o /dev/null '" + fixture("bench-60s.ogg") + "'");
}

}  // namespace

// Wall-clock time throughout: the peers run in child processes.
BENCHMARK(BM_Mp3Decoder)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Madplay)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OggDecoder)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Oggdec)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
