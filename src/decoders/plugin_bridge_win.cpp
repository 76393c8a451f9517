// Bridge to input plug-ins ("in_*.dll" beside the executable): the first decoder module.
// The plug-in decodes on its own thread into an output record of ours that feeds a ring.
#include "decoders/plugin_bridge_win.h"

#include <windows.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "base/settings.h"
#include "base/text_codepage.h"
#include "decoders/plugin_api.h"
#include "decoders/plugin_extensions.h"
#include "engine/byte_ring.h"
#include "engine/module_registry.h"

namespace quorbel {
namespace {

constexpr uintptr_t kFakeMainWindow = 9112;  // plug-ins get no real window
constexpr int kOutputVersion = 0x10;
constexpr DWORD kFormatWaitMs = 2000;
constexpr DWORD kSeekWaitMs = 2000;
constexpr char kPluginPattern[] = "in_*.dll";
constexpr size_t kExtensionListLimit = 65536;  // a sane bound on a plug-in's declared list
constexpr DWORD kRoomWaitMs = 1000;            // a long write looks again at least this often
char kOutputDescription[] = "Quorbel plug-in bridge output";
constexpr UINT kQuietLoadErrors = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

// One usable library found at start-up; its declared extensions carry it as their tag.
struct PluginRecord {
    char path[kPathBytes];
    PluginRecord* next;
};

// The module's state; touched by the engine thread only.
struct BridgeState {
    PluginRecord* plugins;
    PluginRecord* current;
    HMODULE library;
    PluginInputModule* module;
    int playing;
    char* playPath;  // the plug-in may keep the text it was given to play
    PluginOutputModule output;
};

// What the plug-in's thread and the engine thread share. The output-record functions
// take no context, so this is process-wide: one plug-in plays at a time.
struct SharedPlayback {
    std::mutex lock;               // guards every field below and the ring pointer
    HANDLE formatReady = nullptr;  // manual reset: set once the plug-in opened its output
    StreamInfo format{};
    ByteRing* ring = nullptr;
    uint64_t framesWritten = 0;  // since the start or the last flush
    uint32_t partialBytes = 0;   // bytes of a frame not yet complete
    HANDLE seekDone = nullptr;   // auto reset: set by the flush that follows a seek
    int seekPending = 0;         // a long write gives way so the plug-in can see the seek
    // Auto reset, alive from the first bridge to the process's end: a write longer than
    // the ring waits on it for room, and may still be waiting while the ring goes away.
    HANDLE roomFreed = nullptr;
};

SharedPlayback g_shared;

BridgeState& stateOf(DecoderModule* m) {
    return *static_cast<BridgeState*>(m->state);
}

uint32_t frameBytesLocked() {
    return static_cast<uint32_t>((g_shared.format.stereo + 1) * (g_shared.format.sixteenBit + 1));
}

int writtenMsLocked() {
    if (g_shared.format.sampleRate <= 0) return 0;
    uint64_t ms = g_shared.framesWritten * 1000 / static_cast<uint64_t>(g_shared.format.sampleRate);
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// Counting frames, not whole milliseconds per block, keeps the clock exact over a long
// track (576 frames at 44100 Hz are 13.06 ms, not 13).
void countWrittenLocked(uint32_t bytes) {
    uint32_t frameBytes = frameBytesLocked();
    uint64_t all = uint64_t(g_shared.partialBytes) + bytes;
    g_shared.framesWritten += all / frameBytes;
    g_shared.partialBytes = static_cast<uint32_t>(all % frameBytes);
}

// --- the output record the plug-in writes to (plug-in's thread) --------------------------

void PLUGIN_CALL outNoWindow(void*) {}
void PLUGIN_CALL outNothing(void) {}

int PLUGIN_CALL outOpen(int sampleRate, int channels, int bits, int, int) {
    if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || sampleRate <= 0) return -1;
    std::lock_guard<std::mutex> hold(g_shared.lock);
    g_shared.format = StreamInfo{.lengthSeconds = 0,
                                 .bitrateKbps = 0,
                                 .sampleRate = sampleRate,
                                 .stereo = channels > 1 ? 1 : 0,
                                 .sixteenBit = bits == 16 ? 1 : 0};
    g_shared.partialBytes = 0;
    if (g_shared.formatReady) SetEvent(g_shared.formatReady);
    return 1;
}

void PLUGIN_CALL outClose(void) {
    std::lock_guard<std::mutex> hold(g_shared.lock);
    if (g_shared.ring) g_shared.ring->markFinished(g_shared.ring);
}

void writeLocked(const char* bytes, uint32_t length) {
    g_shared.ring->write(g_shared.ring, bytes, length);
    countWrittenLocked(length);
}

// A block longer than the ring could never fit, and a plug-in told "not now" would retry
// it forever: it goes in piece by piece as the engine reads. It ends early (the rest
// dropped) when the ring is finished or gone, or a seek is waiting for the plug-in.
int writeInPieces(const char* bytes, uint32_t length) {
    if (!g_shared.roomFreed) return 0;
    while (length > 0) {
        {
            std::lock_guard<std::mutex> hold(g_shared.lock);
            ByteRing* ring = g_shared.ring;
            if (!ring || ring->isFinished(ring) || g_shared.seekPending) return 0;
            uint32_t part = ring->freeBytes(ring);
            if (part > length) part = length;
            if (part > 0) writeLocked(bytes, part);
            bytes += part;
            length -= part;
        }
        if (length > 0) WaitForSingleObject(g_shared.roomFreed, kRoomWaitMs);
    }
    return 0;
}

int PLUGIN_CALL outWrite(char* bytes, int length) {
    if (!bytes || length <= 0) return 0;
    if (static_cast<uint32_t>(length) > kPluginRingBytes)
        return writeInPieces(bytes, static_cast<uint32_t>(length));
    std::lock_guard<std::mutex> hold(g_shared.lock);
    ByteRing* ring = g_shared.ring;
    if (!ring || ring->freeBytes(ring) < static_cast<uint32_t>(length)) return 1;
    writeLocked(bytes, static_cast<uint32_t>(length));
    return 0;
}

int PLUGIN_CALL outCanWrite(void) {
    std::lock_guard<std::mutex> hold(g_shared.lock);
    return g_shared.ring ? static_cast<int>(g_shared.ring->freeBytes(g_shared.ring)) : -1;
}

// Plug-ins ask this once they have written their whole file: it marks the end.
int PLUGIN_CALL outIsPlaying(void) {
    std::lock_guard<std::mutex> hold(g_shared.lock);
    if (g_shared.ring) g_shared.ring->markFinished(g_shared.ring);
    return 0;
}

int PLUGIN_CALL outPause(int) {
    return 0;
}
void PLUGIN_CALL outSetLevel(int) {}

void PLUGIN_CALL outFlush(int timeMs) {
    std::lock_guard<std::mutex> hold(g_shared.lock);
    if (g_shared.ring) g_shared.ring->reset(g_shared.ring);
    uint64_t ms = timeMs > 0 ? static_cast<uint64_t>(timeMs) : 0;
    g_shared.framesWritten =
        g_shared.format.sampleRate > 0 ? ms * static_cast<uint64_t>(g_shared.format.sampleRate) / 1000 : 0;
    g_shared.partialBytes = 0;
    g_shared.seekPending = 0;
    if (g_shared.seekDone) SetEvent(g_shared.seekDone);
}

int PLUGIN_CALL outNoTime(void) {
    return 0;
}

// --- host-side members of the plug-in's record -------------------------------------------

void PLUGIN_CALL hostSpectrumInit(int, int) {}
void PLUGIN_CALL hostNoArgs(void) {}
void PLUGIN_CALL hostAddPcm(char*, int, int, int) {}
int PLUGIN_CALL hostSpectrumMode(void) {
    return 0;
}
void PLUGIN_CALL hostSpectrumAdd(char*, int, int) {}
int PLUGIN_CALL hostScopeMode(int*, int*) {
    return 0;
}
void PLUGIN_CALL hostScopeAdd(char*, int) {}
void PLUGIN_CALL hostScopeInfo(int, int) {}
int PLUGIN_CALL hostDspActive(void) {
    return 0;
}
int PLUGIN_CALL hostDspSamples(short*, int, int, int, int) {
    return 0;
}
int PLUGIN_CALL hostSetInfo(int, int, int, int) {
    return 0;
}

void fillHostMembers(PluginInputModule* mod, HMODULE library, PluginOutputModule* output) {
    mod->mainWindow = reinterpret_cast<void*>(kFakeMainWindow);
    mod->libraryInstance = library;
    mod->spectrumInit = hostSpectrumInit;
    mod->spectrumDeInit = hostNoArgs;
    mod->spectrumAddPcmData = hostAddPcm;
    mod->spectrumGetMode = hostSpectrumMode;
    mod->spectrumAdd = hostSpectrumAdd;
    mod->scopeAddPcmData = hostAddPcm;
    mod->scopeGetMode = hostScopeMode;
    mod->scopeAdd = hostScopeAdd;
    mod->scopeSetInfo = hostScopeInfo;
    mod->dspIsActive = hostDspActive;
    mod->dspDoSamples = hostDspSamples;
    mod->setInfo = hostSetInfo;
    mod->outputModule = output;
}

// --- shared playback state (engine thread) ------------------------------------------------

bool createShared() {
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE seek = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ByteRing* ring = createByteRing(kPluginRingBytes);
    if (!ready || !seek || !ring) {
        if (ready) CloseHandle(ready);
        if (seek) CloseHandle(seek);
        if (ring) ring->destroy(ring);
        return false;
    }
    std::lock_guard<std::mutex> hold(g_shared.lock);
    g_shared.formatReady = ready;
    g_shared.format = StreamInfo{};
    g_shared.ring = ring;
    g_shared.framesWritten = 0;
    g_shared.partialBytes = 0;
    g_shared.seekDone = seek;
    g_shared.seekPending = 0;
    return true;
}

// The plug-in's thread may still be calling in: it finds no ring and no events, and a
// long write waiting for room is woken to see that.
void destroyShared() {
    HANDLE ready, seek;
    {
        std::lock_guard<std::mutex> hold(g_shared.lock);
        if (g_shared.ring) g_shared.ring->destroy(g_shared.ring);
        g_shared.ring = nullptr;
        ready = g_shared.formatReady;
        seek = g_shared.seekDone;
        g_shared.formatReady = nullptr;
        g_shared.seekDone = nullptr;
        g_shared.format = StreamInfo{};
        g_shared.framesWritten = 0;
        g_shared.partialBytes = 0;
        g_shared.seekPending = 0;
    }
    if (g_shared.roomFreed) SetEvent(g_shared.roomFreed);
    if (ready) CloseHandle(ready);
    if (seek) CloseHandle(seek);
}

// A library that is not one (or is 32-bit) must fail quietly, without an error box.
HMODULE loadQuietly(const char* path) {
    DWORD old = 0;
    SetThreadErrorMode(kQuietLoadErrors, &old);
    HMODULE library = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetThreadErrorMode(old, nullptr);
    return library;
}

PluginEntryPoint entryPointOf(HMODULE library) {
    return reinterpret_cast<PluginEntryPoint>(
        reinterpret_cast<void*>(GetProcAddress(library, PLUGIN_ENTRY_POINT_NAME)));
}

void unloadPlugin(BridgeState& s) {
    if (!s.library) return;
    if (s.module) {
        if (s.playing) s.module->stop();
        s.module->quit();
    }
    FreeLibrary(s.library);
    s.library = nullptr;
    s.module = nullptr;
    s.current = nullptr;
    s.playing = 0;
    HeapFree(GetProcessHeap(), 0, s.playPath);
    s.playPath = nullptr;
}

// --- the scan at start-up -------------------------------------------------------------------

struct Registration {
    DecoderModule* module;
    PluginRecord* record;
};

void registerExtension(const char* ext, void* context) {
    auto* r = static_cast<Registration*>(context);
    addExtension(r->module, ext, reinterpret_cast<uintptr_t>(r->record));
}

// How much of the plug-in's list can be read at all: a list that lacks its end must not
// lead the walk off the end of the plug-in's memory.
size_t readableBytes(const char* list, size_t want) {
    MEMORY_BASIC_INFORMATION info;
    if (!list || !VirtualQuery(list, &info, sizeof info) || info.State != MEM_COMMIT ||
        (info.Protect & (PAGE_NOACCESS | PAGE_GUARD))) {
        return 0;
    }
    size_t left = static_cast<size_t>(static_cast<const char*>(info.BaseAddress) + info.RegionSize - list);
    return left < want ? left : want;
}

bool hasExtensions(const char* list) {
    return readableBytes(list, 1) == 1 && list[0] != '\0';
}

void examinePlugin(DecoderModule* m, const char* path) {
    HMODULE library = loadQuietly(path);
    if (!library) return;
    PluginEntryPoint entry = entryPointOf(library);
    PluginInputModule* mod = entry ? entry() : nullptr;
    if (mod && mod->usesOutputPlugin == 1 && hasExtensions(mod->extensionList)) {
        auto* record =
            static_cast<PluginRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PluginRecord)));
        if (record) {
            lstrcpynA(record->path, path, kPathBytes);
            BridgeState& s = stateOf(m);
            record->next = s.plugins;
            s.plugins = record;
            Registration r{m, record};
            walkPluginExtensions(mod->extensionList, readableBytes(mod->extensionList, kExtensionListLimit),
                                 registerExtension, &r);
        }
    }
    FreeLibrary(library);  // loaded again for playing; init and quit are not called here
}

// The folder of the executable, with its trailing backslash; false when it does not fit.
bool programFolder(char (&folder)[kPathBytes]) {
    DWORD n = GetModuleFileNameA(nullptr, folder, kPathBytes);
    if (n == 0 || n >= kPathBytes) return false;
    char* slash = std::strrchr(folder, '\\');
    if (!slash) return false;
    slash[1] = '\0';
    return true;
}

void scanProgramFolder(DecoderModule* m) {
    char folder[kPathBytes];
    if (!programFolder(folder)) return;
    char pattern[kPathBytes];
    if (pathChars(folder) + pathChars(kPluginPattern) >= kPathChars) return;
    lstrcpyA(pattern, folder);
    lstrcatA(pattern, kPluginPattern);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        char path[kPathBytes];
        if (pathChars(folder) + pathChars(found.cFileName) >= kPathChars) continue;
        lstrcpyA(path, folder);
        lstrcatA(path, found.cFileName);
        examinePlugin(m, path);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// --- DecoderModule slots (engine thread) ----------------------------------------------------

void bridgeClose(DecoderModule* m) {
    destroyShared();  // before the plug-in stops: its thread then finds no ring to fill
    if (m->state) unloadPlugin(stateOf(m));
}

void bridgeShutdown(DecoderModule* m) {
    if (m->state) {
        bridgeClose(m);
        BridgeState& s = stateOf(m);
        while (PluginRecord* r = s.plugins) {
            s.plugins = r->next;
            HeapFree(GetProcessHeap(), 0, r);
        }
        HeapFree(GetProcessHeap(), 0, m->state);
        m->state = nullptr;
    }
    freeExtensions(m);
}

char* copyText(const char* text) {
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

int bridgeOpen(DecoderModule* m, const char* path, uintptr_t tag, NotifyWindow) {
    if (!tag || !path || !m->state) return 0;
    bridgeClose(m);
    BridgeState& s = stateOf(m);
    auto* record = reinterpret_cast<PluginRecord*>(tag);
    HMODULE library = loadQuietly(record->path);
    if (!library) return 0;
    PluginEntryPoint entry = entryPointOf(library);
    PluginInputModule* mod = entry ? entry() : nullptr;
    s.playPath = copyText(path);
    if (!mod || mod->usesOutputPlugin != 1 || !s.playPath) {  // changed since the scan
        FreeLibrary(library);
        HeapFree(GetProcessHeap(), 0, s.playPath);
        s.playPath = nullptr;
        return 0;
    }
    s.current = record;
    s.library = library;
    s.module = mod;
    fillHostMembers(mod, library, &s.output);
    mod->init();
    if (!createShared()) {
        unloadPlugin(s);
        return 0;
    }
    if (mod->play(s.playPath) != 0) {
        unloadPlugin(s);
        destroyShared();
        return 0;
    }
    s.playing = 1;
    return 1;
}

int lengthMsOf(const BridgeState& s) {
    int ms = s.module ? s.module->getLength() : 0;
    return ms > 0 ? ms : 0;  // plug-ins report an unknown length as a negative value
}

void bridgeSeek(DecoderModule* m, int32_t numerator, int32_t denominator) {
    BridgeState& s = stateOf(m);
    if (!s.playing || denominator <= 0) return;
    int64_t ms = int64_t(lengthMsOf(s)) * (numerator > 0 ? numerator : 0) / denominator;
    if (ms > INT_MAX) ms = INT_MAX;
    HANDLE done;
    {
        std::lock_guard<std::mutex> hold(g_shared.lock);
        done = g_shared.seekDone;
        if (!done) return;
        ResetEvent(done);  // an earlier flush must not answer for this seek
        g_shared.seekPending = 1;
    }
    SetEvent(g_shared.roomFreed);
    s.module->setOutputTime(static_cast<int>(ms));
    WaitForSingleObject(done, kSeekWaitMs);
    std::lock_guard<std::mutex> hold(g_shared.lock);
    g_shared.seekPending = 0;
}

// Without a format there is nothing to play: all five fields stay 0, the length too.
void bridgeInfo(DecoderModule* m, StreamInfo* out) {
    *out = StreamInfo{};
    HANDLE ready;
    {
        std::lock_guard<std::mutex> hold(g_shared.lock);
        ready = g_shared.formatReady;
    }
    if (!ready || WaitForSingleObject(ready, kFormatWaitMs) != WAIT_OBJECT_0) return;
    {
        std::lock_guard<std::mutex> hold(g_shared.lock);
        *out = g_shared.format;
    }
    out->lengthSeconds = lengthMsOf(stateOf(m)) / 1000;
}

// Only the engine thread destroys the ring, so reading it outside the lock is safe.
int bridgeDecode(DecoderModule*, void* buffer, uint32_t* bytes) {
    ByteRing* ring;
    {
        std::lock_guard<std::mutex> hold(g_shared.lock);
        ring = g_shared.ring;
    }
    if (!ring) {
        *bytes = 0;
        return 0;
    }
    uint64_t got = 0;
    int more = ring->read(ring, buffer, *bytes, &got);
    *bytes = static_cast<uint32_t>(got);
    SetEvent(g_shared.roomFreed);
    return more;
}

int bridgePosition(DecoderModule*) {
    std::lock_guard<std::mutex> hold(g_shared.lock);
    return writtenMsLocked() / 1000;
}

}  // namespace

int pluginBridgeWrittenMs() {
    std::lock_guard<std::mutex> hold(g_shared.lock);
    return writtenMsLocked();
}

void initPluginBridge(DecoderModule* m) {
    *m = DecoderModule{.shutdown = bridgeShutdown,
                       .open = bridgeOpen,
                       .close = bridgeClose,
                       .seek = bridgeSeek,
                       .getInfo = bridgeInfo,
                       .decode = bridgeDecode,
                       .getPosition = bridgePosition,
                       .state = nullptr,
                       .extensions = nullptr};
    auto* s = static_cast<BridgeState*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(BridgeState)));
    if (!s) return;
    // Configuration, about, init and quit are the host's to call, never the plug-in's;
    // they still hold do-nothing functions so a stray call cannot jump to null.
    s->output = PluginOutputModule{.version = kOutputVersion,
                                   .description = kOutputDescription,
                                   .id = 0,
                                   .mainWindow = reinterpret_cast<void*>(kFakeMainWindow),
                                   .libraryInstance = nullptr,
                                   .config = outNoWindow,
                                   .about = outNoWindow,
                                   .init = outNothing,
                                   .quit = outNothing,
                                   .open = outOpen,
                                   .close = outClose,
                                   .write = outWrite,
                                   .canWrite = outCanWrite,
                                   .isPlaying = outIsPlaying,
                                   .pause = outPause,
                                   .setVolume = outSetLevel,
                                   .setPan = outSetLevel,
                                   .flush = outFlush,
                                   .getOutputTime = outNoTime,
                                   .getWrittenTime = outNoTime};
    m->state = s;
    {
        std::lock_guard<std::mutex> hold(g_shared.lock);
        if (!g_shared.roomFreed) g_shared.roomFreed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    scanProgramFolder(m);
}

}  // namespace quorbel
