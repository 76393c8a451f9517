// The player window's commands in process under Wine: the real window with the built-in
// skin and the real playlist and verbs, messages sent as the system sends them. Engine
// commands come from the playlist's recording link and, for the player's own posts, the trace.
#include <windows.h>

#include <gtest/gtest.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/settings.h"
#include "engine/mixer_volume.h"
#include "player/advance.h"
#include "player/player_commands_win.h"
#include "player/player_window_win.h"
#include "player/skin.h"
#include "player/skin_list.h"
#include "player/skin_loader.h"
#include "player/tray_icon_win.h"
#include "playlist/playlist_fakes.h"
#include "playlist/playlist_win.h"
#include "playlist_window/verbs.h"
#include "playlist_window/verbs_win.h"
#include "resources/resource_ids.h"
#include "support/message_pump_win.h"

namespace quorbel::test {
namespace {

using quorbel::testing::pumpUntil;

// GetTempPathA ends the folder with a backslash, so the name is appended as it is. A name that
// itself ends in a backslash gives a folder path, which MediaFolder relies on.
std::string tempPath(const char* name) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + name;
}

// Binary mode keeps the bytes as written. A file that can't be opened gives an empty string, so a
// missing trace reads as one in which nothing was traced.
std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// What the player's links were asked to do.
struct Calls {
    // Words in the order of the calls, one space between them, so comparing the string checks
    // which links ran and also in what order.
    std::string log;
    std::vector<std::string> handOff;  // the bytes each hand-off carried
    int addFilesResult = 0;
    void say(const std::string& word) { log += (log.empty() ? "" : " ") + word; }
};
// The recording lambdas capture nothing and reach the current rig's Calls through this pointer.
// PlayerRig sets it before it installs them and clears it after it has taken them out, so two rigs
// must not be alive at once.
Calls* gCalls = nullptr;

// Starts from the link now in place and overrides the entries that would save, destroy or open
// something; an entry not named here keeps its present function.
PlayerAppLink recordingApp() {
    PlayerAppLink app = playerAppLink();
    app.receiveHandOff = [](uintptr_t count, const void* block, size_t size) {
        gCalls->say("handOff:" + std::to_string(count));
        // The block holds NULs and belongs to the sender while the message is handled, so it is
        // copied with its explicit size.
        gCalls->handOff.emplace_back(static_cast<const char*>(block), size);
    };
    app.saveRememberedPlaylist = [] { gCalls->say("savePlaylist"); };
    app.destroyPlaylistWindow = [] { gCalls->say("playlistWindow"); };
    app.saveSettings = [] { gCalls->say("settings"); };
    app.destroyPlaylist = [] { gCalls->say("playlist"); };
    app.destroyEngine = [] { gCalls->say("engine"); };
    app.freeIndicatorTexts = [] { gCalls->say("indicators"); };
    // Records nothing: a tick could come at any moment and put a stray word into a log that is
    // compared whole.
    app.trayTick = [] {};
    app.openUrlDialog = [](HWND) { gCalls->say("openUrl"); };
    app.optionsDialog = [](HWND) { gCalls->say("options"); };
    return app;
}

// Records the text at once where a real message box would wait for a user and hang the test.
void noSkinBox(const char* text, const char*) { gCalls->say(std::string("skinBox:") + text); }

// The real window over the built-in skin, a playlist of a, b, c, and a recording engine.
struct PlayerRig {
    Calls calls;
    // A member, so it outlives the destructor's body, in which the playlist that points at its
    // link is destroyed.
    FakeEngine engine;
    Playlist* pl = createPlaylist();
    EngineHandle handle{};  // posts land in this thread's queue and are traced there
    std::string trace = tempPath("player_commands_trace.txt");
    HWND hwnd = nullptr;

    // Settings, playback state, display and volume are shared by the whole process, so they are
    // reset first and no test inherits another's. Then come the playlist, the skin and the window,
    // and last the links and verbs. Both logs are empty when the constructor ends, playback is
    // stopped, the volume is 50 and the list is a, b, c.
    PlayerRig() {
        quietSettings();
        playback() = PlaybackState{};
        playerDisplay() = PlayerDisplay{};
        settings().Easymove = 0;  // a press on the face would start a window drag
        settings().Scrolltitle = 0;
        volumePercent() = 50;
        gCalls = &calls;
        // The trace has a fixed name, so an earlier rig's lines must go first, or traced() could
        // find a command that this test never caused.
        DeleteFileA(trace.c_str());
        setTraceFile(trace.c_str());
        setSkinMessageFunction(noSkinBox);
        setPlaylistEngine(pl, &engine.link);
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) addFile(pl, name, nullptr);
        engine.log.clear();
        loadDefaultSkin();
        HINSTANCE instance = GetModuleHandleA(nullptr);
        // A window class can be registered once per process and a second attempt fails, so the
        // static keeps the first result for the rigs that follow.
        static bool registered = registerPlayerClass(instance) != 0;
        EXPECT_TRUE(registered);
        loadPlayerMenu(instance);
        hwnd = createPlayerWindow(instance, 40, 40);
        EXPECT_NE(hwnd, nullptr);
        // Posts to a thread carry no window, which is how pump() tells engine commands from
        // messages for the player.
        handle.threadId = GetCurrentThreadId();
        playerWindow().playlist = pl;
        playerWindow().engine = &handle;
        preparePlayerDrawing(hwnd);
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        UpdateWindow(hwnd);
        PlayerAppLink app = recordingApp();
        setPlayerAppLink(&app);
        connectVerbs();
        // Taken after connectVerbs, so the verbs not replaced below keep the functions they have
        // at that point.
        VerbEnvironment verbs = verbEnvironment();
        verbs.addFiles = [](int clearFirst) {
            gCalls->say("addFiles:" + std::to_string(clearFirst));
            return gCalls->addFilesResult;
        };
        // Returns 0 and leaves the buffer untouched, so a test sees that the dialog was asked for
        // without a folder being added.
        verbs.chooseFolder = [](char*, int) {
            gCalls->say("folderDialog");
            return 0;
        };
        verbs.about = [] { gCalls->say("about"); };
        verbs.showPlaylistWindow = [](int show) { gCalls->say("showPlaylist:" + std::to_string(show)); };
        setVerbEnvironment(&verbs);
        // Lets messages left over from creating and showing the window arrive now, then empties
        // the log, so a test finds just what it causes itself.
        pump();
        calls.log.clear();
    }
    // The window goes first, while the links, the playlist and gCalls that its closing messages
    // may use are still in place. The links are taken out next, then the playlist is destroyed,
    // and gCalls is cleared after the last recording function is gone. A test may already have
    // ended the window, hence the IsWindow check.
    ~PlayerRig() {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        pump();
        setVerbEnvironment(nullptr);
        setPlayerVerbLink(nullptr);
        setPlayerAppLink(nullptr);
        destroyPlayerMenu();
        playerWindow().playlist = nullptr;
        playerWindow().engine = nullptr;
        destroyPlaylist(pl);
        setSkinMessageFunction(nullptr);
        setTraceFile(nullptr);
        gCalls = nullptr;
        // A quit posted by the destroy handler must not end the next test's pump.
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
    }
    // Hands window messages on; the engine's thread messages (our own queue here) are
    // dropped, their payloads freed.
    void pump(DWORD ms = 50) {
        // Runs for the full time even when the queue is empty, so that timers and work put off
        // until later get their turn. The tests that wait for a file to be deleted depend on this.
        // The extra second is a margin beyond the moment at which the condition turns true.
        DWORD until = GetTickCount() + ms;
        pumpUntil([](const MSG& m) {
            if (m.hwnd) {
                DispatchMessageA(&m);
            } else if (m.message == ENGCMD_OPEN || m.message == ENGCMD_SET_EQUALISER) {
                // These two commands carry a heap block in wParam that the receiving thread has to
                // free. No engine thread reads this queue, so the pump does it.
                heapFree(reinterpret_cast<void*>(m.wParam));
            }
        }, [until] { return GetTickCount() >= until; }, ms + 1000);
    }
    // Takes the place from the skin now loaded, so the tests hold no pixel positions. An element
    // at x 10 with width 21 gives 10 + 21 / 2 = 20, in the window's client coordinates.
    POINT centre(int element) const {
        const SkinElement& e = playerSkin().elements[element];
        return POINT{e.x + e.width / 2, e.y + e.height / 2};
    }
    // SendMessage returns after the window has handled the message, so a test can check the result
    // at once without pumping. The release is skipped when the press has already ended the window.
    void click(POINT p) {
        SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        if (IsWindow(hwnd)) SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    std::string traceText() const { return readText(trace); }
    // Looks for the text anywhere in the trace, so a caller may give a whole line with its numbers
    // or just the command's name.
    bool traced(const std::string& line) const { return traceText().find(line) != std::string::npos; }
    std::string activeName() const { return pl->active ? baseName(pl->active->path) : "-"; }
};

// --- buttons --------------------------------------------------------------------------------

struct ButtonCase {
    int element;
    // Runs on the new rig before the logs are cleared, so whatever it posts while preparing the
    // state is not counted.
    std::function<void(PlayerRig&)> setup;
    const char* engine;  // what the playlist posted
    std::function<void(PlayerRig&)> check;
};

// Fills either the setup or the check column when a row needs nothing there.
void none(PlayerRig&) {}

// Each row gets a fresh rig, stopped and with no track active. Play therefore opens the head of
// the list, a. Next starts from a and Previous from c, and in a list of three both arrive at b.
// The toggles start from the quiet settings, so one click has to leave them at 1.
const ButtonCase kButtons[] = {
    {kPlaySwitch, none, "STOP OPEN:a.mp3 PLAY", [](PlayerRig& r) { EXPECT_EQ(r.activeName(), "a.mp3"); }},
    {kStopSwitch, none, "STOP", none},
    {kPauseSwitch, [](PlayerRig&) { playback().playState = STATE_PLAYING; }, "PAUSE", none},
    {kPauseSwitch, [](PlayerRig&) { playback().playState = STATE_PAUSED; }, "PLAY", none},
    // Stopped: the engine would answer "paused" and leave Play dead.
    {kPauseSwitch, none, "", none},
    {kEjectButton, none, "", [](PlayerRig& r) { EXPECT_EQ(r.calls.log, "addFiles:1"); }},
    {kRepeatSwitch, none, "", [](PlayerRig&) { EXPECT_EQ(settings().Repeat, 1); }},
    {kShuffleSwitch, none, "", [](PlayerRig&) { EXPECT_EQ(settings().Shuffle, 1); }},
    {kEqSwitch, none, "", [](PlayerRig& r) {
         // The setting and the engine must change together. The command is posted by the player,
         // not the playlist, so the row's engine text stays empty and the trace is searched.
         EXPECT_EQ(settings().Active, 1);
         EXPECT_TRUE(r.traced("ENGCMD_SET_EQUALISER 1"));
     }},
    {kNextButton, [](PlayerRig& r) { activateRecord(r.pl, r.pl->head); }, "STOP OPEN:b.mp3 PLAY", none},
    {kPrevButton, [](PlayerRig& r) { activateRecord(r.pl, r.pl->tail); }, "STOP OPEN:b.mp3 PLAY", none},
    {kPlaylistButton, none, "", [](PlayerRig& r) {
         EXPECT_EQ(settings().ShowPlaylist, 1);
         EXPECT_EQ(r.calls.log, "showPlaylist:1");
     }},
    // No tray icon here, so the player minimises rather than vanish out of reach.
    {kMinimizeButton, none, "", [](PlayerRig& r) { EXPECT_TRUE(IsIconic(r.hwnd)); }},
    {kNextSkinButton, none, "", [](PlayerRig& r) { EXPECT_TRUE(r.traced("ENGCMD_SET_POSITION_RANGE")); }},
    {kExitButton, none, "", [](PlayerRig& r) {
         EXPECT_FALSE(IsWindow(r.hwnd));
         // Compared whole because the order matters: the playlist is saved while it still exists,
         // the settings are saved after the playlist window has gone, and the playlist is
         // destroyed before the engine.
         EXPECT_EQ(r.calls.log, "savePlaylist playlistWindow settings playlist engine indicators");
     }},
};

TEST(PlayerButtons, EachButtonAtItsCentre) {
    for (const ButtonCase& c : kButtons) {
        SCOPED_TRACE(kSkinElements[c.element].name);
        PlayerRig rig;
        c.setup(rig);
        // Clears what the setup posted, so the comparison below covers the click alone.
        rig.engine.log.clear();
        rig.calls.log.clear();
        rig.click(rig.centre(c.element));
        EXPECT_EQ(rig.engine.log, c.engine);
        c.check(rig);
    }
}

// Answers for the shell that the icon was accepted, so the test needs no real taskbar.
BOOL acceptTrayCall(DWORD, NOTIFYICONDATAA*, int) { return TRUE; }

// With an icon in the tray the minimise button hides the player; a shell that restarts
// (its "TaskbarCreated" broadcast) gets the icon added again.
TEST(PlayerButtons, MinimiseHidesWhileTheTrayIconIsShown) {
    PlayerRig rig;
    setTrayShellCall(acceptTrayCall);
    TrayIcon* tray = createTrayIcon(rig.hwnd);
    setProgramTrayIcon(tray);
    rig.click(rig.centre(kMinimizeButton));
    EXPECT_FALSE(IsWindowVisible(rig.hwnd));
    // Makes the icon look lost, as after a restart of the shell. The message below must then add
    // it again, or trayIconShown stays false.
    tray->added = false;
    SendMessageA(rig.hwnd, taskbarCreatedMessage(), 0, 0);
    EXPECT_TRUE(trayIconShown(tray));
    // Destroyed while the fake shell call is still set, so removing the icon does not reach the
    // real shell either.
    destroyTrayIcon(tray);
    setTrayShellCall(nullptr);
}

TEST(PlayerButtons, APressElsewhereReleasedOverAButtonRunsIt) {
    PlayerRig rig;
    // A spot on the face with no button. The rig has Easymove off, so this press does not start a
    // window drag that would swallow the release.
    POINT face{5, 100};
    SendMessageA(rig.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(face.x, face.y));
    POINT stop = rig.centre(kStopSwitch);
    SendMessageA(rig.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(stop.x, stop.y));
    // The element under the release decides which button runs; the press need not have been on it.
    EXPECT_EQ(rig.engine.log, "STOP");
}

TEST(PlayerButtons, TheTimeDisplayTogglesRemainingTime) {
    PlayerRig rig;
    RECT before;
    GetWindowRect(rig.hwnd, &before);
    const SkinElement& t = playerSkin().elements[kTimeText];
    // The element's width is that of one character cell. Its left edge plus 7 widths is where the
    // eighth cell begins, so this click fails if the hit area covers just the first cell.
    rig.click(POINT{t.x + 7 * t.width, t.y + t.height / 2});  // cell 7: inside the eight cells
    EXPECT_EQ(settings().Remaining, 1);
    // A second click, now inside the first cell, must switch the setting back.
    rig.click(POINT{t.x + 1, t.y + 1});
    EXPECT_EQ(settings().Remaining, 0);
    RECT after;
    GetWindowRect(rig.hwnd, &after);
    // The clicks on the time must count as clicks and not move the window.
    EXPECT_EQ(before.left, after.left);
    EXPECT_EQ(before.top, after.top);
    EXPECT_EQ(rig.engine.log, "");
}

// --- wheel ----------------------------------------------------------------------------------

TEST(PlayerWheel, StepsOfFiveWithinTheRange) {
    PlayerRig rig;
    struct Step {
        int start, delta, end;
    };
    // A delta of 120 is one notch and changes the volume by 5. Near the ends the result is held to
    // the range: 98 + 5 = 103 becomes 100, 3 - 5 = -2 becomes 0, and a notch up at 100 changes
    // nothing.
    for (Step s : {Step{50, 120, 55}, Step{50, -120, 45}, Step{98, 120, 100}, Step{3, -120, 0}, Step{100, 120, 100}}) {
        volumePercent() = s.start;
        // The delta travels in the high word of wParam. A negative one is cut to 16 bits there and
        // has to be read back as signed: -120 is sent as 0xFF88.
        SendMessageA(rig.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, s.delta), 0);
        EXPECT_EQ(volumePercent(), s.end) << s.start << " " << s.delta;
    }
}

// --- keys -----------------------------------------------------------------------------------

struct KeyCase {
    const char* what;
    int vk, alt, ctrl, shift;
    // When false, handleKey gets a null window, as for a key that comes from the playlist window;
    // Escape must then leave the player alone.
    bool withWindow;
    std::function<void(PlayerRig&)> setup;
    const char* engine;
    std::function<void(PlayerRig&)> check;
};

// These helpers return a check with its expected value captured by copy, so a table row can name
// the outcome in one word. The strings passed in are literals and outlive the table.
auto volumeIs(int v) {
    return [v](PlayerRig&) { EXPECT_EQ(volumePercent(), v); };
}
auto windowGone(bool gone) {
    return [gone](PlayerRig& r) { EXPECT_EQ(IsWindow(r.hwnd) == 0, gone); };
}
auto callsAre(const char* log) {
    return [log](PlayerRig& r) { EXPECT_EQ(r.calls.log, log); };
}
auto tracedLine(const char* line) {
    return [line](PlayerRig& r) { EXPECT_TRUE(r.traced(line)) << line; };
}

// The rig starts at volume 50, so Up gives 51 and keypad minus 49, steps of one where the wheel
// takes five. The skips are uneven: from position 10, Right asks for 11 and Left for 7. Pause keys
// do nothing while playback is stopped, which is the rig's starting state.
const KeyCase kKeys[] = {
    {"5 sets half volume", '5', 0, 0, 0, true, none, "", volumeIs(50)},
    {"9", '9', 0, 0, 0, true, none, "", volumeIs(90)},
    {"0 mutes", '0', 0, 0, 0, true, none, "", volumeIs(0)},
    {"Tab mutes", VK_TAB, 0, 0, 0, true, none, "", volumeIs(0)},
    {"M mutes", 'M', 0, 0, 0, true, none, "", volumeIs(0)},
    {"Up", VK_UP, 0, 0, 0, true, none, "", volumeIs(51)},
    {"Up with Alt does nothing", VK_UP, 1, 0, 0, true, none, "", volumeIs(50)},
    {"keypad minus", VK_SUBTRACT, 0, 0, 0, true, none, "", volumeIs(49)},
    {"Enter plays", VK_RETURN, 0, 0, 0, true, none, "STOP OPEN:a.mp3 PLAY", none},
    {"X plays", 'X', 0, 0, 0, true, none, "STOP OPEN:a.mp3 PLAY", none},
    {"C pauses while playing", 'C', 0, 0, 0, true, [](PlayerRig&) { playback().playState = STATE_PLAYING; }, "PAUSE", none},
    {"keypad 0 while stopped does nothing", VK_NUMPAD0, 0, 0, 0, true, none, "", none},
    {"V stops", 'V', 0, 0, 0, true, none, "STOP", none},
    {"B plays the next", 'B', 0, 0, 0, true, [](PlayerRig& r) { activateRecord(r.pl, r.pl->head); }, "STOP OPEN:b.mp3 PLAY", none},
    {"Ctrl+Right plays the next", VK_RIGHT, 0, 1, 0, true, [](PlayerRig& r) { activateRecord(r.pl, r.pl->head); },
     "STOP OPEN:b.mp3 PLAY", none},
    {"Z plays the previous", 'Z', 0, 0, 0, true, [](PlayerRig& r) { activateRecord(r.pl, r.pl->tail); }, "STOP OPEN:b.mp3 PLAY", none},
    {"Right skips forwards", VK_RIGHT, 0, 0, 0, true, [](PlayerRig&) { playback().scaledPosition = 10; }, "",
     tracedLine("ENGCMD_SEEK 11 233")},
    {"Left skips backwards", VK_LEFT, 0, 0, 0, true, [](PlayerRig&) { playback().scaledPosition = 10; }, "",
     tracedLine("ENGCMD_SEEK 7 233")},
    {"Escape ends the player", VK_ESCAPE, 0, 0, 0, true, none, "",
     [](PlayerRig& r) {
         // Both halves are needed: the window must be gone, and the shutdown must have run once
         // and in order, since a repeated step would lengthen the log.
         EXPECT_FALSE(IsWindow(r.hwnd));
         EXPECT_EQ(r.calls.log, "savePlaylist playlistWindow settings playlist engine indicators");
     }},
    {"Escape from the playlist window does nothing", VK_ESCAPE, 0, 0, 0, false, none, "", windowGone(false)},
    {"Alt+F4 ends the player", VK_F4, 1, 0, 0, true, none, "", windowGone(true)},
    {"F4 alone does nothing", VK_F4, 0, 0, 0, true, none, "", [](PlayerRig& r) {
         EXPECT_TRUE(IsWindow(r.hwnd));
         EXPECT_EQ(r.calls.log, "");
     }},
    {"Ctrl+F4 shows the playlist window", VK_F4, 0, 1, 0, true, none, "", callsAre("showPlaylist:1")},
    {"P shows the playlist window", 'P', 0, 0, 0, true, none, "", callsAre("showPlaylist:1")},
    {"A adds files", 'A', 0, 0, 0, true, none, "", callsAre("")},  // the real dialog: see the dialog test
    {"L opens", 'L', 0, 0, 0, true, none, "", callsAre("addFiles:1")},
    {"D adds a folder", 'D', 0, 0, 0, true, none, "", callsAre("folderDialog")},
    {"E toggles the equaliser", 'E', 0, 0, 0, true, none, "", [](PlayerRig&) { EXPECT_EQ(settings().Active, 1); }},
    {"R toggles repeat", 'R', 0, 0, 0, true, none, "", [](PlayerRig&) { EXPECT_EQ(settings().Repeat, 1); }},
    {"S toggles shuffle", 'S', 0, 0, 0, true, none, "", [](PlayerRig&) { EXPECT_EQ(settings().Shuffle, 1); }},
    {"F1 shows about", VK_F1, 0, 0, 0, true, none, "", callsAre("about")},
    {"an unknown key", 'K', 0, 0, 0, true, none, "", callsAre("")},
};

TEST(PlayerKeys, TheKeyboardMap) {
    for (const KeyCase& c : kKeys) {
        SCOPED_TRACE(c.what);
        if (c.vk == 'A') continue;  // opens the real dialog
        PlayerRig rig;
        c.setup(rig);
        rig.engine.log.clear();
        rig.calls.log.clear();
        // The modifiers are passed as arguments, so the real keyboard state plays no part in these
        // cases.
        handleKey(c.withWindow ? rig.hwnd : nullptr, c.vk, c.alt, c.ctrl, c.shift);
        // Some keys may finish their work through posted messages, which have to arrive before the
        // checks.
        rig.pump();
        EXPECT_EQ(rig.engine.log, c.engine);
        c.check(rig);
    }
}

// The other key tests call handleKey directly; this one shows that the window procedure leads
// there. Ordinary and system key messages end in the same map, so 3 gives 30 and 7 gives 70.
TEST(PlayerKeys, KeyMessagesReachTheMap) {
    PlayerRig rig;
    SendMessageA(rig.hwnd, WM_KEYDOWN, '3', 0);
    EXPECT_EQ(volumePercent(), 30);
    SendMessageA(rig.hwnd, WM_SYSKEYDOWN, '7', 0);
    EXPECT_EQ(volumePercent(), 70);
}

// Shift+Delete: the file goes once the engine has let go of it, and the track with it.
struct HeldFile {
    std::string path;
    HANDLE held = INVALID_HANDLE_VALUE;
    explicit HeldFile(const char* name) : path(tempPath(name)) {
        // The temporary stream closes at the end of this statement, so it no longer has the file
        // open when CreateFileA is called below.
        std::ofstream(path, std::ios::binary) << "not really audio";
        // As the engine's file stream opens it: reading and writing shared, deleting not.
        held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    }
    // While the handle is open without delete sharing, DeleteFile fails on the path. The handle is
    // reset afterwards so that the destructor, which calls this again, does not close it twice.
    void release() {
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
    }
    bool exists() const { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    // The handle must be closed before the file can be deleted. If the player has deleted it
    // already, the call just fails and nothing is lost.
    ~HeldFile() {
        release();
        DeleteFileA(path.c_str());
    }
};

TEST(PlayerKeys, ShiftDeleteWaitsForTheEngineToCloseTheFile) {
    PlayerRig rig;
    HeldFile file("shift_delete_test.mp3");
    ASSERT_NE(file.held, INVALID_HANDLE_VALUE);
    addFile(rig.pl, file.path.c_str(), nullptr);
    // addFile appends, so the tail is the held file, and Shift+Delete acts on the active track.
    activateRecord(rig.pl, rig.pl->tail);
    rig.engine.log.clear();
    handleKey(rig.hwnd, VK_DELETE, 0, 0, 1);
    // The stop goes out at once, since the engine has to let go of the file before it can be
    // deleted; the deletion itself comes later.
    EXPECT_EQ(rig.engine.log, "STOP");
    // Long enough for attempts to be made and fail. File and track must both stay, which makes
    // four tracks: the rig's three and the held one.
    rig.pump(400);
    EXPECT_TRUE(file.exists()) << "deleted while held";
    EXPECT_EQ(trackCount(rig.pl), 4u) << "the track left although its file stayed";
    file.release();  // the engine has closed it
    // Nothing presses the key again; pumping alone must let the pending deletion succeed now that
    // the handle is closed.
    rig.pump(600);
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(trackCount(rig.pl), 3u);
}

TEST(PlayerKeys, ShiftDeleteOfADetachedTrackKeepsTheList) {
    PlayerRig rig;
    HeldFile file("shift_delete_detached.mp3");
    // The file stays on disk but nobody holds it, so this test is about the list and not about
    // waiting.
    file.release();
    addFile(rig.pl, file.path.c_str(), nullptr);
    activateRecord(rig.pl, rig.pl->tail);
    // Removing the active track takes it off the list but keeps its record as the active one,
    // marked detached. The list is back to three.
    removeTrack(rig.pl, rig.pl->active);  // still playing, no longer listed
    ASSERT_TRUE(rig.pl->active && rig.pl->active->detached);
    handleKey(rig.hwnd, VK_DELETE, 0, 0, 1);
    rig.pump(500);
    EXPECT_FALSE(file.exists());
    // Still three: the file goes, but since its track has already left the list, no other track
    // may be taken out in its place.
    EXPECT_EQ(trackCount(rig.pl), 3u);
}

TEST(PlayerKeys, ShiftDeleteNeverTouchesAUrl) {
    PlayerRig rig;
    addFile(rig.pl, "http://127.0.0.1:9/stream.mp3", nullptr);
    activateRecord(rig.pl, rig.pl->tail);
    rig.engine.log.clear();
    handleKey(rig.hwnd, VK_DELETE, 0, 0, 1);
    rig.pump(300);
    // A URL has no file to delete, so the key just stops playback and the fourth track stays.
    EXPECT_EQ(rig.engine.log, "STOP");
    EXPECT_EQ(trackCount(rig.pl), 4u);
}

// --- hot keys -------------------------------------------------------------------------------

TEST(PlayerHotKeys, EachIdDoesItsAction) {
    struct HotKeyCase {
        int id;
        int state;
        const char* engine;
        // Text to look for in the trace, or null when the row has nothing to check there.
        const char* traced;
    };
    // Track a is active at the start of each row. Previous has nothing before a and opens a again.
    // Pausing is posted by the player itself and shows up in the trace, while resuming and
    // starting go through the playlist and show up in the engine log.
    const HotKeyCase cases[] = {
        {kHotKeyNext, STATE_PLAYING, "STOP OPEN:b.mp3 PLAY", nullptr},
        {kHotKeyPrevious, STATE_PLAYING, "STOP OPEN:a.mp3 PLAY", nullptr},
        {kHotKeyPlayPause, STATE_PLAYING, "", "ENGCMD_PAUSE"},
        {kHotKeyPlayPause, STATE_STOPPED, "STOP OPEN:a.mp3 PLAY", nullptr},
        {kHotKeyPlayPause, STATE_PAUSED, "PLAY", nullptr},
        {kHotKeyStop, STATE_PLAYING, "STOP", nullptr},
        {kHotKeyPause, STATE_PLAYING, "", "ENGCMD_PAUSE"},
        {kHotKeyPause, STATE_STOPPED, "STOP OPEN:a.mp3 PLAY", nullptr},
    };
    for (const HotKeyCase& c : cases) {
        SCOPED_TRACE(c.id);
        PlayerRig rig;
        activateRecord(rig.pl, rig.pl->head);
        rig.engine.log.clear();
        playback().playState = c.state;
        // Set directly, without telling the menu. The check mark tested at the end shows that
        // handling a hot key brings the menu up to date.
        settings().ShowPlaylist = 1;
        SendMessageA(rig.hwnd, WM_HOTKEY, WPARAM(c.id), 0);
        EXPECT_EQ(rig.engine.log, c.engine);
        if (c.traced) {
            EXPECT_TRUE(rig.traced(c.traced));
        }
        EXPECT_TRUE(GetMenuState(playerMenu(), IDM_PLAYLIST_EDITOR, MF_BYCOMMAND) & MF_CHECKED);
    }
}

TEST(PlayerHotKeys, AllFiveRegister) {
    PlayerRig rig;
    registerHotKeys(rig.hwnd);
    // UnregisterHotKey succeeds just for an id that this window has registered, so it proves the
    // registration and undoes it as well. The loop needs the ids to be consecutive. A hot key
    // already held by another program would make this fail.
    for (int id = kHotKeyNext; id <= kHotKeyPause; ++id) {
        EXPECT_TRUE(UnregisterHotKey(rig.hwnd, id)) << id;
    }
}

// --- commands and the menu -----------------------------------------------------------------

TEST(PlayerCommands, UnknownIdsAreNotHandled) {
    PlayerRig rig;
    EXPECT_EQ(handlePlayerCommand(40007, rig.hwnd), kCommandNotHandled);
    EXPECT_EQ(handlePlayerCommand(0, rig.hwnd), kCommandNotHandled);
    EXPECT_EQ(handlePlayerCommand(IDM_OPEN, rig.hwnd), kCommandNotHandled);  // a menu-only item
    EXPECT_EQ(rig.engine.log, "");
}

TEST(PlayerCommands, CommandMessages) {
    PlayerRig rig;
    SendMessageA(rig.hwnd, WM_COMMAND, IDM_VOLUME_UP, 0);
    EXPECT_EQ(volumePercent(), 51);
    SendMessageA(rig.hwnd, WM_COMMAND, IDM_SKIP_FORWARDS, 0);
    // A new rig stands at position 0, so one skip forwards asks for 1, just as the key asks for 11
    // from 10.
    EXPECT_TRUE(rig.traced("ENGCMD_SEEK 1 233"));
    SendMessageA(rig.hwnd, WM_COMMAND, IDM_OUTLINE_ELEMENTS, 0);
    EXPECT_TRUE(IsWindow(rig.hwnd));
    SendMessageA(rig.hwnd, WM_COMMAND, IDM_DESTROY_PLAYER, 0);
    EXPECT_FALSE(IsWindow(rig.hwnd));
    EXPECT_EQ(rig.calls.log, "savePlaylist playlistWindow settings playlist engine indicators");
    MSG quit;
    // Ending the player must also end the program's message loop, so a quit message has to be
    // waiting. It is removed here.
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

std::string itemText(HMENU menu, int position) {
    // Stays empty when the item has no text, which is what the rows for separators expect.
    char text[128] = "";
    GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

TEST(PlayerMenu, ItemsTextsAndIds) {
    PlayerRig rig;
    HMENU menu = playerMenu();
    ASSERT_NE(menu, nullptr);
    struct Item {
        int position;
        const char* text;
        int id;  // 0: separator, -1: submenu
    };
    const Item items[] = {
        {0, "&Open...\tL", IDM_OPEN},       {1, "Open &URL...", IDM_OPEN_URL}, {2, "&Add...\tA", IDM_ADD},
        {3, "", 0},                          {4, "Playlist &Editor\tP", IDM_PLAYLIST_EDITOR},
        {5, "&Skin", -1},                    {6, "Sca&le", -1},                 {7, "", 0},
        {8, "Play &Control", -1},            {9, "", 0},                        {10, "O&ptions", IDM_OPTIONS},
        {11, "", 0},                         {12, "A&bout...\tF1", IDM_ABOUT},  {13, "E&xit...\tESC", IDM_EXIT},
    };
    // Asserted before the loop, so an added or missing item is reported as such and not as a row
    // of shifted texts.
    ASSERT_EQ(GetMenuItemCount(menu), 14);
    for (const Item& item : items) {
        SCOPED_TRACE(item.position);
        EXPECT_EQ(itemText(menu, item.position), item.text);
        if (item.id > 0) {
            EXPECT_EQ(GetMenuItemID(menu, item.position), UINT(item.id));
        }
        if (item.id == -1) {
            // A submenu has no command id of its own, so it is recognised by its handle.
            EXPECT_NE(GetSubMenu(menu, item.position), nullptr);
        }
        if (item.id == 0) {
            EXPECT_TRUE(GetMenuState(menu, UINT(item.position), MF_BYPOSITION) & MF_SEPARATOR);
        }
    }
    // The submenus are fetched by the positions listed above: 8 for Play Control, 6 for Scale and
    // 5 for Skin. Moving an item in the menu means changing these numbers too.
    HMENU control = GetSubMenu(menu, 8);
    const Item controls[] = {{0, "&Play\tX", IDM_PLAY}, {1, "&Stop\tV", IDM_STOP}, {2, "Pa&use\tC", IDM_PAUSE},
                             {3, "&Next\tB", IDM_NEXT}, {4, "Pre&vious\tZ", IDM_PREVIOUS}};
    ASSERT_EQ(GetMenuItemCount(control), 5);
    for (const Item& item : controls) {
        EXPECT_EQ(itemText(control, item.position), item.text);
        EXPECT_EQ(GetMenuItemID(control, item.position), UINT(item.id));
    }
    HMENU scale = GetSubMenu(menu, 6);
    const Item scales[] = {{0, "&Automatic", IDM_SCALE_AUTO}, {1, "&1x", IDM_SCALE_1}, {2, "&2x", IDM_SCALE_2},
                           {3, "&3x", IDM_SCALE_3}};
    ASSERT_EQ(GetMenuItemCount(scale), 4);
    for (const Item& item : scales) {
        EXPECT_EQ(itemText(scale, item.position), item.text);
        EXPECT_EQ(GetMenuItemID(scale, item.position), UINT(item.id));
    }
    HMENU skins = GetSubMenu(menu, 5);
    // The number of skins depends on what is found when the menu is built, so the test fixes just
    // the last entry, the built-in skin.
    ASSERT_GE(GetMenuItemCount(skins), 1);
    EXPECT_EQ(GetMenuItemID(skins, GetMenuItemCount(skins) - 1), UINT(IDM_SKIN_DEFAULT));
}

TEST(PlayerMenu, TheEditorCheckFollowsThePlaylistWindow) {
    PlayerRig rig;
    // The sequence 1, 0, 1 shows that the mark is both set and cleared, whatever it was before.
    for (int shown : {1, 0, 1}) {
        settings().ShowPlaylist = shown;
        // The system sends this just before a menu opens, which is the player's chance to bring
        // the mark in line with the setting.
        SendMessageA(rig.hwnd, WM_INITMENUPOPUP, WPARAM(playerMenu()), 0);
        EXPECT_EQ((GetMenuState(playerMenu(), IDM_PLAYLIST_EDITOR, MF_BYCOMMAND) & MF_CHECKED) != 0, shown == 1);
    }
    settings().ShowPlaylist = 0;
    SendMessageA(rig.hwnd, WM_COMMAND, IDM_TOGGLE_PLAYLIST, 0);
    // The toggle command must set the mark itself, with no menu opening in between.
    EXPECT_TRUE(GetMenuState(playerMenu(), IDM_PLAYLIST_EDITOR, MF_BYCOMMAND) & MF_CHECKED);
}

// --- the hand-off -------------------------------------------------------------------------

TEST(PlayerHandOff, BlocksReachStartUpAndEmptyOnesDoNot) {
    PlayerRig rig;
    const char bytes[] = "C:\\quorbel.exe\0-add\0C:\\a.mp3";  // with the literal's final zero
    // The first field is the count passed on to start-up. The size covers the inner NULs and the
    // last one, because the receiver splits the texts at them.
    COPYDATASTRUCT good{3, sizeof bytes, const_cast<char*>(bytes)};
    EXPECT_EQ(SendMessageA(rig.hwnd, WM_COPYDATA, 0, LPARAM(&good)), TRUE);
    ASSERT_EQ(rig.calls.handOff.size(), 1u);
    // Built with an explicit size; from the pointer alone the string would stop at the first NUL.
    EXPECT_EQ(rig.calls.handOff[0], std::string(bytes, sizeof bytes));
    // Three ways of carrying nothing: a size of zero, a size with no data, and below them no
    // structure at all. Each is answered FALSE and must not reach start-up, so the number of
    // recorded hand-offs stays at one.
    COPYDATASTRUCT empty{3, 0, const_cast<char*>(bytes)};
    COPYDATASTRUCT noData{3, 10, nullptr};
    EXPECT_EQ(SendMessageA(rig.hwnd, WM_COPYDATA, 0, LPARAM(&empty)), FALSE);
    EXPECT_EQ(SendMessageA(rig.hwnd, WM_COPYDATA, 0, LPARAM(&noData)), FALSE);
    EXPECT_EQ(SendMessageA(rig.hwnd, WM_COPYDATA, 0, 0), FALSE);
    EXPECT_EQ(rig.calls.handOff.size(), 1u);
    EXPECT_EQ(rig.calls.log, "handOff:3");
}

// --- dropped files --------------------------------------------------------------------------

// A drop as the shell hands it over: DROPFILES and the paths, released by the receiver.
HDROP makeDrop(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& p : paths) list += p + '\0';
    // Each path ends in a NUL and one more ends the list; without it the receiver would read past
    // the last name.
    list += '\0';
    // GHND clears the memory, so the wide-character flag stays 0 and the names are read as ANSI
    // text, which is how they are written here.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size());
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset of the names from the start of the block; they follow the header directly.
    drop->pFiles = sizeof(DROPFILES);
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size());
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

void holdControl(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit means that the key is down. SetKeyboardState changes this thread's own key
    // state, and the drop message is handled on the same thread, so the player sees it.
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

struct DroppedFiles {
    std::vector<std::string> paths;
    explicit DroppedFiles(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            paths.push_back(tempPath(name));
            // Real one-byte files, so a receiver that looks at the paths on disk finds something
            // there.
            std::ofstream(paths.back(), std::ios::binary) << "x";
        }
    }
    ~DroppedFiles() {
        for (const std::string& p : paths) DeleteFileA(p.c_str());
    }
};

std::string listNames(const Playlist* pl) {
    std::string out;
    // Adds a space after each name, the last one included, so the expected texts end in a space
    // too.
    for (const TrackRecord* r = pl->head; r; r = r->next) out += baseName(r->path) + " ";
    return out;
}

TEST(PlayerDrops, WithoutCtrlTheListIsReplacedAndTheFirstInOrderPlays) {
    PlayerRig rig;
    // Given as z, m on purpose: the list must come out as m, z, and m is the one that plays.
    DroppedFiles files({"drop-z.mp3", "drop-m.mp3"});
    playback().playState = STATE_PLAYING;
    // The key state lasts from test to test on this thread, so it is set explicitly even for the
    // case without Ctrl.
    holdControl(false);
    SendMessageA(rig.hwnd, WM_DROPFILES, WPARAM(makeDrop(files.paths)), 0);
    EXPECT_EQ(listNames(rig.pl), "drop-m.mp3 drop-z.mp3 ");
    EXPECT_EQ(rig.engine.log, "STOP OPEN:drop-m.mp3 PLAY");
    EXPECT_EQ(playback().playState, STATE_STOPPED);  // until the engine says otherwise
}

TEST(PlayerDrops, WithCtrlTheFilesAreAppendedAndPlaybackGoesOn) {
    PlayerRig rig;
    DroppedFiles files({"drop-y.mp3", "drop-x.mp3"});
    activateRecord(rig.pl, rig.pl->head);
    rig.engine.log.clear();
    holdControl(true);
    SendMessageA(rig.hwnd, WM_DROPFILES, WPARAM(makeDrop(files.paths)), 0);
    // Released before the checks, so that later tests do not run with Ctrl held.
    holdControl(false);
    // The sorting covers the dropped files alone: y, x becomes x, y behind the tracks already
    // there.
    EXPECT_EQ(listNames(rig.pl), "a.mp3 b.mp3 c.mp3 drop-x.mp3 drop-y.mp3 ");
    EXPECT_EQ(rig.engine.log, "");
    EXPECT_EQ(rig.activeName(), "a.mp3");
}

// --- the dialogs, driven as a user drives them ------------------------------------------

// From another thread, as a user would: waits for the first common dialog of this
// process, types the name, picks the filter (0: leaves it) and presses OK or Cancel.
class DialogDriver {
public:
    DialogDriver(std::string name, int filter, bool ok)
        : thread_([this, name, filter, ok] { drive(name, filter, ok); }) {}
    // Waits for the thread. The tests put the driver in a block of its own, so it is finished
    // before they look at the list.
    ~DialogDriver() { thread_.join(); }
    bool found() const { return found_; }

private:
    static BOOL CALLBACK findDialog(HWND w, LPARAM out) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        char cls[16] = "";
        GetClassNameA(w, cls, sizeof cls);
        // "#32770" is the window class of dialogs. Checking the process keeps the driver off
        // another program's dialog, and checking visibility off one that is still being built.
        if (pid == GetCurrentProcessId() && std::strcmp(cls, "#32770") == 0 && IsWindowVisible(w)) {
            *reinterpret_cast<HWND*>(out) = w;
            // Ends the enumeration with the handle stored; if no window matches, the caller's null
            // stays.
            return FALSE;
        }
        return TRUE;
    }
    void drive(const std::string& name, int filter, bool ok) {
        constexpr int kFileNameCombo = 1148, kFileNameEdit = 1152, kFilterCombo = 1136;
        // Up to 200 tries 50 ms apart, so about ten seconds before it gives up and found() stays
        // false.
        for (int i = 0; i < 200 && !found_; ++i) {
            HWND dialog = nullptr;
            EnumWindows(findDialog, reinterpret_cast<LPARAM>(&dialog));
            if (!dialog) {
                Sleep(50);
                continue;
            }
            Sleep(300);  // let it finish its own set-up
            if (filter) {
                // Filters count from 1 and the box's entries from 0, so filter 2 selects entry 1.
                // Setting a selection by message does not notify the parent, so the change notice
                // is sent by hand; otherwise the dialog would keep its old filter.
                SendDlgItemMessageA(dialog, kFilterCombo, CB_SETCURSEL, WPARAM(filter - 1), 0);
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kFilterCombo, CBN_SELCHANGE),
                             LPARAM(GetDlgItem(dialog, kFilterCombo)));
            }
            HWND field = GetDlgItem(dialog, kFileNameCombo);
            // Depending on the dialog, the name field is a combo box or a plain edit box, so the
            // second id is tried when the first is absent.
            if (!field) field = GetDlgItem(dialog, kFileNameEdit);
            if (field) SetWindowTextA(field, name.c_str());
            // Posted and not sent, so this thread does not wait inside the dialog's handling of
            // the button.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
            found_ = true;
        }
    }
    std::atomic<bool> found_{false};
    // Declared after found_, because members are initialised in this order and the thread starts
    // using found_ at once.
    std::thread thread_;
};

struct MediaFolder {
    // Ends in a backslash, so names can be appended directly and the text matches the form in
    // which the Directory setting is expected back.
    std::string folder = tempPath("quorbel-dialogs\\");
    explicit MediaFolder(std::initializer_list<const char*> names) {
        // Fails without harm when a folder was left from an earlier run; the files are then
        // written into that one.
        CreateDirectoryA(folder.c_str(), nullptr);
        for (const char* name : names) std::ofstream(folder + name, std::ios::binary) << "x";
    }
    ~MediaFolder() {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                // Deletes whatever is in the folder, including playlists saved by a test, since a
                // folder must be empty to be removed. The entries "." and ".." can't be deleted,
                // and those failures are ignored.
                DeleteFileA((folder + found.cFileName).c_str());
            } while (FindNextFileA(find, &found));
            FindClose(find);
        }
        RemoveDirectoryA(folder.c_str());
    }
};

// The real add-files and save dialogs instead of the rig's recorders.
void realDialogs() {
    VerbEnvironment verbs = verbEnvironment();
    // The key handler's dialog verb gets no window, so the owner is taken from the shared player
    // window state.
    verbs.addFiles = [](int clearFirst) { return addFilesDialog(playerWindow().hwnd, clearFirst); };
    setVerbEnvironment(&verbs);
}

TEST(PlayerDialogs, OpenReplacesTheListWithTwoNamesAndPlaysTheFirst) {
    PlayerRig rig;
    MediaFolder media({"one.mp3", "two.mp3"});
    // The dialog opens in this folder, so the driver can type bare names.
    std::snprintf(settings().Directory, kPathChars, "%s", media.folder.c_str());
    realDialogs();
    {
        // Several names are typed in quotes with spaces between. The list keeps the order in which
        // they are typed, two before one, unlike dropped files, which are sorted.
        DialogDriver user("\"two.mp3\" \"one.mp3\"", 0, true);
        handleKey(rig.hwnd, 'O', 0, 0, 0);
        EXPECT_TRUE(user.found());
    }
    EXPECT_EQ(listNames(rig.pl), "two.mp3 one.mp3 ");
    EXPECT_EQ(rig.engine.log, "STOP OPEN:two.mp3 PLAY");
    EXPECT_STREQ(settings().Directory, media.folder.c_str());
}

TEST(PlayerDialogs, CancelChangesNothingAndAddAppends) {
    PlayerRig rig;
    MediaFolder media({"three.mp3"});
    std::snprintf(settings().Directory, kPathChars, "%s", media.folder.c_str());
    realDialogs();
    {
        // Types a valid name and then cancels, so an unchanged list is due to the Cancel and not
        // to an empty field.
        DialogDriver user("three.mp3", 0, false);
        handleKey(rig.hwnd, 'O', 0, 0, 0);
    }
    EXPECT_EQ(listNames(rig.pl), "a.mp3 b.mp3 c.mp3 ");
    EXPECT_EQ(rig.engine.log, "");
    {
        DialogDriver user("three.mp3", 0, true);
        handleKey(rig.hwnd, 'A', 0, 0, 0);
    }
    EXPECT_EQ(listNames(rig.pl), "a.mp3 b.mp3 c.mp3 three.mp3 ");
    // Adding must not start playback, so the engine log is still empty after both dialogs.
    EXPECT_EQ(rig.engine.log, "");
}

TEST(PlayerDialogs, SaveWritesTheListWithTheFiltersExtension) {
    PlayerRig rig;
    MediaFolder media({});
    struct SaveCase {
        const char* typed;
        int filter;
        const char* written;
    };
    // The first filter adds its extension to a name that ends in another one, so mine.txt becomes
    // mine.txt.m3u. In the second case the name already ends in the chosen filter's extension and
    // is left as typed.
    for (SaveCase c : {SaveCase{"mine.txt", 1, "mine.txt.m3u"}, SaveCase{"other.pls", 2, "other.pls"}}) {
        SCOPED_TRACE(c.typed);
        {
            DialogDriver user(media.folder + c.typed, c.filter, true);
            runVerb("SavePlaylist", nullptr);
            EXPECT_TRUE(user.found());
        }
        const std::string text = readText(media.folder + c.written);
        // The two list formats differ, so the test looks just for the first and last track names.
        EXPECT_NE(text.find("a.mp3"), std::string::npos) << text;
        EXPECT_NE(text.find("c.mp3"), std::string::npos) << text;
    }
}

// --- the track-delay timer ----------------------------------------------------------------

TEST(PlayerDelayTimer, EveryStopKillsIt) {
    PlayerRig rig;
    // The real engine link, whose stops run the hook; its posts land in this thread's queue.
    connectPlaylistEngine(rig.pl, &rig.handle);
    for (const char* verb : {"Stop", "Play", "NextTrack", "PrevTrack"}) {
        SCOPED_TRACE(verb);
        // At 100 seconds the timer can't run out during the test, so if it is gone, the command
        // has killed it.
        ASSERT_TRUE(SetTimer(rig.hwnd, kDelayTimer, 100000, nullptr));
        runVerb(verb, nullptr);
        // KillTimer fails when there is no such timer, so FALSE is the good result here. If the
        // timer did survive, this call clears it for the next verb.
        EXPECT_FALSE(KillTimer(rig.hwnd, kDelayTimer)) << "the delay timer outlived the command";
    }
    // Drops the real link's posts and frees their payloads before the recorder is put back for the
    // rig's clean-up.
    rig.pump();
    setPlaylistEngine(rig.pl, &rig.engine.link);
}

// --- destroying inside a nested loop -------------------------------------------------------

TEST(PlayerNestedLoops, AnEndOfPlaybackWaitsForTheLoopToReturn) {
    PlayerRig rig;
    bool aliveAfterLoop = false;
    {
        NestedLoopScope loop;  // as a dialog of the playlist window holds
        PostMessageA(rig.hwnd, ENGNOTE_ECHO, kExitEcho, 0);
        // The message is handled inside the nested loop, where destroying the window would pull it
        // from under the code that waits for the loop to return. The player has to remember the
        // request instead.
        rig.pump(200);
        aliveAfterLoop = IsWindow(rig.hwnd) != 0;
    }
    EXPECT_TRUE(aliveAfterLoop);
    EXPECT_EQ(rig.calls.log, "");
    // With the scope closed, the next round of messages carries out the postponed end, with the
    // same shutdown order as a normal exit.
    rig.pump(200);
    EXPECT_FALSE(IsWindow(rig.hwnd));
    EXPECT_EQ(rig.calls.log, "savePlaylist playlistWindow settings playlist engine indicators");
}

// A skin's error box runs its own loop inside the next-skin command.
Calls* gBoxCalls = nullptr;
// The box function receives just two texts, so the test passes the window and the log through
// these globals.
HWND gBoxWindow = nullptr;
void pumpingSkinBox(const char*, const char*) {
    // Posts the end of playback and then runs its own message loop for 200 ms, as a real box does,
    // so the request arrives while the next-skin command is still on the stack.
    PostMessageA(gBoxWindow, ENGNOTE_ECHO, kExitEcho, 0);
    MSG m;
    DWORD until = GetTickCount() + 200;
    while (GetTickCount() < until) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.hwnd) DispatchMessageA(&m);
        Sleep(10);
    }
    // Notes whether the window survived the loop, seen at the moment the box closes and before the
    // skin command goes on.
    gBoxCalls->say(IsWindow(gBoxWindow) ? "boxClosedAlive" : "boxClosedDestroyed");
}

TEST(PlayerNestedLoops, AnEndOfPlaybackDuringASkinBox) {
    PlayerRig rig;
    gBoxCalls = &rig.calls;
    gBoxWindow = rig.hwnd;
    setSkinMessageFunction(pumpingSkinBox);
    // Names a file that does not exist and turns off the switch to the built-in skin, so loading
    // must fail and bring up the box.
    std::snprintf(skinSelection().skinPath, kPathChars, "%s", tempPath("no-such-skin.ini").c_str());
    skinSelection().nextSkinIsDefault = 0;
    SendMessageA(rig.hwnd, WM_COMMAND, IDM_SWITCH_SKIN, 0);
    // Compares the first 14 characters, the length of "boxClosedAlive", because the skin command
    // may add further words afterwards.
    EXPECT_EQ(rig.calls.log.substr(0, 14), "boxClosedAlive");
    // The window must outlive the whole command and not just the box; it goes when messages are
    // next pumped.
    EXPECT_TRUE(IsWindow(rig.hwnd));
    rig.pump(200);
    EXPECT_FALSE(IsWindow(rig.hwnd));
    // The skin selection and the loaded skin are shared by the process, so both are put back for
    // the tests that follow.
    skinSelection().skinPath[0] = 0;
    loadDefaultSkin();
}

}  // namespace
}  // namespace quorbel::test
