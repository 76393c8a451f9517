// The player window's commands: what the mouse, the keys, the hot keys, the context menu,
// dropped files and a second start's hand-off do, and the steps of shutdown.
#include "player/player_commands_win.h"

#include <cderr.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "base/settings.h"
#include "base/text_codepage.h"
#include "base/settings_values.h"
#include "base/trace.h"
#include "base/url.h"
#include "engine/mixer_volume.h"
#include "player/advance.h"
#include "player/open_selection.h"
#include "player/player_window_win.h"
#include "player/skin.h"
#include "player/skin_loader.h"
#include "player/skin_menu_win.h"
#include "player/tray_icon_win.h"
#include "playlist/add_files.h"
#include "playlist/playlist_files.h"
#include "playlist/playlist_win.h"
#include "resources/resource_ids.h"

namespace quorbel {
namespace {

// --- links --------------------------------------------------------------------------------

void noVerb(const char*, void*) {}
// The default table makes a verb do nothing until start-up installs the real one, so runVerb needs
// no null check.
constexpr PlayerVerbLink kNoVerbs{.run = noVerb};
PlayerVerbLink gVerbs = kNoVerbs;

void noHandOff(uintptr_t, const void*, size_t) {}
void noStep() {}
void noDialog(HWND) {}
constexpr PlayerAppLink kNoApp{
    .receiveHandOff = noHandOff,
    .saveRememberedPlaylist = noStep,
    .destroyPlaylistWindow = noStep,
    .saveSettings = noStep,
    .destroyPlaylist = noStep,
    .destroyEngine = noStep,
    .freeIndicatorTexts = noStep,
    .trayTick = noStep,
    .openUrlDialog = noDialog,
    .optionsDialog = noDialog,
    .skinScaleChanged = noStep,
};
// A copy, not a pointer, so the caller's table may go away after installation. Its entries are
// called without a check, so none that this module uses may be null.
PlayerAppLink gApp = kNoApp;

void runVerb(const char* name, HWND window = nullptr) { gVerbs.run(name, window); }

// --- state of this module -----------------------------------------------------------------

HMENU gMenuResource = nullptr;  // menu 111; its first popup is the context menu
// A popup inside gMenuResource, not a menu of its own: destroying the resource destroys it too.
HMENU gMenu = nullptr;

// A click that opens the context menu counts 1 for the procedure and 2 for the menu's loop; a
// message that arrives in that loop is handled at 3. Destroying the window is held back while the
// count shows an outer level.
int gDepth = 0;  // the window procedure's nesting plus the open NestedLoopScopes
// Remembers a destroy request made at a deeper level until leaveLevel brings the count back to 0.
// Several requests become one message.
bool gDestroyWanted = false;

// Shift+Delete: the file waits until the engine has closed it.
struct PendingDelete {
    // Used as an identity: finishDelete compares it with the list before anything follows it,
    // since the record may be gone by then.
    TrackRecord* record = nullptr;
    // A copy of its own, because the file can still be waiting for deletion after its record has
    // left the playlist.
    char path[kPathBytes] = "";
    int triesLeft = 0;
};
PendingDelete gDelete;

// Read afresh on each call, because shutdown sets it to null and that can happen between two steps
// of a handler that runs a nested loop.
Playlist* playlist() { return playerWindow().playlist; }

void leaveLevel() {
    // The flag matters only when the outermost level ends. The posted message then enters the
    // procedure at depth 1, which deferDestroyWhileNested lets through to onDestroyLater.
    if (--gDepth == 0 && gDestroyWanted) {
        gDestroyWanted = false;
        // Posted, not done here: the handler that opened the loop is still running.
        if (HWND w = playerWindow().hwnd) PostMessageA(w, kDestroyLaterMessage, 0, 0);
    }
}

// --- geometry -----------------------------------------------------------------------------

const SkinElement& element(int i) { return playerSkin().elements[i]; }

// Both edges are included: an element at x = 10 with width 20 is hit from 10 to 30. Two elements
// that touch therefore share a column, and a click there hits both.
bool onElement(const SkinElement& e, int x, int y) {
    return x >= e.x && x <= e.x + e.width && y >= e.y && y <= e.y + e.height;
}

// The time display's whole width: eight cells.
bool inTimeArea(int x, int y) {
    // The skin gives the size of a single digit cell, so the width is multiplied and the height is
    // not.
    const SkinElement& t = element(kTimeText);
    return x >= t.x && x <= t.x + 8 * t.width && y >= t.y && y <= t.y + t.height;
}

void drawPressed(int button) {
    playerWindow().pressedButton = button;
    const SkinElement& e = element(button);
    // The pressed look is taken from the same coordinates in the down bitmap as it is drawn to, so
    // that bitmap has to be laid out like the main one.
    drawImage(playerSkin().downBitmap.get(), e.x, e.y, e.width, e.height, e.x, e.y);
}

// --- volume -------------------------------------------------------------------------------

void setVolume(int percent) {
    // Clamped before anything uses it, so the stored value, the slider and the engine agree.
    // Callers may pass values past either end, as the wheel does.
    percent = clampVolume(percent);
    volumePercent() = percent;
    placeSlider(kVolumeSlider, percent);
    setPlayerVolume(percent);
}

// --- buttons ------------------------------------------------------------------------------

// Runs button i's action; false when the window is gone afterwards.
bool runButton(HWND window, int button) {
    // The position in the table is the button's number, so its order must follow the skin's button
    // order. The minimise and exit buttons are dealt with before the table is read; a 0 would be
    // answered with kCommandNotHandled.
    static constexpr int kButtonCommands[kSkinButtonCount] = {
        IDM_PLAY, IDM_STOP, IDM_PAUSE,  IDM_EJECT,           IDM_REPEAT, IDM_SHUFFLE, IDM_EQUALISER,
        IDM_NEXT, IDM_PREVIOUS, IDM_TOGGLE_PLAYLIST, 0, IDM_SWITCH_SKIN, 0,
    };
    if (button == kMinimizeButton) {
        minimiseOrHidePlayer(window);
    } else if (button == kExitButton) {
        DestroyWindow(window);
    } else {
        handlePlayerCommand(kButtonCommands[button], window);
    }
    // An action may destroy the window directly or through the command it runs, so the caller has
    // to stop using the handle when this is false.
    return IsWindow(window) != 0;
}

// --- Shift+Delete -------------------------------------------------------------------------

bool isListed(const Playlist* pl, const TrackRecord* record) {
    // Compares addresses and reads just the list's own records, so a record that has already left
    // the list is never followed.
    for (const TrackRecord* r = pl->head; r; r = r->next)
        if (r == record) return true;
    return false;
}

void finishDelete(HWND window, bool deleted) {
    // Ends the wait in both outcomes: the timer stops and the pending entry is emptied before the
    // list is touched. With deleted false the track stays where it is.
    KillTimer(window, kDeleteTimerId);
    Playlist* pl = playlist();
    TrackRecord* record = gDelete.record;
    gDelete = PendingDelete{};
    if (!deleted || !pl) return;
    // The record may have gone meanwhile (cleared, removed): only a record still in the
    // list or still active is touched; a detached active one leaves by itself.
    if (record == pl->active || isListed(pl, record)) removeTrack(pl, record);
}

// The engine still holds the file open when the stop is posted, and a file held open
// cannot be deleted: delete it once the engine has let go, within a bound, and keep the
// track in the list when that never happens.
void deleteActiveFile() {
    Playlist* pl = playlist();
    HWND window = playerWindow().hwnd;
    // Playback stops before any check, so Shift+Delete on a stream or with nothing active still
    // stops it, and deletes nothing.
    runVerb(kVerbStop);
    if (!pl || !pl->active || !window || !pl->active->path || isUrl(pl->active->path)) return;
    // Only one file can wait at a time. A second Shift+Delete gives up on the first, whose file
    // and track both stay.
    if (gDelete.record) finishDelete(window, false);
    gDelete.record = pl->active;
    std::snprintf(gDelete.path, sizeof gDelete.path, "%s", pl->active->path);
    // The wait is bounded by this count times the timer period. SetTimer with the same id replaces
    // a running timer, so the period starts afresh.
    gDelete.triesLeft = kDeleteTries;
    SetTimer(window, kDeleteTimerId, kDeleteTimerMs, nullptr);
}

// --- the add-files dialog ----------------------------------------------------------------

constexpr char kOpenFilters[] =
    "All Supported files\0*.mp1;*.mp2;*.mp3;*.m3u;*.pls;*.wav;*.ogg;*.oga\0"
    "MPEG audio files (*.mp1;*.mp2;*.mp3)\0*.mp1;*.mp2;*.mp3\0"
    "Vorbis files (*.ogg;*.oga)\0*.ogg;*.oga\0"
    "Playlist files (*.m3u;*.pls)\0*.m3u;*.pls\0"
    "WAV files (*.wav)\0*.wav\0"
    "All Files (*.*)\0*.*\0";
constexpr char kSelectionTooLongText[] =
    "Too many files were selected at once, and none were added.\n"
    "Please choose fewer files, or add their folder with \"Add directory\" (D).";

void addChosenPath(void* context, const char* path) {
    auto* pl = static_cast<Playlist*>(context);
    // Set again for each path, because this runs once per chosen file.
    pl->readNextInForeground = 1;
    readPlaylistFile(pl, path);
}

// --- menus --------------------------------------------------------------------------------

void runMenuChoice(HWND window, int id) {
    // Translates the menu's own ids into commands, verbs or dialogs. An id that belongs to none of
    // them goes to handlePlayerCommand, and if that does not know it either, it is tried as a skin
    // from the skin menu.
    switch (id) {
    case 0: return;  // dismissed
    case IDM_OPEN: handlePlayerCommand(IDM_EJECT, window); break;
    case IDM_OPEN_URL: gApp.openUrlDialog(window); break;
    case IDM_PLAYLIST_EDITOR: handlePlayerCommand(IDM_TOGGLE_PLAYLIST, window); break;
    case IDM_OPTIONS: gApp.optionsDialog(window); break;
    case IDM_ABOUT: runVerb(kVerbAbout); break;
    case IDM_EXIT: DestroyWindow(window); return;
    case IDM_ADD: addFilesDialog(window, 0); break;
    default:
        if (handlePlayerCommand(id, window) == kCommandNotHandled && chooseSkinMenuItem(id)) applySkinChange(window);
        break;
    }
    // The choice may have closed the player, and drawing needs a living window.
    if (IsWindow(window)) drawButtons();
}

}  // namespace

// --- links --------------------------------------------------------------------------------

const PlayerVerbLink& playerVerbLink() { return gVerbs; }
// Passing nullptr puts the do-nothing table back.
void setPlayerVerbLink(const PlayerVerbLink* link) { gVerbs = link ? *link : kNoVerbs; }
const PlayerAppLink& playerAppLink() { return gApp; }
void setPlayerAppLink(const PlayerAppLink* link) { gApp = link ? *link : kNoApp; }

// --- nesting ------------------------------------------------------------------------------

NestedLoopScope::NestedLoopScope() { ++gDepth; }
NestedLoopScope::~NestedLoopScope() { leaveLevel(); }
PlayerProcDepth::PlayerProcDepth() { ++gDepth; }
PlayerProcDepth::~PlayerProcDepth() { leaveLevel(); }

// For the window procedure: 1 means that the message is swallowed and the destroy will follow
// later, 0 that it should be handled as usual. Destroying inside a nested loop would leave its
// callers running on a dead window and a freed playlist.
int deferDestroyWhileNested(UINT message, WPARAM wParam) {
    const bool destroyNote = (message == ENGNOTE_ECHO && wParam == kExitEcho) || message == kDestroyLaterMessage;
    if (!destroyNote || gDepth <= 1) return 0;  // 1: this very message
    if (!gDestroyWanted) traceLine("player destroy waits for a nested loop");
    gDestroyWanted = true;
    return 1;
}

void destroyPlayerSoon(HWND window) {
    if (!window) return;
    // Inside a handler or a modal loop the request is just noted, and leaveLevel posts it when the
    // last level ends. At depth 0 nothing is running and the window can go at once.
    if (gDepth > 0) {
        gDestroyWanted = true;
        return;
    }
    DestroyWindow(window);
}

// --- menu 111 -----------------------------------------------------------------------------

HMENU loadPlayerMenu(HINSTANCE instance) {
    // A second call returns the menu already loaded; if loading failed, the next call tries again.
    if (gMenu) return gMenu;
    gMenuResource = LoadMenuA(instance, MAKEINTRESOURCEA(IDR_PLAYER_MENU));
    gMenu = gMenuResource ? GetSubMenu(gMenuResource, 0) : nullptr;
    // The skin submenu is found by its position, so inserting an item before it in the menu
    // resource means changing kPlayerMenuSkinPosition.
    if (gMenu) attachSkinMenu(GetSubMenu(gMenu, kPlayerMenuSkinPosition));
    refreshPlaylistEditorCheck();
    refreshScaleCheck();
    return gMenu;
}

HMENU playerMenu() { return gMenu; }

void destroyPlayerMenu() {
    if (!gMenuResource) return;
    // The skin menu module is detached first, so that it does not keep the handle of a submenu
    // that DestroyMenu frees along with its parent.
    attachSkinMenu(nullptr);
    DestroyMenu(gMenuResource);
    gMenuResource = gMenu = nullptr;
}

void refreshPlaylistEditorCheck() {
    if (gMenu)
        CheckMenuItem(gMenu, IDM_PLAYLIST_EDITOR,
                      MF_BYCOMMAND | (settings().ShowPlaylist ? MF_CHECKED : MF_UNCHECKED));
}

void refreshScaleCheck() {
    // A value outside 1 to kMaxSkinScale counts as 0, the automatic choice. The id is found by
    // adding the scale to IDM_SCALE_AUTO, so the four ids must be consecutive: scale 2 marks
    // IDM_SCALE_2.
    const int scale = settings().SkinScale >= 1 && settings().SkinScale <= kMaxSkinScale ? settings().SkinScale : 0;
    if (gMenu) CheckMenuRadioItem(gMenu, IDM_SCALE_AUTO, IDM_SCALE_3, UINT(IDM_SCALE_AUTO + scale), MF_BYCOMMAND);
}

void showPlayerMenu(HWND window, POINT screen) {
    if (!gMenu) return;
    // A menu opened from the tray stays open when the user clicks elsewhere unless its owner is in
    // the foreground.
    SetForegroundWindow(window);
    refreshPlaylistEditorCheck();
    refreshScaleCheck();
    int id = 0;
    {
        NestedLoopScope loop;
        // TPM_RETURNCMD hands back the chosen id instead of sending WM_COMMAND, and 0 when the
        // menu is dismissed. The choice runs after the scope has ended, so the menu's own loop no
        // longer counts towards the depth.
        id = static_cast<int>(TrackPopupMenu(gMenu, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, window, nullptr));
    }
    runMenuChoice(window, id);
    // Lets the menu close properly when it was opened from the tray.
    if (IsWindow(window)) PostMessageA(window, WM_NULL, 0, 0);
}

// --- hot keys -----------------------------------------------------------------------------

void registerHotKeys(HWND window) {
    // A key that another program holds already fails to register and simply sends nothing here.
    // The ids must run without a gap from kHotKeyNext to kHotKeyPause, because onDestroy releases
    // them in one loop.
    RegisterHotKey(window, kHotKeyNext, 0, VK_MEDIA_NEXT_TRACK);
    RegisterHotKey(window, kHotKeyPrevious, 0, VK_MEDIA_PREV_TRACK);
    RegisterHotKey(window, kHotKeyStop, 0, VK_MEDIA_STOP);
    RegisterHotKey(window, kHotKeyPlayPause, 0, VK_MEDIA_PLAY_PAUSE);
    RegisterHotKey(window, kHotKeyPause, 0, VK_PAUSE);
}

// --- commands -----------------------------------------------------------------------------

int handlePlayerCommand(int command, HWND window) {
    // The one place where buttons, menus and posted commands meet. It returns 0 for a known
    // command even when its action had no effect, and kCommandNotHandled otherwise, which
    // runMenuChoice uses to try the skin menu.
    switch (command) {
    case IDM_REPEAT: runVerb(kVerbToggleRepeat); break;
    case IDM_SHUFFLE: runVerb(kVerbToggleShuffle); break;
    case IDM_PLAY: runVerb(kVerbPlay); break;
    case IDM_STOP: runVerb(kVerbStop); break;
    case IDM_PAUSE: runVerb(kVerbPause); break;
    case IDM_EJECT: runVerb(kVerbOpenFile); break;
    case IDM_NEXT: runVerb(kVerbNextTrack); break;
    case IDM_PREVIOUS: runVerb(kVerbPrevTrack); break;
    case IDM_VOLUME_UP: runVerb(kVerbVolumeUp); break;
    case IDM_VOLUME_DOWN: runVerb(kVerbVolumeDown); break;
    case IDM_SKIP_FORWARDS: runVerb(kVerbSkipForwards); break;
    case IDM_SKIP_BACKWARDS: runVerb(kVerbSkipBackwards); break;
    case IDM_ABOUT_BOX: runVerb(kVerbAbout); break;
    case IDM_TOGGLE_PLAYLIST:
        runVerb(kVerbTogglePlaylistWindow);
        // The check mark is set after the verb has run, because it shows the setting as the verb
        // left it.
        refreshPlaylistEditorCheck();
        break;
    case IDM_OUTLINE_ELEMENTS: outlineElements(); break;
    case IDM_SWITCH_SKIN:
        switchPlayerSkin();
        applySkinChange(window);
        break;
    case IDM_EQUALISER: runVerb(kVerbToggleEqualiser); break;
    case IDM_DESTROY_PLAYER: DestroyWindow(window); break;
    case IDM_SCALE_AUTO:
    case IDM_SCALE_1:
    case IDM_SCALE_2:
    case IDM_SCALE_3: {
        // The reverse of the sum in refreshScaleCheck: IDM_SCALE_AUTO gives 0 and IDM_SCALE_3
        // gives 3.
        settings().SkinScale = command - IDM_SCALE_AUTO;
        refreshScaleCheck();
        RECT at{};
        // The window keeps its present top left corner while its size changes. Without a window
        // the setting is still stored and the hook still told.
        if (window && GetWindowRect(window, &at)) rescalePlayer(window, playerWindow().dpi, at.left, at.top);
        gApp.skinScaleChanged();
        break;
    }
    default: return kCommandNotHandled;
    }
    return 0;
}

void handleKey(HWND window, int vk, int alt, int ctrl, int shift) {
    // Takes the modifier states as arguments instead of reading the keyboard itself. Letters
    // arrive as upper-case key codes, so 'M' matches the key with or without Shift.
    switch (vk) {
    case VK_TAB: case '0': case 'M': setVolume(0); break;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        // Digits set tens of percent: '7' gives 70. Full volume has no digit, since '0' silences.
        setVolume(10 * (vk - '0'));
        break;
    case VK_RETURN: case 'X': case VK_NUMPAD5: runVerb(kVerbPlay); break;
    case VK_PAUSE: case 'C': case VK_NUMPAD0: runVerb(kVerbPause); break;
    case 'V': case VK_DECIMAL: runVerb(kVerbStop); break;
    case VK_ESCAPE:
        if (window) DestroyWindow(window);
        break;
    case VK_LEFT: runVerb(ctrl ? kVerbPrevTrack : kVerbSkipBackwards); break;
    case 'Z': case VK_NUMPAD4: runVerb(kVerbPrevTrack); break;
    case VK_RIGHT: runVerb(ctrl ? kVerbNextTrack : kVerbSkipForwards); break;
    case 'B': case VK_NUMPAD6: runVerb(kVerbNextTrack); break;
    case VK_UP: case VK_NUMPAD8: case VK_ADD:
        // With Alt held the key is left unused; the volume moves only on the plain key.
        if (!alt) runVerb(kVerbVolumeUp);
        break;
    case VK_DOWN: case VK_NUMPAD2: case VK_SUBTRACT:
        if (!alt) runVerb(kVerbVolumeDown);
        break;
    case VK_DELETE:
        // Without Shift the key does nothing here, so a slip cannot delete a file from the disk.
        if (shift) deleteActiveFile();
        break;
    case 'A': addFilesDialog(playerWindow().hwnd, 0); break;
    case 'D': runVerb(kVerbAddDirectory); break;
    case 'E': case 'Q': runVerb(kVerbToggleEqualiser); break;
    case 'H': runVerb(kVerbPlaylistShuffle); break;
    case 'L': case 'O': runVerb(kVerbOpenFile); break;
    case 'P': handlePlayerCommand(IDM_TOGGLE_PLAYLIST, playerWindow().hwnd); break;
    case 'R': runVerb(kVerbToggleRepeat); break;
    case 'S': runVerb(kVerbToggleShuffle); break;
    case VK_F1: runVerb(kVerbAbout); break;
    case VK_F4:
        // Alt is tested before Ctrl, so Alt+Ctrl+F4 closes the player.
        if (alt) {
            if (window) DestroyWindow(window);
        } else if (ctrl) {
            handlePlayerCommand(IDM_TOGGLE_PLAYLIST, playerWindow().hwnd);
        }
        break;
    default: break;
    }
}

// Returns 1 when the dialog was confirmed, even if every path was skipped as too long, and 0 when
// it was cancelled, failed or no playlist exists.
int addFilesDialog(HWND owner, int clearFirst) {
    Playlist* pl = playlist();
    if (!pl) return 0;
    // Heap: 52000 characters do not belong on the stack of a window procedure.
    std::unique_ptr<char[]> buffer(new char[kOpenBufferChars + 2]());
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = kOpenFilters;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.get();
    // The dialog is told of two characters fewer than the zeroed buffer holds, so the list of
    // names ends in NULs that it cannot overwrite. forEachChosenFile gets the full size and finds
    // that end.
    dialog.nMaxFile = kOpenBufferChars;
    dialog.lpstrInitialDir = settings().Directory[0] ? settings().Directory : nullptr;
    dialog.Flags = OFN_ALLOWMULTISELECT | OFN_ENABLESIZING | OFN_EXPLORER | OFN_FILEMUSTEXIST |
                   OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    BOOL chosen = FALSE;
    {
        NestedLoopScope loop;
        chosen = GetOpenFileNameA(&dialog);
        // The dialog gives up as if cancelled when the names do not fit: say so rather than
        // drop the user's choice without a word.
        if (!chosen && CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
            MessageBoxA(owner, kSelectionTooLongText, kPlayerWindowTitle, MB_OK | MB_ICONWARNING);
    }
    // The dialog's loop handles messages, and the playlist may have gone in the meantime; the
    // pointer read before it is not used again.
    if (!chosen || !playlist()) return 0;
    pl = playlist();
    // Clearing waits until the files are chosen, so a cancelled dialog costs the user nothing.
    if (clearFirst) clearPlaylist(pl);
    char lastDirectory[kPathBytes] = "";
    // The view is told of the whole batch, so beginUpdate and endUpdate must stay paired around it
    // with no return in between.
    pl->view->beginUpdate(pl->view->view);
    forEachChosenFile(buffer.get(), kOpenBufferChars + 2, dialog.nFileOffset, addChosenPath, pl, lastDirectory);
    pl->view->endUpdate(pl->view->view);
    // An empty folder means that it did not fit the path limit; the folder remembered before is
    // kept then.
    if (lastDirectory[0]) copyTextCut(settings().Directory, kPathBytes, lastDirectory);
    return 1;
}

// --- the window procedure's handlers -----------------------------------------------------

void startCommandTimers(HWND window) {
    SetTimer(window, kTrayTimer, kTrayTimerMs, nullptr);
}

LRESULT onMove(HWND window, UINT, WPARAM, LPARAM) {
    RECT r;
    if (GetWindowRect(window, &r)) {
        // Kept current on each move, because the settings are written during shutdown.
        settings().WindowX = r.left;
        settings().WindowY = r.top;
    }
    return 0;
}

LRESULT onLeftButtonDown(HWND window, UINT, WPARAM, LPARAM lParam) {
    const POINT p = toSkinPoint(lParam);
    const int x = p.x, y = p.y;
    // With the capture the button-up arrives even when the mouse is let go outside the window, and
    // the pressed look can be undone.
    SetCapture(window);
    for (int b = 0; b < kSkinButtonCount; ++b) {
        // The press just draws the button; its action runs on release. The first button in table
        // order wins here when two overlap.
        if (onElement(element(b), x, y)) {
            drawPressed(b);
            return 0;
        }
    }
    const bool inTime = inTimeArea(x, y);
    // A result of 0 means that the point was on a slider, which the call has then already moved.
    // Such a point, like one in the time display, must not drag the window in Easymove.
    const bool onSlider = trackSliders(x, y) == 0;
    if (onElement(element(kMoveArea), x, y) || (settings().Easymove == 1 && !inTime && !onSlider)) {
        // The system's move loop takes the mouse for itself, so the capture from above has to be
        // released first.
        ReleaseCapture();
        // The move command with the caption hit code follows the held button, on Windows
        // and under Wine alike; the bare move command (0xF011) never moves under Wine.
        SendMessageA(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    }
    return 0;
}

LRESULT onMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Equality, not a bit test: sliders follow the mouse with the left button alone, not together
    // with another button, Shift or Ctrl.
    if ((wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL)) == MK_LBUTTON)
        trackSliders(toSkinPoint(lParam).x, toSkinPoint(lParam).y);
    if (HWND tip = playerWindow().tooltip) {
        MSG relay{window, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
        DWORD pos = GetMessagePos();
        // The cast to short keeps the sign: on a monitor left of the main one the low word may be
        // 0xFFF6, which is -10 and not 65526.
        relay.pt = POINT{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
        SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
    }
    return 0;
}

LRESULT onLeftButtonUp(HWND window, UINT, WPARAM, LPARAM lParam) {
    const POINT p = toSkinPoint(lParam);
    const int x = p.x, y = p.y;
    // The pressed state is cleared before the actions run, since an action may open a loop or
    // destroy the window and not come back to this point in good time.
    playerWindow().pressedButton = -1;
    ReleaseCapture();
    playerDisplay().volumeDragging = 0;
    // Every button under the point runs, press or no press.
    for (int b = 0; b < kSkinButtonCount; ++b)
        if (onElement(element(b), x, y) && !runButton(window, b)) return 0;
    if (inTimeArea(x, y)) {
        // A click on the time display switches between elapsed and remaining time, and just the
        // time is redrawn.
        settings().Remaining = settings().Remaining ? 0 : 1;
        drawTime();
    } else {
        drawButtons();
    }
    return 0;
}

LRESULT onRightButtonDown(HWND window, UINT, WPARAM, LPARAM) {
    POINT at;
    // Screen coordinates, which the popup menu needs; the message itself carries client
    // coordinates.
    GetCursorPos(&at);
    showPlayerMenu(window, at);
    return 0;
}

LRESULT onMouseWheel(HWND, UINT, WPARAM wParam, LPARAM) {
    // Only the direction counts: one message is five percent, whether the delta is 120 or 240.
    // setVolume stops it at the ends.
    const short delta = GET_WHEEL_DELTA_WPARAM(wParam);
    if (delta > 0) setVolume(volumePercent() + 5);
    else if (delta < 0) setVolume(volumePercent() - 5);
    return 0;
}

LRESULT onKeyDown(HWND window, UINT, WPARAM wParam, LPARAM) {
    // A negative key state means that the key is down; the low bit, which holds the toggle state,
    // does not matter here.
    handleKey(window, static_cast<int>(wParam), GetKeyState(VK_MENU) < 0, GetKeyState(VK_CONTROL) < 0,
              GetKeyState(VK_SHIFT) < 0);
    return 0;
}

LRESULT onCommand(HWND window, UINT, WPARAM wParam, LPARAM) {
    handlePlayerCommand(LOWORD(wParam), window);
    // Commands such as IDM_DESTROY_PLAYER end the window, so it is checked before drawing.
    if (IsWindow(window)) drawButtons();
    return 0;
}

LRESULT onReleaseCapture(HWND window, UINT, WPARAM, LPARAM) {
    playerWindow().pressedButton = -1;
    // Leaves the capture alone when another window has it.
    if (GetCapture() == window) ReleaseCapture();
    return 0;
}

LRESULT onDropFiles(HWND, UINT, WPARAM wParam, LPARAM) {
    auto drop = reinterpret_cast<HDROP>(wParam);
    Playlist* pl = playlist();
    if (!pl) {
        // The system allocated the drop for this window, so it has to be freed even when there is
        // no playlist to take the files.
        DragFinish(drop);
        return 0;
    }
    pl->readNextInForeground = 1;
    // With Ctrl held the files are added to the list and playback is left alone; without it they
    // replace the list and start playing.
    if (GetKeyState(VK_CONTROL) < 0) {
        addDroppedFiles(pl, drop);
    } else {
        clearPlaylist(pl);
        playback().playState = STATE_STOPPED;
        addDroppedFiles(pl, drop);
        if ((pl = playlist())) playWhenLoaded(pl);  // a dropped folder's first track first
    }
    refreshPlaylistEditorCheck();
    return 0;
}

LRESULT onHotKey(HWND window, UINT, WPARAM wParam, LPARAM) {
    switch (static_cast<int>(wParam)) {
    case kHotKeyNext: runVerb(kVerbNextTrack, window); break;
    case kHotKeyPrevious: runVerb(kVerbPrevTrack, window); break;
    case kHotKeyPlayPause:
    case kHotKeyPause:
        // The two keys work as a toggle: while playing they pause the engine directly, and in any
        // other state they run the play verb.
        if (playback().playState == STATE_PLAYING) postToEngine(ENGCMD_PAUSE, 0, 0);
        else runVerb(kVerbPlay, window);
        break;
    case kHotKeyStop: runVerb(kVerbStop, window); break;
    default: break;
    }
    refreshPlaylistEditorCheck();
    return 0;
}

LRESULT onInitMenuPopup(HWND, UINT, WPARAM, LPARAM) {
    // The state may have changed since the menu was last shown, so the marks are renewed just
    // before it opens.
    refreshPlaylistEditorCheck();
    refreshScaleCheck();
    return 0;
}

LRESULT onCopyData(HWND, UINT, WPARAM, LPARAM lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // Any process may send this: a block without bytes is no command line.
    if (!data || !data->lpData || data->cbData == 0) return FALSE;
    // The block belongs to the sender and is valid only until this handler returns, so a receiver
    // that needs it later has to copy it.
    gApp.receiveHandOff(static_cast<uintptr_t>(data->dwData), data->lpData, data->cbData);
    return TRUE;
}

LRESULT onDestroyLater(HWND window, UINT, WPARAM, LPARAM) {
    DestroyWindow(window);
    return 0;
}

LRESULT onTrayTimer(HWND) {
    gApp.trayTick();
    return 0;
}

LRESULT onDeleteTimer(HWND window) {
    // A timer message can still be in the queue after the wait has ended; it finds no record and
    // is dropped.
    if (!gDelete.record) {
        KillTimer(window, kDeleteTimerId);
        return 0;
    }
    if (DeleteFileA(gDelete.path)) {
        finishDelete(window, true);
        return 0;
    }
    // Gone already is gone; anything else after the bound keeps the track listed.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) finishDelete(window, true);
    else if (--gDelete.triesLeft <= 0) finishDelete(window, false);
    return 0;
}

LRESULT onDestroy(HWND window, UINT, WPARAM, LPARAM) {
    // Shutdown in a fixed order. The hook and the timers go first, so nothing calls back into
    // state that is being taken apart.
    setEngineStopHook(nullptr);
    KillTimer(window, kTrayTimer);
    KillTimer(window, kDeleteTimerId);
    KillTimer(window, kDelayTimer);
    // A deletion still waiting is dropped, so its file stays on the disk.
    gDelete = PendingDelete{};
    for (int id = kHotKeyNext; id <= kHotKeyPause; ++id) UnregisterHotKey(window, id);
    // The list is saved while the playlist still exists; the settings follow once the playlist
    // window is closed, and the playlist and the engine are destroyed after that.
    gApp.saveRememberedPlaylist();
    gApp.destroyPlaylistWindow();
    gApp.saveSettings();
    gApp.destroyPlaylist();
    // Nulled directly after the destruction, so that a handler still running further up sees no
    // playlist instead of a freed one; the engine pointer below gets the same treatment.
    playerWindow().playlist = nullptr;
    gApp.destroyEngine();
    playerWindow().engine = nullptr;
    gApp.freeIndicatorTexts();
    // Last, because it ends the message loop, and the steps above have to be complete by then.
    PostQuitMessage(0);
    return 0;
}

}  // namespace quorbel
