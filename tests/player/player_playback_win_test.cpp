// Real playback through the player window: the engine plays sox-made WAVs to the sink,
// its notifications reach the window, the window advances through the playlist and stops
// at the end. Each screenshot is taken once the trace shows the notification it checks,
// before any later message is handled.
#include "player_support_win.h"

#include <algorithm>

#include "playlist/playlist_win.h"

namespace quorbel::test {
namespace {

constexpr DWORD kGuardMs = 30000;

int countOf(const std::vector<std::string>& lines, const std::string& line) {
    return int(std::count(lines.begin(), lines.end(), line));
}

int indexOf(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
    for (int i = from; i < int(lines.size()); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return -1;
}

// The first value of the last line that starts with prefix, after the last stop notice
// (which puts the position back to 0).
int lastValue(const std::vector<std::string>& lines, const std::string& prefix) {
    for (int i = int(lines.size()) - 1; i >= 0 && lines[i].rfind("note ENGNOTE_STATE 4", 0) != 0; --i)
        if (lines[i].rfind(prefix, 0) == 0) return std::atoi(lines[i].c_str() + prefix.size());
    return 0;
}

class PlaybackTest : public PlayerWindowTest {
public:
    void startPlaylist() {
        withTracks();
        activateRecord(playlist, playlist->head);
    }
    // Hands over one message at a time until the trace satisfies done.
    bool until(const std::function<bool(const std::vector<std::string>&)>& done) {
        const DWORD start = GetTickCount();
        for (;;) {
            if (done(traced())) return true;
            if (GetTickCount() - start > kGuardMs) {
                for (const std::string& line : traced()) std::printf("trace: %s\n", line.c_str());
                return false;
            }
            MSG m;
            if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            else MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
    }
    // Then what was drawn reaches the screen, every later message left where it is.
    bool untilCount(const std::string& line, int count) {
        const bool seen = until([&](const std::vector<std::string>& l) { return countOf(l, line) >= count; });
        showDrawn();
        return seen;
    }
    static void showDrawn() {
        // Wine hands the window's pixels to the X server when a look at the queue finds
        // nothing: this range holds no message, so nothing is taken or left out.
        MSG m;
        for (int i = 0; i < 2; ++i) {
            Sleep(60);
            PeekMessageA(&m, nullptr, kNoMessage, kNoMessage, PM_NOREMOVE);
        }
        GdiFlush();
    }
    static constexpr UINT kNoMessage = WM_APP + 0x3F00;
    // What the window shows now, from the state the trace says it was given.
    Expected now(const char* title, const char* track, int state) {
        const std::vector<std::string> l = traced();
        Expected x;
        x.playState = state;
        x.title = title;
        x.track = track;
        x.position = lastValue(l, "note ENGNOTE_POSITION_SCALED ");
        const int seconds = lastValue(l, "note ENGNOTE_POSITION ");
        char time[16];
        std::snprintf(time, sizeof time, " %d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
        x.time = time;
        return x;
    }
};

TEST_F(PlaybackTest, ThreeTracksFollowOneAnotherAndTheLastStops) {
    startPlaylist();
    SkinPixels s;
    gImportShots = true;  // screenshots as ImageMagick takes them from the X server
    // The engine decodes ahead of the sound: the first track's end notice can come before
    // its second 1 is reported, so the first check is at its start.
    ASSERT_TRUE(untilCount("note ENGNOTE_POSITION 0 0", 1));
    Expected x = now("one", "001", 3);
    x.bitrate = "1411", x.frequency = "44";
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key)) << "during the first track";

    ASSERT_TRUE(untilCount("note ENGNOTE_POSITION 1 0", 1));
    x = now("two", "002", 3);
    EXPECT_EQ(x.time, " 0:00:01");
    x.bitrate = "1411", x.frequency = "44";
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key)) << "the second follows by itself";
    // tools/readme_screenshot.sh keeps this moment for the README.
    if (const char* keep = std::getenv("QUORBEL_PLAYING_SHOT")) {
        RECT r;
        GetWindowRect(player.hwnd, &r);
        savePpm(grabScreen(r), keep);
    }

    ASSERT_TRUE(untilCount("note ENGNOTE_INFO 2 64 8000 0 0", 1));
    x = now("three", "003", 3);
    x.bitrate = "  64", x.frequency = "8";
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key)) << "the third's bit rate and frequency";

    ASSERT_TRUE(until([](const std::vector<std::string>& l) {
        const int drained = indexOf(l, "cmd ENGCMD_STOP_WHEN_DRAINED");
        return drained >= 0 && indexOf(l, "note ENGNOTE_STATE 4", drained) >= 0;
    }));
    showDrawn();
    x = now("three", "003", 4);
    x.time = " 0:00:00", x.position = 0;
    EXPECT_TRUE(windowShows(player.hwnd, predict(s, x), s.key)) << "stopped at the end";
    gImportShots = false;

    const std::vector<std::string> l = traced();
    const int drained = indexOf(l, "cmd ENGCMD_STOP_WHEN_DRAINED");
    ASSERT_GE(drained, 0);
    EXPECT_GT(indexOf(l, "note ENGNOTE_STATE 4", drained), drained);
    const int openTwo = indexOf(l, "cmd ENGCMD_OPEN " + fixtures() + "\\player\\two.wav");
    EXPECT_EQ(indexOf(l, "note ENGNOTE_STATE 4", indexOf(l, "note ENGNOTE_STATE 3")), indexOf(l, "note ENGNOTE_STATE 4", openTwo))
        << "no stop between the first two tracks";
    EXPECT_EQ(countOf(l, "cmd ENGCMD_STOP 0 0"), 1) << "only the double click's stop";
    const int two = indexOf(l, "cmd ENGCMD_OPEN " + fixtures() + "\\player\\two.wav");
    const int three = indexOf(l, "cmd ENGCMD_OPEN " + fixtures() + "\\player\\three.wav");
    ASSERT_GE(two, 0);
    ASSERT_GT(three, two);
    EXPECT_EQ(l[two + 1], "cmd ENGCMD_PLAY 0 0");
    EXPECT_EQ(indexOf(l, "cmd ENGCMD_ECHO"), -1) << "no Autoexit";
}

TEST_F(PlaybackTest, AutoexitDestroysTheWindowOnlyAfterTheStop) {
    settings().Autoexit = 1;
    startPlaylist();
    activateRecord(playlist, playlist->tail);  // the last track: its end is the end
    ASSERT_TRUE(until([&](const std::vector<std::string>&) { return !IsWindow(player.hwnd); }));
    const std::vector<std::string> l = traced();
    const int drained = indexOf(l, "cmd ENGCMD_STOP_WHEN_DRAINED");
    ASSERT_GE(drained, 0);
    EXPECT_EQ(l[drained + 1], "cmd ENGCMD_ECHO 301 0");
    const int stopped = indexOf(l, "note ENGNOTE_STATE 4", drained);
    const int echo = indexOf(l, "note ENGNOTE_ECHO 301");
    ASSERT_GE(stopped, 0);
    EXPECT_GT(echo, stopped) << "the window goes once the engine has stopped";
}

TEST_F(PlaybackTest, DelayTimeStartsTheNextTrackOnceAfterFiveSeconds) {
    settings().DelayTime = 3;
    startPlaylist();
    const std::string openTwo = "cmd ENGCMD_OPEN " + fixtures() + "\\player\\two.wav 0";
    ASSERT_TRUE(untilCount("note ENGNOTE_STATE 1 0", 1));
    const DWORD ended = GetTickCount();
    ASSERT_TRUE(untilCount(openTwo, 1));
    const DWORD waited = GetTickCount() - ended;
    // A timer never fires early; the clock read on either side may lag by a tick.
    EXPECT_GE(waited, 5000u - 20u);
    ASSERT_TRUE(untilCount("note ENGNOTE_STATE 1 0", 2));
    EXPECT_EQ(countOf(traced(), openTwo), 1);
}

TEST_F(PlaybackTest, AStopCancelsTheDelayedAdvance) {
    settings().DelayTime = 3;
    startPlaylist();
    ASSERT_TRUE(untilCount("note ENGNOTE_STATE 1 0", 1));
    // The user stops during the delay: the stop through the playlist kills timer 56.
    setActive(playlist, nullptr);
    playActive(playlist, 1);
    const DWORD stopped = GetTickCount();
    until([&](const std::vector<std::string>&) { return GetTickCount() - stopped > 7000; });
    const std::vector<std::string> l = traced();
    EXPECT_EQ(indexOf(l, "cmd ENGCMD_OPEN " + fixtures() + "\\player\\two.wav"), -1);
}

}  // namespace
}  // namespace quorbel::test
