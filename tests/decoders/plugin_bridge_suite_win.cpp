// The plug-in bridge with real plug-in libraries beside this executable: PluginScan runs in
// the folder of skipped libraries, PluginPlay and PluginSink (sound) beside those that play.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <mmsystem.h>  // after windows.h, which they need
#include <tlhelp32.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "decoders/plugin_bridge_tone.h"
#include "decoders/plugin_bridge_win.h"
#include "engine/engine.h"
#include "engine/module_registry.h"
#include "support/message_pump_win.h"

using namespace quorbel;
using namespace plugin_test;

namespace {

constexpr DWORD kHangGuardMs = 60000;  // only ends a test that would otherwise hang
// At four bytes per 16-bit stereo frame this is 1024 whole frames, so a full block never splits a
// frame.
constexpr uint32_t kPumpBlock = 4096;

// The result keeps its trailing backslash, so callers append a name directly: "C:\t\run.exe" gives
// "C:\t\". Without a backslash, npos + 1 wraps to 0 and the result is empty.
std::string programFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    return p.substr(0, p.find_last_of('\\') + 1);
}

// A tone file in a private folder: "HZ LENGTH_MS [BLOCK_FRAMES]".
std::string toneFile(const std::string& name, const std::string& content) {
    std::string dir = programFolder() + "media\\";
    // The result is ignored because the call also fails when an earlier test has already made the
    // folder.
    CreateDirectoryA(dir.c_str(), nullptr);
    std::string path = dir + name;
    // The temporary stream closes at the end of this statement. The content is then on disk and no
    // writer is left open, which matters because the tone plug-in opens the file with read sharing
    // only.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Builds the expected bytes with the same toneBlock the plug-in decodes with, so results can be
// compared byte for byte. The first frame is a parameter so that the part after a seek can be
// built too; 22050 frames give 88200 bytes.
std::vector<unsigned char> tonePcm(int hz, uint64_t firstFrame, uint64_t frames) {
    std::vector<int16_t> samples(frames * 2);
    toneBlock(hz, firstFrame, uint32_t(frames), samples.data());
    const auto* b = reinterpret_cast<const unsigned char*>(samples.data());
    return {b, b + samples.size() * sizeof(int16_t)};
}

// Falls back to the current directory when the variable is not set.
std::string fixturePath(const char* relative) {
    const char* dir = std::getenv("QUORBEL_FIXTURES");
    return std::string(dir ? dir : ".") + "\\" + relative;
}

// A file that cannot be opened gives an empty vector rather than an error, so a caller has to
// check the size before it relies on a comparison.
std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A thread snapshot covers the whole system whatever process id is passed, hence the filter on the
// owner.
int threadCount() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 t{};
    // Thread32First fails unless the size is filled in beforehand.
    t.dwSize = sizeof t;
    int n = 0;
    for (BOOL ok = Thread32First(snap, &t); ok; ok = Thread32Next(snap, &t)) {
        n += t.th32OwnerProcessID == GetCurrentProcessId();
    }
    CloseHandle(snap);
    return n;
}

bool moduleLoaded(const char* name) {
    return GetModuleHandleA(name) != nullptr;
}

// Wine answers GetProcessHandleCount with 0, so the system-wide handle list is counted.
struct SystemHandleEntry {
    // The query writes raw records, so the field order and sizes must stay as they are: 4 + 1 + 1
    // + 2 bytes put the pointer at offset 8, and 64-bit padding makes each entry 24 bytes.
    ULONG ownerProcessId;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    void* object;
    ULONG access;
};
struct SystemHandleList {
    ULONG count;
    // Stands for a run of count entries that goes on past the struct; it is only read through a
    // pointer into a buffer large enough for them.
    SystemHandleEntry handles[1];
};
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// Counts this process's entries in the system-wide list. It returns -1 when the query is not
// exported or fails, so a caller must rule that out before comparing two counts.
int handleCount() {
    using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        ULONG needed = 0;
        LONG status = query(kSystemHandleInformation, buffer.data(), ULONG(buffer.size()), &needed);
        // This status is negative as a LONG, so it has to be tested before the general failure
        // check below, which would otherwise give up on the first short buffer.
        if (status == kInfoLengthMismatch) {
            // The list can grow between two calls, so the new size is at least double and leaves
            // 4096 bytes beyond what was asked for. From 65536 bytes with 200000 needed, it
            // becomes 204096.
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
            continue;
        }
        if (status < 0) return -1;
        break;
    }
    const auto* list = reinterpret_cast<const SystemHandleList*>(buffer.data());
    int n = 0;
    for (ULONG i = 0; i < list->count; ++i) n += list->handles[i].ownerProcessId == GetCurrentProcessId();
    return n;
}

// Busy blocks on every heap of the process: a leaked record, text or ring shows here.
size_t busyHeapBlocks() {
    HANDLE heaps[64];
    DWORD count = GetProcessHeaps(64, heaps);
    size_t n = 0;
    for (DWORD i = 0; i < count && i < 64; ++i) {
        // The lock keeps other threads from changing the heap between two steps of the walk. A
        // heap that cannot be locked is left out of the count.
        if (!HeapLock(heaps[i])) continue;
        // The entry must start zeroed, since a null lpData tells HeapWalk to begin at the first
        // block.
        PROCESS_HEAP_ENTRY e{};
        while (HeapWalk(heaps[i], &e)) n += (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0;
        HeapUnlock(heaps[i]);
    }
    return n;
}

// A multiset keeps duplicates, so an extension registered twice makes the comparison fail instead
// of vanishing.
std::multiset<std::string> extensionsOf(const DecoderModule& m) {
    std::multiset<std::string> out;
    for (const ExtensionEntry* e = m.extensions; e; e = e->next) out.insert(e->ext);
    return out;
}

// Decodes until the end; the block size is what the engine's outputs use.
std::vector<unsigned char> decodeAll(DecoderModule& m, size_t limit = SIZE_MAX) {
    std::vector<unsigned char> out;
    unsigned char block[kPumpBlock];
    for (;;) {
        uint32_t bytes = kPumpBlock;
        // bytes goes in as the room in the block and comes back as the number of bytes delivered.
        int more = m.decode(&m, block, &bytes);
        // The bytes are kept before the end is tested, because the last call may deliver data and
        // report the end at once. The limit is checked only after a whole block, so with full
        // blocks a limit of 10000 returns 12288 bytes.
        out.insert(out.end(), block, block + bytes);
        if (!more || out.size() >= limit) return out;
    }
}

// A bridge module on the test thread, as the engine thread would hold it.
struct Bridge {
    DecoderModule m{};
    Bridge() { initPluginBridge(&m); }
    // Runs on each way out of a test, including a failed ASSERT, which returns early.
    ~Bridge() { m.shutdown(&m); }
    // Finds the extension in the module's own list and hands that entry's tag back to open. A
    // result of 0 means either that no library declared the extension or that the module refused
    // the file.
    int open(const std::string& path) {
        const ExtensionEntry* e = findExtension(&m, pathExtension(path.c_str()));
        return e ? m.open(&m, path.c_str(), e->tag, nullptr) : 0;
    }
};

// --- the scan ---------------------------------------------------------------------------

TEST(PluginScan, OnlyTheToneLibraryRegistersAllThreeOfItsExtensionsWithOneTag) {
    // The folder holds what the scan must skip, or this test would prove nothing.
    for (const char* name : {"in_nooutput.dll", "in_noentry.dll", "in_x32.dll", "in_x.dll", "in_tone.dll"}) {
        ASSERT_NE(GetFileAttributesA((programFolder() + name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
    }
    HMODULE x32 = LoadLibraryA((programFolder() + "in_x32.dll").c_str());
    EXPECT_EQ(x32, nullptr) << "a 32-bit library loaded into the 64-bit host";
    Bridge b;
    EXPECT_EQ(extensionsOf(b.m), (std::multiset<std::string>{"tone", "tn2", "tn3"}));
    std::set<uintptr_t> tags;
    // The tag stands for the library and not for the extension, so three extensions of one library
    // must collapse to a single value in the set.
    for (const ExtensionEntry* e = b.m.extensions; e; e = e->next) tags.insert(e->tag);
    EXPECT_EQ(tags.size(), 1u);
    EXPECT_NE(*tags.begin(), 0u);
    // The bridge is still alive here, so this shows that registering does not keep a library
    // loaded; it is loaded again when a file is opened.
    for (const char* name : {"in_tone.dll", "in_nooutput.dll", "in_noentry.dll"}) {
        EXPECT_FALSE(moduleLoaded(name)) << name << " stayed loaded after the scan";
    }
}

// --- playing through the engine -----------------------------------------------------------

struct Recording {
    // Guards pcm and events, which the output callbacks fill while the engine runs and the test
    // thread clears and copies.
    std::mutex mu;
    std::vector<unsigned char> pcm;
    std::vector<std::string> events;
};
Recording g_rec;

int recOpen(OutputModule* out, const StreamInfo* f, EqualiserStage* stage) {
    out->stage = stage;
    // Auto-reset and signalled from the start, so the first pump needs no outside push. After that
    // recPump sets it again itself for as long as there is more to decode.
    out->wakeEvent = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    std::lock_guard<std::mutex> hold(g_rec.mu);
    g_rec.events.push_back("open " + std::to_string(f->sampleRate) + " " + std::to_string(f->stereo) + " " +
                           std::to_string(f->sixteenBit));
    return 1;
}
void recClose(OutputModule* out) {
    CloseHandle(static_cast<HANDLE>(out->wakeEvent));
    out->wakeEvent = nullptr;
}
// Runs as fast as the decoder delivers: every block is kept, nothing is played.
void recPump(OutputModule* out) {
    // recPump clears the decoder at the end of the stream, so a later call has nothing to do.
    if (!out->decoder) return;
    unsigned char block[kPumpBlock];
    uint32_t bytes = kPumpBlock;
    int more = out->decoder->decode(out->decoder, block, &bytes);
    {
        // The lock covers only the copy. The decode call above may wait for the plug-in, and
        // holding the lock there would block the test thread as well.
        std::lock_guard<std::mutex> hold(g_rec.mu);
        g_rec.pcm.insert(g_rec.pcm.end(), block, block + bytes);
    }
    // At the end the output closes the decoder and forgets it, so it cannot be closed twice from
    // here. The event is not set again, which stops the pumping.
    if (!more) {
        out->decoder->close(out->decoder);
        out->decoder = nullptr;
    } else {
        SetEvent(static_cast<HANDLE>(out->wakeEvent));
    }
}
void recPause(OutputModule*, int) {}
// Nothing is queued after a pump returns, so there is never anything left to wait for.
int recDrained(OutputModule*) {
    return 1;
}
void recFlush(OutputModule*) {}
void initRecOutput(OutputModule* out) {
    *out = OutputModule{.open = recOpen,
                        .close = recClose,
                        .pump = recPump,
                        .setPause = recPause,
                        .isDrained = recDrained,
                        .flush = recFlush,
                        .refilter = nullptr,
                        .setVolume = nullptr,
                        .isLost = nullptr,
                        .reopen = nullptr,
                        .decoder = nullptr,
                        .wakeEvent = nullptr,
                        .name = "rec",
                        .stage = nullptr,
                        .state = nullptr};
}

// The order matters: the bridge stands before the WAV decoder, so a .wav file meets the refusing
// plug-in first. All three output slots hold the recorder, so it is used whichever one the engine
// picks.
const EngineModuleSet kRecordingModules{
    .initDecoder = {initPluginBridge, initOggDecoder, initWavDecoder, initMp3Decoder},
    .initOutput = {initRecOutput, initRecOutput, initRecOutput},
    .initStage = initEqualiserStage,
    .findStreamDecoder = nullptr,
};

// Collects the engine's notes through a message-only window. Windows delivers a window's messages
// to the thread that made it, so the sink must be created and pumped on the same thread.
struct NoteSink {
    HWND hwnd = CreateWindowExA(0, "STATIC", "notes", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    std::vector<UINT> states;
    std::vector<StreamInfo> infos;
    ~NoteSink() { DestroyWindow(hwnd); }
    void take(const MSG& m) {
        // The pump also sees messages for other windows of this thread; they are passed on so that
        // those windows keep working.
        if (m.hwnd != hwnd) {
            DispatchMessageA(&m);
        } else if (m.message == ENGNOTE_STATE) {
            states.push_back(UINT(m.wParam));
        } else if (m.message == ENGNOTE_INFO || m.message == ENGNOTE_OUTPUT_NAME) {
            // Both kinds of note carry a heap block that belongs to the receiver. The stream info
            // is copied out first, then the block is freed; a note dropped without this would leak
            // it.
            if (m.message == ENGNOTE_INFO) infos.push_back(*reinterpret_cast<StreamInfo*>(m.wParam));
            heapFree(reinterpret_cast<void*>(m.wParam));
        }
    }
    bool until(const std::function<bool()>& done) {
        return quorbel::testing::pumpUntil([&](const MSG& m) { take(m); }, done, kHangGuardMs);
    }
    // Searches the whole history, so a finish noted in an earlier pump still counts. A sink that
    // is reused for a second file would therefore report the end at once.
    bool finished() {
        return until([&] { return std::count(states.begin(), states.end(), UINT(STATE_FINISHED)) > 0; });
    }
};

// Plays one file through the real engine thread into the recording output.
std::vector<unsigned char> playThroughEngine(const std::string& path, NoteSink& sink) {
    {
        // Results of the previous file are dropped before the new engine exists, so nothing can be
        // recorded in between.
        std::lock_guard<std::mutex> hold(g_rec.mu);
        g_rec.pcm.clear();
        g_rec.events.clear();
    }
    EngineHandle* engine = createEngineWith(sink.hwnd, kRecordingModules);
    EXPECT_NE(engine, nullptr);
    if (!engine) return {};
    postEngineCommand(engine, ENGCMD_STOP, 0, 0);
    postEngineOpen(engine, path.c_str());
    postEngineCommand(engine, ENGCMD_PLAY, 0, 0);
    // A failed expectation does not return, so the engine is still destroyed after a time-out.
    EXPECT_TRUE(sink.finished()) << path;
    // Must come before the copy, which is to hold the complete recording, and before the callers
    // ask whether the library is still loaded.
    destroyEngine(engine);
    std::lock_guard<std::mutex> hold(g_rec.mu);
    return g_rec.pcm;
}

TEST(PluginPlay, EveryDeclaredExtensionDecodesThroughTheEngineToTheExactTone) {
    struct Row {
        const char* file;
        const char* content;
        int hz;
        // The length in ms times 44100 / 1000, as the plug-in computes it: 1500 ms give 66150
        // frames.
        uint64_t frames;
    } rows[] = {
        {"a.tone", "440 1500", 440, 66150},
        {"b.TN2", "1000 700", 1000, 30870},
        {"c.tn3", "220 300 1000", 220, 13230},     // blocks of 1000 frames, the last one short
        {"d.tone", "440 1200 20000", 440, 52920},  // 80000-byte writes, more than the ring holds
    };
    for (const Row& r : rows) {
        NoteSink sink;
        std::vector<unsigned char> pcm = playThroughEngine(toneFile(r.file, r.content), sink);
        // Comparing inside EXPECT_TRUE keeps a mismatch down to one line with the size, where
        // EXPECT_EQ would print the contents of both vectors.
        EXPECT_TRUE(pcm == tonePcm(r.hz, 0, r.frames)) << r.file << ": " << pcm.size() << " bytes";
        // This has to stop the test, since front() on an empty vector is undefined.
        ASSERT_FALSE(sink.infos.empty()) << r.file;
        const StreamInfo& info = sink.infos.front();
        EXPECT_EQ(info.sampleRate, 44100) << r.file;
        EXPECT_EQ(info.stereo, 1) << r.file;
        EXPECT_EQ(info.sixteenBit, 1) << r.file;
        // atoi starts after the first space and stops at the next one, and the division drops the
        // part second: "440 1500" gives 1, and "220 300 1000" gives 0.
        EXPECT_EQ(info.lengthSeconds, atoi(std::strchr(r.content, ' ') + 1) / 1000) << r.file;
        EXPECT_FALSE(moduleLoaded("in_tone.dll")) << r.file;
    }
}

TEST(PluginPlay, AFileThePlugInRefusesFallsThroughToTheWavDecoder) {
    NoteSink sink;
    std::vector<unsigned char> pcm = playThroughEngine(fixturePath("wav\\sox-16-stereo-44k.wav"), sink);
    std::vector<unsigned char> expected = fileBytes(fixturePath("wav\\sox-16-stereo-44k.pcm"));
    // Guards the comparison below: without the fixture both sides could be empty and still match.
    // 441000 bytes are 2.5 seconds of 16-bit stereo at 44100.
    ASSERT_EQ(expected.size(), 441000u);
    EXPECT_TRUE(pcm == expected) << pcm.size();
    EXPECT_FALSE(moduleLoaded("in_playfail.dll"));
}

// --- the module driven directly -------------------------------------------------------------

TEST(PluginPlay, APlugInThatNeverOpensItsOutputGivesZerosThenEnds) {
    Bridge b;
    ASSERT_EQ(b.open(toneFile("x.quiet", "")), 1);
    DWORD start = GetTickCount();
    // Filled with non-zero values so that the zeros checked below must have been written by
    // getInfo.
    StreamInfo info{1, 2, 3, 4, 5};
    b.m.getInfo(&b.m, &info);
    DWORD waited = GetTickCount() - start;
    // The plug-in itself would answer 5000 ms, so a 0 shows that no length is passed on when there
    // is no format.
    EXPECT_EQ(info.lengthSeconds, 0);
    EXPECT_EQ(info.bitrateKbps, 0);
    EXPECT_EQ(info.sampleRate, 0);
    EXPECT_EQ(info.stereo, 0);
    EXPECT_EQ(info.sixteenBit, 0);
    EXPECT_GE(waited, 1500u);  // it did wait for the format
    unsigned char block[64];
    uint32_t bytes = sizeof block;
    EXPECT_EQ(b.m.decode(&b.m, block, &bytes), 0);  // the ring's read time-out ends it
    EXPECT_EQ(bytes, 0u);
    b.m.close(&b.m);
    EXPECT_FALSE(moduleLoaded("in_quiet.dll"));
}

TEST(PluginPlay, AnOutputFormatTheBridgeCannotCarryIsRefused) {
    struct Row {
        const char* content;
        bool accepted;
    } rows[] = {
        {"440 500 576 0 2 16", false},  // a rate of 0 would divide by zero when counting
        {"440 500 576 -44100 2 16", false}, {"440 500 576 44100 3 16", false},
        {"440 500 576 44100 2 24", false},  {"440 500 576 44100 2 16", true},
    };
    for (const Row& r : rows) {
        Bridge b;
        // Opening succeeds for the refused formats too: the plug-in asks for its format later,
        // from its own thread, when it opens the output.
        ASSERT_EQ(b.open(toneFile("format.tone", r.content)), 1) << r.content;
        StreamInfo info{};
        b.m.getInfo(&b.m, &info);
        // For a refused format the plug-in closes its output and its thread ends, so this loop has
        // to end without data.
        std::vector<unsigned char> pcm = decodeAll(b.m);
        if (r.accepted) {
            EXPECT_EQ(info.sampleRate, 44100) << r.content;
            EXPECT_TRUE(pcm == tonePcm(440, 0, 22050)) << r.content;
        } else {
            EXPECT_EQ(info.sampleRate, 0) << r.content;  // all zeros: no format was taken
            EXPECT_EQ(info.stereo, 0) << r.content;
            EXPECT_EQ(info.sixteenBit, 0) << r.content;
            EXPECT_TRUE(pcm.empty()) << r.content;
        }
        // Positions are whole seconds, so the accepted row also stays at 0: its 22050 frames last
        // only half a second.
        EXPECT_EQ(b.m.getPosition(&b.m), 0) << r.content;
    }
}

TEST(PluginPlay, ASeekRestartsThePositionAtTheFlushTimeAndTheToneFromThere) {
    Bridge b;
    ASSERT_EQ(b.open(toneFile("seek.tone", "440 10000")), 1);
    StreamInfo info{};
    b.m.getInfo(&b.m, &info);
    ASSERT_EQ(info.lengthSeconds, 10);
    decodeAll(b.m, 44100 * 4);  // a second of it
    // The two numbers are a fraction of the length: 1/2 of 10 seconds lands on 5.
    b.m.seek(&b.m, 1, 2);
    EXPECT_EQ(b.m.getPosition(&b.m), 5);
    // The written time restarts at the time given to flush, not at zero, and the plug-in goes on
    // writing while the test reads it. That is why a range is checked and not one value.
    int written = pluginBridgeWrittenMs();
    EXPECT_GE(written, 5000);
    EXPECT_LE(written, 5000 + 400);  // at most what the ring holds was written since
    std::vector<unsigned char> rest = decodeAll(b.m);
    // 5000 ms * 44100 / 1000 is frame 220500. An exact match from there shows that nothing
    // buffered before the seek is left in the ring.
    EXPECT_TRUE(rest == tonePcm(440, 220500, 441000 - 220500)) << rest.size();
    EXPECT_EQ(b.m.getPosition(&b.m), 10);
}

TEST(PluginPlay, TheClockStaysExactOverTenMinutesOf576FrameBlocks) {
    Bridge b;
    ASSERT_EQ(b.open(toneFile("long.tone", "440 600000 576")), 1);
    std::vector<unsigned char> all;
    uint64_t total = 0;
    unsigned char block[kPumpBlock];
    for (;;) {
        uint32_t bytes = kPumpBlock;
        int more = b.m.decode(&b.m, block, &bytes);
        total += bytes;
        if (!more) break;
    }
    EXPECT_EQ(total, 600ull * 44100 * 4);
    // A block of 576 frames lasts about 13.06 ms. Counting 13 ms for each of the nearly 45938
    // blocks would lose some 2.8 seconds, so the time must come from a running total of the data.
    int ms = pluginBridgeWrittenMs();
    EXPECT_NEAR(ms, 600000, 10);  // whole milliseconds per block would give 597 s
    EXPECT_EQ(b.m.getPosition(&b.m), 600);
}

TEST(PluginPlay, CloseEndsThePlugInThreadAndUnloadsEvenInsideALongWrite) {
    struct Row {
        const char* name;
        const char* content;
        bool readSome;
    } rows[] = {
        {"playing", "440 5000", true},
        {"blocked in an 80000-byte write nobody reads", "440 5000 20000", false},
    };
    for (const Row& r : rows) {
        Bridge b;
        // Taken after the bridge is set up and before the file is opened, so that the plug-in's
        // thread is what would make the later count differ.
        int before = threadCount();
        ASSERT_EQ(b.open(toneFile("close.tone", r.content)), 1) << r.name;
        EXPECT_TRUE(moduleLoaded("in_tone.dll")) << r.name;
        if (r.readSome) decodeAll(b.m, 10000);
        // Once the ring is full the plug-in waits for room: in the long write, inside it.
        int fullMs = int(kPluginRingBytes / kToneFrameBytes * 1000 / kToneRate);
        // A lower bound: 10000 bytes are 2500 frames, or 56 ms rounded down, while decodeAll reads
        // on to the end of a block.
        int readMs = r.readSome ? int(10000 / kToneFrameBytes * 1000 / kToneRate) : 0;
        DWORD start = GetTickCount();
        while (pluginBridgeWrittenMs() < fullMs + readMs - 1 && GetTickCount() - start < kHangGuardMs)
            Sleep(1);
        // The loop above also ends on the hang guard, so reaching the level has to be checked
        // separately.
        ASSERT_GE(pluginBridgeWrittenMs(), fullMs + readMs - 1) << r.name;
        Sleep(50);  // and has got to its wait
        // close runs on a thread of its own so that the test can wait for it with a limit; called
        // directly, a close that never returns would hang the whole run.
        HANDLE closer = CreateThread(
            nullptr, 0,
            [](void* m) -> DWORD {
                static_cast<DecoderModule*>(m)->close(static_cast<DecoderModule*>(m));
                return 0;
            },
            &b.m, 0, nullptr);
        ASSERT_EQ(WaitForSingleObject(closer, kHangGuardMs), WAIT_OBJECT_0) << r.name << ": close hung";
        CloseHandle(closer);
        EXPECT_EQ(threadCount(), before) << r.name;
        EXPECT_FALSE(moduleLoaded("in_tone.dll")) << r.name;
    }
}

TEST(PluginPlay, TenOpenCloseCyclesLeakNothing) {
    Bridge b;
    std::string path = toneFile("cycle.tone", "440 3000");
    auto cycle = [&] {
        ASSERT_EQ(b.open(path), 1);
        StreamInfo info{};
        b.m.getInfo(&b.m, &info);
        // Reads only about 20000 of the 529200 bytes in the file, so each close comes while the
        // plug-in is still decoding.
        decodeAll(b.m, 20000);
        b.m.close(&b.m);
    };
    cycle();  // the first one may set up lasting runtime state
    int threads = threadCount();
    int handles = handleCount();
    // handleCount gives -1 on failure, and two failures would compare equal below and prove
    // nothing.
    ASSERT_GT(handles, 0) << "the handle count cannot be read here";
    size_t blocks = busyHeapBlocks();
    for (int i = 0; i < 10; ++i) cycle();
    EXPECT_EQ(threadCount(), threads);
    EXPECT_EQ(handleCount(), handles);
    // Fewer blocks are fine, since the runtime may free some of its own; only growth points to a
    // leak.
    EXPECT_LE(busyHeapBlocks(), blocks);
    EXPECT_FALSE(moduleLoaded("in_tone.dll"));
}

TEST(PluginPlay, ThePlugInThatRefusesLeavesNothingLoaded) {
    Bridge b;
    const ExtensionEntry* e = findExtension(&b.m, "wav");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(b.m.open(&b.m, fixturePath("wav\\sox-16-stereo-44k.wav").c_str(), e->tag, nullptr), 0);
    EXPECT_FALSE(moduleLoaded("in_playfail.dll"));
    unsigned char block[16];
    uint32_t bytes = sizeof block;
    EXPECT_EQ(b.m.decode(&b.m, block, &bytes), 0);  // no ring is left to read from
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(b.m.getPosition(&b.m), 0);
}

// --- real sound (run by plugin_bridge_e2e.py, which records the sink) ---------------------

constexpr int kWaveBuffers = 4;
// Four of these hold 65536 bytes, about 370 ms of 16-bit stereo at 44100.
constexpr uint32_t kWaveBufferBytes = 16384;

// A small wave-mapper output: a few buffers, the device's callback event as wakeEvent.
struct WaveOut {
    HWAVEOUT device = nullptr;
    WAVEHDR headers[kWaveBuffers] = {};
    // Tells a buffer in the device's hands from one that was never written: neither has WHDR_DONE
    // set, so the flag alone is not enough.
    bool queued[kWaveBuffers] = {};
    DWORD written = 0;  // bytes handed to the device
    // The device reads straight from here while a buffer is queued, so the record must not be
    // freed before waveOutReset has returned the buffers.
    char memory[kWaveBuffers][kWaveBufferBytes];
};

// Valid only between waveOpen and waveClose, which sets the state back to null.
WaveOut& waveOf(OutputModule* out) {
    return *static_cast<WaveOut*>(out->state);
}
bool busy(WaveOut& w, int i) {
    return w.queued[i] && !(w.headers[i].dwFlags & WHDR_DONE);
}

int waveOpen(OutputModule* out, const StreamInfo* f, EqualiserStage* stage) {
    out->stage = stage;
    out->wakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    auto* w = new WaveOut;
    out->state = w;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    // stereo is 0 or 1, so this gives one or two channels. For 16-bit stereo at 44100 the block
    // align below is 4 and the byte rate 176400.
    format.nChannels = WORD(f->stereo + 1);
    format.nSamplesPerSec = DWORD(f->sampleRate);
    format.wBitsPerSample = WORD(f->sixteenBit ? 16 : 8);
    format.nBlockAlign = WORD(format.nChannels * format.wBitsPerSample / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    if (waveOutOpen(&w->device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(out->wakeEvent), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        // A null device marks the failed open; waveClose, wavePump and waveDrained test for it
        // before they use the device.
        w->device = nullptr;
        return 0;
    }
    for (int i = 0; i < kWaveBuffers; ++i) {
        w->headers[i].lpData = w->memory[i];
        w->headers[i].dwBufferLength = kWaveBufferBytes;
        // Each header is prepared once and then reused for all its writes; waveClose undoes this.
        waveOutPrepareHeader(w->device, &w->headers[i], sizeof(WAVEHDR));
    }
    return 1;
}
void waveClose(OutputModule* out) {
    WaveOut& w = waveOf(out);
    if (w.device) {
        // Reset hands back the buffers still queued. Without it unpreparing them would fail, and
        // so would closing the device.
        waveOutReset(w.device);
        for (WAVEHDR& h : w.headers) waveOutUnprepareHeader(w.device, &h, sizeof h);
        waveOutClose(w.device);
    }
    delete &w;
    out->state = nullptr;
    // Closed after the device, which signals this event for as long as it is open.
    CloseHandle(static_cast<HANDLE>(out->wakeEvent));
    out->wakeEvent = nullptr;
}
void wavePump(OutputModule* out) {
    WaveOut& w = waveOf(out);
    // Fills the free buffers in one go. The loop also tests the decoder because the stream can end
    // at one buffer, and the rest must not decode from a closed one.
    for (int i = 0; i < kWaveBuffers && out->decoder; ++i) {
        if (busy(w, i)) continue;
        uint32_t bytes = kWaveBufferBytes;
        int more = out->decoder->decode(out->decoder, w.memory[i], &bytes);
        // The final decode may bring data along with the end, or no data at all; an empty buffer
        // is not queued.
        if (bytes > 0 && w.device) {
            w.headers[i].dwBufferLength = bytes;
            // Clears only the done flag left from the last round, so that busy() does not take the
            // buffer for free while it plays. The prepared flag has to stay.
            w.headers[i].dwFlags &= ~WHDR_DONE;
            // A write the device refuses leaves the buffer free and out of the byte total, so
            // waveDrained does not wait for sound that will never play.
            w.queued[i] = waveOutWrite(w.device, &w.headers[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
            if (w.queued[i]) w.written += bytes;
        }
        if (!more) {
            out->decoder->close(out->decoder);
            out->decoder = nullptr;
        }
    }
}
int waveDrained(OutputModule* out) {
    WaveOut& w = waveOf(out);
    for (int i = 0; i < kWaveBuffers; ++i) {
        if (w.device && busy(w, i)) return 0;
    }
    // Wine hands buffers back as soon as the sound server has them: the device's position
    // tells when they were heard.
    MMTIME played{};
    played.wType = TIME_BYTES;
    if (!w.device || waveOutGetPosition(w.device, &played, sizeof played) != MMSYSERR_NOERROR) return 1;
    // The device may answer in another unit than asked, and then the position cannot be compared
    // with bytes; the returned buffers alone count as drained.
    return played.wType != TIME_BYTES || played.u.cb >= w.written;
}
void waveFlush(OutputModule*) {}
void initWaveOutput(OutputModule* out) {
    *out = OutputModule{.open = waveOpen,
                        .close = waveClose,
                        .pump = wavePump,
                        .setPause = recPause,
                        .isDrained = waveDrained,
                        .flush = waveFlush,
                        .refilter = nullptr,
                        .setVolume = nullptr,
                        .isLost = nullptr,
                        .reopen = nullptr,
                        .decoder = nullptr,
                        .wakeEvent = nullptr,
                        .name = "wave",
                        .stage = nullptr,
                        .state = nullptr};
}

const EngineModuleSet kSoundModules{
    .initDecoder = {initPluginBridge, initOggDecoder, initWavDecoder, initMp3Decoder},
    .initOutput = {initWaveOutput, initWaveOutput, initWaveOutput},
    .initStage = initEqualiserStage,
    .findStreamDecoder = nullptr,
};

TEST(PluginSink, AFourSecondToneFromThePlugInPlaysToTheDevice) {
    NoteSink sink;
    EngineHandle* engine = createEngineWith(sink.hwnd, kSoundModules);
    ASSERT_NE(engine, nullptr);
    postEngineCommand(engine, ENGCMD_STOP, 0, 0);
    postEngineOpen(engine, toneFile("sink.tone", "440 4000").c_str());
    postEngineCommand(engine, ENGCMD_PLAY, 0, 0);
    EXPECT_TRUE(sink.finished());
    postEngineCommand(engine, ENGCMD_STOP_WHEN_DRAINED, 0, 0);
    // Looks at the latest state only, since the STOP posted at the start may have left an earlier
    // STATE_STOPPED in the history.
    EXPECT_TRUE(
        sink.until([&] { return !sink.states.empty() && sink.states.back() == UINT(STATE_STOPPED); }));
    destroyEngine(engine);
}

}  // namespace
