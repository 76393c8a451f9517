// Test doubles for driving an output as the engine does: a tone decoder whose right
// channel is a ramp that encodes the position, a counting stage, and an engine-like loop.
#pragma once

// objbase.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/modules.h"

namespace quorbel::testing {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kToneHz = 440.0;
constexpr double kToneLevel = 16384.0;  // half of full scale
constexpr double kRampLow = -30000.0, kRampHigh = 30000.0;

// Left: a 440 Hz sine at half scale. Right: a ramp from kRampLow to kRampHigh over
// [rampFrom, rampFrom + rampFrames), so that a recording shows which frame it hears.
// 8-bit mono carries the tone alone.
struct ToneSource {
    StreamInfo info{0, 1411, 44100, 1, 1};
    uint64_t frames = 0;                 // length of this decoder's stream
    uint64_t rampFrom = 0;               // frame of the ramp this stream starts at
    uint64_t rampFrames = 0;             // whole ramp (0 = frames)
    uint32_t chunk = 0;                  // most bytes one decode call delivers (0 = as asked)
    uint64_t stallAtFrame = UINT64_MAX;  // the first decode call at or past it...
    DWORD stallMs = 0;                   // ...blocks this long before delivering
    bool stallEmpty = false;             // deliver nothing (but go on) during the stall instead
    // Observations.
    uint64_t frame = 0;
    int calls = 0;
    uint32_t lastAsked = 0;
    bool closed = false;
    DWORD stallUntil = 0;
    bool stalled = false;

    uint32_t frameBytes() const { return (info.stereo ? 2u : 1u) * (info.sixteenBit ? 2u : 1u); }

    void render(uint64_t f, uint8_t* out) const {
        double t = static_cast<double>(f) / info.sampleRate;
        double tone = kToneLevel * std::sin(kTwoPi * kToneHz * t);
        if (!info.sixteenBit) {
            out[0] = static_cast<uint8_t>(std::lround(128.0 + tone / 256.0));
            if (info.stereo) out[1] = out[0];
            return;
        }
        uint64_t whole = rampFrames ? rampFrames : frames;
        double ramp = kRampLow + (kRampHigh - kRampLow) * static_cast<double>(rampFrom + f) / whole;
        int16_t l = static_cast<int16_t>(std::lround(tone));
        int16_t r = static_cast<int16_t>(std::lround(ramp));
        std::memcpy(out, &l, 2);
        if (info.stereo) std::memcpy(out + 2, &r, 2);
    }
};

inline ToneSource& sourceOf(DecoderModule* m) {
    return *static_cast<ToneSource*>(m->state);
}

inline int toneDecode(DecoderModule* m, void* buffer, uint32_t* bytes) {
    ToneSource& s = sourceOf(m);
    ++s.calls;
    s.lastAsked = *bytes;
    if (!s.stalled && s.frame >= s.stallAtFrame) {
        s.stalled = true;
        if (s.stallEmpty) {
            s.stallUntil = GetTickCount() + s.stallMs;
        } else {
            Sleep(s.stallMs);  // as a stream waiting for the network, inside one call
        }
    }
    if (s.stallUntil && static_cast<int32_t>(GetTickCount() - s.stallUntil) < 0) {
        *bytes = 0;
        return 1;
    }
    uint32_t want = *bytes;
    if (s.chunk && want > s.chunk) want = s.chunk;
    uint32_t fb = s.frameBytes();
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t n = 0;
    while (n + fb <= want && s.frame < s.frames) {
        s.render(s.frame++, out + n);
        n += fb;
    }
    *bytes = n;
    return s.frame < s.frames ? 1 : 0;
}

inline void toneClose(DecoderModule* m) {
    sourceOf(m).closed = true;
}
inline void toneSeek(DecoderModule* m, int32_t num, int32_t den) {
    ToneSource& s = sourceOf(m);
    if (den > 0) s.frame = s.frames * static_cast<uint64_t>(num) / static_cast<uint64_t>(den);
}
inline void toneInfo(DecoderModule* m, StreamInfo* out) {
    *out = sourceOf(m).info;
}
inline int tonePosition(DecoderModule* m) {
    ToneSource& s = sourceOf(m);
    return static_cast<int>(s.frame / static_cast<uint64_t>(s.info.sampleRate));
}
inline void toneShutdown(DecoderModule*) {}
inline int toneOpen(DecoderModule*, const char*, uintptr_t, NotifyWindow) {
    return 1;
}

inline DecoderModule toneDecoder(ToneSource* source) {
    return DecoderModule{.shutdown = toneShutdown,
                         .open = toneOpen,
                         .close = toneClose,
                         .seek = toneSeek,
                         .getInfo = toneInfo,
                         .decode = toneDecode,
                         .getPosition = tonePosition,
                         .state = source,
                         .extensions = nullptr};
}

// Counts what passes through process, leaving it unchanged.
struct StageCount {
    uint64_t bytes = 0;
};
inline void stageSetup(EqualiserStage*, int32_t, int32_t) {}
inline void stageRelease(EqualiserStage*) {}
inline void stageBands(EqualiserStage*, const EqualiserSettings*, int* changed) {
    *changed = 0;
}
inline void stageProcess(EqualiserStage* st, void*, uint32_t bytes) {
    static_cast<StageCount*>(st->state)->bytes += bytes;
}
inline EqualiserStage countingStage(StageCount* count) {
    return EqualiserStage{.setup = stageSetup,
                          .release = stageRelease,
                          .setBands = stageBands,
                          .process = stageProcess,
                          .state = count};
}

// The engine thread's part for one output, on a thread of the test: component runtime,
// open, volume, play, a pump on every wake while a decoder is attached, then the drain.
// `onWake` runs after every wake with the seconds since the start; returning false
// stops the loop early (the output stays open for the caller's checks).
struct EngineLoop {
    OutputModule* out = nullptr;
    EqualiserStage* stage = nullptr;
    int volume = 100;
    std::function<bool(double seconds)> onWake;
    std::function<void()> afterEnd;  // the stream ended (decoder cleared by pump)
    int wakes = 0;
    bool drained = false;

    void run(const StreamInfo& format) {
        DWORD start = GetTickCount();
        out->open(out, &format, stage);
        if (out->setVolume) out->setVolume(out, volume);
        out->setPause(out, 0);
        bool pumpNow = true;
        bool ended = false;
        for (int guard = 0; guard < 20000; ++guard) {
            if (!pumpNow && out->wakeEvent) WaitForSingleObject(out->wakeEvent, 1000);
            pumpNow = false;
            ++wakes;
            if (onWake && !onWake((GetTickCount() - start) / 1000.0)) return;
            if (out->decoder) {
                out->pump(out);
                if (!out->decoder && !ended) {
                    ended = true;
                    if (afterEnd) afterEnd();
                    if (out->decoder) pumpNow = true;
                }
            } else if (out->isDrained(out)) {
                drained = true;
                return;
            }
        }
    }
};

// Runs `body` on a thread of its own with the component runtime initialised, as the
// engine thread is, and waits for it.
inline void onEngineThread(const std::function<void()>& body) {
    struct Call {
        const std::function<void()>* body;
    } call{&body};
    HANDLE t = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            HRESULT hr = CoInitialize(nullptr);
            (*static_cast<Call*>(p)->body)();
            if (SUCCEEDED(hr)) CoUninitialize();
            return 0;
        },
        &call, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
}

}  // namespace quorbel::testing
