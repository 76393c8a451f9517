// The equaliser stage: an 8-band graphic equaliser built from nine running box averages
// (2..512 frames) over a 256-frame delay line; flat bands give the input 256 frames late.
#include <cstdlib>
#include <cstring>

#include "engine/module_registry.h"

namespace quorbel {
namespace {

constexpr int kLineFrames = 256;  // delay line length; also the centre of every window
constexpr int kWindows = 9;       // averages over 2, 4, ..., 512 frames
constexpr int kGains = 10;        // partitions: frame-avg2, avg2-avg4, ..., avg256-avg512, avg512
constexpr int32_t kUnityGain = 256;
constexpr int kEqRate = 44100;

// Offset of the frame each window gains (ahead of the cursor) and loses (behind it);
// the widest window wraps to 0: it gains the frame just written and loses the one from
// 512 frames ago, which pastLine still holds at the cursor.
constexpr int kReach[kWindows] = {1, 2, 4, 8, 16, 32, 64, 128, 0};

struct EqState {
    int32_t enabled;
    int32_t gain[kGains];  // gain[0] drives the top partition (frame - avg2), gain[9] avg512
    int32_t active;        // 1 for 44100 Hz 16-bit
    uint32_t delayLine[kLineFrames];
    uint32_t pastLine[kLineFrames];
    int32_t cursor;
    int32_t sumLeft[kWindows];
    int32_t sumRight[kWindows];
};

EqState* stateOf(EqualiserStage* stage) {
    return static_cast<EqState*>(stage->state);
}

int32_t leftOf(uint32_t frame) {
    return static_cast<int16_t>(frame & 0xFFFFu);
}
int32_t rightOf(uint32_t frame) {
    return static_cast<int16_t>(frame >> 16);
}

int32_t clamp16(int32_t v) {
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

// One channel's output from its window sums: the ten weighted partitions.
int32_t mixChannel(int32_t s, const int32_t* sum, const int32_t* gain) {
    int32_t avg[kWindows];
    for (int k = 0; k < kWindows; ++k) avg[k] = sum[k] >> (k + 1);
    int32_t y = ((s - avg[0]) * gain[0]) >> 8;
    for (int k = 0; k < kWindows - 1; ++k) y += ((avg[k] - avg[k + 1]) * gain[k + 1]) >> 8;
    y += (avg[kWindows - 1] * gain[kGains - 1]) >> 8;
    return clamp16(y);
}

void eqSetup(EqualiserStage* stage, int32_t sampleRate, int32_t sixteenBit) {
    EqState* s = stateOf(stage);
    if (!s) return;
    std::memset(s->delayLine, 0, sizeof s->delayLine);
    std::memset(s->pastLine, 0, sizeof s->pastLine);
    std::memset(s->sumLeft, 0, sizeof s->sumLeft);
    std::memset(s->sumRight, 0, sizeof s->sumRight);
    s->cursor = 0;
    s->active = (sampleRate == kEqRate && sixteenBit == 1) ? 1 : 0;
}

void eqRelease(EqualiserStage* stage) {
    std::free(stage->state);
    stage->state = nullptr;
}

void eqSetBands(EqualiserStage* stage, const EqualiserSettings* settings, int* changed) {
    EqState* s = stateOf(stage);
    if (!s || !settings) {
        if (changed) *changed = 0;
        return;
    }
    // The lowest band drives the 512-frame average, the highest the three top partitions.
    for (int band = 0; band < 7; ++band) s->gain[kGains - 1 - band] = 2 * settings->bands[band] + kUnityGain;
    const int32_t top = 2 * settings->bands[7] + kUnityGain;
    s->gain[0] = s->gain[1] = s->gain[2] = top;
    const int32_t on = settings->active != 0 ? 1 : 0;
    if (changed) *changed = on != s->enabled ? 1 : 0;
    s->enabled = on;
}

void eqProcess(EqualiserStage* stage, void* samples, uint32_t bytes) {
    EqState* s = stateOf(stage);
    if (!s || !s->active || !s->enabled) return;
    auto* p = static_cast<unsigned char*>(samples);
    const uint32_t frames = bytes / 4;
    int32_t cursor = s->cursor;
    for (uint32_t i = 0; i < frames; ++i, p += 4) {
        uint32_t x;
        std::memcpy(&x, p, 4);  // the block need not be 4-byte aligned
        const uint32_t c = s->delayLine[cursor];
        s->delayLine[cursor] = x;
        for (int k = 0; k < kWindows; ++k) {
            const uint32_t in = s->delayLine[(cursor + kReach[k]) & (kLineFrames - 1)];
            s->sumLeft[k] += leftOf(in);
            s->sumRight[k] += rightOf(in);
        }
        const int32_t yl = mixChannel(leftOf(c), s->sumLeft, s->gain);
        const int32_t yr = mixChannel(rightOf(c), s->sumRight, s->gain);
        for (int k = 0; k < kWindows; ++k) {
            const uint32_t gone = s->pastLine[(cursor - kReach[k]) & (kLineFrames - 1)];
            s->sumLeft[k] -= leftOf(gone);
            s->sumRight[k] -= rightOf(gone);
        }
        const uint32_t y = (static_cast<uint32_t>(yl) & 0xFFFFu) | (static_cast<uint32_t>(yr) << 16);
        std::memcpy(p, &y, 4);
        s->pastLine[cursor] = c;
        cursor = (cursor + 1) & (kLineFrames - 1);
    }
    s->cursor = cursor;
}

}  // namespace

void initEqualiserStage(EqualiserStage* stage) {
    *stage = EqualiserStage{.setup = eqSetup,
                            .release = eqRelease,
                            .setBands = eqSetBands,
                            .process = eqProcess,
                            .state = std::calloc(1, sizeof(EqState))};
}

}  // namespace quorbel
