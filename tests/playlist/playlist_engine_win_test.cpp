// The playlist driving the real engine thread: the decoders' extension lists decide what
// is added, and a double click, the end of a track and Next play what the order says.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "playlist/playlist_win.h"
#include "support/message_pump_win.h"
#include "playlist_fakes.h"

namespace quorbel::test {
namespace {

constexpr DWORD kHangGuardMs = 20000;

// A message-only window collecting the engine's state notifications.
struct StateSink {
    HWND hwnd = CreateWindowExA(0, "STATIC", "notes", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    std::vector<int> states;
    ~StateSink() { DestroyWindow(hwnd); }
    void take(const MSG& m) {
        if (m.hwnd != hwnd) {
            DispatchMessageA(&m);
        } else if (m.message == ENGNOTE_STATE) {
            states.push_back(static_cast<int>(m.wParam));
        } else if (m.message == ENGNOTE_INFO || (m.message == ENGNOTE_OUTPUT_NAME && m.wParam)) {
            heapFree(reinterpret_cast<void*>(m.wParam));
        }
    }
    // Waits for the next `state` note: notes are only taken while pumping, so one already
    // counted belongs to an earlier wait.
    bool waitFor(int state) {
        auto seen = [&] { return std::count(states.begin(), states.end(), state); };
        auto before = seen();
        return quorbel::testing::pumpUntil([&](const MSG& m) { take(m); }, [&] { return seen() > before; },
                                           kHangGuardMs);
    }
};

std::string fixture(const char* name) { return std::string(std::getenv("QUORBEL_FIXTURES")) + "\\" + name; }

TEST(PlaylistEngine, AddsWhatTheDecodersTakeAndPlaysThroughTheOrder) {
    quietSettings();
    settings().Outputmode = 0;
    StateSink sink;
    EngineHandle* engine = createEngine(sink.hwnd);
    ASSERT_NE(engine, nullptr);
    Playlist* pl = createPlaylist();
    connectPlaylistEngine(pl, engine);
    for (const char* name : {"tone-22k-mono-8bit.wav", "notes.txt", "song.flac", "wav\\sox-8-mono-8k.wav"})
        addFile(pl, fixture(name).c_str(), nullptr);
    ASSERT_EQ(trackCount(pl), 2u);

    activateRecord(pl, pl->tail);  // double click on the second row
    ASSERT_TRUE(sink.waitFor(STATE_FINISHED));
    EXPECT_EQ(nextFromOrder(pl), nullptr);  // the last in the order, no repeat

    settings().Repeat = 1;
    nextTrackCommand(pl);  // wraps to the first row
    ASSERT_EQ(pl->active, pl->head);
    ASSERT_TRUE(sink.waitFor(STATE_FINISHED));

    connectPlaylistEngine(pl, nullptr);
    destroyPlaylist(pl);
    destroyEngine(engine);
    settings() = Settings{};
}

}  // namespace
}  // namespace quorbel::test
