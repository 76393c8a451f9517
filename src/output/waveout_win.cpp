// Wave-out output through the wave mapper: sixteen 32 KiB buffers kept in the device queue,
// each with an unprocessed copy so an equaliser change can be re-applied to queued audio.
#include <windows.h>
// after windows.h, which it needs
#include <mmsystem.h>

#include <cstring>
#include <new>

#include "engine/mixer_volume.h"
#include "engine/module_registry.h"

namespace quorbel {
namespace {

constexpr int kBuffers = 16;
constexpr uint32_t kBufferBytes = 32768;
constexpr uint32_t kCopiesOffset = kBuffers * kBufferBytes;  // unprocessed copies follow the buffers
constexpr uint32_t kBlockBytes = 2 * kCopiesOffset;

struct WaveOutState {
    HWAVEOUT device = nullptr;
    WAVEHDR headers[kBuffers] = {};
    uint32_t lengths[kBuffers] = {};
    unsigned char* memory = nullptr;  // kBlockBytes from the process heap
    int lastFilled = kBuffers - 1;
};

WaveOutState* stateOf(OutputModule* out) {
    return static_cast<WaveOutState*>(out->state);
}
WaveOutState* openState(OutputModule* out) {
    WaveOutState* st = stateOf(out);
    return st && st->device ? st : nullptr;
}

unsigned char* copyOf(WaveOutState* st, int i) {
    return st->memory + kCopiesOffset + i * kBufferBytes;
}
void runStage(OutputModule* out, void* data, uint32_t bytes) {
    if (out->stage) out->stage->process(out->stage, data, bytes);
}

bool inQueue(const WAVEHDR& h) {
    return (h.dwFlags & WHDR_INQUEUE) != 0;
}

int waveOpen(OutputModule* out, const StreamInfo* format, EqualiserStage* stage) {
    auto* st = new (std::nothrow) WaveOutState;
    out->state = st;
    out->wakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    out->stage = stage;
    if (!st) return 0;
    WAVEFORMATEX wf{};
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = format->stereo == 1 ? 2 : 1;
    wf.wBitsPerSample = format->sixteenBit == 1 ? 16 : 8;
    wf.nBlockAlign = static_cast<WORD>(wf.wBitsPerSample * wf.nChannels / 8);
    wf.nSamplesPerSec = static_cast<DWORD>(format->sampleRate);
    wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
    if (waveOutOpen(&st->device, WAVE_MAPPER, &wf, reinterpret_cast<DWORD_PTR>(out->wakeEvent), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        st->device = nullptr;  // silent from here on: nothing signals wakeEvent
        return 0;
    }
    st->memory = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kBlockBytes));
    if (!st->memory) {
        waveOutClose(st->device);
        st->device = nullptr;
        return 0;
    }
    for (int i = 0; i < kBuffers; ++i) {
        WAVEHDR& h = st->headers[i];
        h.lpData = reinterpret_cast<LPSTR>(st->memory + i * kBufferBytes);
        h.dwBufferLength = kBufferBytes;
        h.dwFlags = 0;
        waveOutPrepareHeader(st->device, &h, sizeof h);
    }
    return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

void waveClose(OutputModule* out) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    if (WaveOutState* st = openState(out)) {
        waveOutRestart(st->device);
        waveOutReset(st->device);  // every queued buffer comes back
        for (WAVEHDR& h : st->headers) waveOutUnprepareHeader(st->device, &h, sizeof h);
        waveOutClose(st->device);
        HeapFree(GetProcessHeap(), 0, st->memory);
    }
    if (out->wakeEvent) CloseHandle(out->wakeEvent);
    out->wakeEvent = nullptr;
    delete stateOf(out);
    out->state = nullptr;
}

void wavePump(OutputModule* out) {
    WaveOutState* st = openState(out);
    if (!st) return;
    for (int i = 0; i < kBuffers && out->decoder; ++i) {
        WAVEHDR& h = st->headers[i];
        if (inQueue(h)) continue;
        uint32_t bytes = kBufferBytes;
        const int more = out->decoder->decode(out->decoder, h.lpData, &bytes);
        if (bytes > kBufferBytes) bytes = kBufferBytes;
        h.dwBufferLength = bytes;
        st->lastFilled = i;
        st->lengths[i] = bytes;
        std::memcpy(copyOf(st, i), h.lpData, bytes);
        runStage(out, h.lpData, bytes);
        if (bytes) waveOutWrite(st->device, &h, sizeof h);
        if (!more) {
            out->decoder->close(out->decoder);
            out->decoder = nullptr;
        }
    }
}

void waveSetPause(OutputModule* out, int paused) {
    if (WaveOutState* st = openState(out))
        paused == 1 ? waveOutPause(st->device) : waveOutRestart(st->device);
}

int waveIsDrained(OutputModule* out) {
    WaveOutState* st = openState(out);
    if (!st) return 1;
    for (const WAVEHDR& h : st->headers)
        if (inQueue(h)) return 0;
    return 1;
}

void waveFlush(OutputModule* out) {
    if (WaveOutState* st = openState(out)) {
        waveOutRestart(st->device);
        waveOutReset(st->device);
    }
}

// Re-applies the stage to what is queued, oldest buffer first, while the device plays on.
void waveRefilter(OutputModule* out) {
    WaveOutState* st = openState(out);
    if (!st) return;
    for (int n = 1; n <= kBuffers; ++n) {
        const int i = (st->lastFilled + n) % kBuffers;
        WAVEHDR& h = st->headers[i];
        if (!(h.dwFlags & (WHDR_INQUEUE | WHDR_DONE))) continue;
        h.dwBufferLength = st->lengths[i];
        std::memcpy(h.lpData, copyOf(st, i), st->lengths[i]);
        runStage(out, h.lpData, st->lengths[i]);
    }
}

void waveSetVolume(OutputModule* out, int percent) {
    if (WaveOutState* st = openState(out)) waveOutSetVolume(st->device, waveOutVolumeFor(percent));
}

}  // namespace

void initWaveOutOutput(OutputModule* out) {
    *out = OutputModule{.open = waveOpen,
                        .close = waveClose,
                        .pump = wavePump,
                        .setPause = waveSetPause,
                        .isDrained = waveIsDrained,
                        .flush = waveFlush,
                        .refilter = waveRefilter,
                        .setVolume = waveSetVolume,
                        .decoder = nullptr,
                        .wakeEvent = nullptr,
                        .name = "Quorbel Wave mapper",
                        .stage = nullptr,
                        .state = nullptr};
}

}  // namespace quorbel
