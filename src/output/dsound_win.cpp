// DirectSound output: one looping 65536-byte secondary buffer refilled up to the play
// cursor, woken by a multimedia timer (a quarter of the buffer's length) whose tick also
// silences already-played bytes.
// A play cursor that stands still while the buffer runs means the device has gone; what
// was written and not yet played is kept and written first into the next device's buffer.
#include "output/dsound_win.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/module_registry.h"
#include "output/bounded_call_win.h"
#include "output/dsound_ring.h"

namespace quorbel {
namespace {

constexpr UINT kTickResolutionMs = kDsoundTickResolutionMs;
constexpr DWORD kTailMarginDivisor = 10;  // 100 ms of silence after the drain rule holds
constexpr DWORD kBufferFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME;
// A cursor that has not moved (or could not be read) for this long while running: lost.
constexpr DWORD kLostAfterMs = 2000;

std::atomic<HWND> gWindow{nullptr};
std::atomic<DirectSoundCreateFn> gCreate{nullptr};

class CriticalSectionGuard {
  public:
    explicit CriticalSectionGuard(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
    ~CriticalSectionGuard() { LeaveCriticalSection(&cs_); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

  private:
    CRITICAL_SECTION& cs_;
};

template <class T>
void releaseCom(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// Everything the timer's thread touches (buffer, running, ring) is under `lock`; the
// engine thread holds it only for short copies, never across decode.
struct DsoundState {
    DsoundState(uint32_t align, uint32_t margin) : ring(align, margin), blockAlign(align), tailMargin(margin) {
        InitializeCriticalSection(&lock);
    }
    ~DsoundState() { DeleteCriticalSection(&lock); }

    IDirectSound* device = nullptr;
    IDirectSoundBuffer* buffer = nullptr;
    WAVEFORMATEX format{};
    uint8_t silence = 0;  // 0x80 for 8-bit unsigned samples
    HANDLE wake = nullptr;
    UINT timer = 0;  // engine thread only
    UINT tickMs = kDsoundTickMinMs;
    bool running = false;
    bool paused = false;  // engine thread only
    CRITICAL_SECTION lock;
    DsoundRing ring;
    uint32_t blockAlign;
    uint32_t tailMargin;
    // Loss watch, engine thread only.
    bool lost = false;       // the device went; reopen replaces it
    DWORD lastCursor = 0;
    DWORD lastMove = 0;      // when the cursor was last seen moving, or the buffer started
    uint32_t carried = 0;    // bytes in `carry` for the next device
    uint8_t scratch[kDsoundBufferBytes] = {};
    uint8_t mirror[kDsoundBufferBytes] = {};  // what the buffer holds, readable when it is not
    uint8_t carry[kDsoundBufferBytes] = {};
};

DsoundState* stateOf(const OutputModule* out) {
    return static_cast<DsoundState*>(out->state);
}

// Keeps the mirror of the buffer in step with a write of `bytes` at `offset` (wrapping).
void mirrorWrite(DsoundState* s, uint32_t offset, const uint8_t* from, uint32_t bytes) {
    while (bytes) {
        uint32_t n = kDsoundBufferBytes - offset;
        if (n > bytes) n = bytes;
        if (from) {
            std::memcpy(s->mirror + offset, from, n);
            from += n;
        } else {
            std::memset(s->mirror + offset, s->silence, n);
        }
        offset = (offset + n) % kDsoundBufferBytes;
        bytes -= n;
    }
}

// Writes `bytes` at `offset` (wrapping), copied from `from` or, when it is null, silence.
bool fillBuffer(DsoundState* s, uint32_t offset, const uint8_t* from, uint32_t bytes) {
    if (bytes == 0) return true;
    mirrorWrite(s, offset, from, bytes);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (FAILED(s->buffer->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0))) return false;
    if (from) {
        std::memcpy(p1, from, n1);
        if (p2) std::memcpy(p2, from + n1, n2);
    } else {
        std::memset(p1, s->silence, n1);
        if (p2) std::memset(p2, s->silence, n2);
    }
    return SUCCEEDED(s->buffer->Unlock(p1, n1, p2, n2));
}

bool silenceStale(DsoundState* s) {
    RingSpan spans[2];
    int count = s->ring.staleSpans(spans);
    for (int i = 0; i < count; ++i) {
        if (!fillBuffer(s, spans[i].offset, nullptr, spans[i].bytes)) return false;
    }
    return true;
}

// The timer's thread: besides waking the engine, keep every byte the cursor has passed
// silent, so that a decoder that stalls (even inside one decode call) is heard as silence
// instead of the buffer's last lap over and over.
void CALLBACK onTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* s = reinterpret_cast<DsoundState*>(user);
    {
        CriticalSectionGuard guard(s->lock);
        DWORD play = 0, write = 0;
        if (s->buffer && s->running && SUCCEEDED(s->buffer->GetCurrentPosition(&play, &write))) {
            s->ring.observe(play, write, true);
            silenceStale(s);
        }
    }
    SetEvent(s->wake);
}

void startTimer(DsoundState* s) {
    if (s->timer) return;
    s->timer = timeSetEvent(s->tickMs, kTickResolutionMs, onTick, reinterpret_cast<DWORD_PTR>(s),
                            TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
}

// Never under `lock`: killing waits for a tick in progress, which may be waiting for it.
void stopTimer(DsoundState* s) {
    if (!s->timer) return;
    timeKillEvent(s->timer);
    s->timer = 0;
}

struct DeadDevice {
    IDirectSound* device;
    IDirectSoundBuffer* buffer;
};

// On a helper thread: a device that has gone may hold these calls.
void releaseDevice(void* arg) {
    auto* d = static_cast<DeadDevice*>(arg);
    if (d->buffer) d->buffer->Stop();
    releaseCom(d->buffer);
    releaseCom(d->device);
    delete d;
}

// Lets go of the buffer and the device without waiting on them for long. With `keep`,
// what was written and not yet played is kept for the next device.
void leaveDevice(DsoundState* s, bool keep) {
    stopTimer(s);
    DeadDevice dead{};
    {
        CriticalSectionGuard guard(s->lock);
        s->running = false;
        if (keep) {
            s->carried = 0;
            if (s->ring.writePos() >= 0) {
                uint32_t n = s->ring.queued();
                uint32_t from = (static_cast<uint32_t>(s->ring.writePos()) + kDsoundBufferBytes - n) % kDsoundBufferBytes;
                for (uint32_t i = 0; i < n; ++i) s->carry[i] = s->mirror[(from + i) % kDsoundBufferBytes];
                s->carried = n - n % s->blockAlign;
            }
        }
        dead = DeadDevice{s->device, s->buffer};
        s->device = nullptr;
        s->buffer = nullptr;
    }
    if (!dead.device && !dead.buffer) return;
    if (auto* d = new (std::nothrow) DeadDevice(dead)) {
        runBounded(releaseDevice, d);
    } else {
        if (dead.buffer) dead.buffer->Stop();
        releaseCom(dead.buffer);
        releaseCom(dead.device);
    }
}

// A device call failed: from now on the output behaves as one without a device (and
// counts as lost, so the engine looks for another).
void dropDevice(DsoundState* s) {
    leaveDevice(s, true);
    s->lost = true;
}

bool createDevice(DsoundState* s) {
    DirectSoundCreateFn create = gCreate.load();
    if (!create) create = DirectSoundCreate;
    if (FAILED(create(nullptr, &s->device, nullptr)) || !s->device) return false;
    HWND window = gWindow.load();
    if (!window) window = GetDesktopWindow();
    if (FAILED(s->device->SetCooperativeLevel(window, DSSCL_NORMAL))) return false;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = kBufferFlags;
    desc.dwBufferBytes = kDsoundBufferBytes;
    desc.lpwfxFormat = &s->format;
    if (FAILED(s->device->CreateSoundBuffer(&desc, &s->buffer, nullptr)) || !s->buffer) return false;
    return fillBuffer(s, 0, nullptr, kDsoundBufferBytes);
}

int dsOpen(OutputModule* out, const StreamInfo* info, EqualiserStage* stage) {
    out->wakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    out->stage = stage;
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = info->stereo == 1 ? 2 : 1;
    f.wBitsPerSample = info->sixteenBit == 1 ? 16 : 8;
    f.nBlockAlign = static_cast<WORD>(f.wBitsPerSample * f.nChannels / 8);
    f.nSamplesPerSec = static_cast<DWORD>(info->sampleRate);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    uint32_t margin = f.nAvgBytesPerSec / kTailMarginDivisor;
    auto* s = new (std::nothrow) DsoundState(f.nBlockAlign, margin - margin % f.nBlockAlign);
    out->state = s;
    if (!s) return 0;
    s->format = f;
    s->tickMs = dsoundTickMs(f.nAvgBytesPerSec);
    s->silence = f.wBitsPerSample == 8 ? 0x80 : 0;
    s->wake = out->wakeEvent;
    s->lastMove = GetTickCount();
    if (!createDevice(s)) {
        dropDevice(s);
        return 0;
    }
    return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) ? 1 : 0;
}

void dsClose(OutputModule* out) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    if (DsoundState* s = stateOf(out)) {
        leaveDevice(s, false);  // the timer first, before the buffer and the event it uses go
        delete s;
    }
    out->state = nullptr;
    if (out->wakeEvent) CloseHandle(out->wakeEvent);
    out->wakeEvent = nullptr;
}

// One refill up to the play cursor (never across the buffer's end); false when the pump
// must stop here (the cursor could not be read, or the device was dropped).
bool refillOnce(OutputModule* out, DsoundState* s, bool* filledToEnd) {
    RingSpan span{};
    {
        CriticalSectionGuard guard(s->lock);
        DWORD play = 0, write = 0;
        if (FAILED(s->buffer->GetCurrentPosition(&play, &write))) return false;  // try again next wake
        s->ring.observe(play, write, s->running);
        span = s->ring.nextWrite(write, s->running);
    }
    if (!span.bytes) return true;
    // Decode with the lock released: a stream may wait seconds for data, and the tick
    // must keep silencing meanwhile. A decoder may deliver a frame at a time: ask again
    // until the room is filled, it has nothing now, or its stream ends.
    DecoderModule* decoder = out->decoder;
    uint8_t* landing = s->scratch + span.offset;
    uint32_t delivered = 0;
    int more = 1;
    while (more && delivered < span.bytes) {
        uint32_t got = span.bytes - delivered;
        more = decoder->decode(decoder, landing + delivered, &got);
        if (got > span.bytes - delivered) got = span.bytes - delivered;
        delivered += got;
        if (got == 0) break;
    }
    if (delivered && out->stage) out->stage->process(out->stage, landing, delivered);
    *filledToEnd = delivered == span.bytes && span.offset + span.bytes == kDsoundBufferBytes;
    bool ok = true;
    {
        CriticalSectionGuard guard(s->lock);
        DWORD play = 0, write = 0;
        if (SUCCEEDED(s->buffer->GetCurrentPosition(&play, &write))) {
            s->ring.observe(play, write, s->running);
        } else {
            write = static_cast<DWORD>(s->ring.writePos());  // no news: stay where we are
        }
        RingSpan dest[2];
        uint32_t accepted = 0;
        int count = s->ring.place(write, delivered, dest, &accepted);
        const uint8_t* from = landing;
        for (int i = 0; i < count && ok; ++i) {
            ok = fillBuffer(s, dest[i].offset, from, dest[i].bytes);
            from += dest[i].bytes;
        }
        s->ring.wrote(accepted);
        ok = ok && silenceStale(s);
    }
    if (!more) {
        decoder->close(decoder);
        out->decoder = nullptr;
    }
    if (!ok) {
        dropDevice(s);
        return false;
    }
    return true;
}

void dsPump(OutputModule* out) {
    DsoundState* s = stateOf(out);
    // While paused nothing is decoded and nothing restarts the buffer, also when a tick
    // from before the pause left the wake event set.
    if (!s || !s->buffer || !out->decoder || s->paused || s->lost) return;
    // A write stops at the buffer's end: the room after the wrap is filled in the same
    // pump, not a tick later, so that three quarters of the buffer stay queued.
    for (int pass = 0; pass < 2; ++pass) {
        bool filledToEnd = false;
        if (!refillOnce(out, s, &filledToEnd)) return;
        if (!filledToEnd || !out->decoder || !s->running) break;
    }
    bool start = false;
    {
        CriticalSectionGuard guard(s->lock);
        s->ring.resetDrain();
        if (!s->running) {
            s->running = true;
            start = true;
            s->buffer->Play(0, 0, DSBPLAY_LOOPING);
        }
    }
    if (start) {
        s->lastMove = GetTickCount();
        startTimer(s);
        // Only the first few bytes went in before the start: the rest at once.
        if (out->decoder) SetEvent(s->wake);
    }
}

void dsSetPause(OutputModule* out, int paused) {
    DsoundState* s = stateOf(out);
    if (!s) return;
    s->paused = paused != 0;  // also without a device: a device found later starts paused
    if (!s->buffer) return;
    if (paused == 0) {
        {
            CriticalSectionGuard guard(s->lock);
            s->running = true;
            s->buffer->Play(0, 0, DSBPLAY_LOOPING);
        }
        s->lastMove = GetTickCount();
        startTimer(s);
        return;
    }
    {
        CriticalSectionGuard guard(s->lock);
        s->running = false;
        s->buffer->Stop();
    }
    stopTimer(s);
}

int dsIsDrained(OutputModule* out) {
    DsoundState* s = stateOf(out);
    if (!s || !s->buffer) return 1;
    bool ok = true;
    bool drained = false;
    {
        CriticalSectionGuard guard(s->lock);
        if (s->ring.writePos() < 0) return 1;
        s->ring.markDrainStart();
        if (out->decoder) return 0;
        DWORD play = 0, write = 0;
        if (FAILED(s->buffer->GetCurrentPosition(&play, &write))) return 1;
        s->ring.observe(play, write, s->running);
        RingSpan tail = s->ring.tailSilence();
        ok = fillBuffer(s, tail.offset, nullptr, tail.bytes);
        s->ring.wrote(tail.bytes);
        drained = s->ring.drainedAt(play);
    }
    if (!ok) {
        dropDevice(s);
        return 1;
    }
    return drained ? 1 : 0;
}

void dsFlush(OutputModule* out) {
    DsoundState* s = stateOf(out);
    if (!s) return;
    s->carried = 0;  // what a lost device held is discarded too
    if (!s->buffer) return;
    bool ok = true;
    {
        CriticalSectionGuard guard(s->lock);
        s->running = false;
        s->buffer->Stop();
        DWORD play = 0, write = 0;
        if (FAILED(s->buffer->GetCurrentPosition(&play, &write))) play = 0;
        s->ring.flush(play);
        // What was queued is discarded as silence, so a late refill can never play it.
        ok = fillBuffer(s, 0, nullptr, kDsoundBufferBytes);
    }
    stopTimer(s);
    if (!ok) dropDevice(s);
}

void dsSetVolume(OutputModule* out, int percent) {
    DsoundState* s = stateOf(out);
    if (!s || !s->buffer) return;
    CriticalSectionGuard guard(s->lock);
    s->buffer->SetVolume(dsoundVolume(percent));
}

int dsIsLost(OutputModule* out) {
    DsoundState* s = stateOf(out);
    if (!s) return 0;
    if (!s->buffer || s->lost) return 1;
    const DWORD now = GetTickCount();
    if (!s->running || s->paused) {
        s->lastMove = now;
        return 0;
    }
    DWORD play = 0, write = 0;
    bool read = false;
    {
        CriticalSectionGuard guard(s->lock);
        read = SUCCEEDED(s->buffer->GetCurrentPosition(&play, &write));
    }
    if (read && play != s->lastCursor) {
        s->lastCursor = play;
        s->lastMove = now;
        return 0;
    }
    if (now - s->lastMove < kLostAfterMs) return 0;
    s->lost = true;
    return 1;
}

// Writes what the lost device had not played at the start of the new buffer.
bool writeCarry(DsoundState* s) {
    CriticalSectionGuard guard(s->lock);
    s->ring = DsoundRing(s->blockAlign, s->tailMargin);
    if (!s->carried) return true;
    RingSpan dest[2];
    uint32_t accepted = 0;
    int count = s->ring.place(0, s->carried, dest, &accepted);
    const uint8_t* from = s->carry;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        ok = fillBuffer(s, dest[i].offset, from, dest[i].bytes);
        from += dest[i].bytes;
    }
    s->ring.wrote(accepted);
    return ok;
}

int dsReopen(OutputModule* out) {
    DsoundState* s = stateOf(out);
    if (!s) return 0;
    if (s->buffer || s->device) leaveDevice(s, true);
    if (!createDevice(s)) {
        leaveDevice(s, false);
        return 0;
    }
    const bool play = s->carried != 0 && !s->paused;
    const bool ok = writeCarry(s);
    s->carried = 0;
    if (!ok) {
        dropDevice(s);
        return 0;
    }
    s->lost = false;
    s->lastMove = GetTickCount();
    if (play) {
        {
            CriticalSectionGuard guard(s->lock);
            s->running = true;
            s->buffer->Play(0, 0, DSBPLAY_LOOPING);
        }
        startTimer(s);
    }
    return 1;
}

}  // namespace

void setDirectSoundWindow(HWND window) {
    gWindow.store(window);
}

void setDirectSoundCreate(DirectSoundCreateFn create) {
    gCreate.store(create);
}

int viewDirectSound(const OutputModule* out, DirectSoundView* view, uint8_t* contents) {
    *view = DirectSoundView{};
    DsoundState* s = stateOf(out);
    if (!s) return 0;
    CriticalSectionGuard guard(s->lock);
    view->hasDevice = s->buffer != nullptr;
    view->running = s->running;
    view->timerActive = s->timer != 0;
    view->writePos = s->ring.writePos();
    view->queued = s->ring.queued();
    view->format = s->format;
    if (!s->buffer) return 0;
    s->buffer->GetCurrentPosition(&view->playCursor, &view->writeCursor);
    s->buffer->GetVolume(&view->volume);
    view->caps.dwSize = sizeof view->caps;
    s->buffer->GetCaps(&view->caps);
    if (contents) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        if (SUCCEEDED(s->buffer->Lock(0, kDsoundBufferBytes, &p1, &n1, &p2, &n2, 0))) {
            std::memcpy(contents, p1, n1);
            s->buffer->Unlock(p1, n1, p2, n2);
        }
    }
    return 1;
}

void initDirectSoundOutput(OutputModule* out) {
    *out = OutputModule{.open = dsOpen,
                        .close = dsClose,
                        .pump = dsPump,
                        .setPause = dsSetPause,
                        .isDrained = dsIsDrained,
                        .flush = dsFlush,
                        .refilter = nullptr,
                        .setVolume = dsSetVolume,
                        .isLost = dsIsLost,
                        .reopen = dsReopen,
                        .decoder = nullptr,
                        .wakeEvent = nullptr,
                        .name = "DirectSound Plugout",
                        .stage = nullptr,
                        .state = nullptr};
}

}  // namespace quorbel
