// Quick find's dialog: opening at the last place, the choice kept in the settings, a
// search on every change of the text or the choice, and the focus back in the list.
#include "playlist_window/quick_find_win.h"

#include <string>

#include "base/dialog_dpi_win.h"
#include "base/modeless_dialogs_win.h"
#include "base/settings.h"
#include "player/player_window_win.h"
#include "playlist_window/playlist_rows.h"
#include "playlist_window/playlist_window_win.h"
#include "resources/resource_ids.h"

namespace quorbel {
namespace {

struct QuickFindState {
    HWND dialog = nullptr;
    bool placeKnown = false;  // for this run only
    POINT place{};
};
QuickFindState gFind;

int radioOf(int lookIn) {
    switch (lookIn) {
        case kFindArtists: return IDC_FIND_ARTISTS;
        case kFindAlbums: return IDC_FIND_ALBUMS;
        default: return IDC_FIND_TITLES;
    }
}

// The whole text, however long (a paste has no limit a buffer would know).
std::string fieldText(HWND dialog) {
    HWND edit = GetDlgItem(dialog, IDC_FIND_TEXT);
    std::string text;
    if (!edit) return text;
    const int length = GetWindowTextLengthA(edit);
    if (length <= 0) return text;
    text.resize(static_cast<std::size_t>(length) + 1);
    const int got = GetWindowTextA(edit, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

void onInit(HWND dialog) {
    CheckRadioButton(dialog, IDC_FIND_TITLES, IDC_FIND_ARTISTS, radioOf(settings().QuickFindSearchTerm));
    if (gFind.placeKnown)
        SetWindowPos(dialog, nullptr, gFind.place.x, gFind.place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void onPlaced(HWND dialog, const WINDOWPOS* pos) {
    if (pos->flags & SWP_NOMOVE || IsIconic(dialog)) return;
    gFind.place = POINT{pos->x, pos->y};
    gFind.placeKnown = true;
}

void onCommand(HWND dialog, int id, int code) {
    switch (id) {
        case IDC_FIND_TEXT:
            if (code == EN_CHANGE) runQuickFind();
            return;
        case IDC_FIND_TITLES:
        case IDC_FIND_ALBUMS:
        case IDC_FIND_ARTISTS:
            if (code != BN_CLICKED) return;
            settings().QuickFindSearchTerm = id == IDC_FIND_TITLES ? kFindTitles
                                             : id == IDC_FIND_ARTISTS ? kFindArtists
                                                                      : kFindAlbums;
            CheckRadioButton(dialog, IDC_FIND_TITLES, IDC_FIND_ARTISTS, id);
            runQuickFind();
            return;
        case IDOK:
        case IDCANCEL: closeQuickFind(); return;
        default: return;
    }
}

void onGone(HWND dialog) {
    if (gFind.dialog != dialog) return;
    gFind.dialog = nullptr;
    leaveModelessDialogs(dialog);
}

INT_PTR CALLBACK quickFindProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (dialogDpiMessage(dialog, message, wParam, lParam)) return TRUE;
    switch (message) {
        case WM_INITDIALOG: onInit(dialog); return TRUE;
        case WM_WINDOWPOSCHANGED: onPlaced(dialog, reinterpret_cast<const WINDOWPOS*>(lParam)); return FALSE;
        case WM_COMMAND: onCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_CLOSE: closeQuickFind(); return TRUE;
        case WM_DESTROY: onGone(dialog); return FALSE;
        default: return FALSE;
    }
}

}  // namespace

HWND quickFindWindow() { return gFind.dialog; }

void toggleQuickFind() {
    if (gFind.dialog) {
        closeQuickFind();
        return;
    }
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_QUICK_FIND), playerWindow().hwnd,
                                     quickFindProc, 0);
    if (!dialog) return;
    gFind.dialog = dialog;
    // The main loop offers its messages to every open modeless dialog: Tab, Enter,
    // Escape and the mnemonics work here even while the options dialog is open too.
    joinModelessDialogs(dialog);
    ShowWindow(dialog, SW_SHOW);
}

void closeQuickFind() {
    HWND dialog = gFind.dialog;
    if (!dialog) return;
    DestroyWindow(dialog);  // WM_DESTROY forgets it
    onGone(dialog);
    ListView* lv = playlistView();
    if (lv && lv->hwnd) SetFocus(lv->hwnd);
}

void runQuickFind() {
    ListView* lv = playlistView();
    if (!gFind.dialog || !lv) return;
    runQuickFindOver(lv, playlistWindowPlaylist(), fieldText(gFind.dialog).c_str(), settings().QuickFindSearchTerm);
}

}  // namespace quorbel
