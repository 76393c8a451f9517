// WAV header walk and decoding throughput, on an in-memory file (no disk in the timing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "decoders/wav_decoder.h"
#include "engine/module_registry.h"

using namespace quorbel;

namespace {

// Ten seconds of 44.1 kHz 16-bit stereo behind a few chunks.
std::vector<unsigned char> makeWav() {
    const uint32_t dataSize = 10 * 176400;
    std::vector<unsigned char> f;
    auto put = [&](const void* p, size_t n) { f.insert(f.end(), (const unsigned char*)p, (const unsigned char*)p + n); };
    auto u32 = [&](uint32_t v) { put(&v, 4); };
    auto u16 = [&](uint16_t v) { put(&v, 2); };
    put("RIFF", 4); u32(4 + 8 + 6 + 8 + 16 + 8 + dataSize); put("WAVE", 4);
    put("junk", 4); u32(6); put("123456", 6);
    put("fmt ", 4); u32(16); u16(1); u16(2); u32(44100); u32(176400); u16(4); u16(16);
    put("data", 4); u32(dataSize);
    f.resize(f.size() + dataSize, 0x55);
    return f;
}

void BM_WavOpen(benchmark::State& state) {
    std::vector<unsigned char> wav = makeWav();
    DecoderModule m{};
    initWavDecoder(&m);
    for (auto _ : state) {
        std::FILE* f = fmemopen(wav.data(), wav.size(), "rb");
        benchmark::DoNotOptimize(openWavFile(&m, f));
        m.close(&m);
    }
    m.shutdown(&m);
}
BENCHMARK(BM_WavOpen);

// Whole file in 32768-byte blocks, as the wave-out output pumps it.
void BM_WavDecodeTenSeconds(benchmark::State& state) {
    std::vector<unsigned char> wav = makeWav();
    DecoderModule m{};
    initWavDecoder(&m);
    std::vector<unsigned char> block(32768);
    for (auto _ : state) {
        std::FILE* f = fmemopen(wav.data(), wav.size(), "rb");
        openWavFile(&m, f);
        uint32_t bytes;
        do {
            bytes = uint32_t(block.size());
        } while (m.decode(&m, block.data(), &bytes));
        m.close(&m);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 10 * 176400);
    m.shutdown(&m);
}
BENCHMARK(BM_WavDecodeTenSeconds);

}  // namespace

BENCHMARK_MAIN();
