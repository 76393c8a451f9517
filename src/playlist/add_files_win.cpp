// Folder scans and drops. Paths that would not fit the platform's path limit are skipped:
// nothing could open them, and the limit also ends the descent into looping links.
#include <windows.h>
// after windows.h, which it builds on
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/text_codepage.h"
#include "base/wide_text_win.h"
#include "base/win_handle.h"
#include "playlist/add_files.h"
#include "playlist/playlist_files.h"

namespace quorbel {

namespace {

// Turns folders and drops into sorted calls of readPlaylistFile. addFolder lists one folder
// completely, then loads its files and calls itself for the subfolders. addDroppedFiles copies the
// dropped names, releases the drop, and sends folders to addFolder and the rest straight to
// readPlaylistFile inside one view update. After a drop with Shuffle on, the worker is asked to
// reshuffle, and if it declines the order is reshuffled here.
void messageBoxError(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
}

FolderErrorBox errorBox = messageBoxError;

bool lessNoCase(const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) < 0;
}

}  // namespace

void setFolderErrorBox(FolderErrorBox box) {
    errorBox = box ? box : messageBoxError;
}

int listFolderEntries(const std::string& folder, std::vector<std::string>* files, std::vector<std::string>* folders) {
    std::string path = folder;
    std::string pattern = path == "\\" ? "\\*.*" : path + "\\*.*";
    if (path != "\\") path += '\\';
    // The wide form: the ANSI one holds a name in MAX_PATH bytes, too few for UTF-8.
    WIN32_FIND_DATAW found;
    HANDLE first = pathChars(pattern.data(), pattern.size()) < MAX_PATH ? FindFirstFileW(wideText(pattern.c_str()).c_str(), &found)
                                                                         : INVALID_HANDLE_VALUE;
    if (first == INVALID_HANDLE_VALUE) return 0;
    UniqueFind scan(first);
    do {
        if (found.cFileName[0] == L'.') continue;
        std::string full = path + narrowText(found.cFileName);
        if (pathChars(full.data(), full.size()) >= MAX_PATH) continue;
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? folders : files)->push_back(std::move(full));
    } while (FindNextFileW(scan.get(), &found));
    scan.reset();
    std::sort(files->begin(), files->end(), lessNoCase);
    std::sort(folders->begin(), folders->end(), lessNoCase);
    return 1;
}

void showFolderError(const char* text, const char* caption) { errorBox(text, caption); }

namespace {

// The scan on this thread, when no worker takes it.
void addFolderHere(Playlist* pl, std::string path) {
    if (path.size() > 1 && path.back() == '\\') path.pop_back();
    std::vector<std::string> files, folders;
    if (!listFolderEntries(path, &files, &folders)) {
        errorBox(kScanFailedText, (path == "\\" ? path : path + "\\").c_str());
        return;
    }
    for (const std::string& f : files) readPlaylistFile(pl, f.c_str());
    for (const std::string& f : folders) addFolderHere(pl, f);
}

}  // namespace

void addFolder(Playlist* pl, const char* folderPath) {
    std::string path = folderPath ? folderPath : "";
    if (path.size() > 1 && path.back() == '\\') path.pop_back();
    // Unreadable attributes count as a folder here; the scan reports it.
    DWORD attributes = path.empty() ? 0 : GetFileAttributesA(path.c_str());
    if (path.empty() || (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))) {
        errorBox(kNotValidDirectoryText, path.c_str());
        return;
    }
    // A large tree takes a while to list: the worker scans it, and its records arrive in
    // batches in the order a scan here would have added them.
    auto* job = new LoadJob{};
    job->kind = kLoadFolder;
    job->path = path;
    if (queueLoad(pl, job)) return;
    delete job;
    addFolderHere(pl, path);
}

void addDroppedFiles(Playlist* pl, void* dropHandle) {
    auto drop = static_cast<HDROP>(dropHandle);
    std::vector<std::string> paths;
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[kPathBytes];
        if (DragQueryFileA(drop, i, path, kPathBytes)) paths.emplace_back(path);
    }
    DragFinish(drop);
    std::sort(paths.begin(), paths.end(), lessNoCase);
    pl->view->beginUpdate(pl->view->view);
    for (const std::string& p : paths) {
        DWORD attributes = GetFileAttributesA(p.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            addFolder(pl, p.c_str());
            Settings& s = settings();
            std::snprintf(s.Directory, sizeof s.Directory, "%s", p.c_str());
        } else {
            readPlaylistFile(pl, p.c_str());
        }
    }
    pl->view->endUpdate(pl->view->view);
    // Without a worker every dropped track is in the list already.
    if (settings().Shuffle && !pl->worker->queueShuffle(pl->worker->worker)) reshuffle(pl, 1);
}

}  // namespace quorbel
