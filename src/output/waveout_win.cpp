// Wave-out output through the wave mapper: sixteen 32 KiB buffers kept in the device queue,
// each with an unprocessed copy so an equaliser change can be re-applied to queued audio.
// A device that stops returning buffers counts as lost; the copies of what it still held
// are played first on the device that replaces it.
#include <windows.h>
// after windows.h, which it needs
#include <mmsystem.h>

#include <cstring>
#include <new>

#include "engine/mixer_volume.h"
#include "engine/module_registry.h"
#include "output/bounded_call_win.h"

namespace quorbel {
namespace {

constexpr int kBuffers = 16;
constexpr uint32_t kBufferBytes = 32768;
constexpr uint32_t kCopiesOffset = kBuffers * kBufferBytes;  // unprocessed copies follow the buffers
constexpr uint32_t kBlockBytes = 2 * kCopiesOffset;
// No buffer back for this long while playing: the device has gone (about ten buffers' time).
constexpr DWORD kLostAfterMs = 2000;

// What one waveOutOpen holds. It is released whole on a helper thread, so a device that
// hangs in reset or close keeps its own headers and memory, never the output's.
struct WaveDevice {
    HWAVEOUT handle = nullptr;
    WAVEHDR headers[kBuffers] = {};
    unsigned char* memory = nullptr;  // kBlockBytes from the process heap
};

struct WaveOutState {
    WAVEFORMATEX format{};
    WaveDevice* device = nullptr;  // null only when no memory could be had
    uint32_t lengths[kBuffers] = {};
    bool held[kBuffers] = {};       // handed to the device and not yet back
    uint64_t queuedAt[kBuffers] = {};  // queue order, so the oldest is carried first
    uint64_t queueCount = 0;
    int lastFilled = kBuffers - 1;
    int carried = 0;   // buffers 0..carried-1 wait in the copies to be queued on a new device
    bool paused = false;
    bool lost = false;  // set when a device call failed
    DWORD lastProgress = 0;  // when a buffer last came back, or playing (re)started
};

WaveOutState* stateOf(OutputModule* out) {
    return static_cast<WaveOutState*>(out->state);
}
WaveOutState* openState(OutputModule* out) {
    WaveOutState* st = stateOf(out);
    return st && st->device && st->device->handle ? st : nullptr;
}
HWAVEOUT handleOf(WaveOutState* st) {
    return st->device->handle;
}

unsigned char* copyOf(WaveDevice* d, int i) {
    return d->memory + kCopiesOffset + i * kBufferBytes;
}
void runStage(OutputModule* out, void* data, uint32_t bytes) {
    if (out->stage) out->stage->process(out->stage, data, bytes);
}

bool inQueue(const WAVEHDR& h) {
    return (h.dwFlags & WHDR_INQUEUE) != 0;
}

WaveDevice* newDevice() {
    auto* d = new (std::nothrow) WaveDevice;
    if (!d) return nullptr;
    d->memory = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kBlockBytes));
    if (!d->memory) {
        delete d;
        return nullptr;
    }
    for (int i = 0; i < kBuffers; ++i) {
        d->headers[i].lpData = reinterpret_cast<LPSTR>(d->memory + i * kBufferBytes);
        d->headers[i].dwBufferLength = kBufferBytes;
    }
    return d;
}

// On a helper thread: every queued buffer back, the headers unprepared, the device closed.
void releaseDevice(void* arg) {
    auto* d = static_cast<WaveDevice*>(arg);
    if (d->handle) {
        waveOutRestart(d->handle);
        waveOutReset(d->handle);
        for (WAVEHDR& h : d->headers) waveOutUnprepareHeader(d->handle, &h, sizeof h);
        waveOutClose(d->handle);
    }
    HeapFree(GetProcessHeap(), 0, d->memory);
    delete d;
}

// Opens the wave mapper (the current default device) into the device record.
bool openHandle(OutputModule* out, WaveOutState* st) {
    WaveDevice* d = st->device;
    if (waveOutOpen(&d->handle, WAVE_MAPPER, &st->format, reinterpret_cast<DWORD_PTR>(out->wakeEvent), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        d->handle = nullptr;  // silent: nothing signals wakeEvent
        return false;
    }
    for (WAVEHDR& h : d->headers) {
        h.dwBufferLength = kBufferBytes;
        h.dwFlags = 0;
        waveOutPrepareHeader(d->handle, &h, sizeof h);
    }
    for (bool& h : st->held) h = false;
    st->lost = false;
    st->lastProgress = GetTickCount();
    return true;
}

// Buffers the device has handed back; each one is progress.
void noteReturns(WaveOutState* st) {
    for (int i = 0; i < kBuffers; ++i) {
        const WAVEHDR& h = st->device->headers[i];
        if (st->held[i] && !inQueue(h) && (h.dwFlags & WHDR_DONE)) {
            st->held[i] = false;
            st->lastProgress = GetTickCount();
        }
    }
}

bool anyHeld(const WaveOutState* st) {
    for (bool h : st->held)
        if (h) return true;
    return false;
}

// Hands buffer i (its length in lengths[i]) to the device.
void queueBuffer(WaveOutState* st, int i) {
    WAVEHDR& h = st->device->headers[i];
    h.dwBufferLength = st->lengths[i];
    // Starting from an empty queue is a fresh start, not a device that stopped returning.
    if (!anyHeld(st)) st->lastProgress = GetTickCount();
    st->held[i] = true;
    st->queuedAt[i] = ++st->queueCount;
    if (waveOutWrite(handleOf(st), &h, sizeof h) != MMSYSERR_NOERROR) st->lost = true;
}

int waveOpen(OutputModule* out, const StreamInfo* format, EqualiserStage* stage) {
    auto* st = new (std::nothrow) WaveOutState;
    out->state = st;
    out->wakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    out->stage = stage;
    if (!st) return 0;
    WAVEFORMATEX& wf = st->format;
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = format->stereo == 1 ? 2 : 1;
    wf.wBitsPerSample = format->sixteenBit == 1 ? 16 : 8;
    wf.nBlockAlign = static_cast<WORD>(wf.wBitsPerSample * wf.nChannels / 8);
    wf.nSamplesPerSec = static_cast<DWORD>(format->sampleRate);
    wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
    st->device = newDevice();
    if (!st->device || !openHandle(out, st)) return 0;
    return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

void waveClose(OutputModule* out) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    if (WaveOutState* st = stateOf(out)) {
        if (st->device) runBounded(releaseDevice, st->device);
    }
    if (out->wakeEvent) CloseHandle(out->wakeEvent);
    out->wakeEvent = nullptr;
    delete stateOf(out);
    out->state = nullptr;
}

void wavePump(OutputModule* out) {
    WaveOutState* st = openState(out);
    if (!st || st->lost) return;
    noteReturns(st);
    for (int i = 0; i < kBuffers && out->decoder && !st->lost; ++i) {
        WAVEHDR& h = st->device->headers[i];
        if (st->held[i] || inQueue(h)) continue;
        uint32_t bytes = kBufferBytes;
        const int more = out->decoder->decode(out->decoder, h.lpData, &bytes);
        if (bytes > kBufferBytes) bytes = kBufferBytes;
        h.dwBufferLength = bytes;
        st->lastFilled = i;
        st->lengths[i] = bytes;
        std::memcpy(copyOf(st->device, i), h.lpData, bytes);
        runStage(out, h.lpData, bytes);
        if (bytes) queueBuffer(st, i);
        if (!more) {
            out->decoder->close(out->decoder);
            out->decoder = nullptr;
        }
    }
}

void waveSetPause(OutputModule* out, int paused) {
    WaveOutState* st = stateOf(out);
    if (!st) return;
    st->paused = paused == 1;
    if (!openState(out)) return;
    if (st->paused) {
        waveOutPause(handleOf(st));
    } else {
        waveOutRestart(handleOf(st));
        st->lastProgress = GetTickCount();
    }
}

int waveIsDrained(OutputModule* out) {
    WaveOutState* st = openState(out);
    if (!st) return 1;
    for (const WAVEHDR& h : st->device->headers)
        if (inQueue(h)) return 0;
    return 1;
}

void waveFlush(OutputModule* out) {
    WaveOutState* st = stateOf(out);
    if (!st) return;
    st->carried = 0;
    if (!openState(out)) return;
    waveOutRestart(handleOf(st));
    waveOutReset(handleOf(st));
    // Whatever the device still holds is to be dropped, not carried to another device.
    for (bool& h : st->held) h = false;
    st->lastProgress = GetTickCount();
}

// Re-applies the stage to what is queued, oldest buffer first, while the device plays on.
void waveRefilter(OutputModule* out) {
    WaveOutState* st = openState(out);
    if (!st) return;
    for (int n = 1; n <= kBuffers; ++n) {
        const int i = (st->lastFilled + n) % kBuffers;
        WAVEHDR& h = st->device->headers[i];
        if (!(h.dwFlags & (WHDR_INQUEUE | WHDR_DONE))) continue;
        h.dwBufferLength = st->lengths[i];
        std::memcpy(h.lpData, copyOf(st->device, i), st->lengths[i]);
        runStage(out, h.lpData, st->lengths[i]);
    }
}

void waveSetVolume(OutputModule* out, int percent) {
    if (WaveOutState* st = openState(out)) waveOutSetVolume(handleOf(st), waveOutVolumeFor(percent));
}

int waveIsLost(OutputModule* out) {
    WaveOutState* st = stateOf(out);
    if (!st) return 0;
    if (!openState(out) || st->lost) return 1;
    if (st->paused) return 0;
    noteReturns(st);
    // Nothing to wait for: a stalled stream, not a dead device. A buffer a failed reset
    // left in the queue still counts.
    bool waiting = anyHeld(st);
    for (const WAVEHDR& h : st->device->headers) waiting = waiting || inQueue(h);
    if (!waiting) return 0;
    return GetTickCount() - st->lastProgress >= kLostAfterMs ? 1 : 0;
}

// The unprocessed copies of what the old device still held, oldest first, go to the copies
// of a fresh record; the old record is released on its own thread.
void leaveDevice(WaveOutState* st) {
    WaveDevice* old = st->device;
    WaveDevice* fresh = newDevice();
    int n = 0;
    if (fresh) {
        uint32_t lengths[kBuffers] = {};
        for (;;) {
            int oldest = -1;
            for (int i = 0; i < kBuffers; ++i) {
                if (st->held[i] && (oldest < 0 || st->queuedAt[i] < st->queuedAt[oldest])) oldest = i;
            }
            if (oldest < 0) break;
            st->held[oldest] = false;
            lengths[n] = st->lengths[oldest];
            std::memcpy(copyOf(fresh, n), copyOf(old, oldest), lengths[n]);
            ++n;
        }
        std::memcpy(st->lengths, lengths, sizeof lengths);
    }
    st->carried = n;
    for (bool& h : st->held) h = false;
    st->device = fresh;
    runBounded(releaseDevice, old);
}

int waveReopen(OutputModule* out) {
    WaveOutState* st = stateOf(out);
    if (!st) return 0;
    if (st->device && st->device->handle) leaveDevice(st);
    if (!st->device) st->device = newDevice();
    if (!st->device || !openHandle(out, st)) return 0;
    if (st->paused) waveOutPause(handleOf(st));
    // The carried audio is processed now, so an equaliser change made meanwhile applies.
    for (int i = 0; i < st->carried; ++i) {
        WAVEHDR& h = st->device->headers[i];
        std::memcpy(h.lpData, copyOf(st->device, i), st->lengths[i]);
        runStage(out, h.lpData, st->lengths[i]);
        st->lastFilled = i;
        queueBuffer(st, i);
    }
    st->carried = 0;
    return 1;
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
                        .isLost = waveIsLost,
                        .reopen = waveReopen,
                        .decoder = nullptr,
                        .wakeEvent = nullptr,
                        .name = "Quorbel Wave mapper",
                        .stage = nullptr,
                        .state = nullptr};
}

}  // namespace quorbel
