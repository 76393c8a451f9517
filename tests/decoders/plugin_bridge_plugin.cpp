// The test input plug-ins, one library per PLUGIN_KIND: a tone plug-in that decodes a
// tiny text file on its own thread as real plug-ins do, and faulty ones the host must skip.
#include <windows.h>

#include <cstdio>

#include "decoders/plugin_api.h"
#include "plugin_bridge_tone.h"

#define KIND_TONE 1         // "tone;tn2" and "tn3": "HZ LENGTH_MS [BLOCK_FRAMES [RATE CHANNELS BITS]]"
#define KIND_NO_OUTPUT 2    // does not use an output module
#define KIND_PLAY_FAILS 3   // declares "wav" and refuses every file
#define KIND_NEVER_OPENS 4  // accepts "quiet" files and never opens its output
#define KIND_NO_ENTRY 5     // exports no entry point
#define KIND_TONE_32 6      // the tone plug-in built for 32-bit Windows, declaring "x32"

#ifndef PLUGIN_KIND
#error PLUGIN_KIND must be set
#endif

using namespace plugin_test;

namespace {

#if PLUGIN_KIND == KIND_TONE
char g_extensions[] = "tone;tn2\0Tone files\0tn3\0More tone files\0";
#elif PLUGIN_KIND == KIND_NO_OUTPUT
char g_extensions[] = "nout\0Files without output\0";
#elif PLUGIN_KIND == KIND_PLAY_FAILS
char g_extensions[] = "wav\0Refused files\0";
#elif PLUGIN_KIND == KIND_NEVER_OPENS
char g_extensions[] = "quiet\0Silent files\0";
#else
char g_extensions[] = "x32\0Files for 32-bit hosts\0";
#endif
char g_description[] = "Quorbel test plug-in";

constexpr DWORD kIdleMs = 1;  // how long the thread waits for room, as real plug-ins do

PluginInputModule g_module;

struct Playback {
    int hz;
    int lengthMs;
    uint32_t blockFrames;
    int openRate, openChannels, openBits;  // what the output is asked for; the PCM stays 44100/2/16
    uint64_t totalFrames;
    uint64_t frame;
    HANDLE thread;
    volatile LONG kill;
    volatile LONG seekTo;  // -1 when none
};
Playback g_play;

[[maybe_unused]] bool readToneFile(const char* path) {
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    char text[64] = {};
    DWORD got = 0;
    BOOL ok = ReadFile(f, text, sizeof text - 1, &got, nullptr);
    CloseHandle(f);
    if (!ok) return false;
    int hz = 0, ms = 0;
    unsigned block = kToneBlockFrames;
    int rate = kToneRate, channels = kToneChannels, bits = 16;
    if (std::sscanf(text, "%d %d %u %d %d %d", &hz, &ms, &block, &rate, &channels, &bits) < 2 || hz <= 0 ||
        ms <= 0 || block == 0)
        return false;
    g_play.openRate = rate;
    g_play.openChannels = channels;
    g_play.openBits = bits;
    g_play.hz = hz;
    g_play.lengthMs = ms;
    g_play.blockFrames = block;
    g_play.totalFrames = uint64_t(ms) * kToneRate / 1000;
    return true;
}

[[maybe_unused]] DWORD WINAPI decodeThread(void*) {
    PluginOutputModule* out = g_module.outputModule;
    if (out->open(g_play.openRate, g_play.openChannels, g_play.openBits, -1, -1) < 0) {
        out->close();  // nothing will come
        return 0;
    }
    const int blockBytes = int(g_play.blockFrames) * kToneFrameBytes;
    auto* block = static_cast<int16_t*>(HeapAlloc(GetProcessHeap(), 0, blockBytes));
    if (!block) return 0;
    while (!g_play.kill) {
        LONG seek = InterlockedExchange(&g_play.seekTo, -1);
        if (seek >= 0) {
            g_play.frame = uint64_t(seek) * kToneRate / 1000;
            out->flush(seek);
            continue;
        }
        if (g_play.frame >= g_play.totalFrames) {
            out->canWrite();
            if (!out->isPlaying()) break;
            Sleep(kIdleMs);
            continue;
        }
        uint64_t left = g_play.totalFrames - g_play.frame;
        uint32_t frames = left < g_play.blockFrames ? uint32_t(left) : g_play.blockFrames;
        int bytes = int(frames) * kToneFrameBytes;
        // A block the output could never hold at once is simply written, as naive
        // plug-ins do; smaller ones wait for room first.
        if (bytes <= 65536 && out->canWrite() < bytes) {
            Sleep(kIdleMs);
            continue;
        }
        toneBlock(g_play.hz, g_play.frame, frames, block);
        if (out->write(reinterpret_cast<char*>(block), bytes) == 0) {
            g_play.frame += frames;
        } else {
            Sleep(kIdleMs);
        }
    }
    HeapFree(GetProcessHeap(), 0, block);
    return 0;
}

void PLUGIN_CALL noWindow(void*) {}
void PLUGIN_CALL nothing(void) {}
void PLUGIN_CALL noFileInfo(char*, char*, int*) {}
int PLUGIN_CALL noInfoBox(char*, void*) {
    return 0;
}
int PLUGIN_CALL notOurs(char*) {
    return 0;
}
int PLUGIN_CALL notPaused(void) {
    return 0;
}
void PLUGIN_CALL noLevel(int) {}
void PLUGIN_CALL noEqualiser(int, char*, int) {}

int PLUGIN_CALL play(char* file) {
#if PLUGIN_KIND == KIND_PLAY_FAILS
    (void)file;
    return -1;
#elif PLUGIN_KIND == KIND_NEVER_OPENS
    (void)file;
    g_play.lengthMs = 5000;
    return 0;
#else
    g_play = Playback{};
    g_play.seekTo = -1;
    if (!readToneFile(file)) return 1;
    g_play.thread = CreateThread(nullptr, 0, decodeThread, nullptr, 0, nullptr);
    return g_play.thread ? 0 : 1;
#endif
}

void PLUGIN_CALL stop(void) {
    if (!g_play.thread) return;
    InterlockedExchange(&g_play.kill, 1);
    WaitForSingleObject(g_play.thread, INFINITE);
    CloseHandle(g_play.thread);
    g_play.thread = nullptr;
}

int PLUGIN_CALL getLength(void) {
    return g_play.lengthMs;
}
int PLUGIN_CALL getOutputTime(void) {
    return int(g_play.frame * 1000 / kToneRate);
}
void PLUGIN_CALL setOutputTime(int ms) {
    InterlockedExchange(&g_play.seekTo, ms < 0 ? 0 : ms);
}

}  // namespace

// The library without an entry point exports the same record under another name.
#if PLUGIN_KIND != KIND_NO_ENTRY
#define ENTRY_NAME winampGetInModule2
#else
#define ENTRY_NAME getInModuleUnderAnotherName
#endif

extern "C" __declspec(dllexport) PluginInputModule* PLUGIN_CALL ENTRY_NAME(void) {
    g_module = PluginInputModule{};
    g_module.version = 0x100;
    g_module.description = g_description;
    g_module.extensionList = g_extensions;
    g_module.isSeekable = 1;
    g_module.usesOutputPlugin = PLUGIN_KIND == KIND_NO_OUTPUT ? 0 : 1;
    g_module.config = noWindow;
    g_module.about = noWindow;
    g_module.init = nothing;
    g_module.quit = nothing;
    g_module.getFileInfo = noFileInfo;
    g_module.infoBox = noInfoBox;
    g_module.isOurFile = notOurs;
    g_module.play = play;
    g_module.pause = nothing;
    g_module.unpause = nothing;
    g_module.isPaused = notPaused;
    g_module.stop = stop;
    g_module.getLength = getLength;
    g_module.getOutputTime = getOutputTime;
    g_module.setOutputTime = setOutputTime;
    g_module.setVolume = noLevel;
    g_module.setPan = noLevel;
    g_module.equaliserSet = noEqualiser;
    return &g_module;
}
