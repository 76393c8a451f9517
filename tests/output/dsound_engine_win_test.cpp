// The engine quorbel.exe starts, playing WAV files through its default DirectSound
// output, as the player drives it. DirectSoundEngine.DISABLED_Scenario plays one scenario
// for dsound_e2e.py, which records the sound server meanwhile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// clang-format off
#include <windows.h>
// clang-format on

#include "base/settings.h"
#include "engine/engine.h"
#include "support/message_pump_win.h"

using namespace quorbel;

namespace {

constexpr DWORD kHangGuardMs = 60000;  // only ends a scenario that would otherwise hang

// Collects the engine's state notifications on a message-only window of this thread.
struct StateSink {
    HWND hwnd = CreateWindowExA(0, "STATIC", "notes", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    std::vector<int> states;
    int echoes = 0;
    DWORD start = GetTickCount();

    ~StateSink() { DestroyWindow(hwnd); }

    void take(const MSG& m) {
        if (m.hwnd == hwnd && m.message == ENGNOTE_STATE) {
            states.push_back(static_cast<int>(m.wParam));
        } else if (m.hwnd == hwnd && m.message == ENGNOTE_ECHO) {
            ++echoes;
        } else if (m.hwnd == hwnd && (m.message == ENGNOTE_INFO || m.message == ENGNOTE_OUTPUT_NAME)) {
            heapFree(reinterpret_cast<void*>(m.wParam));  // ours from the moment it was posted
        } else {
            DispatchMessageA(&m);
        }
    }
    double seconds() const { return (GetTickCount() - start) / 1000.0; }
    // Takes notifications until `done` holds; false if the hang guard ran out.
    bool until(const std::function<bool()>& done) {
        return quorbel::testing::pumpUntil([&](const MSG& m) { take(m); }, done, kHangGuardMs, 10);
    }
    int count(int state) const {
        int n = 0;
        for (int s : states) n += s == state;
        return n;
    }
};

std::vector<std::string> tracksFromEnvironment() {
    std::vector<std::string> tracks;
    for (const char* name : {"QUORBEL_DSOUND_WAV1", "QUORBEL_DSOUND_WAV2"}) {
        if (const char* v = std::getenv(name)) tracks.push_back(v);
    }
    return tracks;
}

// The options dialog's way: the setting first, then the command. An echo shows when the
// engine has read the setting, so that the next change cannot overtake it.
void switchOutput(EngineHandle* engine, StateSink& sink, int index) {
    settings().Outputmode = index;
    postEngineCommand(engine, ENGCMD_SWITCH_OUTPUT, 0, 0);
    int echoes = sink.echoes;
    postEngineCommand(engine, ENGCMD_ECHO, 0, 0);
    ASSERT_TRUE(sink.until([&] { return sink.echoes > echoes; }));
}

enum class MidTrack { nothing, seek, switchOutputs };

// Plays the tracks in a row as the player does: the next one on STATE_FINISHED, the end
// of the list with ENGCMD_STOP_WHEN_DRAINED. One second in, `act` seeks to two thirds or
// switches to the wave output and back.
void playList(const std::vector<std::string>& tracks, MidTrack act) {
    ASSERT_FALSE(tracks.empty());
    StateSink sink;
    settings().Outputmode = kOutputDirectSound;
    EngineHandle* engine = createEngine(sink.hwnd);
    ASSERT_NE(engine, nullptr);
    postEngineCommand(engine, ENGCMD_STOP, 0, 0);
    postEngineOpen(engine, tracks[0].c_str());
    postEngineCommand(engine, ENGCMD_PLAY, 0, 0);
    if (act != MidTrack::nothing) {
        ASSERT_TRUE(sink.until([&] { return sink.seconds() >= 1.0; }));
    }
    if (act == MidTrack::seek) postEngineCommand(engine, ENGCMD_SEEK, 2, 3);
    if (act == MidTrack::switchOutputs) {
        switchOutput(engine, sink, kOutputWaveMapper);
        switchOutput(engine, sink, kOutputDirectSound);
    }
    for (size_t i = 1; i < tracks.size(); ++i) {
        ASSERT_TRUE(sink.until([&] { return sink.count(STATE_FINISHED) >= static_cast<int>(i); }));
        postEngineOpen(engine, tracks[i].c_str());
        postEngineCommand(engine, ENGCMD_PLAY, 0, 0);
    }
    ASSERT_TRUE(sink.until([&] { return sink.count(STATE_FINISHED) >= static_cast<int>(tracks.size()); }));
    int stopped = sink.count(STATE_STOPPED);
    postEngineCommand(engine, ENGCMD_STOP_WHEN_DRAINED, 0, 0);
    ASSERT_TRUE(sink.until([&] { return sink.count(STATE_STOPPED) > stopped; }));
    destroyEngine(engine);
    settings().Outputmode = Settings{}.Outputmode;
}

TEST(DirectSoundEngine, DISABLED_Scenario) {
    const char* name = std::getenv("QUORBEL_DSOUND_SCENARIO");
    ASSERT_NE(name, nullptr);
    std::string scenario = name;
    if (scenario == "engine-list") {
        playList(tracksFromEnvironment(), MidTrack::nothing);
    } else if (scenario == "engine-seek") {
        playList(tracksFromEnvironment(), MidTrack::seek);
    } else if (scenario == "engine-switch") {
        playList(tracksFromEnvironment(), MidTrack::switchOutputs);
    } else {
        FAIL() << "no scenario " << scenario;
    }
}

}  // namespace
