// The engine driven through its real thread queue: a recording output and fake decoders
// stand in for devices and codecs, a hidden window collects every notification. The
// gapless MP3 tests put the real MP3 decoder behind the recording output.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/settings.h"
#include "decoders/decoder_harness.h"
#include "engine/engine.h"
#include "engine/module_registry.h"
#include "support/message_pump_win.h"

using namespace quorbel;

namespace {

constexpr DWORD kHangGuardMs = 30000;  // only ends a test that would otherwise hang
// Each recPump call asks the decoder for this many bytes, which is 1024 frames of 16-bit stereo.
// It is also the offset where the second pump's bytes begin in the recorded PCM, and the
// output-switch test relies on that.
constexpr uint32_t kPumpBlock = 4096;

// --- what the doubles saw ---------------------------------------------------------------

struct Log {
    // Guards both vectors. The engine thread appends while the test thread reads, so code that
    // touches events or pcm directly has to take this lock itself.
    std::mutex mu;
    std::vector<std::string> events;
    std::vector<unsigned char> pcm;
    void add(const std::string& e) {
        std::lock_guard<std::mutex> lock(mu);
        events.push_back(e);
    }
    // Returns a copy so that callers can walk the list without holding the lock while the engine
    // thread goes on appending.
    std::vector<std::string> snapshot() {
        std::lock_guard<std::mutex> lock(mu);
        return events;
    }
    // Matches only at the start of an event, so the exact spelling of the prefix matters. "open "
    // counts output opens but neither "dopen1 a44" nor "reopened", and "close" does not count
    // "dclose1".
    int count(const std::string& prefix) {
        int n = 0;
        for (const std::string& e : snapshot()) n += e.rfind(prefix, 0) == 0;
        return n;
    }
    // Unlike count, this compares the whole event text. It gives the first match at or after
    // `from`, or -1, so a test that compares two indexes should also rule out -1.
    int indexOf(const std::string& e, int from = 0) {
        std::vector<std::string> all = snapshot();
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i] == e) return int(i);
        }
        return -1;
    }
};

Log g_log;
std::atomic<bool> g_autoPump{true};   // the output asks to be pumped again after each block
std::atomic<bool> g_drained{true};    // what isDrained answers
// Tests save this count, post a command and wait for it to rise, which proves that the engine has
// asked the output at least once since.
std::atomic<int> g_drainedCalls{0};
std::atomic<bool> g_gateArmed{false}; // the next pump blocks until the test opens the gate
HANDLE g_gateEntered, g_gateRelease;
// The wake event of the output that is open now, or null when none is. Tests signal it to make the
// engine attend to the output without waiting for a block to finish.
std::atomic<HANDLE> g_wake{nullptr};
std::atomic<bool> g_lost{false};      // what isLost answers
std::atomic<bool> g_reopenOk{false};  // whether reopen finds a device
std::atomic<int> g_reopens{0};
std::atomic<int> g_pumps{0};

// --- recording output -------------------------------------------------------------------

int recOpen(OutputModule* out, const StreamInfo* f, EqualiserStage* stage) {
    out->stage = stage;
    // The event resets itself and starts unsignalled, so one SetEvent lets one wait through. With
    // g_autoPump off nothing in recPump signals it again, and the test decides when the next block
    // is taken.
    out->wakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_wake = static_cast<HANDLE>(out->wakeEvent);
    // The format is part of the event text, so a test can check it by prefix: "open rec0 44100 1
    // 1" is 44100 Hz, stereo, 16-bit. The third output has an empty name and therefore logs two
    // spaces after "open".
    g_log.add("open " + std::string(out->name) + " " + std::to_string(f->sampleRate) + " " +
              std::to_string(f->stereo) + " " + std::to_string(f->sixteenBit));
    return 1;
}
void recClose(OutputModule* out) {
    g_log.add("close");
    // Cleared before the handle is closed, so a test that loads g_wake afterwards gets null and
    // not the value of a closed handle.
    g_wake = nullptr;
    CloseHandle(static_cast<HANDLE>(out->wakeEvent));
    out->wakeEvent = nullptr;
}
// Takes one block from the decoder, passes it through the stage, records it and then either ends
// the track or asks for another pump. It runs on the engine's thread, so blocking here at the gate
// also keeps the engine from reading its queue.
void recPump(OutputModule* out) {
    // The exchange disarms the gate as it is tested, so one arming holds exactly one pump and
    // later pumps run through.
    if (g_gateArmed.exchange(false)) {
        SetEvent(g_gateEntered);
        WaitForSingleObject(g_gateRelease, kHangGuardMs);
    }
    ++g_pumps;
    // Without a decoder there is nothing to play, but the call has already been counted and has
    // already passed the gate. This is the state after a track's end, until another decoder is
    // attached.
    if (!out->decoder) return;
    unsigned char block[kPumpBlock];
    uint32_t bytes = kPumpBlock;
    int more = out->decoder->decode(out->decoder, block, &bytes);
    out->stage->process(out->stage, block, bytes);
    {
        // The lock lives in its own block because g_log.add below takes the same mutex. std::mutex
        // is not recursive, so still holding it there would hang the engine thread or worse.
        std::lock_guard<std::mutex> lock(g_log.mu);
        g_log.pcm.insert(g_log.pcm.end(), block, block + bytes);
    }
    // Checked only after the block was recorded, because the decoder returns 0 together with its
    // last bytes. Leaving earlier would drop the end of each track.
    if (!more) {
        g_log.add("end");
        out->decoder->close(out->decoder);
        // The output lets go of a finished decoder itself. With the pointer null, further pumps
        // return early instead of decoding from a closed module.
        out->decoder = nullptr;
    } else if (g_autoPump) {
        SetEvent(static_cast<HANDLE>(out->wakeEvent));
    }
}
void recPause(OutputModule*, int paused) { g_log.add("pause " + std::to_string(paused)); }
int recDrained(OutputModule*) {
    int d = g_drained ? 1 : 0;
    g_log.add("drained " + std::to_string(d));
    // Raised after the answer was logged, so a test that sees the count move will also find the
    // matching "drained" event.
    ++g_drainedCalls;
    return d;
}
void recFlush(OutputModule*) { g_log.add("flush"); }
void recRefilter(OutputModule*) { g_log.add("refilter"); }
void recVolume(OutputModule*, int v) { g_log.add("volume " + std::to_string(v)); }
int recIsLost(OutputModule*) { return g_lost ? 1 : 0; }
// Each attempt is counted, but only a successful one is logged and clears g_lost. Signalling the
// wake event on success restarts the pumping, which with g_autoPump off would otherwise stand
// still.
int recReopen(OutputModule* out) {
    ++g_reopens;
    if (!g_reopenOk) return 0;
    g_log.add("reopened");
    g_lost = false;
    SetEvent(static_cast<HANDLE>(out->wakeEvent));
    return 1;
}

void initRecOutput(OutputModule* out, const char* name) {
    *out = OutputModule{.open = recOpen, .close = recClose, .pump = recPump, .setPause = recPause,
                        .isDrained = recDrained, .flush = recFlush, .refilter = recRefilter,
                        .setVolume = recVolume, .isLost = recIsLost, .reopen = recReopen,
                        .decoder = nullptr, .wakeEvent = nullptr, .name = name,
                        .stage = nullptr, .state = nullptr};
}
void initRec0(OutputModule* out) { initRecOutput(out, "rec0"); }
void initRec1(OutputModule* out) { initRecOutput(out, "rec1"); }
// The empty name covers an output that has nothing to show: the listing test expects its note to
// arrive without a text.
void initRec2(OutputModule* out) { initRecOutput(out, ""); }

// --- test stage -------------------------------------------------------------------------

void stSetup(EqualiserStage*, int32_t rate, int32_t sixteen) {
    g_log.add("setup " + std::to_string(rate) + " " + std::to_string(sixteen));
}
void stRelease(EqualiserStage*) { g_log.add("release"); }
void stBands(EqualiserStage*, const EqualiserSettings* s, int* changed) {
    *changed = 0;
    g_log.add("bands " + std::to_string(s->active) + " " + std::to_string(s->bands[0]));
}
// Leaves the samples alone, so the recorded PCM can be compared byte for byte with what the
// decoder delivered.
void stProcess(EqualiserStage*, void*, uint32_t) {}
void initTestStage(EqualiserStage* st) {
    *st = EqualiserStage{.setup = stSetup, .release = stRelease, .setBands = stBands, .process = stProcess,
                         .state = nullptr};
}

// --- fake decoders: tracks named by the path's file name ----------------------------------

struct FakeTrack {
    const char* name;
    StreamInfo info;
    uint32_t bytes;
    unsigned char seed;
};
// The first two tracks share a format and can join one open output, while c22 is 22050 Hz, mono,
// 8-bit and needs another. Lengths are whole seconds: 300000 bytes at 176400 per second are 1.7 s,
// given as 1. The long track has 529,200,000 bytes, which still fits 32 bits and does not run out
// when pumped a block at a time.
const FakeTrack kTracks[] = {
    {"a44", {1, 1411, 44100, 1, 1}, 300000, 11},
    {"b44", {1, 1411, 44100, 1, 1}, 200000, 53},
    {"c22", {1, 176, 22050, 0, 0}, 30000, 97},
    {"long", {3000, 1411, 44100, 1, 1}, 3000u * 176400u, 7},
};

// The i * 31 part alone repeats after 256 bytes, so a lost or doubled block would go unseen. The
// shifted part moves the pattern on by one for each 512 bytes: with seed 7, byte 0 is 7 but byte
// 4096 is 7 + 0 + 8 = 15 modulo 256.
unsigned char patternByte(const FakeTrack& t, uint32_t i) { return (unsigned char)(t.seed + i * 31 + (i >> 9)); }

std::vector<unsigned char> trackBytes(const char* name, uint32_t from = 0) {
    for (const FakeTrack& t : kTracks) {
        if (std::strcmp(t.name, name) != 0) continue;
        std::vector<unsigned char> v;
        for (uint32_t i = from; i < t.bytes; ++i) v.push_back(patternByte(t, i));
        return v;
    }
    // An unknown name gives an empty vector, the same as a `from` at or past the track's end.
    return {};
}

struct FakeState {
    int index;
    // When 0, open logs the attempt and then refuses, whatever the name is.
    int accepts;
    // Null while nothing is loaded. fkInfo and fkClose allow for that; fkSeek, fkDecode and
    // fkPosition need a loaded track.
    const FakeTrack* track;
    uint32_t delivered;
};
// Static storage for the fakes' state, one element per module slot. Each module's state pointer
// leads into it, so shutdown has only the extension list to free. A slot that holds a real decoder
// leaves its element unused.
FakeState g_fake[kDecoderCount];

// Strips the folder at the last slash of either kind and then the extension: "C:\music\a44.fk"
// gives "a44". A name without a dot is kept whole, since find_last_of then returns npos.
std::string baseName(const char* path) {
    std::string p(path);
    size_t slash = p.find_last_of("\\/");
    std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
    return file.substr(0, file.find_last_of('.'));
}

FakeState& fake(DecoderModule* m) { return *static_cast<FakeState*>(m->state); }
std::string tagOf(DecoderModule* m) { return std::to_string(fake(m).index); }

int fkOpen(DecoderModule* m, const char* path, uintptr_t, NotifyWindow) {
    FakeState& s = fake(m);
    std::string name = baseName(path);
    // Logged before the refusal, so that tests can see which modules were tried and in what order.
    g_log.add("dopen" + tagOf(m) + " " + name);
    s.track = nullptr;
    if (!s.accepts) return 0;
    for (const FakeTrack& t : kTracks) {
        if (name == t.name) s.track = &t;
    }
    s.delivered = 0;
    return s.track ? 1 : 0;
}
// Logs only when a track was loaded, so closing twice, or after a refused open, adds no second
// event.
void fkClose(DecoderModule* m) {
    if (fake(m).track) g_log.add("dclose" + tagOf(m));
    fake(m).track = nullptr;
}
void fkSeek(DecoderModule* m, int32_t n, int32_t d) {
    g_log.add("seek " + std::to_string(n) + "/" + std::to_string(d));
    FakeState& s = fake(m);
    // The product is formed in 64 bits, because 529,200,000 * 10 no longer fits 32. The result is
    // cut to a multiple of 4 so that decoding resumes on a whole stereo frame. Seeking the long
    // track to 10/20 gives byte 264,600,000. The denominator must not be 0.
    s.delivered = uint32_t(uint64_t(s.track->bytes) * uint64_t(n) / uint64_t(d)) & ~3u;
}
void fkInfo(DecoderModule* m, StreamInfo* out) { *out = fake(m).track ? fake(m).track->info : StreamInfo{}; }
int fkDecode(DecoderModule* m, void* buffer, uint32_t* bytes) {
    FakeState& s = fake(m);
    // The last block is cut to what is left. a44 fills 73 blocks of 4096 bytes, 299,008 in all,
    // and the 74th carries the remaining 992.
    uint32_t n = std::min(*bytes, s.track->bytes - s.delivered);
    auto* out = static_cast<unsigned char*>(buffer);
    for (uint32_t i = 0; i < n; ++i) out[i] = patternByte(*s.track, s.delivered + i);
    s.delivered += n;
    *bytes = n;
    return s.delivered < s.track->bytes ? 1 : 0;  // the last block comes with the end
}
int fkPosition(DecoderModule* m) {
    const StreamInfo& i = fake(m).track->info;
    // Bytes per second are channels times sample bytes times rate: 2 * 2 * 44100 = 176400 for the
    // long track, so byte 264,600,000 is second 1500. The division drops a started second.
    return int(fake(m).delivered / uint32_t((i.stereo + 1) * (i.sixteenBit + 1) * i.sampleRate));
}
void fkShutdown(DecoderModule* m) {
    g_log.add("shutdown" + tagOf(m));
    freeExtensions(m);
}

// Resets the slot's state and the whole module, then registers the extensions. fkShutdown gives
// that list back through freeExtensions, so each init needs its shutdown.
void initFake(DecoderModule* m, int index, int accepts, std::initializer_list<const char*> exts) {
    g_fake[index] = FakeState{index, accepts, nullptr, 0};
    *m = DecoderModule{.shutdown = fkShutdown, .open = fkOpen, .close = fkClose, .seek = fkSeek,
                       .getInfo = fkInfo, .decode = fkDecode, .getPosition = fkPosition,
                       .state = &g_fake[index], .extensions = nullptr};
    for (const char* e : exts) addExtension(m, e, 0);
}
// Slot 0 lists the fakes' extension but refuses, so every fake track also proves the
// fallback to the next module; slot 2 is the real WAV decoder.
void initFake0(DecoderModule* m) { initFake(m, 0, 0, {"FK"}); }
// Lists in lower case what slot 0 lists in upper case. Tests expect a ".fk" path to reach both
// modules, so the lookup has to ignore case as well as go on after a refusal.
void initFake1(DecoderModule* m) { initFake(m, 1, 1, {"fk"}); }
// Refuses every file; it is there for its extensions, which the registration test uses. The one
// with a backslash must not reach the registry, and the good one after it shows that the loop goes
// on.
void initFake3(DecoderModule* m) { initFake(m, 3, 0, {"QRB3", "bad\\key", "QRB3B"}); }

const EngineModuleSet kTestModules{
    .initDecoder = {initFake0, initFake1, initWavDecoder, initFake3},
    .initOutput = {initRec0, initRec1, initRec2},
    .initStage = initTestStage,
    .findStreamDecoder = nullptr,
};

// --- the notification window ---------------------------------------------------------------

struct Note {
    UINT message;
    WPARAM w;
    LPARAM l;
    // A copy, because the block the message pointed to is freed as soon as it has been taken.
    StreamInfo info;
    std::string text;
    // Tells a name note that came with a null pointer from one that carried a text; describe
    // prints the former as "(none)".
    bool hasText;
};

struct NoteSink {
    HWND hwnd = nullptr;
    std::vector<Note> notes;

    // The window belongs to the thread that builds the sink, and Windows delivers its messages
    // only there. Notes therefore pile up unseen until the test thread pumps in until().
    NoteSink() { hwnd = CreateWindowExA(0, "STATIC", "notes", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr); }
    ~NoteSink() { DestroyWindow(hwnd); }

    void take(const MSG& m) {
        // Messages for other windows, and those outside the engine's range, go to their own window
        // procedure and are not recorded.
        if (m.hwnd != hwnd || m.message < kEngineNoteFirst || m.message > kEngineNoteLast) {
            DispatchMessageA(&m);
            return;
        }
        Note n{m.message, m.wParam, m.lParam, {}, {}, false};
        if (m.message == ENGNOTE_INFO) {
            n.info = *reinterpret_cast<StreamInfo*>(m.wParam);
            // The receiver owns the payload: whoever takes the message has to free it, after
            // copying what is needed. The output name below follows the same rule.
            heapFree(reinterpret_cast<void*>(m.wParam));
        } else if (m.message == ENGNOTE_OUTPUT_NAME && m.wParam) {
            n.text = reinterpret_cast<char*>(m.wParam);
            n.hasText = true;
            heapFree(reinterpret_cast<void*>(m.wParam));
        }
        notes.push_back(n);
    }
    // Pumps notifications until `done` holds; false if the hang guard ran out.
    bool until(const std::function<bool()>& done) {
        return quorbel::testing::pumpUntil([&](const MSG& m) { take(m); }, done, kHangGuardMs, 100);
    }
    // Counts all the notes collected so far, not only those that arrive during the call. A test
    // that has already seen one FINISHED must ask for 2 to wait for the next, or clear the notes
    // first.
    bool sawState(int state, int times = 1) {
        return until([&] {
            int n = 0;
            for (const Note& x : notes) n += x.message == ENGNOTE_STATE && int(x.w) == state;
            return n >= times;
        });
    }
};

std::string describe(const Note& n) {
    switch (n.message) {
        case ENGNOTE_STATE: {
            const char* names[] = {"?", "FINISHED", "PAUSED", "PLAYING", "STOPPED"};
            // The state number indexes the table above, so its order has to follow the STATE_
            // values. A value outside it prints as "STATE?" rather than reading past the end.
            return n.w <= 4 ? names[n.w] : "STATE?";
        }
        case ENGNOTE_INFO: return "INFO";
        case ENGNOTE_POSITION: return "POS " + std::to_string(n.w);
        case ENGNOTE_POSITION_SCALED: return "SCALED " + std::to_string(n.w);
        case ENGNOTE_ECHO: return "ECHO " + std::to_string(n.w);
        case ENGNOTE_OUTPUT_NAME: return "NAME " + std::to_string(n.l) + " " + (n.hasText ? n.text : "(none)");
        default: return "?";
    }
}

std::vector<std::string> described(const std::vector<Note>& notes, bool withPositions = true) {
    std::vector<std::string> out;
    for (const Note& n : notes) {
        bool position = n.message == ENGNOTE_INFO || n.message == ENGNOTE_POSITION ||
                        n.message == ENGNOTE_POSITION_SCALED;
        // Leaving out positions and stream infos keeps a list exact where their number depends on
        // how far playback happened to get.
        if (withPositions || !position) out.push_back(describe(n));
    }
    return out;
}

// Live heap blocks of one size: payloads are given sizes nothing else in the test uses.
int liveBlocksOfSize(SIZE_T size) {
    HANDLE heap = GetProcessHeap();
    // HeapWalk needs the heap to stay still. The lock stops the engine thread from allocating or
    // freeing between two steps of the walk.
    HeapLock(heap);
    PROCESS_HEAP_ENTRY e{};
    int n = 0;
    while (HeapWalk(heap, &e)) n += (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) && e.cbData == size;
    HeapUnlock(heap);
    return n;
}

std::string fixturePath(const char* relative) {
    const char* dir = std::getenv("QUORBEL_FIXTURES");
    return std::string(dir ? dir : ".") + "\\" + relative;
}

std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --- fixture ----------------------------------------------------------------------------------

class EngineTest : public ::testing::Test {
public:
    // Virtual so that a derived fixture can swap the modules. SetUp calls it, and by then the
    // object is fully built, so the override is the one that runs.
    virtual const EngineModuleSet& modules() const { return kTestModules; }
    NoteSink sink;
    EngineHandle* engine = nullptr;
    int echoes = 0;

    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(g_log.mu);
            g_log.events.clear();
            g_log.pcm.clear();
        }
        // The globals outlive a test, so each is set back here, before the engine thread starts.
        // Changing them after createEngineWith would race with that thread.
        g_autoPump = true;
        g_drained = true;
        g_drainedCalls = 0;
        g_gateArmed = false;
        g_lost = false;
        g_reopenOk = false;
        g_reopens = 0;
        g_pumps = 0;
        g_gateEntered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        g_gateRelease = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        // Has to come before the engine is created, because the engine picks its output from this
        // setting as it starts.
        settings().Outputmode = 0;
        engine = createEngineWith(sink.hwnd, modules());
        ASSERT_NE(engine, nullptr);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, hence the check. The
        // engine goes first because its thread may still be waiting on the gate events closed
        // below.
        if (engine) destroyEngine(engine);
        CloseHandle(g_gateEntered);
        CloseHandle(g_gateRelease);
    }
    void post(uint32_t command, uintptr_t w = 0, intptr_t l = 0) {
        // In a helper, ASSERT_EQ returns only from the helper itself. The test is marked as failed
        // but carries on with its next line.
        ASSERT_EQ(postEngineCommand(engine, command, w, l), 1);
    }
    void open(const std::string& path) { ASSERT_EQ(postEngineOpen(engine, path.c_str()), 1); }
    void openFake(const char* name) { open(std::string("C:\\music\\") + name + ".fk"); }
    // Everything posted before has been handled once the echo comes back.
    void barrier() {
        // Each barrier waits for a number of its own, 1001, 1002 and so on, so it cannot mistake
        // an earlier echo, or a test's own ECHO 7, for the one it sent.
        int value = 1000 + ++echoes;
        post(ENGCMD_ECHO, uintptr_t(value));
        ASSERT_TRUE(sink.until([&] {
            return !sink.notes.empty() && sink.notes.back().message == ENGNOTE_ECHO && int(sink.notes.back().w) == value;
        }));
        // The barrier's own echo is taken out again, so the lists that tests compare do not
        // contain it.
        sink.notes.pop_back();
    }
    // Holds the engine inside its next pump, so that a burst lands in its queue at once.
    void holdEngineInPump() {
        // Armed before the wake event is set; the other way round the pump could run past the
        // gate. An output must be open, or there is no event to signal. Once the wait below
        // succeeds, the engine is inside recPump and its queue only fills up.
        g_gateArmed = true;
        SetEvent(g_wake.load());
        ASSERT_EQ(WaitForSingleObject(g_gateEntered, kHangGuardMs), WAIT_OBJECT_0);
    }
    void releaseEngine() { SetEvent(g_gateRelease); }
    // Starts a track the way the playlist does and waits until it plays.
    void startFake(const char* name) {
        // The leading stop posts a STOPPED note of its own. That is why tests that wait for a
        // later stop ask for the second one.
        post(ENGCMD_STOP);
        openFake(name);
        post(ENGCMD_PLAY);
        ASSERT_TRUE(sink.sawState(STATE_PLAYING));
    }
    std::vector<unsigned char> pcm() {
        std::lock_guard<std::mutex> lock(g_log.mu);
        return g_log.pcm;
    }
};

TEST_F(EngineTest, WavFilePlaysItsExactBytesWithOneReportPerSecond) {
    // Positions are also reported scaled to this range over the track's length. With a length of 2
    // s, second 1 becomes 50 and second 2 becomes 100.
    post(ENGCMD_SET_POSITION_RANGE, 100);
    post(ENGCMD_STOP);
    open(fixturePath("wav\\sox-16-stereo-44k.wav"));
    post(ENGCMD_PLAY);
    ASSERT_TRUE(sink.sawState(STATE_FINISHED));
    post(ENGCMD_STOP_WHEN_DRAINED);
    barrier();
    // 2.5 s: positions 0, 1 and 2, each announced by its stream info.
    std::vector<std::string> expected = {"STOPPED", "PLAYING", "INFO", "POS 0", "SCALED 0", "INFO", "POS 1",
                                         "SCALED 50", "INFO", "POS 2", "SCALED 100", "FINISHED", "STOPPED"};
    EXPECT_EQ(described(sink.notes), expected);
    for (const Note& n : sink.notes) {
        if (n.message != ENGNOTE_INFO) continue;
        EXPECT_EQ(n.info.sampleRate, 44100);
        EXPECT_EQ(n.info.stereo, 1);
        EXPECT_EQ(n.info.sixteenBit, 1);
        EXPECT_EQ(n.info.bitrateKbps, 1411);
        EXPECT_EQ(n.info.lengthSeconds, 2);
    }
    std::vector<unsigned char> expectedPcm = fileBytes(fixturePath("wav\\sox-16-stereo-44k.pcm"));
    // 2.5 s at 176400 bytes per second. Checking the size first keeps a missing fixture from
    // passing as an empty file.
    ASSERT_EQ(expectedPcm.size(), 441000u);
    EXPECT_TRUE(pcm() == expectedPcm);
    EXPECT_EQ(g_log.count("open rec0 44100 1 1"), 1);
    EXPECT_EQ(g_log.count("close"), 1);
}

TEST_F(EngineTest, SameFormatJoinsTheOpenOutputAndTheEndOfTheListWaitsForTheTail) {
    // From here on the output says it still has sound to play, so the engine may not close it when
    // the list ends.
    g_drained = false;  // a device still playing the tail
    startFake("a44");
    ASSERT_TRUE(sink.sawState(STATE_FINISHED));
    openFake("b44");
    post(ENGCMD_PLAY);
    ASSERT_TRUE(sink.sawState(STATE_FINISHED, 2));
    int callsBefore = g_drainedCalls;
    post(ENGCMD_STOP_WHEN_DRAINED);
    // Waiting for the question makes sure that the engine really was told "not yet" before the
    // answer changes below.
    ASSERT_TRUE(sink.until([&] { return g_drainedCalls > callsBefore; }));
    g_drained = true;
    SetEvent(g_wake.load());
    barrier();
    EXPECT_EQ(described(sink.notes, false),
              (std::vector<std::string>{"STOPPED", "PLAYING", "FINISHED", "PLAYING", "FINISHED", "STOPPED"}));
    std::vector<unsigned char> expected = trackBytes("a44"), b = trackBytes("b44");
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_TRUE(pcm() == expected);  // not a byte lost or repeated at the join
    // The second track did not open the output again. The trailing space keeps the count to output
    // opens.
    EXPECT_EQ(g_log.count("open "), 1);
    EXPECT_EQ(g_log.count("close"), 1);
    int lastNotDrained = -1;
    std::vector<std::string> events = g_log.snapshot();
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i] == "drained 0") lastNotDrained = int(i);
    }
    // The output was closed only after the last time it answered that it was not drained.
    EXPECT_GT(g_log.indexOf("close"), lastNotDrained);
}

TEST_F(EngineTest, OtherFormatPlaysTheTailOutThenReopens) {
    g_drained = false;
    startFake("a44");
    ASSERT_TRUE(sink.sawState(STATE_FINISHED));
    // Saved before the new track is opened, because it is the change of format that makes the
    // engine ask whether the tail has been played.
    int callsBefore = g_drainedCalls;
    openFake("c22");
    post(ENGCMD_PLAY);
    ASSERT_TRUE(sink.until([&] { return g_drainedCalls > callsBefore; }));
    g_drained = true;
    SetEvent(g_wake.load());
    ASSERT_TRUE(sink.sawState(STATE_FINISHED, 2));
    post(ENGCMD_STOP);
    barrier();
    EXPECT_EQ(described(sink.notes, false),
              (std::vector<std::string>{"STOPPED", "PLAYING", "FINISHED", "STOPPED", "PLAYING", "FINISHED", "STOPPED"}));
    int firstClose = g_log.indexOf("close");
    int reopen = g_log.indexOf("open rec0 22050 0 0");
    // indexOf gives -1 for a missing event, so without this check the two comparisons below could
    // hold although nothing was closed.
    EXPECT_GE(firstClose, 0);
    EXPECT_GT(reopen, firstClose);
    EXPECT_GT(g_log.indexOf("setup 22050 0"), firstClose);
    std::vector<unsigned char> expected = trackBytes("a44"), c = trackBytes("c22");
    expected.insert(expected.end(), c.begin(), c.end());
    EXPECT_TRUE(pcm() == expected);
}

TEST_F(EngineTest, TenSeeksInABurstSeekOnceAndReportPlayingTenTimes) {
    g_autoPump = false;
    startFake("long");
    holdEngineInPump();
    // All ten land in the queue while the engine is held, so it finds them together. Only the
    // newest target, 10/20, may reach the decoder, while each one still gets its PLAYING note.
    for (int i = 1; i <= 10; ++i) post(ENGCMD_SEEK, uintptr_t(i), 20);
    releaseEngine();
    barrier();
    EXPECT_EQ(g_log.count("seek "), 1);
    EXPECT_EQ(g_log.indexOf("seek 10/20") >= 0, true);
    EXPECT_EQ(g_log.count("flush"), 1);
    int playing = 0;
    for (const Note& n : sink.notes) playing += n.message == ENGNOTE_STATE && n.w == STATE_PLAYING;
    // One note comes from startFake and ten from the seeks that were posted.
    EXPECT_EQ(playing, 1 + 10);
    // The seek was reported at once: the last position is half of the 3000 s track.
    int lastPosition = -1;
    for (const Note& n : sink.notes) {
        if (n.message == ENGNOTE_POSITION) lastPosition = int(n.w);
    }
    EXPECT_EQ(lastPosition, 1500);
}

TEST_F(EngineTest, APausedOutputIsClosedAtOnceInsteadOfDrained) {
    struct Row {
        const char* name;
        std::function<void(EngineTest&)> send;
        std::vector<std::string> notes;
    } rows[] = {
        {"end of the list", [](EngineTest& t) { t.post(ENGCMD_STOP_WHEN_DRAINED); }, {"PAUSED", "STOPPED"}},
        {"a track of another format", [](EngineTest& t) { t.openFake("c22"); },
         {"PAUSED", "STOPPED"}},
    };
    g_autoPump = false;
    // If the engine waited for this output to drain, the barrier below would never be reached in
    // time.
    g_drained = false;  // a paused device never plays its queue out
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        startFake("long");
        sink.notes.clear();
        post(ENGCMD_PAUSE);
        r.send(*this);
        barrier();
        EXPECT_EQ(described(sink.notes, false), r.notes);
        // The engine must not even ask. The log is not cleared between the rows, so this covers
        // the earlier row as well.
        EXPECT_EQ(g_log.count("drained "), 0);
    }
    EXPECT_EQ(g_log.count("open rec0 22050 0 0"), 1);  // the new track got its own output
}

TEST_F(EngineTest, SeekWhileLoadedStartsFromTheStartWithoutSeeking) {
    post(ENGCMD_STOP);
    openFake("c22");
    // No PLAY is posted: a seek on a track that is loaded but not started begins playback by
    // itself, from the first byte and not from the middle.
    post(ENGCMD_SEEK, 1, 2);
    ASSERT_TRUE(sink.sawState(STATE_FINISHED));
    barrier();
    EXPECT_EQ(g_log.count("seek "), 0);
    EXPECT_EQ(g_log.count("flush"), 0);
    EXPECT_TRUE(pcm() == trackBytes("c22"));
}

TEST_F(EngineTest, QuitStillHandlesTheRestOfItsBurstAndTheThreadEndsCleanly) {
    g_autoPump = false;
    startFake("long");
    holdEngineInPump();
    // Posted first on purpose: the echo, pause and stop behind it are in the same burst and must
    // still be carried out before the thread ends.
    post(ENGCMD_QUIT);
    post(ENGCMD_ECHO, 7);
    post(ENGCMD_PAUSE);
    post(ENGCMD_STOP);
    releaseEngine();
    HANDLE thread = static_cast<HANDLE>(engine->thread);
    ASSERT_EQ(WaitForSingleObject(thread, kHangGuardMs), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u);
    // No barrier is possible here because the engine thread has ended. The notes it posted may
    // still be waiting in the window's queue, so they are pumped until the last expected one is
    // in.
    sink.until([&] { return !sink.notes.empty() && describe(sink.notes.back()) == "STOPPED"; });
    std::vector<std::string> tail = described(sink.notes, false);
    // Guards the tail.end() - 3 below, which would be undefined with fewer notes.
    ASSERT_GE(tail.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(tail.end() - 3, tail.end()),
              (std::vector<std::string>{"ECHO 7", "PAUSED", "STOPPED"}));
    // Everything was released in order: decoder, output, stage, modules 0, 1, (2), 3.
    std::vector<std::string> events = g_log.snapshot();
    // The thread has ended, so the log is complete. Slot 2 holds the real WAV decoder, which
    // writes no events, so no shutdown2 appears.
    std::vector<std::string> end(events.end() - 6, events.end());
    EXPECT_EQ(end, (std::vector<std::string>{"dclose1", "close", "release", "shutdown0", "shutdown1", "shutdown3"}));
}

TEST_F(EngineTest, CommandsWhileIdle) {
    struct Row {
        const char* name;
        std::function<void(EngineTest&)> send;
        std::vector<std::string> notes;
    } rows[] = {
        {"play without a decoder posts nothing", [](EngineTest& t) { t.post(ENGCMD_PLAY); }, {}},
        {"seek without a decoder posts nothing", [](EngineTest& t) { t.post(ENGCMD_SEEK, 1, 2); }, {}},
        {"stop when drained while idle", [](EngineTest& t) { t.post(ENGCMD_STOP_WHEN_DRAINED); }, {}},
        {"pause and stop still post", [](EngineTest& t) { t.post(ENGCMD_PAUSE); t.post(ENGCMD_STOP); },
         {"PAUSED", "STOPPED"}},
        {"no extension", [](EngineTest& t) { t.open("C:\\music\\noext"); }, {"FINISHED"}},
        {"no decoder lists it", [](EngineTest& t) { t.open("C:\\music\\a.xyz"); }, {"FINISHED"}},
        {"every lister refuses", [](EngineTest& t) { t.openFake("unknown"); }, {"FINISHED"}},
        {"a damaged wav", [](EngineTest& t) { t.open(fixturePath("wav\\data-before-fmt.wav")); }, {"FINISHED"}},
        {"unplayable then play", [](EngineTest& t) { t.open("C:\\none.xyz"); t.post(ENGCMD_PLAY); }, {"FINISHED"}},
        {"echo", [](EngineTest& t) { t.post(ENGCMD_ECHO, 301); }, {"ECHO 301"}},
        {"the unused command number", [](EngineTest& t) { t.post(0x8007); }, {}},
        {"list outputs", [](EngineTest& t) { t.post(ENGCMD_LIST_OUTPUTS); },
         {"NAME 0 rec0", "NAME 1 rec1", "NAME 2 (none)"}},
    };
    // The rows share one engine, so each must leave it idle for the next. A new row that starts
    // playback would also break the check after the loop that no output was opened.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        sink.notes.clear();
        r.send(*this);
        barrier();
        EXPECT_EQ(described(sink.notes), r.notes);
    }
    EXPECT_EQ(g_log.count("open "), 0);
    EXPECT_EQ(g_log.count("dopen0 unknown"), 1);  // the refusal went on to the next lister
    EXPECT_EQ(g_log.count("dopen1 unknown"), 1);
}

TEST_F(EngineTest, SkippedCommandsFreeTheirPayloads) {
    // Both are larger than the data put into them and odd enough that counting heap blocks of just
    // this size finds these payloads and nothing else.
    constexpr SIZE_T kTextBlock = 3001, kBandsBlock = 1013;
    g_autoPump = false;
    startFake("long");
    holdEngineInPump();
    const char* paths[] = {"C:\\music\\a44.fk", "C:\\music\\c22.fk", "C:\\music\\b44.fk"};
    for (const char* p : paths) {
        auto* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kTextBlock));
        std::strcpy(text, p);
        // Posting hands the block over: the test never frees it, and the engine has to do so even
        // when it skips the command.
        post(ENGCMD_OPEN, reinterpret_cast<uintptr_t>(text));
    }
    for (int band = 1; band <= 3; ++band) {
        auto* block = static_cast<EqualiserSettings*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kBandsBlock));
        block->active = 1;
        block->bands[0] = int8_t(band);
        post(ENGCMD_SET_EQUALISER, reinterpret_cast<uintptr_t>(block));
    }
    // The engine is held in its pump, so all three must still be there. This also proves that the
    // heap walk can find them, without which the zero counts below would mean nothing.
    EXPECT_EQ(liveBlocksOfSize(kTextBlock), 3);  // the heap walk sees them while queued
    EXPECT_EQ(liveBlocksOfSize(kBandsBlock), 3);
    releaseEngine();
    barrier();
    EXPECT_EQ(liveBlocksOfSize(kTextBlock), 0);
    EXPECT_EQ(liveBlocksOfSize(kBandsBlock), 0);
    EXPECT_EQ(g_log.count("dopen1 "), 2);  // "long" and the newest open only
    EXPECT_EQ(g_log.count("dopen1 b44"), 1);
    // Only the newest of the three settings is applied, band value 3, and it leads to a single
    // refilter.
    EXPECT_EQ(g_log.count("bands 1 3"), 1);
    EXPECT_EQ(g_log.count("bands "), 1);
    EXPECT_EQ(g_log.count("refilter"), 1);
    EXPECT_EQ(g_log.count("open "), 1);  // b44 has long's format: it joins the open output
}

TEST_F(EngineTest, VolumeAndOutputSwitchFollowThePlayback) {
    // No output is open yet, so the value has to be kept and applied when one is. The expected
    // list shows it straight after each open.
    post(ENGCMD_SET_VOLUME, 40);
    g_autoPump = false;
    startFake("long");
    settings().Outputmode = 9;  // limited to the last output
    post(ENGCMD_SWITCH_OUTPUT);
    post(ENGCMD_SET_VOLUME, 70);
    barrier();
    std::vector<std::string> events = g_log.snapshot();
    std::vector<std::string> opens;
    for (const std::string& e : events) {
        if (e.rfind("open ", 0) == 0 || e == "close" || e.rfind("volume", 0) == 0) opens.push_back(e);
    }
    EXPECT_EQ(opens, (std::vector<std::string>{"open rec0 44100 1 1", "volume 40", "close", "open  44100 1 1",
                                               "volume 40", "volume 70"}));
    // A switch limits the number only for its own use. At start the engine writes the limited
    // number back, as the Outputmode test checks.
    EXPECT_EQ(settings().Outputmode, 9);  // read, not rewritten, while the interface runs
    EXPECT_EQ(engine->engineState->currentOutputIndex, 2);
    // The decoder moved along and goes on from where it stood.
    holdEngineInPump();
    releaseEngine();
    barrier();
    std::vector<unsigned char> got = pcm();
    ASSERT_GE(got.size(), 2 * kPumpBlock);
    // Both outputs record into the same buffer, so this is the first byte of the second block. It
    // is 15 if the decoder carried on, and would be 7 if the switch had started the track again.
    EXPECT_EQ(got[kPumpBlock], (unsigned char)(7 + kPumpBlock * 31 + (kPumpBlock >> 9)));
}

// --- the real MP3 decoder behind the recording output -----------------------------------------

const EngineModuleSet kMp3Modules{
    .initDecoder = {initFake0, initFake1, initWavDecoder, initMp3Decoder},
    .initOutput = {initRec0, initRec1, initRec2},
    .initStage = initTestStage,
    .findStreamDecoder = nullptr,
};

class EngineMp3Test : public EngineTest {
public:
    const EngineModuleSet& modules() const override { return kMp3Modules; }
};

std::vector<int16_t> samplesOf(const std::vector<unsigned char>& pcm) {
    // Two bytes make a sample, low byte first; an odd byte at the end is dropped.
    std::vector<int16_t> out(pcm.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(pcm[2 * i] | (pcm[2 * i + 1] << 8));
    return out;
}

// SNR in dB of got against ref over the stereo frames [from, from + span), at lag 0.
double stretchSnr(const std::vector<int16_t>& got, const std::vector<int16_t>& ref, size_t from, size_t span) {
    // Sums the squares of the reference and of the difference over interleaved samples, hence the
    // factor 2 on the frame numbers. A ratio of 20 dB means the error has a tenth of the signal's
    // amplitude.
    double signal = 0, noise = 0;
    for (size_t i = 2 * from; i < 2 * (from + span) && i < got.size() && i < ref.size(); ++i) {
        double d = double(got[i]) - ref[i];
        signal += double(ref[i]) * ref[i];
        noise += d * d;
    }
    // 200 stands for an exact match and avoids dividing by zero. A range beyond either buffer
    // compares nothing and gives 200 as well, so callers have to check the sizes separately.
    return noise == 0 ? 200 : 10 * std::log10(signal / noise);
}

// The whole file through a decoder of the test's own, for comparison with the engine's.
std::vector<int16_t> decodedAlone(const std::string& path) {
    // Uses EXPECT because ASSERT macros need a function that returns void.
    DecoderModule m{};
    initMp3Decoder(&m);
    EXPECT_EQ(m.open(&m, path.c_str(), 0, nullptr), 1);
    std::vector<int16_t> out = quorbel::testing::decodeAll(m).samples;
    m.shutdown(&m);
    return out;
}

// Two halves of one 6-second sweep, each encoded on its own, played back to back the way
// the player advances: the output holds the whole sweep, sample for sample in place.
TEST_F(EngineMp3Test, TwoHalvesOfOneSweepJoinWithoutAGapOrAStep) {
    struct Pair {
        const char *a, *b;
        size_t split;  // sample frames in the first half
    } pairs[] = {
        {"lame-cbr-a.mp3", "lame-cbr-b.mp3", 132300},     {"lame-vbr-a.mp3", "lame-vbr-b.mp3", 132300},
        {"lame-odd-a.mp3", "lame-odd-b.mp3", 132901},     {"ffmpeg-cbr-a.mp3", "ffmpeg-cbr-b.mp3", 132300},
        {"ffmpeg-vbr-a.mp3", "ffmpeg-vbr-b.mp3", 132300},
    };
    std::vector<int16_t> whole = quorbel::testing::readPcm(fixturePath("gapless\\whole.raw"));
    ASSERT_EQ(whole.size(), 6u * 44100 * 2);
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.a);
        {
            std::lock_guard<std::mutex> lock(g_log.mu);
            g_log.pcm.clear();
        }
        sink.notes.clear();
        // Events are not cleared between the pairs, so the opens of this pair are counted from
        // here.
        int opensBefore = g_log.count("open rec0 ");
        post(ENGCMD_STOP);
        std::string a = fixturePath((std::string("gapless\\") + p.a).c_str());
        std::string b = fixturePath((std::string("gapless\\") + p.b).c_str());
        open(a);
        post(ENGCMD_PLAY);
        ASSERT_TRUE(sink.sawState(STATE_FINISHED));
        open(b);
        post(ENGCMD_PLAY);
        ASSERT_TRUE(sink.sawState(STATE_FINISHED, 2));
        post(ENGCMD_STOP);
        barrier();
        EXPECT_EQ(g_log.count("open rec0 "), opensBefore + 1);  // one output for both halves
        // Each half's length as its samples give it, from the first note to the last.
        std::vector<int> lengths;
        for (const Note& n : sink.notes) {
            if (n.message == ENGNOTE_INFO) lengths.push_back(n.info.lengthSeconds);
        }
        ASSERT_FALSE(lengths.empty());
        // Whole seconds, rounded down. For the odd split, 132901 / 44100 gives 3 and the remaining
        // 131699 frames give 2; the even splits give 3 and 3.
        EXPECT_EQ(lengths.front(), int(p.split / 44100));
        EXPECT_EQ(lengths.back(), int((whole.size() / 2 - p.split) / 44100));
        std::vector<int16_t> got = samplesOf(pcm());
        EXPECT_EQ(got.size(), whole.size());
        double overall = stretchSnr(got, whole, 0, whole.size() / 2);
        std::string around;
        double worst = 200;
        // Short stretches across the join, each about as close to the sweep as the whole is:
        // a gap or a missing stretch shifts everything after it, a step spoils its stretch.
        for (size_t from = p.split - 2048; from < p.split + 2048; from += 256) {
            // There are 16 stretches of 256 frames, eight on each side of the join. Keeping the
            // worst shows a short fault that the figure for the whole sweep would average away.
            double snr = stretchSnr(got, whole, from, 256);
            worst = std::min(worst, snr);
            around += " " + std::to_string(int(snr));
        }
        std::printf("%s + %s: SNR %.1f dB overall, by 256 frames across the join:%s\n", p.a, p.b, overall,
                    around.c_str());
        // Each half was encoded from an abrupt edge, which costs the stretches at the join
        // some of their accuracy; one shifted by a sample would be far below this.
        EXPECT_GT(overall, 20);
        EXPECT_GT(worst, 20);
        // And the engine adds or loses nothing between the two: its output is the halves'
        // own decodes one after the other (only the dither differs).
        std::vector<int16_t> alone = decodedAlone(a), second = decodedAlone(b);
        alone.insert(alone.end(), second.begin(), second.end());
        // The comparison below stops at the shorter buffer, so a difference in length has to be
        // caught here.
        ASSERT_EQ(alone.size(), got.size());
        EXPECT_GT(stretchSnr(got, alone, 0, alone.size() / 2), 60);
    }
}

// The prefix is shared by every test: what the keys held before is put back afterwards.
struct SavedClassKey {
    std::string key;
    bool existed;
    std::string value;
    explicit SavedClassKey(const char* k) : key(k) {
        char buffer[512] = {};
        LONG size = sizeof buffer;
        // Must run before the engine registers anything, since it decides whether the destructor
        // deletes the key or writes the old value back.
        existed = RegQueryValueA(HKEY_CLASSES_ROOT, k, buffer, &size) == ERROR_SUCCESS;
        value = buffer;
    }
    ~SavedClassKey() {
        if (!existed) {
            RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
        } else {
            RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), DWORD(value.size()));
        }
    }
};

TEST_F(EngineTest, RegisterTypesWritesOneKeyPerSafeExtension) {
    struct Row {
        const char* key;
        bool present;
    } rows[] = {{".FK", true}, {".WAV", true}, {".QRB3", true}, {".QRB3B", true},
                {".bad\\key", false}, {".bad", false}};
    // Held by pointer because a growing vector would otherwise copy the elements and destroy the
    // old ones, and that destructor already changes the registry. The destructors also run when
    // the test leaves early.
    std::vector<std::unique_ptr<SavedClassKey>> saved;
    for (const Row& r : rows) {
        // A backslash separates levels in a registry path, so writing ".bad\key" would also create
        // ".bad". Both rows check for absence, and there is nothing to save for them.
        if (r.present) saved.push_back(std::make_unique<SavedClassKey>(r.key));
    }
    post(ENGCMD_REGISTER_TYPES);
    barrier();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        char value[64] = {};
        LONG size = sizeof value;
        LONG rc = RegQueryValueA(HKEY_CLASSES_ROOT, r.key, value, &size);
        EXPECT_EQ(rc == ERROR_SUCCESS, r.present);
        if (r.present) {
            EXPECT_STREQ(value, "Quorbel.Audio");
            // The size counts the terminating null: 13 characters and one more make 14.
            EXPECT_EQ(size, LONG(sizeof "Quorbel.Audio"));
        }
    }
}

TEST(EngineStart, OutputmodeIsLimitedToTheOutputsThatExist) {
    struct Row {
        int setting, index;
    } rows[] = {{0, 0}, {2, 2}, {7, 2}, {-1, 1}, {-300, 1}};
    NoteSink sink;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.setting);
        settings().Outputmode = r.setting;
        EngineHandle* engine = createEngineWith(sink.hwnd, kTestModules);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->engineState->currentOutputIndex, r.index);
        // At start the limited number is also written back to the settings: 7 becomes 2.
        EXPECT_EQ(settings().Outputmode, r.index);
        EXPECT_EQ(engine->readyEvent, nullptr);
        EXPECT_EQ(engine->mixer, nullptr);  // tests' engines leave the system mixer alone
        HANDLE thread = static_cast<HANDLE>(engine->thread);
        HANDLE copy = nullptr;
        // A second handle keeps the thread object available for the checks below, whatever
        // destroyEngine does with the engine's own handle.
        DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
        destroyEngine(engine);
        // The timeout is 0, so the thread must already have ended when destroyEngine returns.
        EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeThread(copy, &code);
        EXPECT_EQ(code, 0u);  // ended by itself, not forcibly
        CloseHandle(copy);
    }
    // The settings are global, so the default goes back for the tests that follow.
    settings().Outputmode = Settings{}.Outputmode;
}

}  // namespace

namespace {

// The engine quorbel.exe starts: built-in modules and the system mixer.
TEST(EngineStart, TheBuiltInEnginePlaysAWavToItsEndAndStops) {
    NoteSink sink;
    settings().Outputmode = 0;
    EngineHandle* engine = createEngine(sink.hwnd);
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(engine->mixer, nullptr);
    // The extension check ignores case and covers further spellings of the built-in formats, not
    // only wav, mp3 and ogg.
    EXPECT_EQ(isSupportedExtension(engine->engineState, "x.Wav"), 1);
    EXPECT_EQ(isSupportedExtension(engine->engineState, "x.mp1"), 1);
    EXPECT_EQ(isSupportedExtension(engine->engineState, "x.oga"), 1);
    EXPECT_EQ(isSupportedExtension(engine->engineState, "x.flac"), 0);
    postEngineCommand(engine, ENGCMD_STOP, 0, 0);
    ASSERT_EQ(postEngineOpen(engine, fixturePath("wav\\sox-8-mono-8k.wav").c_str()), 1);
    postEngineCommand(engine, ENGCMD_PLAY, 0, 0);
    ASSERT_TRUE(sink.sawState(STATE_FINISHED));
    postEngineCommand(engine, ENGCMD_STOP_WHEN_DRAINED, 0, 0);
    postEngineCommand(engine, ENGCMD_ECHO, 5, 0);
    ASSERT_TRUE(sink.until([&] { return !sink.notes.empty() && sink.notes.back().message == ENGNOTE_ECHO; }));
    EXPECT_EQ(described(sink.notes, false),
              (std::vector<std::string>{"STOPPED", "PLAYING", "FINISHED", "STOPPED", "ECHO 5"}));
    destroyEngine(engine);
    settings().Outputmode = Settings{}.Outputmode;
}

}  // namespace

// --- a device that goes away ----------------------------------------------------------------

namespace {

// Generous for a loaded machine: a command the engine takes at once arrives in well under
// this, one that waited for a dead device or the once-a-second retry would not.
constexpr DWORD kPromptMs = 500;

// Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it gives
// 32 ms.
DWORD since(DWORD start) { return GetTickCount() - start; }

}  // namespace

TEST_F(EngineTest, LostDeviceIsLookedForOnceASecondAndPlaybackGoesOnWithTheVolumeItHad) {
    g_autoPump = false;
    startFake("long");
    post(ENGCMD_SET_VOLUME, 40);
    barrier();
    g_lost = true;
    // With g_autoPump off the engine is not being woken by blocks, so this makes it look at the
    // output and find it lost.
    SetEvent(g_wake.load());
    ASSERT_TRUE(sink.until([] { return g_reopens >= 1; }));
    const DWORD first = GetTickCount();
    ASSERT_TRUE(sink.until([] { return g_reopens >= 3; }));
    // From the first attempt to the third there are two pauses of a second, about 2000 ms; the
    // rest is allowance for timer and polling inaccuracy.
    EXPECT_GE(since(first), 1800u) << "attempts come once a second, not in a busy loop";
    const int pumps = g_pumps;
    EXPECT_EQ(g_log.count("close"), 0) << "the output keeps what it had not played";
    g_reopenOk = true;
    ASSERT_TRUE(sink.until([] { return g_log.indexOf("reopened") >= 0; }));
    ASSERT_TRUE(sink.until([&] { return g_pumps > pumps; })) << "pumping goes on";
    const int at = g_log.indexOf("reopened");
    // The volume must be the very next event after the reopening, so that nothing is played at a
    // wrong level. Waiting for a further pump first makes sure it had time to be logged.
    EXPECT_EQ(g_log.indexOf("volume 40", at), at + 1);
    post(ENGCMD_STOP);
    ASSERT_TRUE(sink.sawState(STATE_STOPPED, 2));
}

struct LossCommand {
    const char* name;
    uint32_t command;
    uintptr_t w;
    intptr_t l;
    // The notes are cleared before each command, so the first note with this state is the
    // command's own answer.
    int state;  // the state note that shows it was taken
};

TEST_F(EngineTest, CommandsDuringALossAreTakenAtOnce) {
    const LossCommand commands[] = {
        {"pause", ENGCMD_PAUSE, 0, 0, STATE_PAUSED},
        {"play", ENGCMD_PLAY, 0, 0, STATE_PLAYING},
        {"seek", ENGCMD_SEEK, 1, 2, STATE_PLAYING},
        {"stop", ENGCMD_STOP, 0, 0, STATE_STOPPED},
    };
    g_autoPump = false;
    startFake("long");
    g_lost = true;
    SetEvent(g_wake.load());
    ASSERT_TRUE(sink.until([] { return g_reopens >= 1; }));
    for (const LossCommand& c : commands) {
        SCOPED_TRACE(c.name);
        sink.notes.clear();
        // Taken before the post, so the limit covers the whole way through the engine's queue and
        // back to the window.
        const DWORD start = GetTickCount();
        post(c.command, c.w, c.l);
        ASSERT_TRUE(sink.sawState(c.state));
        EXPECT_LT(since(start), kPromptMs);
    }
    // Of the four commands only the stop closes the output, which is why it comes last: the others
    // need the lost output to be still open.
    EXPECT_EQ(g_log.count("close"), 1);
    // The next track opens whatever is there now.
    g_lost = false;
    g_autoPump = true;
    startFake("a44");
    ASSERT_TRUE(sink.sawState(STATE_FINISHED));
}

TEST_F(EngineTest, StopWhenDrainedDuringALossDoesNotWaitForTheDeadDevice) {
    g_autoPump = false;
    startFake("long");
    // The dead device would never report that it has drained, so a stop that waited for it would
    // miss the time limit below.
    g_drained = false;
    g_lost = true;
    SetEvent(g_wake.load());
    ASSERT_TRUE(sink.until([] { return g_reopens >= 1; }));
    const DWORD start = GetTickCount();
    post(ENGCMD_STOP_WHEN_DRAINED);
    ASSERT_TRUE(sink.sawState(STATE_STOPPED, 2));
    EXPECT_LT(since(start), kPromptMs);
}

// Ten seconds from the device's end: the outputs take two of them to notice.
TEST_F(EngineTest, NoDeviceForTenSecondsStopsAtThePositionAndTheNextPlayOpensAgain) {
    post(ENGCMD_SET_POSITION_RANGE, 100);
    g_autoPump = false;
    startFake("long");
    // Puts the track at second 1500 of 3000, so the position reported after the stop can be told
    // from the start. It also adds a PLAYING note, which the count further down includes.
    post(ENGCMD_SEEK, 1, 2);
    barrier();
    g_lost = true;
    SetEvent(g_wake.load());
    ASSERT_TRUE(sink.until([] { return g_reopens >= 1; }));
    const DWORD start = GetTickCount();
    ASSERT_TRUE(sink.sawState(STATE_STOPPED, 2));
    // Timed from the first attempt to reopen, when two of the ten seconds count as already gone.
    // About 8 s remain, and the limit leaves some slack.
    EXPECT_GE(since(start), 7500u);
    EXPECT_GE(g_reopens.load(), 7);
    EXPECT_EQ(g_log.count("close"), 1);
    // After the stop the position is reported again: the player shows where it stopped.
    // Those notes are posted just after the stop's, so they may still be on their way.
    auto afterStop = [&](const char* note) {
        std::vector<std::string> all = described(sink.notes);
        // Searching backwards and taking base() gives the place just after the last STOPPED, so
        // notes from before the stop cannot satisfy the check.
        auto stopped = std::find(all.rbegin(), all.rend(), "STOPPED").base();
        return std::find(stopped, all.end(), note) != all.end();
    };
    EXPECT_TRUE(sink.until([&] { return afterStop("POS 1500") && afterStop("SCALED 50"); }))
        << ::testing::PrintToString(described(sink.notes));
    // The decoder stayed: a plain play opens the output again and carries on.
    g_lost = false;
    const int pumps = g_pumps;
    post(ENGCMD_PLAY);
    // The third PLAYING: startFake and the seek gave the first two.
    ASSERT_TRUE(sink.sawState(STATE_PLAYING, 3));
    ASSERT_TRUE(sink.until([&] { return g_pumps > pumps; }));
    // One open from the start of the track and one from this play. No file was posted in between,
    // so the decoder must have been kept.
    EXPECT_EQ(g_log.count("open rec0"), 2);
}
