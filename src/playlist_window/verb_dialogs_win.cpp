// The save-playlist dialog and the folder browser of the verbs.
#include "playlist_window/verb_dialogs_win.h"

#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "base/settings.h"

namespace quorbel {
namespace {

// Filter 1 M3U, 2 PLS, 3 M3U8: withPlaylistExtension gives a typed name the filter's extension.
constexpr char kSaveFilters[] =
    "M3U Playlist Files (*.m3u)\0*.m3u\0PLS Playlist files (*.pls)\0*.pls\0M3U8 Playlist Files (*.m3u8)\0*.m3u8\0";
constexpr char kSaveDefaultExtension[] = "m3u";

// The browser opens at the last directory (without the trailing separator it is kept
// with, which the browser does not take except for a drive root).
int CALLBACK startAtLastDirectory(HWND dialog, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

}  // namespace

int chooseSavePlaylistPath(char* path, int capacity, int* filter) {
    if (!path || capacity <= 0) return 0;
    path[0] = 0;
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = kSaveFilters;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = static_cast<DWORD>(capacity < kPathBytes ? capacity : kPathBytes);
    dialog.lpstrInitialDir = settings().Directory[0] ? settings().Directory : nullptr;
    dialog.lpstrDefExt = kSaveDefaultExtension;
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    if (!GetSaveFileNameA(&dialog)) return 0;
    if (filter) *filter = dialog.nFilterIndex == 2 || dialog.nFilterIndex == 3 ? static_cast<int>(dialog.nFilterIndex) : 1;
    return path[0] ? 1 : 0;
}

int chooseFolderToAdd(HWND owner, char* path, int capacity) {
    if (!path || capacity < kPathBytes) return 0;
    path[0] = 0;
    char start[kPathBytes];
    std::snprintf(start, sizeof start, "%s", settings().Directory);
    size_t length = std::strlen(start);
    if (length > 3 && start[length - 1] == '\\') start[length - 1] = 0;

    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    BROWSEINFOA browse{};
    char display[kPathBytes];  // the folder's display name in UTF-8, more than MAX_PATH bytes
    browse.hwndOwner = owner;
    browse.pszDisplayName = display;
    browse.lpszTitle = kFolderDialogTitle;
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
    browse.lpfn = startAtLastDirectory;
    browse.lParam = start[0] ? reinterpret_cast<LPARAM>(start) : 0;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&browse);
    int ok = 0;
    if (chosen) {
        // The ANSI form takes a buffer of MAX_PATH bytes, too few for a UTF-8 path.
        wchar_t wide[MAX_PATH];
        ok = SHGetPathFromIDListW(chosen, wide) && wide[0] &&
                     WideCharToMultiByte(CP_ACP, 0, wide, -1, path, capacity, nullptr, nullptr) > 0
                 ? 1
                 : 0;
        CoTaskMemFree(chosen);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    if (!ok) path[0] = 0;
    return ok;
}

}  // namespace quorbel
