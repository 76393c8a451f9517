// The skinned player window: its class "Quorbel", the window, its own device context and
// one memory context, the tooltips, the window procedure's dispatch list, the drawing of
// every display and the handling of the engine's notifications.
//
// Threads: user-interface thread only. Start-up calls, in its order: registerPlayerClass,
// createPlayerWindow, preparePlayerDrawing (once the DC may be used; the engine and the
// playlist are set in playerWindow() then), applyPlayerShape, createPlayerTooltips.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/trace.h"
#include "base/win_handle.h"
#include "engine/engine.h"
#include "player/player_state.h"
#include "resources/resource_ids.h"  // IDM_OUTLINE_ELEMENTS and the other commands
#include "playlist/playlist.h"

namespace quorbel {

inline constexpr char kPlayerClassName[] = "Quorbel";
inline constexpr char kPlayerWindowTitle[] = "Quorbel";
inline constexpr char kNoTrackTitle[] = "Quorbel";  // the title while no track is active
inline constexpr DWORD kPlayerStyle = WS_POPUP | WS_CLIPSIBLINGS;
inline constexpr DWORD kPlayerExStyle = WS_EX_TOOLWINDOW | WS_EX_ACCEPTFILES;

// Timers of the player window.
inline constexpr UINT_PTR kTitleTimer = 51;
inline constexpr UINT kTitleTimerMs = 50;
inline constexpr UINT_PTR kDelayTimer = 56;
inline constexpr UINT_PTR kTrayTimer = 666;

inline constexpr int kOutputListId = 1026;  // the options dialog's list of outputs
inline constexpr int kTrayTipChars = 128;   // a tray tip keeps 127 characters

// The window and what it draws with (one per process).
struct PlayerWindow {
    HWND hwnd = nullptr;     // playerHwnd: recorded at the first message (non-client create)
    HDC dc = nullptr;        // the class's own context; it lives as long as the window
    UniqueDc memoryDc;       // selects the skin's bitmaps as copy sources
    UniquePalette palette;   // halftone, selected while painting and building the strip
    HWND tooltip = nullptr;  // owned by the window, destroyed with it
    UniqueFont tooltipFont;  // the status font at the window's DPI
    UniqueBitmap titleStrip;
    EngineHandle* engine = nullptr;  // none until start-up created it
    Playlist* playlist = nullptr;
    // The options dialog's window while it is open; the engine's output names go to its
    // list. Set and cleared by the dialog.
    HWND optionsDialog = nullptr;
    // The monitor's DPI and the factor every skin pixel is drawn at (n x n device pixels);
    // hit tests and sliders work in skin pixels, so the engine sees what it sees at 1.
    int dpi = 96;
    int scale = 1;
    // The button held down (-1: none): any repaint meanwhile, a rescale's too, shows it
    // pressed again.
    int pressedButton = -1;
    // Cells the bit-rate and frequency displays drew last, so fewer are erased at once.
    int bitrateCells = 0;
    int frequencyCells = 0;
};
PlayerWindow& playerWindow();

// Step 14: the class (own DC, arrow cursor, no icon, no background brush) and the
// halftone palette; installs the window's PlayerWindowLink. 0 when registration fails.
int registerPlayerClass(HINSTANCE instance);
// Step 15: the hidden window at (x, y), as large as upBitmap.
HWND createPlayerWindow(HINSTANCE instance, int x, int y);
// Step 20: the window's own DC and the memory DC; builds the title strip; installs
// killDelayTimer as the playlist's stop hook.
int preparePlayerDrawing(HWND window);
// Cancels a pending delayed advance (timer 56).
void killDelayTimer();
// Told when the active track could not be played (a PlayFailure) or played after such a
// failure (0): start-up shows the reason in the playlist window's status line.
void setPlayResultHook(void (*shown)(int failure));
// Step 21 and every skin change: size and shape from upBitmap and its key colour.
void applyPlayerShape(HWND window);
// Step 31: the tooltip control and its 13 tools.
HWND createPlayerTooltips(HWND window);

// One line per message, each calling an on-handler; every message is first offered to
// handleEngineNotification.
LRESULT CALLBACK playerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using PlayerMessageHandler = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
struct PlayerMessage {
    UINT message;
    PlayerMessageHandler handle;
};

// The engine's notifications (0x8101-0x8107) and the mixer's control change; 1 when the
// message was one of them.
int handleEngineNotification(EngineHandle* engine, UINT message, WPARAM wParam, LPARAM lParam);

// The factor for the window's DPI and the "SkinScale" setting; the scaled copies of the
// skin's bitmaps are made here, once per skin load and change of factor. Falls back to 1
// when the copies cannot be made (a huge skin at a large factor).
void choosePlayerScale();
// The window at a new DPI (a move to another monitor, a changed setting): the scaled
// copies, its size with its top-left at (x, y), shape, tooltips and a repaint.
void rescalePlayer(HWND window, int dpi, int x, int y);
// The face's copy at the factor in use (nullptr at 1 or when it cannot be made).
HBITMAP scaledFace();
// The tooltips in the system's status font at the window's DPI.
void updateTooltipFont();
// A device point of the client area in skin pixels.
POINT toSkinPoint(LPARAM clientPoint);

// Makes the window follow a newly loaded skin: title timer, size and shape, the engine's
// position range, a full repaint, the tooltips.
void applySkinChange(HWND window);
// Starts or stops the title timer as the setting, the title and the window's state ask;
// true when it runs.
bool syncTitleTimer();

// Drawing, straight to the window's own DC. Copies are clipped to their source bitmap.
// Each source bitmap stays selected in a memory DC of its own between copies, since a
// selection costs more than the copy; releaseDrawingSources lets go of all of them.
void releaseDrawingSources();
void drawImage(HBITMAP bitmap, int x, int y, int w, int h, int srcX, int srcY);
void paintPlayer(const RECT& invalid);
void drawButtons();
void placeSlider(int element, int value);
void drawSlider(int element, int pixel);
void placePositionSlider();  // at bufferFill while a stream buffers, else scaledPosition
int trackSliders(int px, int py);  // 0 when some slider's box held the point
void buildTitleStrip();
// The system font of a title the skin's font cannot draw, for glyphs `height` pixels high.
UniqueFont titleSystemFont(int height);
void drawTitle();
void tickTitle();  // timer 51: drawTitle, then the scroll advances
void drawTime();
void drawTrackNumber();
void drawBitrate();
void drawFrequency();
void updateTooltips(int update);
void sendEqualiser();
void outlineElements();  // IDM_OUTLINE_ELEMENTS
// The player's volume v: shown, kept, and given to the mixer or the engine.
void setPlayerVolume(int percent);

// 1-based position of the active track in list order; 0 with none, 1 for a detached one.
int currentTrackNumber();
// The title shown: the active track's, empty when it has none, "Quorbel" with no track.
const char* currentTitle();

// Posts a command to the engine (nothing while there is none).
int postToEngine(std::uint32_t command, std::uintptr_t wParam, std::intptr_t lParam);

// The PlaylistView slots of the player's title display.
void playerTitleChanged(void* view, const TrackRecord* active);
void playerRedraw(void* view);  // a switch changed: repaint the whole window

// Where buildTitleStrip hands the tray tip; nothing until the tray icon installs one.
using TrayTipFn = void (*)(const char* tip);
void setTrayTipHook(TrayTipFn hook);  // nullptr restores the do-nothing one

}  // namespace quorbel
