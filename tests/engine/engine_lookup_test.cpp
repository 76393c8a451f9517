// Decoder lookup by extension (order, case, the fallback after a refusal), the
// supported-extension test and the scaled position.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/engine.h"

using namespace quorbel;

namespace {

// What one fake module saw and how it should answer. Engine keeps one per decoder slot and hangs
// it on the module's state pointer, so fakeOpen can find the log of the module being asked.
struct OpenLog {
    int accept = 0;
    int calls = 0;
    uintptr_t tag = 0;
    NotifyWindow window = nullptr;
};

// Never looks at the path. The call is counted before the answer is given, so a refusal shows up
// in calls just as an acceptance does.
int fakeOpen(DecoderModule* m, const char*, uintptr_t tag, NotifyWindow window) {
    auto* log = static_cast<OpenLog*>(m->state);
    ++log->calls;
    log->tag = tag;
    log->window = window;
    return log->accept;
}
// Only the extension list is released here; the OpenLog behind state belongs to Engine.
void fakeShutdown(DecoderModule* m) { freeExtensions(m); }
void fakeInfo(DecoderModule*, StreamInfo* out) { *out = StreamInfo{}; }
int fakeDecode(DecoderModule*, void*, uint32_t* bytes) {
    *bytes = 0;
    return 0;
}

struct Engine {
    EngineState state{};
    OpenLog logs[kDecoderCount];
    // exts[i]: the extensions module i lists; accept[i]: what its open returns.
    Engine(const char* const (&exts)[kDecoderCount][2], const int (&accept)[kDecoderCount]) {
        // The state's own address stands in for a window: fakeOpen merely stores it, and a test
        // compares it afterwards.
        state.notifyWindow = &state;
        for (int i = 0; i < kDecoderCount; ++i) {
            logs[i].accept = accept[i];
            state.decoders[i] = DecoderModule{.shutdown = fakeShutdown, .open = fakeOpen, .close = decoderNoClose,
                                              .seek = decoderNoSeek, .getInfo = fakeInfo, .decode = fakeDecode,
                                              .getPosition = decoderNoPosition, .state = &logs[i],
                                              .extensions = nullptr};
            // A null entry fills up the fixed pair for a module that lists a single extension.
            for (const char* e : exts[i]) {
                // The tag is 100 + i, so an open through module 0 must arrive with 100.
                if (e) addExtension(&state.decoders[i], e, uintptr_t(100 + i));
            }
        }
    }
    // Shutting the modules down releases the lists built by addExtension in the constructor.
    ~Engine() {
        for (DecoderModule& d : state.decoders) d.shutdown(&d);
    }
    // Turns the returned pointer into its slot number, or -1 when no module took the path.
    int found(const char* path) {
        DecoderModule* d = findDecoder(&state, path);
        return d ? int(d - state.decoders) : -1;
    }
};

// Modules 0 and 2 both list wav, in different case, which gives a refusal by module 0 somewhere to
// go.
const char* const kLists[kDecoderCount][2] = {{"wav", "plg"}, {"OGG", "oga"}, {"WAV", nullptr}, {"mp3", "Mp2"}};

TEST(FindDecoder, AsksModulesInOrderAndFallsBackAfterARefusal) {
    struct Row {
        const char* path;
        int accept[kDecoderCount];
        int found;
        int calls[kDecoderCount];
    } rows[] = {
        {"C:\\music\\song", {1, 1, 1, 1}, -1, {0, 0, 0, 0}},          // no dot
        {"C:\\my.music\\song", {1, 1, 1, 1}, -1, {0, 0, 0, 0}},       // dot only in a folder
        {"a.WaV", {1, 1, 1, 1}, 0, {1, 0, 0, 0}},                     // first lister wins
        {"a.wav", {0, 1, 1, 1}, 2, {1, 0, 1, 0}},                     // refusal passes it on
        {"a.wav", {0, 1, 0, 1}, -1, {1, 0, 1, 0}},                    // everyone refuses
        {"x.MP2", {1, 1, 1, 1}, 3, {0, 0, 0, 1}},
        {"x.oGg", {1, 1, 1, 1}, 1, {0, 1, 0, 0}},
        {"x.flac", {1, 1, 1, 1}, -1, {0, 0, 0, 0}},
        {"trailing.", {1, 1, 1, 1}, -1, {0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        // A fresh engine per row starts the call counts at zero.
        Engine e(kLists, r.accept);
        EXPECT_EQ(e.found(r.path), r.found);
        for (int i = 0; i < kDecoderCount; ++i) EXPECT_EQ(e.logs[i].calls, r.calls[i]) << "module " << i;
    }
}

TEST(FindDecoder, HandsOverTheMatchingEntrysTagAndTheWindow) {
    Engine e(kLists, {1, 1, 1, 1});
    EXPECT_EQ(e.found("song.PLG"), 0);
    EXPECT_EQ(e.logs[0].tag, 100u);
    EXPECT_EQ(e.logs[0].window, &e.state);
}

TEST(FindDecoder, SupportedExtensionsAreThoseAnyModuleLists) {
    Engine e(kLists, {0, 0, 0, 0});
    struct Row {
        const char* path;
        int supported;
    } rows[] = {{"a.mp2", 1}, {"a.OGA", 1}, {"a.wav", 1}, {"a.flac", 0}, {"mp3", 0}, {"a.", 0}};
    for (const Row& r : rows) EXPECT_EQ(isSupportedExtension(&e.state, r.path), r.supported) << r.path;
    // Every module would refuse here, yet the answers above are still 1 for listed extensions: the
    // lists alone decide, and nothing is opened.
    for (const OpenLog& log : e.logs) EXPECT_EQ(log.calls, 0);
}

// For 3 of 7 on a range of 150, 450 / 7 is cut to 64. A zero length or range gives 0, and INT_MAX
// times INT_MAX needs a product wider than 32 bits.
TEST(ScalePosition, TruncatesAndStaysInRange) {
    struct Row {
        int position, length, range, scaled;
    } rows[] = {
        {1, 2, 100, 50}, {3, 7, 150, 64}, {0, 5, 100, 0}, {5, 0, 100, 0}, {5, 5, 0, 0},
        {7, 5, 100, 140},  // past the end (trailing chunks) is not cut here
        {INT_MAX, 1, INT_MAX, INT_MAX},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(scalePosition(r.position, r.length, r.range), r.scaled)
            << r.position << "/" << r.length << "*" << r.range;
    }
}

}  // namespace
