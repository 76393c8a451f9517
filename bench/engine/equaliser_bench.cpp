// The equaliser stage's cost per frame on one wave-out buffer (32768 bytes), beside a plain
// memcpy of the block and a straightforward loop of the same arithmetic.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/module_registry.h"

using namespace quorbel;

namespace {

// One frame is two 16-bit samples, 4 bytes, so the 32768-byte block holds 8192 frames; the rates
// below count frames, not samples.
constexpr uint32_t kBlockBytes = 32768;
constexpr uint32_t kFrames = kBlockBytes / 4;

// A linear congruential generator with a fixed seed, so each benchmark filters or copies the same
// samples. The shift keeps the top 15 bits of x: the first step gives 1015568748, which becomes
// 7748, and values stay within 0 to 32767.
std::vector<int16_t> noise() {
    std::vector<int16_t> v(kBlockBytes / 2);
    uint32_t x = 1;
    for (auto& s : v) {
        x = x * 1664525u + 1013904223u;
        s = static_cast<int16_t>(x >> 17);
    }
    return v;
}

void bmMemcpy(benchmark::State& state) {
    const std::vector<int16_t> in = noise();
    std::vector<int16_t> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), kBlockBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void bmStage(benchmark::State& state) {
    std::vector<int16_t> pcm = noise();
    EqualiserStage eq{};
    initEqualiserStage(&eq);
    eq.setup(&eq, 44100, 1);
    EqualiserSettings s{.active = 1, .bands = {10, -20, 30, -40, 50, -60, 70, -80}};
    int changed = 0;
    eq.setBands(&eq, &s, &changed);
    for (auto _ : state) {
        // The block is filtered in place, so after the first pass the input is the previous pass's
        // output rather than fresh noise; bmPlainLoop does the same.
        eq.process(&eq, pcm.data(), kBlockBytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    eq.release(&eq);
}

// The same filter written the obvious way: separate channel arrays, modulo indexing, the
// sum of products spelled out.
struct Plain {
    // The last 256 inputs of each channel; `past` holds the 256 samples that left this ring before
    // them, which the running sums need to drop their oldest sample.
    int16_t delay[2][256] = {};
    int16_t past[2][256] = {};
    int32_t sum[2][9] = {};
    int cursor = 0;
    int32_t gain[11] = {};
};

void plainProcess(Plain& p, int16_t* pcm, uint32_t frames) {
    // Half-widths of the moving sums, centred on the sample 256 frames back. The final 0 acts as
    // 256: modulo the ring size it selects the newest sample when adding and the one 512 frames
    // back when subtracting.
    static const int reach[9] = {1, 2, 4, 8, 16, 32, 64, 128, 0};
    for (uint32_t i = 0; i < frames; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            const int16_t c = p.delay[ch][p.cursor];
            p.delay[ch][p.cursor] = pcm[i * 2 + ch];
            // Runs after the new sample is stored, because reach 0 reads that very slot.
            for (int k = 0; k < 9; ++k) p.sum[ch][k] += p.delay[ch][(p.cursor + reach[k]) % 256];
            int32_t a[9];
            // Sum k now spans 2 * reach + 1 samples and is divided by 2 * reach: 3 samples by 2
            // for k = 0, 513 by 512 for k = 8.
            for (int k = 0; k < 9; ++k) a[k] = p.sum[ch][k] >> (k + 1);
            int32_t y = ((c - a[0]) * p.gain[1]) >> 8;
            // Each band is the difference of two neighbouring averages. With every gain at 256 the
            // terms cancel down to c, the input delayed by 256 frames.
            for (int k = 0; k < 8; ++k) y += ((a[k] - a[k + 1]) * p.gain[k + 2]) >> 8;
            y += (a[8] * p.gain[10]) >> 8;
            // Must come before past[cursor] is overwritten, since reach 0 still needs the old
            // value there.
            for (int k = 0; k < 9; ++k) p.sum[ch][k] -= p.past[ch][(p.cursor - reach[k] + 256) % 256];
            if (y > 32767) y = 32767;
            if (y < -32768) y = -32768;
            pcm[i * 2 + ch] = static_cast<int16_t>(y);
            p.past[ch][p.cursor] = c;
        }
        p.cursor = (p.cursor + 1) % 256;
    }
}

void bmPlainLoop(benchmark::State& state) {
    std::vector<int16_t> pcm = noise();
    Plain p;
    const int8_t b[8] = {10, -20, 30, -40, 50, -60, 70, -80};
    // A gain of 256 is unity: band value 10 gives 276, about 1.08, and -80 gives 96, or 0.375.
    // Bands 1 to 7 fill gains 10 down to 4, widest averages first; the eighth serves gains 1 to 3.
    for (int i = 1; i <= 7; ++i) p.gain[11 - i] = 2 * b[i - 1] + 256;
    p.gain[1] = p.gain[2] = p.gain[3] = 2 * b[7] + 256;
    for (auto _ : state) {
        plainProcess(p, pcm.data(), kFrames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(bmMemcpy);
BENCHMARK(bmStage);
BENCHMARK(bmPlainLoop);

}  // namespace

BENCHMARK_MAIN();
