// The player window's commands: mouse, keys, hot keys, the context menu, dropped files,
// the hand-off from a second start, timer 666 and the shutdown steps. The window
// procedure (player_window_win.cpp) calls the onX handlers below from its dispatch list.
//
// Threads: user-interface thread only. The verbs live in a room above this one and are
// reached by name through PlayerVerbLink; start-up's own steps through PlayerAppLink.
// Start-up calls loadPlayerMenu (step 8) and registerHotKeys (step 17), and once the
// engine exists connectVerbs (playlist_window/verbs_win.h) and setPlayerAppLink; after
// the main loop destroyPlayerMenu.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace quorbel {

// The tray disc's frame period: each frame is a modify that makes the tray host redraw,
// and under Wine one costs about 15 round trips of this thread and 1 ms of the host's CPU.
// Four frames a second keep the disc turning (a turn in 2.5 s) at a quarter of ten's cost.
inline constexpr UINT kTrayTimerMs = 250;
// Shift+Delete waits for the engine to let go of the file before deleting it.
inline constexpr UINT_PTR kDeleteTimerId = 57;
inline constexpr UINT kDeleteTimerMs = 100;
inline constexpr int kDeleteTries = 50;  // 5 s

// Destroying the player once no nested loop (menu, dialog, message box, window drag) runs.
inline constexpr UINT kDestroyLaterMessage = WM_APP + 0x300;
inline constexpr UINT kTrayCallbackMessage = 0x400;

enum PlayerHotKey { kHotKeyNext = 1, kHotKeyPrevious = 2, kHotKeyPlayPause = 3, kHotKeyStop = 4, kHotKeyPause = 5 };
inline constexpr int kPlayerMenuSkinPosition = 5;  // the Skin submenu in the context menu
inline constexpr int kOpenBufferChars = 52000;     // the add-files dialog's file buffer
inline constexpr int kCommandNotHandled = -1;

// Verb names the player runs.
inline constexpr char kVerbPlay[] = "Play";
inline constexpr char kVerbStop[] = "Stop";
inline constexpr char kVerbPause[] = "Pause";
inline constexpr char kVerbNextTrack[] = "NextTrack";
inline constexpr char kVerbPrevTrack[] = "PrevTrack";
inline constexpr char kVerbSkipForwards[] = "SkipForwards";
inline constexpr char kVerbSkipBackwards[] = "SkipBackwards";
inline constexpr char kVerbVolumeUp[] = "VolumeUp";
inline constexpr char kVerbVolumeDown[] = "VolumeDown";
inline constexpr char kVerbOpenFile[] = "OpenFile";
inline constexpr char kVerbAddDirectory[] = "AddDirectory";
inline constexpr char kVerbToggleRepeat[] = "ToggleRepeat";
inline constexpr char kVerbToggleShuffle[] = "ToggleShuffle";
inline constexpr char kVerbToggleEqualiser[] = "ToggleEqualiser";
inline constexpr char kVerbPlaylistShuffle[] = "PlaylistShuffle";
inline constexpr char kVerbTogglePlaylistWindow[] = "TogglePlaylistWindow";
inline constexpr char kVerbAbout[] = "About";

// The verbs, by name (installed by the playlist-window room; until then nothing runs).
struct PlayerVerbLink {
    void (*run)(const char* verb, void* window);
};
const PlayerVerbLink& playerVerbLink();
void setPlayerVerbLink(const PlayerVerbLink* link);  // null restores the stand-in

// What start-up provides (installed by the app room; every stand-in slot does nothing).
struct PlayerAppLink {
    // The copy-data block of a second start, not yet checked beyond its envelope: count
    // texts claimed, size bytes, split with decodeHandOff (base/hand_off.h), which reads
    // only within the size. Valid only during the call.
    void (*receiveHandOff)(uintptr_t count, const void* block, size_t size);
    // The shutdown steps, in the order the destroy handler runs them.
    void (*saveRememberedPlaylist)();  // default.m3u when Rememberpls is 1
    void (*destroyPlaylistWindow)();
    void (*saveSettings)();
    void (*destroyPlaylist)();
    void (*destroyEngine)();
    void (*freeIndicatorTexts)();
    // Timer 666: the tray icon's animation.
    void (*trayTick)();
    // Dialogs of other rooms.
    void (*openUrlDialog)(HWND player);
    void (*optionsDialog)(HWND player);
    // The Scale menu changed the skin's factor: the playlist window follows.
    void (*skinScaleChanged)();
};
const PlayerAppLink& playerAppLink();
void setPlayerAppLink(const PlayerAppLink* link);  // null restores the stand-in

// Menu 111's first popup: loaded once (start-up), shared with the tray icon.
HMENU loadPlayerMenu(HINSTANCE instance);
HMENU playerMenu();
void destroyPlayerMenu();
// The Playlist Editor check mark from the playlist window's visibility.
void refreshPlaylistEditorCheck();
// The Scale submenu's radio mark on the "SkinScale" setting.
void refreshScaleCheck();

// The five media hot keys on the player window (start-up, after the window exists).
void registerHotKeys(HWND window);

// Command ids (-1 for one this table does not know), keys and the context menu.
int handlePlayerCommand(int command, HWND window);
// window: the one Escape and Alt+F4 destroy; none from the playlist window.
void handleKey(HWND window, int vk, int alt, int ctrl, int shift);
void showPlayerMenu(HWND window, POINT screen);

// The add-files dialog owned by the player: 1 when files were chosen (with clearFirst the
// playlist is cleared before they are added).
int addFilesDialog(HWND owner, int clearFirst);

// Destroys the player window now, or once the nested loops running at the moment end.
void destroyPlayerSoon(HWND window);
// Code that runs a modal loop of its own outside the player's window procedure holds
// one of these, so that an end of playback meanwhile waits for it.
struct NestedLoopScope {
    NestedLoopScope();
    ~NestedLoopScope();
    NestedLoopScope(const NestedLoopScope&) = delete;
    NestedLoopScope& operator=(const NestedLoopScope&) = delete;
};

// The window procedure's handlers, in its dispatch list's shape.
LRESULT onMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT onLeftButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT onMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT onLeftButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT onRightButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT onMouseWheel(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT onKeyDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);  // and system keys
LRESULT onCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT onReleaseCapture(HWND window, UINT message, WPARAM wParam, LPARAM lParam);  // cancel mode, capture changed
LRESULT onDropFiles(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT onHotKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT onInitMenuPopup(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT onCopyData(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT onDestroyLater(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT onDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Timers: 666 and the delete wait.
LRESULT onTrayTimer(HWND window);
LRESULT onDeleteTimer(HWND window);
// At create: timer 666.
void startCommandTimers(HWND window);

// The window procedure's depth, counted by the procedure itself: a destroy at the end of
// playback that arrives while the procedure is nested (a menu, dialog, box or drag of
// the player runs its own loop) waits until it has returned.
struct PlayerProcDepth {
    PlayerProcDepth();
    ~PlayerProcDepth();
    PlayerProcDepth(const PlayerProcDepth&) = delete;
    PlayerProcDepth& operator=(const PlayerProcDepth&) = delete;
};
// 1 when the message is an end-of-playback destroy that must wait (the caller returns 0).
int deferDestroyWhileNested(UINT message, WPARAM wParam);

}  // namespace quorbel
