// The MP3 and Ogg Vorbis decoders behind the engine quorbel.exe starts: each fixture
// is found by its extension, plays to its end and reports its format, length and time.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "decoders/decoder_harness.h"
#include "engine/engine.h"
#include "support/message_pump_win.h"

using namespace quorbel;

namespace {

constexpr DWORD kHangGuardMs = 60000;  // only ends a test that would otherwise hang

// Collects the engine's notifications on a message-only window.
struct NoteSink {
    HWND hwnd = CreateWindowExA(0, "STATIC", "notes", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    std::vector<StreamInfo> infos;
    std::vector<int> positions;
    std::vector<int> states;
    ~NoteSink() { DestroyWindow(hwnd); }

    void take(const MSG& m) {
        if (m.hwnd != hwnd) {
            DispatchMessageA(&m);
            return;
        }
        if (m.message == ENGNOTE_INFO) {
            infos.push_back(*reinterpret_cast<StreamInfo*>(m.wParam));
            heapFree(reinterpret_cast<void*>(m.wParam));
        } else if (m.message == ENGNOTE_OUTPUT_NAME && m.wParam) {
            heapFree(reinterpret_cast<void*>(m.wParam));
        } else if (m.message == ENGNOTE_POSITION) {
            positions.push_back(int(m.wParam));
        } else if (m.message == ENGNOTE_STATE) {
            states.push_back(int(m.wParam));
        }
    }
    bool until(const std::function<bool()>& done) {
        return quorbel::testing::pumpUntil([&](const MSG& m) { take(m); }, done, kHangGuardMs, 100);
    }
    void clear() {
        infos.clear();
        positions.clear();
        states.clear();
    }
};

TEST(StreamDecodersInTheEngine, EachFixturePlaysToItsEnd) {
    struct Row {
        const char* file;
        int sampleRate, stereo, seconds;
    } rows[] = {
        {"mp3-cbr128-stereo.mp3", 44100, 1, 6},  {"mp3-vbr-xing-stereo.mp3", 44100, 1, 6},
        {"mp3-mpeg2-22k-mono.mp3", 22050, 0, 4}, {"mp2-layer2-stereo.mp2", 44100, 1, 6},
        {"ogg-stereo.ogg", 44100, 1, 6},         {"ogg-mono.ogg", 44100, 0, 4},
    };
    NoteSink sink;
    EngineHandle* engine = createEngine(sink.hwnd);
    ASSERT_NE(engine, nullptr);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        sink.clear();
        postEngineCommand(engine, ENGCMD_STOP, 0, 0);
        ASSERT_EQ(postEngineOpen(engine, quorbel::testing::fixture(r.file).c_str()), 1);
        postEngineCommand(engine, ENGCMD_PLAY, 0, 0);
        ASSERT_TRUE(sink.until([&] {
            for (int s : sink.states) {
                if (s == STATE_FINISHED) return true;
            }
            return false;
        }));
        ASSERT_FALSE(sink.infos.empty());
        for (const StreamInfo& i : sink.infos) {
            EXPECT_EQ(i.sampleRate, r.sampleRate);
            EXPECT_EQ(i.stereo, r.stereo);
            EXPECT_EQ(i.sixteenBit, 1);
            EXPECT_GT(i.bitrateKbps, 0);
            EXPECT_EQ(i.lengthSeconds, r.seconds);
        }
        ASSERT_FALSE(sink.positions.empty());
        // The second reached by the block that ends the track is not reported any more.
        EXPECT_GE(sink.positions.back(), r.seconds - 1);
        EXPECT_LE(sink.positions.back(), r.seconds);
        EXPECT_EQ(sink.positions.front(), 0);
    }
    postEngineCommand(engine, ENGCMD_STOP, 0, 0);
    destroyEngine(engine);
}

}  // namespace
