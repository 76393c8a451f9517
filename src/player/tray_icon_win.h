// The player's icon in the notification area: a disc that spins while a track plays,
// the track in its tip, and clicks that show, hide or restore the player, open its menu,
// or pause and resume.
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include "base/win_handle.h"

namespace quorbel {

inline constexpr UINT kTrayIconId = 4567;
inline constexpr int kTrayFrames = 10;
inline constexpr int kTrayFrameSize = 16;  // the size drawn for 100 %; 20, 24 and 32 too
inline constexpr char kFirstTrayTip[] = "QuorbelPlayer";
inline constexpr int kTrayTipMax = 127;

struct TrayIcon {
    HWND window = nullptr;
    // One icon per frame, made once: the shell keeps its own copy of whichever it is given.
    UniqueIcon icons[kTrayFrames];
    int size = kTrayFrameSize;  // the square the frames are drawn at: what the shell asks for
    int frameIndex = 0;
    bool added = false;   // the shell holds our icon now
    char tip[kTrayTipMax * 4 + 1] = "";  // 127 characters in UTF-8
};

// The drawn size for the small-icon size the shell asks for: the largest of 16, 20, 24
// and 32 that is not larger (16 for anything smaller).
int trayArtSize(int asked);

// Makes the frames' icons from the bitmaps drawn at the size the shell asks for and adds
// frame 0 with the first tip.
TrayIcon* createTrayIcon(HWND window);
// Removes the icon and frees the bitmaps and the record.
void destroyTrayIcon(TrayIcon* tray);
// Timer 666: the next frame while playing, the same while paused, frame 0 otherwise.
void rotateTrayIcon(TrayIcon* tray);
// The tip, cut to 127 characters; the shell is told only when it differs from the last.
void setTrayTip(TrayIcon* tray, const char* text);
// The shell announced a new notification area ("TaskbarCreated"): add the icon again.
void readdTrayIcon(TrayIcon* tray);
// Whether the shell shows our icon, so that hiding the player leaves a way back.
bool trayIconShown(const TrayIcon* tray);

// The one program-wide icon (start-up creates it), or none.
TrayIcon* programTrayIcon();
void setProgramTrayIcon(TrayIcon* tray);

// The callback message's mouse events (lParam): left up shows, hides or restores the
// player; right up opens its menu; middle up pauses or resumes.
LRESULT onTrayCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Tests: every add and modify goes through here first (with the frame index and tip);
// null restores the shell's own call.
using TrayShellCall = BOOL (*)(DWORD message, NOTIFYICONDATAA* data, int frameIndex);
void setTrayShellCall(TrayShellCall call);

// The minimise button and the tray's left click: hide the player in tray mode while the
// icon is shown, minimise it otherwise.
void minimiseOrHidePlayer(HWND window);

// The shell's "TaskbarCreated" message: its notification area is new and holds no icon.
UINT taskbarCreatedMessage();

// "Fully visible": the clip box of the window's DC is a simple or complex region equal
// to its client rectangle (a window without a shape has a simple one).
bool playerFullyVisible(HWND window);

}  // namespace quorbel
