// The test plug-ins' tone, shared by the plug-in libraries and the tests that check the
// PCM they produce: integer-only, so both sides compute the very same samples.
#pragma once

#include <cstdint>

namespace plugin_test {

inline constexpr int kToneRate = 44100;
inline constexpr int kToneChannels = 2;
inline constexpr int kToneFrameBytes = 4;  // 16-bit stereo
inline constexpr int kToneBlockFrames = 576;
inline constexpr int kToneAmplitude = 12000;
inline constexpr int64_t kPhaseSteps = 4096;  // per period

// Left: a parabolic sine at `hz`; right: half of it inverted, so a channel swap shows.
inline void toneFrame(int hz, uint64_t frame, int16_t* left, int16_t* right) {
    int64_t phase =
        static_cast<int64_t>((frame * static_cast<uint64_t>(hz)) % kToneRate) * kPhaseSteps / kToneRate;
    int64_t half = kPhaseSteps / 2, t = phase % half;
    int64_t y = t * (half - t) * kToneAmplitude * 4 / (half * half);
    int16_t v = static_cast<int16_t>(phase < half ? y : -y);
    *left = v;
    *right = static_cast<int16_t>(-v / 2);
}

inline void toneBlock(int hz, uint64_t firstFrame, uint32_t frames, int16_t* out) {
    for (uint32_t i = 0; i < frames; ++i) toneFrame(hz, firstFrame + i, out + 2 * i, out + 2 * i + 1);
}

}  // namespace plugin_test
