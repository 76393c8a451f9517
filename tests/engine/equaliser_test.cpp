// The equaliser stage against a plain reference that sums every window directly from the
// whole input history, plus the stage's pass-through, clamping and flag rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/module_registry.h"

using namespace quorbel;

namespace {

// The stage puts each output sample 256 frames behind its input, because the widest window centred
// on that sample reaches 256 frames to either side. The tests drive the stage in place through
// Stage and compare the result with reference(), or with the input shifted by this delay where
// flat bands make the output exact. Samples are interleaved stereo, so the delay covers kDelay * 2
// vector elements.
constexpr int kDelay = 256;
constexpr double kPi = 3.14159265358979323846;

// Owns one stage for the length of a test: init must come before setup, and the destructor
// releases it. The defaults are the 44100 Hz, 16-bit format that the stage processes.
struct Stage {
    EqualiserStage eq{};
    Stage(int rate = 44100, int sixteen = 1) {
        initEqualiserStage(&eq);
        eq.setup(&eq, rate, sixteen);
    }
    ~Stage() { eq.release(&eq); }
    int bands(const int8_t (&b)[8], int on = 1) {
        EqualiserSettings s{.active = on, .bands = {}};
        std::memcpy(s.bands, b, 8);
        // Starts at -1 so that a call which never writes the flag can't pass for 0 or 1.
        int changed = -1;
        eq.setBands(&eq, &s, &changed);
        return changed;
    }
    // Filters pcm in place. chunkBytes counts bytes, not samples, and the last block is shorter
    // when the total isn't a multiple: 12000 bytes in blocks of 388 end with one of 360.
    void process(std::vector<int16_t>& pcm, uint32_t chunkBytes) {
        auto* p = reinterpret_cast<unsigned char*>(pcm.data());
        const uint32_t total = static_cast<uint32_t>(pcm.size() * 2);
        for (uint32_t at = 0; at < total; at += chunkBytes) {
            uint32_t n = total - at < chunkBytes ? total - at : chunkBytes;
            eq.process(&eq, p + at, n);
        }
    }
};

// The output of one channel, each window summed afresh over ages 256-M..256+M (M = 2^k,
// 256 for the widest), with silence before the first frame.
std::vector<int16_t> reference(const std::vector<int16_t>& in, const int8_t (&b)[8]) {
    int32_t gain[11];
    // Band 0 is unity (256, undone by the shift by 8), -128 is 0 and 127 is 510. The order is
    // reversed: b[0] scales the widest average through gain[10], while b[7] scales the three
    // finest differences.
    for (int i = 1; i <= 7; ++i) gain[11 - i] = 2 * b[i - 1] + 256;
    gain[1] = gain[2] = gain[3] = 2 * b[7] + 256;
    const long frames = static_cast<long>(in.size() / 2);
    auto at = [&](long frame, int ch) -> int32_t { return frame < 0 ? 0 : in[frame * 2 + ch]; };
    std::vector<int16_t> out(in.size());
    for (long n = 0; n < frames; ++n) {
        for (int ch = 0; ch < 2; ++ch) {
            int32_t a[9];
            for (int k = 0; k < 9; ++k) {
                const long m = 1L << k;
                int32_t sum = 0;
                // Even at m = 256 the newest frame read is n itself, so the sum never runs past
                // the end of the input.
                for (long j = n - kDelay - m; j <= n - kDelay + m; ++j) sum += at(j, ch);
                // The window holds 2m + 1 samples but is divided by 2m, so a[k] lies slightly
                // above the true mean: a constant 100 gives a[0] = 300 >> 1 = 150. The excess
                // cancels when all gains are equal.
                a[k] = sum >> (k + 1);
            }
            const int32_t s = at(n - kDelay, ch);
            int32_t y = ((s - a[0]) * gain[1]) >> 8;
            // Each term is the detail between two neighbouring window widths. With all gains at
            // 256 the terms telescope, leaving exactly s. Every product is shifted on its own, so
            // merging the shifts would change the rounding.
            for (int k = 0; k < 8; ++k) y += ((a[k] - a[k + 1]) * gain[k + 2]) >> 8;
            y += (a[8] * gain[10]) >> 8;
            out[n * 2 + ch] = static_cast<int16_t>(y < -32768 ? -32768 : (y > 32767 ? 32767 : y));
        }
    }
    return out;
}

// The fixed seed makes every call return the same sequence, so a shorter signal is a prefix of a
// longer one. Samples come from the upper half of x, whose unsigned arithmetic wraps.
std::vector<int16_t> noise(int frames) {
    std::vector<int16_t> v(frames * 2);
    uint32_t x = 12345;
    for (auto& s : v) {
        x = x * 1664525u + 1013904223u;
        s = static_cast<int16_t>(x >> 16);
    }
    return v;
}

std::vector<int16_t> sweep(int frames) {
    std::vector<int16_t> v(frames * 2);
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        // Accumulating the phase lets the frequency climb from 20 Hz to about 20 kHz without
        // jumps. The right channel has its own pitch and level, so mixed-up channels would show.
        phase += 2 * kPi * (20.0 + 20000.0 * i / frames) / 44100.0;
        v[i * 2] = static_cast<int16_t>(20000 * std::sin(phase));
        v[i * 2 + 1] = static_cast<int16_t>(-16000 * std::cos(phase * 0.5));
    }
    return v;
}

// Both channels carry the same wave, high for the first period / 2 frames. The period must be at
// least 2, or the division is by zero.
std::vector<int16_t> square(int frames, int period) {
    std::vector<int16_t> v(frames * 2);
    for (int i = 0; i < frames * 2; ++i) v[i] = ((i / 2) / (period / 2)) % 2 ? -32768 : 32767;
    return v;
}

TEST(Equaliser, MatchesTheReferenceOnNoiseAndSweepForEveryBandSetting) {
    struct Row {
        const char* name;
        int8_t bands[8];
    } rows[] = {
        {"flat", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"bass boost", {127, 100, 60, 20, 0, 0, 0, 0}},
        {"treble cut", {0, 0, 0, 0, -40, -80, -120, -128}},
        {"zigzag", {-128, 127, -64, 64, -1, 1, 50, -50}},
        {"all up", {127, 127, 127, 127, 127, 127, 127, 127}},
    };
    struct Signal {
        const char* name;
        std::vector<int16_t> pcm;
    } signals[] = {{"noise", noise(3000)}, {"sweep", sweep(3000)}};
    for (const Row& r : rows) {
        for (const Signal& sig : signals) {
            SCOPED_TRACE(std::string(r.name) + " / " + sig.name);
            // A new stage for each pair starts with empty history, matching the reference's
            // silence before frame 0.
            Stage st;
            st.bands(r.bands);
            std::vector<int16_t> pcm = sig.pcm;
            st.process(pcm, 4 * 97);  // blocks that do not line up with the delay line
            EXPECT_EQ(pcm, reference(sig.pcm, r.bands));
        }
    }
}

TEST(Equaliser, FlatBandsDelayByExactly256Frames) {
    Stage st;
    st.bands({0, 0, 0, 0, 0, 0, 0, 0});
    const std::vector<int16_t> in = noise(5000);
    std::vector<int16_t> pcm = in;
    st.process(pcm, 32768);
    for (int i = 0; i < kDelay * 2; ++i) ASSERT_EQ(pcm[i], 0) << i;
    for (size_t i = kDelay * 2; i < in.size(); ++i) ASSERT_EQ(pcm[i], in[i - kDelay * 2]) << i;
}

TEST(Equaliser, AllBandsAtTheBottomGiveSilence) {
    Stage st;
    // Here 2 * -128 + 256 is a gain of 0, so the output must be exactly zero, not just quiet.
    st.bands({-128, -128, -128, -128, -128, -128, -128, -128});
    std::vector<int16_t> pcm = sweep(4000);
    st.process(pcm, 4096);
    for (int16_t s : pcm) ASSERT_EQ(s, 0);
}

TEST(Equaliser, FullScaleSquareAtTheTopClampsWithoutWrapping) {
    Stage st;
    st.bands({127, 127, 127, 127, 127, 127, 127, 127});
    const std::vector<int16_t> in = square(6000, 200);
    std::vector<int16_t> pcm = in;
    st.process(pcm, 8192);
    int highs = 0, lows = 0;
    for (size_t i = kDelay * 2; i < in.size(); ++i) {
        // Every gain is near 2, so each output sample keeps the sign of its input sample.
        const int16_t src = in[i - kDelay * 2];
        if (src > 0) {
            ASSERT_GT(pcm[i], 0) << i;
        } else {
            ASSERT_LT(pcm[i], 0) << i;
        }
        highs += pcm[i] == 32767;
        lows += pcm[i] == -32768;
    }
    EXPECT_GT(highs, 1000);
    EXPECT_GT(lows, 1000);
}

TEST(Equaliser, LeavesOtherFormatsAndTheOffStateUntouched) {
    struct Row {
        const char* name;
        int rate, sixteen, on;
    } rows[] = {
        {"48000 Hz", 48000, 1, 1},
        {"8-bit", 44100, 0, 1},
        {"off", 44100, 1, 0},
    };
    // Each row departs from the working setup in one respect only. The uneven bands and the
    // missing 256-frame delay would both reveal any processing.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Stage st(r.rate, r.sixteen);
        st.bands({50, -50, 50, -50, 50, -50, 50, -50}, r.on);
        const std::vector<int16_t> in = noise(1000);
        std::vector<int16_t> pcm = in;
        st.process(pcm, 4000);
        EXPECT_EQ(pcm, in);
    }
}

TEST(Equaliser, BlockOfFourNPlusThreeLeavesItsLastThreeBytes) {
    Stage st;
    st.bands({0, 0, 0, 0, 0, 0, 0, 0});
    // 300 frames outlast the delay, so the last 44 carry delayed 0x11 bytes. The tail's 0x77
    // differs from both silence and signal, which exposes any write to it.
    std::vector<unsigned char> block(4 * 300 + 3, 0x11);
    for (size_t i = 4 * 300; i < block.size(); ++i) block[i] = 0x77;
    st.eq.process(&st.eq, block.data(), static_cast<uint32_t>(block.size()));
    for (size_t i = 0; i < 4 * 300; ++i) ASSERT_EQ(block[i], i < 4 * kDelay ? 0 : 0x11) << i;
    for (size_t i = 4 * 300; i < block.size(); ++i) EXPECT_EQ(block[i], 0x77) << i;
}

TEST(Equaliser, ChangedFlagReportsOnlyOnOffChanges) {
    Stage st;
    const int8_t flat[8] = {};
    const int8_t loud[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    struct Step {
        int on;
        const int8_t (&bands)[8];
        // The steps share one stage, so their order matters: it starts off, and 7 counts as on,
        // hence no change after 1.
        int changed;
    } steps[] = {{1, flat, 1}, {1, loud, 0}, {7, flat, 0}, {0, flat, 1}, {0, loud, 0}, {1, flat, 1}};
    for (const Step& s : steps) EXPECT_EQ(st.bands(s.bands, s.on), s.changed);
}

TEST(Equaliser, SetupClearsTheHistoryButKeepsTheBands) {
    Stage st;
    st.bands({0, 0, 0, 0, 0, 0, 0, 0});
    std::vector<int16_t> pcm = noise(600);
    st.process(pcm, 4096);
    // Old history would show up as noise in the first 256 frames. A stage that lost its on state
    // would return the block without the delay.
    st.eq.setup(&st.eq, 44100, 1);
    const std::vector<int16_t> in = noise(600);
    pcm = in;
    st.process(pcm, 4096);
    for (int i = 0; i < kDelay * 2; ++i) ASSERT_EQ(pcm[i], 0) << i;
    for (size_t i = kDelay * 2; i < in.size(); ++i) ASSERT_EQ(pcm[i], in[i - kDelay * 2]) << i;
}

}  // namespace
