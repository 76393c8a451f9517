// Helpers for driving a DecoderModule's slots directly: fixture paths, whole-file
// decodes, and comparisons against a reference decoder's 16-bit output.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/modules.h"

namespace quorbel::testing {

inline std::string fixture(const char* name) {
    const char* dir = std::getenv("QUORBEL_FIXTURES");
#ifdef _WIN32
    const char* sep = "\\";
#else
    const char* sep = "/";
#endif
    return std::string(dir ? dir : ".") + sep + name;
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::vector<uint8_t> out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t block[65536];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            out.insert(out.end(), block, block + n);
        std::fclose(f);
    }
    return out;
}

inline std::vector<int16_t> readPcm(const std::string& path) {
    std::vector<uint8_t> b = readBytes(path);
    std::vector<int16_t> out(b.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    return out;
}

inline int fileInt(const std::string& path) {
    std::vector<uint8_t> b = readBytes(path);
    return std::atoi(std::string(b.begin(), b.end()).c_str());
}

struct Decoded {
    std::vector<int16_t> samples;  // interleaved
    int calls = 0;
    bool ended = false;  // decode returned 0
};

// Decodes until the module reports the end, in blocks of `capacity` bytes; stops after
// `maxCalls` so that a decoder that never ends fails the test instead of hanging it.
inline Decoded decodeFor(DecoderModule& m, uint32_t capacity, int maxCalls) {
    Decoded d;
    std::vector<uint8_t> block(capacity);
    while (d.calls < maxCalls) {
        uint32_t bytes = capacity;
        int more = m.decode(&m, block.data(), &bytes);
        ++d.calls;
        EXPECT_LE(bytes, capacity);
        for (uint32_t i = 0; i + 1 < bytes && bytes <= capacity; i += 2) {
            d.samples.push_back(static_cast<int16_t>(block[i] | (block[i + 1] << 8)));
        }
        if (!more) {
            d.ended = true;
            break;
        }
    }
    return d;
}

inline Decoded decodeAll(DecoderModule& m) {
    return decodeFor(m, 4096, 1 << 20);
}

// Frame offset L (in sample frames) at which ours[L + i] best matches ref[i], found on
// channel 0 over a stretch of the reference's second 8192 frames.
inline int bestLag(const std::vector<int16_t>& ours, const std::vector<int16_t>& ref, int channels,
                   int maxLag) {
    const size_t start = 8192, span = 8192;
    int best = -1;
    double bestErr = 0;
    for (int lag = 0; lag <= maxLag; ++lag) {
        if ((start + span + lag) * channels > ours.size() || (start + span) * channels > ref.size()) break;
        double err = 0;
        for (size_t i = start; i < start + span; ++i) {
            double d = double(ours[(i + lag) * channels]) - ref[i * channels];
            err += d * d;
        }
        if (best < 0 || err < bestErr) {
            best = lag;
            bestErr = err;
        }
    }
    return best;
}

// Signal-to-difference ratio in dB of ours (shifted by lag frames) against ref.
inline double snrDb(const std::vector<int16_t>& ours, const std::vector<int16_t>& ref, int channels,
                    int lag) {
    double signal = 0, noise = 0;
    size_t frames = ref.size() / channels;
    for (size_t i = 0; i < frames && (i + lag) * channels + channels <= ours.size(); ++i) {
        for (int c = 0; c < channels; ++c) {
            double r = ref[i * channels + c];
            double d = ours[(i + lag) * channels + c] - r;
            signal += r * r;
            noise += d * d;
        }
    }
    return noise == 0 ? 200 : 10 * std::log10(signal / noise);
}

// Zero crossings of channel 0 in frames [from, from + span): on a sweep they tell
// where in the track a stretch comes from.
inline int crossings(const std::vector<int16_t>& pcm, int channels, size_t from, size_t span) {
    int n = 0;
    for (size_t i = from + 1; i < from + span && (i + 1) * channels <= pcm.size(); ++i) {
        if ((pcm[(i - 1) * channels] < 0) != (pcm[i * channels] < 0)) ++n;
    }
    return n;
}

// The frame offset in ref whose stretch of `span` frames has as many zero crossings as
// ours has at `from`.
inline size_t locateOnSweep(const std::vector<int16_t>& ours, size_t from, const std::vector<int16_t>& ref,
                            int channels, size_t span) {
    int want = crossings(ours, channels, from, span);
    size_t best = 0;
    int bestDiff = -1;
    for (size_t at = 0; (at + span) * channels <= ref.size(); at += 256) {
        int diff = std::abs(crossings(ref, channels, at, span) - want);
        if (bestDiff < 0 || diff < bestDiff) {
            best = at;
            bestDiff = diff;
        }
    }
    return best;
}

}  // namespace quorbel::testing
