// The engine thread: owns the decoders, outputs and equaliser stage, takes commands from
// its thread queue and posts notifications to the player window; no caller ever waits on it.
#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <new>

#include "base/settings.h"
#include "base/thread_name_win.h"
#include "base/url.h"
#include "engine/engine.h"
#include "engine/shell_registration_win.h"
#include "engine/mixer_volume.h"
#include "engine/mixer_win.h"
#include "engine/module_registry.h"

namespace quorbel {
namespace {

constexpr DWORD kWakeCeilingMs = 1000;   // longest sleep on an output's wake event
constexpr DWORD kReopenEveryMs = 1000;   // attempts to find a device after a loss
// Outputs notice a loss about 2 s after the device stopped taking audio: the track stops
// when it has been without a device for 10 s.
constexpr DWORD kGiveUpAfterMs = 8000;
constexpr DWORD kQuitGraceMs = 1000;     // how long destroyEngine waits for the thread
constexpr DWORD kForcedExitCode = 1;     // exit code of a thread ended forcibly

HWND noteWindow(const EngineState& e) { return static_cast<HWND>(e.notifyWindow); }

void postNote(const EngineState& e, uint32_t note, WPARAM w, LPARAM l = 0) {
    PostMessageA(noteWindow(e), note, w, l);
}

// The receiver owns the block once posted; if the post fails nobody would free it.
void postNoteWithBlock(const EngineState& e, uint32_t note, void* block, LPARAM l = 0) {
    if (!PostMessageA(noteWindow(e), note, reinterpret_cast<WPARAM>(block), l)) heapFree(block);
}

void postState(const EngineState& e, int state, int failure = 0) {
    postNote(e, ENGNOTE_STATE, static_cast<WPARAM>(state), failure);
}

constexpr int kNoConnection = 1;  // input/http_stream.h's kStreamNoConnection

// Why no decoder took a path the stream lookup gave no reason for: a URL that gave
// nothing, a file that is not there, or one that none of the decoders plays.
int failureOf(const char* path) {
    if (!path) return kOpenFileNotFound;
    if (isUrl(path)) return kNoConnection;
    return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES ? kOpenFileNotFound : kOpenNotSupported;
}

// Peeks without removing, so a burst of the same command costs one operation.
bool commandWaiting(uint32_t command) {
    MSG m;
    return PeekMessageA(&m, reinterpret_cast<HWND>(-1), command, command, PM_NOREMOVE) != 0;
}

DecoderModule* attached(EngineState& e) { return e.currentOutput->decoder; }

void closeAttachedDecoder(EngineState& e) {
    if (DecoderModule* d = attached(e)) {
        d->close(d);
        e.currentOutput->decoder = nullptr;
    }
}

void closeOutput(EngineState& e) {
    e.outputOpen = 0;
    e.outputPaused = 0;
    e.outputLost = 0;
    e.currentOutput->close(e.currentOutput);
}

bool sameFormat(const StreamInfo& a, const StreamInfo& b) {
    return a.sampleRate == b.sampleRate && a.stereo == b.stereo && a.sixteenBit == b.sixteenBit;
}

void reportPositionAt(EngineState& e, int position) {
    DecoderModule* d = attached(e);
    if (position == e.lastPosition) return;
    e.lastPosition = position;
    StreamInfo info{};
    d->getInfo(d, &info);
    if (void* copy = heapCopy(&info, sizeof info)) postNoteWithBlock(e, ENGNOTE_INFO, copy);
    postNote(e, ENGNOTE_POSITION, static_cast<WPARAM>(position));
    if (e.positionRange != 0 && info.lengthSeconds != 0) {
        int scaled = scalePosition(position, info.lengthSeconds, e.positionRange);
        if (scaled != e.lastScaled) {
            e.lastScaled = scaled;
            postNote(e, ENGNOTE_POSITION_SCALED, static_cast<WPARAM>(scaled));
        }
    }
}

void reportPosition(EngineState& e) {
    DecoderModule* d = attached(e);
    reportPositionAt(e, e.outputOpen ? d->getPosition(d) : 0);
}

// The current output at the player's volume, or at full where the system mixer reaches it.
void applyVolume(EngineState& e) {
    OutputModule* out = e.currentOutput;
    if (out->setVolume) out->setVolume(out, outputVolumeFor(e.currentOutputIndex, e.volume, e.volumeReached));
}

void openOutputFor(EngineState& e, DecoderModule* d) {
    StreamInfo info{};
    d->getInfo(d, &info);
    e.openFormat = StreamInfo{.lengthSeconds = 0, .bitrateKbps = 0, .sampleRate = info.sampleRate,
                              .stereo = info.stereo, .sixteenBit = info.sixteenBit};
    e.outputOpen = 1;
    e.outputPaused = 0;
    e.outputLost = 0;
    e.stage.setup(&e.stage, info.sampleRate, info.sixteenBit);
    OutputModule* out = e.currentOutput;
    out->open(out, &info, &e.stage);
    applyVolume(e);
    e.pumpNow = 1;
}

bool outputSaysLost(OutputModule* out) {
    return out->isLost && out->isLost(out);
}

// A paused device never plays its queue out, so waiting for it would hang the engine:
// what the user paused is closed at once instead of being resumed behind their back.
// Nor does a device that has gone, so the wait ends when the output says it is lost.
void drainAndClose(EngineState& e) {
    OutputModule* out = e.currentOutput;
    // Without a wake event nothing could ever tell the engine to look again.
    while (!e.outputPaused && !e.outputLost && out->wakeEvent && !out->isDrained(out) &&
           !outputSaysLost(out)) {
        WaitForSingleObject(static_cast<HANDLE>(out->wakeEvent), kWakeCeilingMs);
        if (attached(e)) reportPosition(e);
    }
    closeOutput(e);
}

// Output open, no decoder: once the device has played everything the track is over.
void endTailIfDrained(EngineState& e) {
    OutputModule* out = e.currentOutput;
    if (out->isDrained(out)) {
        closeOutput(e);
        postState(e, STATE_STOPPED);
    }
}

// --- a device that went away ----------------------------------------------------------

// No device for too long: the track stops where it was heard last, and the decoder stays
// attached so that the next play opens whatever device exists then. The position is
// reported after the stop, which would otherwise show the start of the track.
void giveUpOnDevice(EngineState& e) {
    closeOutput(e);
    postState(e, STATE_STOPPED);
    if (DecoderModule* d = attached(e)) {
        e.lastPosition = -1;
        e.lastScaled = -1;
        reportPositionAt(e, d->getPosition(d));
    }
}

// One attempt to carry on: on success the equaliser stage is the one the output kept,
// and the volume is given again as to any output that opens.
void tryReopen(EngineState& e) {
    OutputModule* out = e.currentOutput;
    if (out->reopen && out->reopen(out)) {
        e.outputLost = 0;
        applyVolume(e);
        e.pumpNow = 1;
        return;
    }
    const uint32_t now = GetTickCount();
    if (!e.outputPaused && now - e.lostSinceMs >= kGiveUpAfterMs) {
        giveUpOnDevice(e);
        return;
    }
    e.nextRetryMs = now + kReopenEveryMs;
}

// Called while the output is open and not known to be lost; true when it is (still) lost.
bool noticeLoss(EngineState& e) {
    if (!outputSaysLost(e.currentOutput)) return false;
    e.outputLost = 1;
    e.lostSinceMs = GetTickCount();
    tryReopen(e);  // the dead device goes at once, and the current default may be there already
    return e.outputLost != 0;
}

// Above the last index means the last; a negative (damaged) value means the default device.
int limitOutputMode(int mode) {
    if (mode > kOutputCount - 1) return kOutputCount - 1;
    if (mode < 0) return Settings{}.Outputmode;
    return mode;
}

// --- command handlers -------------------------------------------------------------------

void onQuit(EngineState& e, const MSG&) { e.quitRequested = 1; }

// Also pumps at once: an output that went quiet at the end of the last track (or whose
// save dialog was cancelled) would otherwise never ask for the decoder that just joined it.
void onPlay(EngineState& e, const MSG&) {
    DecoderModule* d = attached(e);
    if (!d) return;
    if (!e.outputOpen) openOutputFor(e, d);
    // Waiting for a device while paused is not time lost: the count starts again now.
    if (e.outputLost && e.outputPaused) e.lostSinceMs = GetTickCount();
    e.pumpNow = 1;
    e.currentOutput->setPause(e.currentOutput, 0);
    e.outputPaused = 0;
    postState(e, STATE_PLAYING);
    e.lastPosition = -1;
    e.lastScaled = -1;
    reportPosition(e);
}

void onOpen(EngineState& e, const MSG& m) {
    char* path = reinterpret_cast<char*>(m.wParam);  // ours from the moment it was posted
    if (!commandWaiting(ENGCMD_OPEN)) {
        closeAttachedDecoder(e);
        DecoderModule* d = path ? findDecoder(&e, path) : nullptr;
        if (!d) {
            // An open cut short by the user's stop is no failed track to skip.
            if (!commandWaiting(ENGCMD_STOP) && !commandWaiting(ENGCMD_QUIT))
                postState(e, STATE_FINISHED, e.openFailure ? e.openFailure : failureOf(path));
        } else if (e.outputOpen) {
            StreamInfo info{};
            d->getInfo(d, &info);
            if (!sameFormat(info, e.openFormat)) {
                drainAndClose(e);
                postState(e, STATE_STOPPED);
                e.currentOutput->decoder = d;
                openOutputFor(e, d);
            }
        }
        e.currentOutput->decoder = d;
    }
    heapFree(path);
}

void onSeek(EngineState& e, const MSG& m) {
    if (e.outputOpen && !commandWaiting(ENGCMD_SEEK)) {
        if (DecoderModule* d = attached(e)) {
            d->seek(d, static_cast<int32_t>(m.wParam), static_cast<int32_t>(m.lParam));
        }
        e.currentOutput->flush(e.currentOutput);
        e.pumpNow = 1;
    }
    onPlay(e, m);
}

void onStop(EngineState& e, const MSG&) {
    closeAttachedDecoder(e);
    if (e.outputOpen) closeOutput(e);
    postState(e, STATE_STOPPED);
}

void onPause(EngineState& e, const MSG&) {
    if (e.outputOpen) {
        e.currentOutput->setPause(e.currentOutput, 1);
        e.outputPaused = 1;
    }
    postState(e, STATE_PAUSED);
}

void onSetPositionRange(EngineState& e, const MSG& m) { e.positionRange = static_cast<int>(m.wParam); }

void onEcho(EngineState& e, const MSG& m) { postNote(e, ENGNOTE_ECHO, m.wParam); }

void onStopWhenDrained(EngineState& e, const MSG&) {
    if (!e.outputOpen) return;
    drainAndClose(e);
    postState(e, STATE_STOPPED);
}

void onListOutputs(EngineState& e, const MSG&) {
    for (int i = 0; i < kOutputCount; ++i) {
        const char* name = e.outputs[i].name;
        char* copy = (name && *name) ? heapCopyText(name) : nullptr;
        postNoteWithBlock(e, ENGNOTE_OUTPUT_NAME, copy, i);
    }
}

void onSetEqualiser(EngineState& e, const MSG& m) {
    auto* block = reinterpret_cast<EqualiserSettings*>(m.wParam);  // ours, freed below
    if (block && !commandWaiting(ENGCMD_SET_EQUALISER)) {
        int changed = 0;
        e.stage.setBands(&e.stage, block, &changed);
        if (e.outputOpen && e.currentOutput->refilter) e.currentOutput->refilter(e.currentOutput);
    }
    heapFree(block);
}

void onSwitchOutput(EngineState& e, const MSG&) {
    // Read only: the setting belongs to the user-interface thread, which is running now.
    int index = limitOutputMode(settings().Outputmode);
    e.currentOutputIndex = index;
    OutputModule* next = &e.outputs[index];
    if (next == e.currentOutput) return;
    if (e.outputOpen) closeOutput(e);
    next->decoder = e.currentOutput->decoder;
    e.currentOutput->decoder = nullptr;
    e.currentOutput = next;
    if (next->decoder) openOutputFor(e, next->decoder);
}

// The extension lists are fixed once the engine is ready; the options dialog runs the same
// idempotent routine to learn whether the writes succeeded.
void onRegisterTypes(EngineState& e, const MSG&) {
    registerExtensions(classesRootRegistry(), e.decoders, kDecoderCount);
}

void onSetVolume(EngineState& e, const MSG& m) {
    e.volume = static_cast<int>(m.wParam);
    e.volumeReached = static_cast<uint32_t>(m.lParam);
    if (e.outputOpen) applyVolume(e);
}

struct CommandRoute {
    uint32_t command;
    void (*handle)(EngineState&, const MSG&);
};

constexpr CommandRoute kCommands[] = {
    {ENGCMD_QUIT, onQuit},
    {ENGCMD_OPEN, onOpen},
    {ENGCMD_SEEK, onSeek},
    {ENGCMD_PLAY, onPlay},
    {ENGCMD_STOP, onStop},
    {ENGCMD_PAUSE, onPause},
    {ENGCMD_SET_POSITION_RANGE, onSetPositionRange},
    {ENGCMD_ECHO, onEcho},
    {ENGCMD_STOP_WHEN_DRAINED, onStopWhenDrained},
    {ENGCMD_LIST_OUTPUTS, onListOutputs},
    {ENGCMD_SET_EQUALISER, onSetEqualiser},
    {ENGCMD_SWITCH_OUTPUT, onSwitchOutput},
    {ENGCMD_REGISTER_TYPES, onRegisterTypes},
    {ENGCMD_SET_VOLUME, onSetVolume},
};

void handleMessage(EngineState& e, const MSG& m) {
    if (m.hwnd) {
        DispatchMessageA(&m);  // the component runtime's own windows on this thread
        return;
    }
    for (const CommandRoute& route : kCommands) {
        if (route.command == m.message) {
            route.handle(e, m);
            return;
        }
    }
}

// Waits for input (already queued or new) or the event; returns the wait result.
DWORD waitForInputOr(HANDLE event, DWORD timeout);

// The output's device is gone: commands are taken as they come, and between them the
// output is asked once a second to find a device again.
void waitForDevice(EngineState& e) {
    const uint32_t now = GetTickCount();
    const int32_t left = static_cast<int32_t>(e.nextRetryMs - now);
    DWORD timeout = left > 0 ? static_cast<DWORD>(left) : 0;
    if (timeout > kReopenEveryMs) timeout = kReopenEveryMs;
    if (waitForInputOr(nullptr, timeout) == WAIT_TIMEOUT) tryReopen(e);
}

// Waits for input (already queued or new) or the event; returns the wait result.
DWORD waitForInputOr(HANDLE event, DWORD timeout) {
    return MsgWaitForMultipleObjectsEx(event ? 1 : 0, event ? &event : nullptr, timeout, QS_ALLINPUT,
                                       MWMO_INPUTAVAILABLE);
}

void runLoop(EngineState& e) {
    for (;;) {
        e.pumpNow = 0;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) handleMessage(e, m);
        if (e.quitRequested) return;
        if (!e.outputOpen) {
            waitForInputOr(nullptr, INFINITE);
            continue;
        }
        if (e.outputLost) {
            waitForDevice(e);
            continue;
        }
        OutputModule* out = e.currentOutput;
        if (!e.pumpNow && out->wakeEvent) {
            DWORD r = waitForInputOr(static_cast<HANDLE>(out->wakeEvent), kWakeCeilingMs);
            if (r != WAIT_OBJECT_0) {
                if (r != WAIT_TIMEOUT || noticeLoss(e)) continue;
                // A device that went quiet after its last buffer still ends the tail.
                if (!out->decoder) {
                    endTailIfDrained(e);
                    continue;
                }
                // A decoder that had nothing to give (a radio stream between connections)
                // is asked again, although a device that has played everything wakes nobody.
                if (e.outputPaused) continue;
            }
        }
        if (noticeLoss(e)) continue;
        if (out->decoder) {
            out->pump(out);
            if (out->decoder) {
                reportPosition(e);
            } else if (!commandWaiting(ENGCMD_STOP) && !commandWaiting(ENGCMD_QUIT)) {
                // A stream that ended because the user's stop was waiting has not finished:
                // the player must not move on to the next track.
                postState(e, STATE_FINISHED);
            }
        } else {
            endTailIfDrained(e);
        }
    }
}

void startModules(EngineState& e, const EngineModuleSet& modules) {
    for (int i = kDecoderCount - 1; i >= 0; --i) modules.initDecoder[i](&e.decoders[i]);
    for (int i = 0; i < kOutputCount; ++i) {
        modules.initOutput[i](&e.outputs[i]);
        e.outputs[i].decoder = nullptr;
    }
    // The creator waits for readyEvent, so writing the setting back cannot race with it.
    int& mode = settings().Outputmode;
    mode = limitOutputMode(mode);
    e.currentOutputIndex = mode;
    e.currentOutput = &e.outputs[e.currentOutputIndex];
    modules.initStage(&e.stage);
}

void stopModules(EngineState& e) {
    closeAttachedDecoder(e);
    if (e.outputOpen) closeOutput(e);
    e.stage.release(&e.stage);
    for (DecoderModule& d : e.decoders) d.shutdown(&d);
}

struct ThreadStart {
    EngineHandle* handle;
    const EngineModuleSet* modules;
};

DWORD WINAPI engineThread(void* arg) {
    ThreadStart start = *static_cast<ThreadStart*>(arg);  // the creator's copy ends with its wait
    nameThisThread(L"quorbel_engine");
    EngineState e{};
    e.comReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) ? 1 : 0;
    e.notifyWindow = start.handle->notifyWindow;
    e.volume = 100;
    e.lastPosition = -1;
    e.lastScaled = -1;
    startModules(e, *start.modules);
    e.findStreamDecoder = start.modules->findStreamDecoder;
    start.handle->engineState = &e;
    MSG m;
    PeekMessageA(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the queue exist
    SetEvent(static_cast<HANDLE>(start.handle->readyEvent));
    runLoop(e);
    stopModules(e);
    if (e.comReady) CoUninitialize();
    return 0;
}

}  // namespace

const EngineModuleSet& builtInModules() {
    static const EngineModuleSet set{
        .initDecoder = {initPluginBridge, initOggDecoder, initWavDecoder, initMp3Decoder},
        .initOutput = {initWaveOutOutput, initDirectSoundOutput, initWavWriterOutput},
        .initStage = initEqualiserStage,
        .findStreamDecoder = findRadioDecoder,
    };
    return set;
}

namespace {
std::atomic<int> gLiveHeapCopies{0};
}  // namespace

int liveHeapCopies() { return gLiveHeapCopies.load(); }

void* heapCopy(const void* bytes, size_t size) {
    void* block = HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
    if (block) ++gLiveHeapCopies;
    if (block && size) CopyMemory(block, bytes, size);
    return block;
}

char* heapCopyText(const char* text) {
    if (!text) return nullptr;
    return static_cast<char*>(heapCopy(text, lstrlenA(text) + 1));
}

void heapFree(void* block) {
    if (!block) return;
    --gLiveHeapCopies;
    HeapFree(GetProcessHeap(), 0, block);
}

EngineHandle* createEngineWith(NotifyWindow notifyWindow, const EngineModuleSet& modules) {
    auto* handle = static_cast<EngineHandle*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(EngineHandle)));
    if (!handle) return nullptr;
    handle->notifyWindow = notifyWindow;
    handle->readyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ThreadStart start{handle, &modules};
    DWORD id = 0;
    HANDLE thread = handle->readyEvent ? CreateThread(nullptr, 0, engineThread, &start, 0, &id) : nullptr;
    if (!thread) {
        if (handle->readyEvent) CloseHandle(static_cast<HANDLE>(handle->readyEvent));
        HeapFree(GetProcessHeap(), 0, handle);
        return nullptr;
    }
    handle->thread = thread;
    handle->threadId = id;
    WaitForSingleObject(static_cast<HANDLE>(handle->readyEvent), INFINITE);
    CloseHandle(static_cast<HANDLE>(handle->readyEvent));
    handle->readyEvent = nullptr;
    handle->mixer = nullptr;
    return handle;
}

EngineHandle* createEngine(NotifyWindow notifyWindow) {
    EngineHandle* handle = createEngineWith(notifyWindow, builtInModules());
    if (!handle) return nullptr;
    handle->mixer = new (std::nothrow) SystemMixer{};
    if (handle->mixer) {
        handle->mixer->engineThreadId = handle->threadId;
        handle->mixer->notifyWindow = static_cast<HWND>(notifyWindow);
        openMixer(handle->mixer);
    }
    return handle;
}

// A thread still inside a module call after the grace period (a plug-in or a dialog that
// never returns) can only be terminated; the process is on its way out anyway.
void destroyEngine(EngineHandle* handle) {
    if (!handle) return;
    postEngineCommand(handle, ENGCMD_STOP, 0, 0);
    postEngineCommand(handle, ENGCMD_QUIT, 0, 0);
    if (handle->mixer) {
        closeMixer(handle->mixer);
        delete handle->mixer;
    }
    HANDLE thread = static_cast<HANDLE>(handle->thread);
    if (WaitForSingleObject(thread, kQuitGraceMs) != WAIT_OBJECT_0) TerminateThread(thread, kForcedExitCode);
    CloseHandle(thread);
    HeapFree(GetProcessHeap(), 0, handle);
}

// Every command of the user-interface thread passes here (the mixer's volume aside), so
// the trace sees each one once, payload included, before the engine owns it.
int postEngineCommand(const EngineHandle* handle, uint32_t command, uintptr_t wParam, intptr_t lParam) {
    traceEngineCommand(command, wParam, lParam);
    return PostThreadMessageA(handle->threadId, command, wParam, lParam) ? 1 : 0;
}

int postEngineOpen(const EngineHandle* handle, const char* path) {
    char* copy = heapCopyText(path);
    if (!copy) return 0;
    if (postEngineCommand(handle, ENGCMD_OPEN, reinterpret_cast<uintptr_t>(copy), 0)) return 1;
    heapFree(copy);
    return 0;
}

int postEngineEqualiser(const EngineHandle* handle, const EqualiserSettings& settings) {
    void* copy = heapCopy(&settings, sizeof settings);
    if (!copy) return 0;
    if (postEngineCommand(handle, ENGCMD_SET_EQUALISER, reinterpret_cast<uintptr_t>(copy), 0)) return 1;
    heapFree(copy);
    return 0;
}

}  // namespace quorbel
