/*
 * Runs three dialogs and carries what the user enters into the settings, the playlist, the skin
 * and the engine. Two are modal: their entry points hold a NestedLoopScope and return after
 * EndDialog. The options dialog is modeless: it fills its controls from settings() and
 * skinSelection(), joins the list behind gHooks and asks the engine for the output names. Its OK
 * writes the controls back in a fixed order and destroys the window, which takes it off that list.
 * File-type registration and shortcuts also work without a dialog and report through gShowMessage.
 * The state sits in unlocked globals, so one thread has to make the calls.
 */
#include "player/dialogs_win.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>
#include <shellapi.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/dialog_dpi_win.h"
#include "base/settings.h"
#include "base/settings_values.h"
#include "base/win_handle.h"
#include "engine/engine.h"
#include "engine/mixer_volume.h"
#include "engine/mixer_win.h"
#include "engine/shell_registration_win.h"
#include "player/player_commands_win.h"
#include "player/player_window_win.h"
#include "player/skin.h"
#include "player/skin_defs.h"
#include "player/skin_list.h"
#include "player/skin_loader.h"
#include "player/skin_scale.h"
#include "playlist/playlist.h"
#include "playlist/playlist_files.h"
#include "resources/resource_ids.h"

namespace quorbel {

namespace {

// ---- shared -------------------------------------------------------------------------

// Each modal loop here holds a NestedLoopScope: an end of playback that destroys the
// player meanwhile waits for it to return.
void standardMessage(HWND owner, const char* text, const char* caption, UINT icon) {
    // The scope must outlive the MessageBoxA call, since the box runs its own message loop and a
    // request to destroy the player can arrive inside it.
    NestedLoopScope nested;
    MessageBoxA(owner, text, caption, MB_OK | icon);
}
// Never null: the setter turns nullptr back into standardMessage, so callers use it without a
// check.
DialogMessageFn gShowMessage = standardMessage;

// Stands in for join and leave until real hooks are installed, so the options dialog can call both
// unconditionally.
void noDialog(HWND) {}
constexpr ModelessDialogHooks kNoHooks = {.join = noDialog, .leave = noDialog};
const ModelessDialogHooks* gHooks = &kNoHooks;

HINSTANCE instance() { return GetModuleHandleA(nullptr); }

// The executable's path; false when it does not fit.
bool exePathA(char (&path)[kPathBytes]) {
    // A path that is too long is cut and the return value then equals the buffer size, so n ==
    // kPathBytes means failure just as 0 does.
    DWORD n = GetModuleFileNameA(nullptr, path, kPathBytes);
    return n > 0 && n < kPathBytes;
}

// ---- about --------------------------------------------------------------------------

constexpr double kStartAngle = 20.0;
constexpr int kStartSpeedHundredths = 10;
// The two wrap angles have nearly the same cosine (cos 5.4 is about 0.63, cos 0.9 about 0.62), so
// jumping from one to the other moves the icon by only a pixel or two. Changing one without the
// other makes the swing visibly jerk.
constexpr double kWrapAbove = 5.4;
constexpr double kWrapTo = 0.9;
constexpr int kIconX = 9;
constexpr int kIconBaseY = 140;
constexpr double kIconSwing = -130.0;
constexpr int kIconSize = 32;
// The up-down control sits mid-range and is put back after every press, so it never
// reaches an end and the upper arrow always reports +1.
constexpr int kSpeedRangeLow = 0;
constexpr int kSpeedRangeHigh = 1000;
// Any value inside the range with room on both sides would do; the number itself is never read as
// a speed.
constexpr int kSpeedRest = 500;

// Lives outside the dialog so that aboutAnimation() can still read it after the box has closed;
// showAboutDialog resets it on each opening.
AboutAnimation gAbout = {kStartAngle, kStartSpeedHundredths};
// The key table lines up in columns of spaces, which only a fixed-pitch font keeps.
UniqueFont gKeyTableFont;
constexpr int kKeyTablePoints = 8;

// Fills the text box from a text resource. A resource that can't be found or loaded gives an empty
// box rather than an error.
void showAboutText(HWND dialog, int textId) {
    HRSRC found = FindResourceA(instance(), MAKEINTRESOURCEA(textId), QUORBEL_TEXT_RESOURCE_TYPE);
    HGLOBAL loaded = found ? LoadResource(instance(), found) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    // The resource has no terminator of its own: its size gives the end.
    std::string text = bytes ? std::string(bytes, SizeofResource(instance(), found)) : std::string();
    // The key table gets the fixed-pitch font; the other texts, and the key table when that font
    // could not be made, use the dialog's own font. FALSE skips a repaint here because setting the
    // text right after causes one.
    HFONT font = textId == IDT_ABOUT_KEYS ? gKeyTableFont.get() : nullptr;
    if (!font) font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    SendDlgItemMessageA(dialog, IDC_ABOUT_TEXT, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetDlgItemTextA(dialog, IDC_ABOUT_TEXT, text.c_str());
}

// The credits are the fallback for any id that is not one of the other two radio buttons.
int aboutTextFor(int radioId) {
    switch (radioId) {
    case IDC_ABOUT_SHOW_KEYS: return IDT_ABOUT_KEYS;
    case IDC_ABOUT_SHOW_HISTORY: return IDT_ABOUT_HISTORY;
    default: return IDT_ABOUT_CREDITS;
    }
}

void aboutInit(HWND dialog) {
    char caption[64];
    std::snprintf(caption, sizeof caption, "About Quorbel %d", kAboutVersion);
    SetWindowTextA(dialog, caption);
    SendDlgItemMessageA(dialog, IDC_ABOUT_SPEED, UDM_SETRANGE32, kSpeedRangeLow, kSpeedRangeHigh);
    SendDlgItemMessageA(dialog, IDC_ABOUT_SPEED, UDM_SETPOS32, 0, kSpeedRest);
    SetTimer(dialog, kAboutTimer, kAboutTimerMs, nullptr);
    HDC screen = GetDC(dialog);
    // A negative height asks for a character height rather than a cell height. Eight points at 96
    // DPI give -MulDiv(8, 96, 72) = -11 pixels. The font has to exist before the user can pick the
    // key table.
    const int height = -MulDiv(kKeyTablePoints, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(dialog, screen);
    gKeyTableFont.reset(CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New"));
    showAboutText(dialog, IDT_ABOUT_CREDITS);
    CheckRadioButton(dialog, IDC_ABOUT_SHOW_CREDITS, IDC_ABOUT_SHOW_HISTORY, IDC_ABOUT_SHOW_CREDITS);
    // The box has no owner window to keep it in front, so it is made topmost and brought to the
    // foreground itself.
    SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(dialog);
}

void aboutTick(HWND dialog) {
    // Since the swing is negative, y is 140 plus 130 times the cosine. At an angle of about 3.14
    // the icon is at its highest, y = 10; at 0.9 or 5.4 it is near its lowest, about y = 220.
    int y = kIconBaseY - static_cast<int>(std::cos(gAbout.angle) * kIconSwing);
    // The swing is laid out in 96-DPI pixels, as the dialog's template is.
    const int dpi = dialogDpi(dialog);
    MoveWindow(GetDlgItem(dialog, IDC_ABOUT_ICON), scaleToDpi(kIconX, dpi), scaleToDpi(y, dpi),
               scaleToDpi(kIconSize, dpi), scaleToDpi(kIconSize, dpi), TRUE);
    // The position is drawn before the angle advances, so the start angle of 20 is shown for one
    // tick (y = 193). With any speed above 0 the next value exceeds 5.4 and wraps to 0.9; from
    // there a speed of 10 adds 0.1 per tick and one swing takes about 45 ticks.
    gAbout.angle += gAbout.speedHundredths / 100.0;
    if (gAbout.angle > kWrapAbove) gAbout.angle = kWrapTo;
}

void aboutSpeedChange(HWND dialog, const NMUPDOWN* change) {
    // A delta of 1 slows the icon by 0.01 per tick. The floor of 0 stands the icon still; below it
    // the angle would run downwards, where aboutTick has no wrap to bring it back.
    gAbout.speedHundredths += change->iDelta == 1 ? -1 : 1;
    if (gAbout.speedHundredths < 0) gAbout.speedHundredths = 0;
    SendDlgItemMessageA(dialog, IDC_ABOUT_SPEED, UDM_SETPOS32, 0, kSpeedRest);
}

void aboutEnd(HWND dialog) {
    // Stops the ticks before the dialog starts to close; WM_DESTROY kills the timer once more for
    // a close that does not come through here, and killing it twice does no harm.
    KillTimer(dialog, kAboutTimer);
    EndDialog(dialog, IDOK);
}

void aboutCommand(HWND dialog, int id, int code) {
    switch (id) {
    case IDC_ABOUT_SHOW_CREDITS:
    case IDC_ABOUT_SHOW_KEYS:
    case IDC_ABOUT_SHOW_HISTORY:
        // Radio buttons also send other notifications, such as focus changes when those are
        // enabled; the text is reloaded for clicks alone.
        if (code == BN_CLICKED) showAboutText(dialog, aboutTextFor(id));
        break;
    case IDC_ABOUT_WEB: ShellExecuteA(dialog, nullptr, kProjectWebPage, nullptr, nullptr, SW_SHOWNORMAL); break;
    case IDOK:
    case IDCANCEL: aboutEnd(dialog); break;
    default: break;
    }
}

INT_PTR CALLBACK aboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (dialogDpiMessage(dialog, message, wParam, lParam)) return TRUE;
    switch (message) {
    case WM_INITDIALOG: aboutInit(dialog); return TRUE;
    case WM_TIMER:
        if (wParam == kAboutTimer) aboutTick(dialog);
        return TRUE;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == IDC_ABOUT_SPEED && header->code == UDN_DELTAPOS) {
            aboutSpeedChange(dialog, reinterpret_cast<const NMUPDOWN*>(lParam));
            // A dialog procedure's return value only says that the message was handled. The answer
            // to the notification itself goes into DWLP_MSGRESULT, where nonzero refuses the
            // position change.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);  // the control keeps its position
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND: aboutCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_CLOSE: aboutEnd(dialog); return TRUE;
    case WM_DESTROY:
        KillTimer(dialog, kAboutTimer);
        // The text box lets go of the font before it is deleted.
        SendDlgItemMessageA(dialog, IDC_ABOUT_TEXT, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
        gKeyTableFont.reset();
        return FALSE;
    default: return FALSE;
    }
}

// ---- open URL -----------------------------------------------------------------------

// addFile takes nothing without a dot; such a text must not cost the user the playlist.
bool acceptableUrl(const char* text) { return text[0] && std::strchr(text, '.'); }

// Replaces the playlist with the typed address and starts it. The text is checked before the list
// is cleared, so an empty field or a text without a dot leaves the list as it was; the dialog
// closes either way.
void openUrl(HWND dialog) {
    char url[kUrlChars] = "";
    GetDlgItemTextA(dialog, IDC_URL_FIELD, url, kUrlChars);
    Playlist* pl = playerWindow().playlist;
    if (pl && acceptableUrl(url)) {
        clearPlaylist(pl);
        // Set after the clearing and directly before the read that it is meant for, as the other
        // callers of readPlaylistFile do.
        pl->readNextInForeground = 1;
        readPlaylistFile(pl, url);
        playWhenLoaded(pl);
    }
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK openUrlProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (dialogDpiMessage(dialog, message, wParam, lParam)) return TRUE;
    switch (message) {
    case WM_INITDIALOG:
        // One less than the buffer, so the terminating NUL fits and GetDlgItemTextA never has to
        // cut the text.
        SendDlgItemMessageA(dialog, IDC_URL_FIELD, EM_LIMITTEXT, kUrlChars - 1, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) openUrl(dialog);
        else if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return TRUE;
    case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
    }
}

// ---- options ------------------------------------------------------------------------

struct CheckRow {
    int id;
    // A pointer to a member, so one row serves both directions: optionsInit reads the setting
    // through it and optionsOk writes it back.
    int Settings::*setting;
};
// A new check box needs its row here and a control with that id in the template, nothing more. The
// settings must be plain ints, and OK stores exactly 0 or 1 in them.
constexpr CheckRow kCheckRows[] = {
    {IDC_OPT_ONTOP, &Settings::Ontop},
    {IDC_OPT_AUTOEXIT, &Settings::Autoexit},
    {IDC_OPT_ROTATE_ICON, &Settings::RotateIcon},
    {IDC_OPT_SCROLL_TITLE, &Settings::Scrolltitle},
    {IDC_OPT_FILE_ONCE, &Settings::Fileonce},
    {IDC_OPT_AUTOPLAY, &Settings::Autoplay},
    {IDC_OPT_MULTIPLE, &Settings::AllowMultipleInstances},
    {IDC_OPT_REMAINING, &Settings::Remaining},
    {IDC_OPT_TASKBAR, &Settings::TaskBar},
    {IDC_OPT_READ_ID3, &Settings::ReadID3tag},
    {IDC_OPT_READ_SELECTED_ID3, &Settings::ReadSelID3tag},
    {IDC_OPT_ID3V2, &Settings::SuportID3v2},
    {IDC_OPT_NATIVE_OGG, &Settings::PreferNativeOGGtags},
    {IDC_OPT_BACKGROUND_ID3, &Settings::BackgroundReadID3},
    {IDC_OPT_TRACK_LENGTHS, &Settings::WorkOutTrackLengths},
    {IDC_OPT_EASYMOVE, &Settings::Easymove},
    {IDC_OPT_REMEMBER_PLAYLIST, &Settings::Rememberpls},
    {IDC_OPT_REMEMBER_LAST, &Settings::rememberLastPlayed},
};

// The order is part of the logic: the position in the combo box is what volumeModeIndex and
// volumeModeOf translate, so a change here has to be made in both of them too.
constexpr const char* kVolumeModeNames[] = {"System MASTER volume", "System WAVE volume", "Internal volume"};
// Pairs of description and pattern, each ended by NUL. The literal's own terminator after the last
// \0 supplies the empty string that ends the list.
constexpr char kSkinFilter[] =
    "Quorbel Skin Initialization Files (*.ini)\0*.ini\0All Files (*.*)\0*.*\0";

// Set by browseSkin so that OK reloads the skin even when the check box ends up as it started, for
// example when one skin file is replaced by another. Reset each time the dialog opens.
int gSkinBrowsed = 0;

// Any mode other than master or wave shows as the internal volume, so the combo box always has a
// valid selection.
int volumeModeIndex(int mode) { return mode == kMixerMaster ? 0 : mode == kMixerWave ? 1 : 2; }
int volumeModeOf(int index) { return index == 0 ? kMixerMaster : index == 1 ? kMixerWave : kMixerInternal; }

void optionsInit(HWND dialog) {
    Settings& s = settings();
    // Any nonzero setting shows as checked, not just 1.
    for (const CheckRow& row : kCheckRows) CheckDlgButton(dialog, row.id, s.*row.setting ? BST_CHECKED : BST_UNCHECKED);
    const SkinSelection& skin = skinSelection();
    CheckDlgButton(dialog, IDC_OPT_USE_SKIN, skin.useDefaultSkin != 1 ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageA(dialog, IDC_OPT_TRACK_DELAY_SPIN, UDM_SETRANGE32, kMinDelayTime, kMaxDelayTime);
    SendDlgItemMessageA(dialog, IDC_OPT_SKIN_COUNT_SPIN, UDM_SETRANGE32, kMinRememberSkins, kMaxRememberSkins);
    SetDlgItemInt(dialog, IDC_OPT_TRACK_DELAY, UINT(s.DelayTime), FALSE);
    SetDlgItemInt(dialog, IDC_OPT_SKIN_COUNT, UINT(s.RememberSkins), FALSE);
    SetDlgItemTextA(dialog, IDC_OPT_SKIN_PATH, skin.skinPath);
    for (const char* name : kVolumeModeNames) SendDlgItemMessageA(dialog, IDC_OPT_VOLUME_MODE, CB_ADDSTRING, 0, LPARAM(name));
    SendDlgItemMessageA(dialog, IDC_OPT_VOLUME_MODE, CB_SETCURSEL, WPARAM(volumeModeIndex(s.Mode)), 0);
    // Remembered before the engine answers, so its names reach this dialog's list.
    playerWindow().optionsDialog = dialog;
    gHooks->join(dialog);
    // Posted, so this returns at once and the output list is still empty for a while; optionsOk
    // allows for a dialog that is closed before the names arrive.
    postToEngine(ENGCMD_LIST_OUTPUTS, 0, 0);
    // Must be cleared here, or a browse that was cancelled in an earlier dialog would make the
    // next OK switch the skin.
    gSkinBrowsed = 0;
}

}  // namespace

// Moves the player on or off the taskbar by toggling the tool-window style. The other style bits
// are read first and kept; a null window is ignored.
void applyTaskbarMode(HWND player, int onTaskbar) {
    if (!player) return;
    LONG_PTR ex = GetWindowLongPtrA(player, GWL_EXSTYLE);
    if (onTaskbar) {
        SetWindowLongPtrA(player, GWL_EXSTYLE, ex & ~LONG_PTR(WS_EX_TOOLWINDOW));
        SetWindowLongPtrA(player, GWL_STYLE, GetWindowLongPtrA(player, GWL_STYLE) | WS_SYSMENU);
    } else {
        // The taskbar notices a tool window only when it is shown again.
        ShowWindow(player, SW_HIDE);
        SetWindowLongPtrA(player, GWL_EXSTYLE, ex | WS_EX_TOOLWINDOW);
        ShowWindow(player, SW_SHOW);
    }
}

// Raises or lowers the player in the topmost band without moving, resizing or activating it. The
// tooltip's owner has to be put back afterwards, or it would no longer follow the player window.
void applyOntop(HWND player, int onTop) {
    if (!player) return;
    // Wine links a window whose owned popup is topmost (the tooltip) in below that popup and
    // leaves it without the topmost style; the tooltip lets go of its owner for the move.
    HWND tip = playerWindow().tooltip;
    if (tip) SetWindowLongPtrA(tip, GWLP_HWNDPARENT, 0);
    SetWindowPos(player, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (tip) SetWindowLongPtrA(tip, GWLP_HWNDPARENT, LONG_PTR(player));
}

namespace {

// Reads an unsigned number; an empty or non-numeric field gives the fallback. The cap keeps the
// conversion to int in range: 3000000000 becomes 1000000 instead of a negative number, and the
// caller's clamp then brings it inside the real limits.
int readNumber(HWND dialog, int id, int fallback) {
    BOOL ok = FALSE;
    UINT value = GetDlgItemInt(dialog, id, &ok, FALSE);
    return ok ? static_cast<int>(value > 1000000u ? 1000000u : value) : fallback;
}

void optionsOk(HWND dialog) {
    Settings& s = settings();
    HWND player = playerWindow().hwnd;
    // Has to be taken before the loop below overwrites the setting, because step 7 acts only on
    // the change from off to on.
    const int fileonceBefore = s.Fileonce;
    // 1
    for (const CheckRow& row : kCheckRows) s.*row.setting = IsDlgButtonChecked(dialog, row.id) == BST_CHECKED;
    syncTitleTimer();  // the title may scroll, or stand, from now on
    // 2
    applyTaskbarMode(player, s.TaskBar);
    // 3: typed numbers outside the arrows' ranges are brought back inside
    s.RememberSkins = clampRememberSkins(readNumber(dialog, IDC_OPT_SKIN_COUNT, s.RememberSkins));
    s.DelayTime = clampDelayTime(readNumber(dialog, IDC_OPT_TRACK_DELAY, s.DelayTime));
    applyOntop(player, s.Ontop);
    // 4
    SkinSelection& skin = skinSelection();
    // The path is stored even when no switch follows, so an edited path alone changes no skin
    // until the next switch.
    GetDlgItemTextA(dialog, IDC_OPT_SKIN_PATH, skin.skinPath, kPathBytes);
    const int useFile = IsDlgButtonChecked(dialog, IDC_OPT_USE_SKIN) == BST_CHECKED;
    if ((useFile && skin.useDefaultSkin == 1) || (!useFile && skin.useDefaultSkin == 0) || gSkinBrowsed) {
        skin.playlistSkinPinned = 1;
        skin.useDefaultSkin = useFile ? 0 : 1;
        skin.nextSkinIsDefault = skin.useDefaultSkin;
        // Sent rather than posted: the switch is finished before the next step runs. The selection
        // above must therefore be complete by now.
        if (player) SendMessageA(player, WM_COMMAND, IDM_SWITCH_SKIN, 0);
    }
    // 5: no selection yet (the names have not arrived) leaves the output alone
    LRESULT output = SendDlgItemMessageA(dialog, IDC_OPT_OUTPUTS, LB_GETCURSEL, 0, 0);
    if (output != LB_ERR && output != s.Outputmode) {
        // The position in the list is the output number. The posted command carries no number, so
        // the setting is stored before it goes out.
        s.Outputmode = static_cast<int>(output);
        postToEngine(ENGCMD_SWITCH_OUTPUT, 0, 0);
    }
    // 6
    LRESULT modeIndex = SendDlgItemMessageA(dialog, IDC_OPT_VOLUME_MODE, CB_GETCURSEL, 0, 0);
    if (modeIndex != CB_ERR && modeIndex != volumeModeIndex(s.Mode)) {
        // The new mode is stored before switchMixerMode, which is given no mode. Without an engine
        // or a mixer just the setting changes.
        s.Mode = volumeModeOf(static_cast<int>(modeIndex));
        EngineHandle* engine = playerWindow().engine;
        SystemMixer* mixer = engine ? engine->mixer : nullptr;
        // The user keeps hearing the volume the slider shows, in the new mode too.
        if (mixer) switchMixerMode(mixer);
        if (player) placeSlider(kVolumeSlider, volumePercent());
    }
    // 7
    if (!fileonceBefore && s.Fileonce && playerWindow().playlist) removeDuplicates(playerWindow().playlist);
    // 8: a modeless dialog ends by destroying its window
    DestroyWindow(dialog);
}

// Lets the user pick a skin file but applies nothing yet: it fills the path field, ticks the box
// and sets gSkinBrowsed, and the skin changes on OK. Cancelling the file dialog leaves all three
// alone.
void browseSkin(HWND dialog) {
    char path[kPathBytes] = "";
    char folder[kPathBytes] = "";
    GetDlgItemTextA(dialog, IDC_OPT_SKIN_PATH, folder, kPathBytes);
    // The dialog opens in the current skin's folder: "C:\skins\a.ini" is cut to "C:\skins".
    // Without a backslash there is no folder to use, and the null pointer below lets the system
    // choose one.
    if (char* slash = std::strrchr(folder, '\\')) *slash = '\0';
    else folder[0] = '\0';
    OPENFILENAMEA open{};
    open.lStructSize = sizeof open;
    open.hwndOwner = dialog;
    open.lpstrFilter = kSkinFilter;
    open.nFilterIndex = 1;
    open.lpstrFile = path;
    open.nMaxFile = kPathBytes;
    open.lpstrInitialDir = folder[0] ? folder : nullptr;
    open.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    {
        NestedLoopScope nested;
        if (!GetOpenFileNameA(&open)) return;
    }
    SetDlgItemTextA(dialog, IDC_OPT_SKIN_PATH, path);
    CheckDlgButton(dialog, IDC_OPT_USE_SKIN, BST_CHECKED);
    gSkinBrowsed = 1;
}

// The last three buttons act at once, so a later Cancel does not undo them.
void optionsCommand(HWND dialog, int id) {
    switch (id) {
    case IDOK: optionsOk(dialog); break;
    case IDCANCEL: DestroyWindow(dialog); break;
    case IDC_OPT_BROWSE_SKIN: browseSkin(dialog); break;
    case IDC_OPT_FLUSH: flushSkinMenuItems(); break;
    case IDC_OPT_REGISTER: registerShellTypes(dialog); break;
    case IDC_OPT_SHORTCUTS: createShortcuts(dialog); break;
    default: break;
    }
}

void optionsDestroy(HWND dialog) {
    // The comparison keeps a dialog from clearing a handle that is not its own. OK, Cancel and the
    // close box all end in WM_DESTROY, so this is the one place that undoes what optionsInit
    // registered.
    if (playerWindow().optionsDialog == dialog) playerWindow().optionsDialog = nullptr;
    gHooks->leave(dialog);
}

INT_PTR CALLBACK optionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (dialogDpiMessage(dialog, message, wParam, lParam)) return TRUE;
    switch (message) {
    case WM_INITDIALOG: optionsInit(dialog); return TRUE;
    case WM_COMMAND: optionsCommand(dialog, LOWORD(wParam)); return TRUE;
    case WM_CLOSE: DestroyWindow(dialog); return TRUE;
    case WM_DESTROY: optionsDestroy(dialog); return FALSE;
    default: return FALSE;
    }
}

// ---- shortcuts ----------------------------------------------------------------------

constexpr int kShortcutFolders[] = {CSIDL_STARTMENU, CSIDL_DESKTOPDIRECTORY};

// Saves folder\Quorbel.lnk pointing at target; paths stay in UTF-16 throughout.
bool saveShortcut(int folderId, const wchar_t* target) {
    wchar_t folder[MAX_PATH] = L"";
    // COM has to be initialised by the caller, which createShortcuts does once for both folders.
    if (FAILED(SHGetFolderPathW(nullptr, folderId, nullptr, SHGFP_TYPE_CURRENT, folder))) return false;
    std::wstring joined = std::wstring(folder) + L"\\" + L"Quorbel.lnk";
    wchar_t path[MAX_PATH];
    DWORD n = ExpandEnvironmentStringsW(joined.c_str(), path, MAX_PATH);
    // The count includes the terminating NUL, so n == MAX_PATH still fits exactly and anything
    // larger means that the buffer was too small.
    if (n == 0 || n > MAX_PATH) return false;
    // The interface ids from the headers' own declarations: the library of every id the
    // system has would bring 58 KB of them into the exe for these two.
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                                reinterpret_cast<void**>(&link)))) {
        return false;
    }
    bool ok = SUCCEEDED(link->SetPath(target)) && SUCCEEDED(link->SetDescription(L""));
    IPersistFile* file = nullptr;
    // On success this adds a second reference to the same object, so both pointers need their own
    // Release. The else branch covers a failed setter as well as a missing interface.
    if (ok && SUCCEEDED(link->QueryInterface(__uuidof(IPersistFile), reinterpret_cast<void**>(&file)))) {
        ok = SUCCEEDED(file->Save(path, TRUE));
        file->Release();
    } else {
        ok = false;
    }
    link->Release();
    return ok;
}

}  // namespace

// ---- entry points -------------------------------------------------------------------

void setDialogMessageFunction(DialogMessageFn show) { gShowMessage = show ? show : standardMessage; }
// The pointer is stored, not the struct, so the caller's table has to stay alive for as long as it
// is installed.
void setModelessDialogHooks(const ModelessDialogHooks* hooks) { gHooks = hooks ? hooks : &kNoHooks; }
const AboutAnimation& aboutAnimation() { return gAbout; }

void showAboutDialog() {
    // Reset before the dialog exists, because its first timer tick already reads the angle.
    gAbout = {kStartAngle, kStartSpeedHundredths};
    NestedLoopScope nested;
    DialogBoxParamA(instance(), MAKEINTRESOURCEA(IDD_ABOUT), nullptr, aboutProc, 0);
}

void showOpenUrlDialog(HWND player) {
    NestedLoopScope nested;
    DialogBoxParamA(instance(), MAKEINTRESOURCEA(IDD_OPEN_URL), player, openUrlProc, 0);
}

HWND showOptionsDialog(HWND player) {
    // IsWindow guards against a remembered handle whose window has gone; in that case a new dialog
    // is made.
    HWND open = playerWindow().optionsDialog;
    if (open && IsWindow(open)) {
        SetForegroundWindow(open);
        BringWindowToTop(open);
        return open;
    }
    // WM_INITDIALOG runs inside this call, so optionsDialog is already set when it returns. No
    // NestedLoopScope is needed, since the caller's own message loop serves the dialog.
    HWND dialog = CreateDialogParamA(instance(), MAKEINTRESOURCEA(IDD_OPTIONS), player, optionsProc, 0);
    if (dialog) ShowWindow(dialog, SW_SHOW);
    return dialog;
}

int registerShellTypes(HWND owner) {
    postToEngine(ENGCMD_REGISTER_TYPES, 0, 0);
    // No command answers, so the dialog runs the same idempotent writes itself to learn
    // whether they went through; the engine's writes repeat the same values.
    const RegistryOps& registry = classesRootRegistry();
    EngineHandle* engine = playerWindow().engine;
    int ok = 1;
    // Without an engine there are no decoders to take extensions from, and that part counts as
    // neither success nor failure. The later steps can turn ok to 0 but never back to 1.
    if (engine && engine->engineState) ok = registerExtensions(registry, engine->engineState->decoders, kDecoderCount);
    char exe[kPathBytes];
    if (!exePathA(exe) || !registerFileTypes(registry, exe)) ok = 0;
    if (ok) gShowMessage(owner, kRegisteredText, kDialogCaption, MB_ICONINFORMATION);
    else gShowMessage(owner, kNotRegisteredText, kDialogCaption, MB_ICONERROR);
    return ok;
}

int createShortcuts(HWND owner) {
    HRESULT com = CoInitialize(nullptr);
    int ok = 1;
    wchar_t target[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, target, MAX_PATH);
    // A cut path would make a link that points nowhere, so nothing is written then.
    if (n == 0 || n >= MAX_PATH) {
        ok = 0;
    } else {
        // A folder that fails is skipped; the other is still written.
        for (int folder : kShortcutFolders) {
            if (!saveShortcut(folder, target)) ok = 0;
        }
    }
    // S_FALSE, meaning COM was already initialised on this thread, counts as success and needs its
    // own CoUninitialize. A failure such as a different threading mode must not be balanced, or it
    // would undo someone else's initialisation.
    if (SUCCEEDED(com)) CoUninitialize();
    if (ok) gShowMessage(owner, kShortcutsText, kDialogCaption, MB_ICONINFORMATION);
    else gShowMessage(owner, kNoShortcutsText, kDialogCaption, MB_ICONERROR);
    return ok;
}

}  // namespace quorbel
