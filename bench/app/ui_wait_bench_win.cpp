// What a big list costs the user, on quorbel.exe as it ships, whole processes under Wine:
//  - private memory once 0, 10 000 and 100 000 remembered tracks are in (the tracks are the
//    benchmark folder's 10 000 tagged files, listed again and again: real tags and lengths);
//  - for each start: when the window is mapped, when it first shows the player as an empty
//    list's start paints it, and when a right click made at that moment is answered (its
//    menu is up);
//  - the longest time the user-interface thread kept a message waiting, from the start until
//    the list is full, and while a running player takes in the 10 000-file folder handed to
//    it by a second start.
// Private memory is the Linux process's own (Private_Clean + Private_Dirty of its smaps):
// what Wine's calls report for another process is empty. The click goes in by SendInput,
// into the input queue, where it waits behind posted messages as a user's click would.
// A probe thread sends the player window an empty message every millisecond or two; a sent
// message is taken between any two messages the thread handles, so its wait is how long
// the thread was busy with one.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_files_win.h"

namespace {

constexpr char kPlayerClass[] = "Quorbel";
constexpr char kMenuClass[] = "#32768";
constexpr DWORD kWaitMs = 30000;
constexpr double kFillLimitMs = 180000;
constexpr int kFolderFiles = 10000;

double nowMs() {
    static LARGE_INTEGER f = [] {
        LARGE_INTEGER v;
        QueryPerformanceFrequency(&v);
        return v;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

HANDLE launch(const std::string& commandLine, const char* folder) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &si, &pi)) return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

HWND findOwnWindow(const char* cls, DWORD process) {
    for (HWND w = FindWindowA(cls, nullptr); w; w = FindWindowExA(nullptr, w, cls, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == process && IsWindowVisible(w)) return w;
    }
    return nullptr;
}

std::string readWhole(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
    CloseHandle(f);
    return text;
}

bool containsNoCase(std::string text, std::string part) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : part) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text.find(part) != std::string::npos;
}

// The Linux process whose command line names the program (Wine shows the Windows path).
std::string gUnixProc;
bool findUnixProcess(const std::string& exe) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA("Z:\\proc\\*", &found);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool got = false;
    do {
        if (found.cFileName[0] < '0' || found.cFileName[0] > '9') continue;
        const std::string dir = std::string("Z:\\proc\\") + found.cFileName;
        std::string line = readWhole(dir + "\\cmdline");
        for (char& c : line)
            if (!c) c = ' ';
        if (containsNoCase(line, exe)) {
            gUnixProc = dir;
            got = true;
        }
    } while (!got && FindNextFileA(h, &found));
    FindClose(h);
    return got;
}

size_t privateBytes(HANDLE) {
    const std::string text = readWhole(gUnixProc + "\\smaps_rollup");
    size_t kib = 0;
    for (const char* key : {"Private_Clean:", "Private_Dirty:"}) {
        const size_t at = text.find(key);
        if (at != std::string::npos) kib += std::strtoull(text.c_str() + at + std::strlen(key), nullptr, 10);
    }
    return kib * 1024;
}

// The window's pixels as the screen shows them, top-down BGRA.
std::vector<uint32_t> grab(HWND w, int* width, int* height) {
    RECT r{};
    GetWindowRect(w, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    std::vector<uint32_t> pixels;
    if (*width <= 0 || *height <= 0) return pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = *width;
    bi.bmiHeader.biHeight = -*height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, *width, *height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    pixels.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(*width) * size_t(*height));
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

double sameShare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    size_t same = 0;
    for (size_t i = 0; i < a.size(); ++i) same += a[i] == b[i];
    return double(same) / double(a.size());
}

// --- the probe ----------------------------------------------------------------------------

struct Probe {
    HWND target = nullptr;
    std::atomic<int> running{0};
    std::atomic<int> reset{0};
    double longest = 0;  // since the last reset
    double longestAt = 0;
    HANDLE thread = nullptr;
};

DWORD WINAPI probeMain(void* p) {
    auto* probe = static_cast<Probe*>(p);
    while (probe->running.load()) {
        if (probe->reset.exchange(0)) probe->longest = 0;
        const double t = nowMs();
        DWORD_PTR result = 0;
        SendMessageTimeoutA(probe->target, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
        const double waited = nowMs() - t;
        if (waited > probe->longest) {
            probe->longest = waited;
            probe->longestAt = t;
        }
        Sleep(1);
    }
    return 0;
}

void startProbe(Probe* probe, HWND target) {
    probe->target = target;
    probe->longest = 0;
    probe->running = 1;
    probe->thread = CreateThread(nullptr, 0, probeMain, probe, 0, nullptr);
}

double stopProbe(Probe* probe) {
    probe->running = 0;
    if (probe->thread) {
        WaitForSingleObject(probe->thread, INFINITE);
        CloseHandle(probe->thread);
        probe->thread = nullptr;
    }
    return probe->longest;
}

// The list is in when the private memory has not moved for this long.
double waitUntilSettled(HANDLE process, double start, size_t* bytes) {
    size_t last = privateBytes(process);
    double since = nowMs();
    while (nowMs() - start < kFillLimitMs) {
        Sleep(100);
        const size_t now = privateBytes(process);
        if (now > last + 65536 || now + 65536 < last) {
            last = now;
            since = nowMs();
        } else if (nowMs() - since >= 3000) {
            break;
        }
    }
    *bytes = last;
    return since - start;
}

// A right click on the player, and the time until its menu is up.
double clickUntilMenu(HWND player, DWORD process) {
    RECT r{};
    GetWindowRect(player, &r);
    // A point of the player that no other window covers (the playlist window may).
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    for (int gy = 1; gy < 8; ++gy)
        for (int gx = 1; gx < 8; ++gx) {
            POINT p{r.left + (r.right - r.left) * gx / 8, r.top + (r.bottom - r.top) * gy / 8};
            if (GetAncestor(WindowFromPoint(p), GA_ROOT) == player) {
                x = p.x;
                y = p.y;
                gy = gx = 8;
            }
        }
    const int sw = GetSystemMetrics(SM_CXSCREEN) - 1, sh = GetSystemMetrics(SM_CYSCREEN) - 1;
    INPUT in[3]{};
    in[0].type = in[1].type = in[2].type = INPUT_MOUSE;
    in[0].mi.dx = x * 65535 / sw;
    in[0].mi.dy = y * 65535 / sh;
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    const double t = nowMs();
    if (SendInput(3, in, sizeof(INPUT)) != 3) return -1;
    while (nowMs() - t < kWaitMs) {
        if (HWND menu = findOwnWindow(kMenuClass, process)) {
            const double answered = nowMs() - t;
            PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
            return answered;
        }
        Sleep(1);
    }
    return -1;
}

struct Start {
    double mapped = -1, painted = -1, clickAt = -1, click = -1, filled = -1, longest = -1;
    size_t bytes = 0;
};

std::string gDir;
std::string gExe;
std::vector<uint32_t> gReference;

void writeText(const std::string& path, const std::string& text) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD wrote = 0;
    if (f != INVALID_HANDLE_VALUE) {
        WriteFile(f, text.data(), DWORD(text.size()), &wrote, nullptr);
        CloseHandle(f);
    }
}

// The remembered list: the folder's files over and over, `count` lines.
void writeList(int count, const std::vector<std::string>& files) {
    std::string text;
    text.reserve(size_t(count) * 80);
    for (int i = 0; i < count; ++i) text += files[size_t(i) % files.size()] + "\r\n";
    writeText(gDir + "\\default.m3u", text);
}

// One start with the remembered list as written; the player is left running for `then`.
Start startOnce(bool takeReference, void (*then)(HANDLE, HWND, DWORD) = nullptr) {
    Start s;
    const double t0 = nowMs();
    HANDLE p = launch(quoted(gExe), gDir.c_str());
    if (!p) return s;
    const DWORD id = GetProcessId(p);

    HWND w = nullptr;
    while (!w && nowMs() - t0 < kWaitMs) {
        w = findOwnWindow(kPlayerClass, id);
        if (!w) Sleep(1);
    }
    if (w) {
        s.mapped = nowMs() - t0;
        Probe probe;
        startProbe(&probe, w);
        if (takeReference) {
            Sleep(2000);
            int width = 0, height = 0;
            gReference = grab(w, &width, &height);
            s.painted = s.mapped;
        } else {
            while (nowMs() - t0 < kWaitMs) {
                int width = 0, height = 0;
                if (sameShare(grab(w, &width, &height), gReference) >= 0.9) {
                    s.painted = nowMs() - t0;
                    break;
                }
                Sleep(2);
            }
        }
        s.clickAt = nowMs() - t0;
        s.click = clickUntilMenu(w, id);
        gUnixProc.clear();
        findUnixProcess("ui-wait\\quorbel.exe");
        s.filled = waitUntilSettled(p, t0, &s.bytes);
        s.longest = stopProbe(&probe);
        if (then) then(p, w, id);
        PostMessageA(w, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(p, kWaitMs) != WAIT_OBJECT_0) TerminateProcess(p, 1);
    CloseHandle(p);
    return s;
}

// The running player is handed the folder by a second start, which replaces its list.
double gFolderLongest = -1, gFolderFilled = -1;
size_t gFolderBytes = 0;
std::string gFolder;
void handFolder(HANDLE player, HWND w, DWORD) {
    Probe probe;
    startProbe(&probe, w);
    const double t0 = nowMs();
    HANDLE second = launch(quoted(gExe) + " " + quoted(gFolder), gDir.c_str());
    if (second) {
        WaitForSingleObject(second, kWaitMs);
        CloseHandle(second);
    }
    gFolderFilled = waitUntilSettled(player, t0, &gFolderBytes);
    gFolderLongest = stopProbe(&probe);
}

void collect(const std::string& folder, std::vector<std::string>* files) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    std::vector<std::string> subfolders;
    do {
        if (found.cFileName[0] == '.') continue;
        const std::string full = folder + "\\" + found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            subfolders.push_back(full);
        else
            files->push_back(full);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(subfolders.begin(), subfolders.end());
    for (const std::string& s : subfolders) collect(s, files);
}

void report(const char* what, const Start& s) {
    std::printf("%s: window mapped %.0f ms, painted %.0f ms, right click made at %.0f ms answered after %.0f ms; "
                "list in after %.1f s; longest wait of a sent message %.1f ms; private memory %.1f MiB\n",
                what, s.mapped, s.painted, s.clickAt, s.click, s.filled / 1000, s.longest,
                double(s.bytes) / 1048576.0);
}

}  // namespace

// An argument names another quorbel.exe to measure instead of the build's own.
int main(int argc, char** argv) {
    using quorbel::bench::buildFolder;
    const std::string top = buildFolder();
    gDir = top + "\\bench\\ui-wait";
    CreateDirectoryA((top + "\\bench").c_str(), nullptr);
    CreateDirectoryA(gDir.c_str(), nullptr);
    gExe = gDir + "\\quorbel.exe";
    const std::string source = argc > 1 ? argv[1] : top + "\\win\\quorbel.exe";
    if (!CopyFileA(source.c_str(), gExe.c_str(), FALSE)) {
        std::printf("cannot copy quorbel.exe\n");
        return 1;
    }
    gFolder = top + "\\fixtures\\playlist-bench\\files";
    std::vector<std::string> files;
    collect(gFolder, &files);
    if (files.size() != size_t(kFolderFiles)) {
        std::printf("missing the %d files of %s: run ./quorbel.sh test once to make the fixtures\n", kFolderFiles,
                    gFolder.c_str());
        return 1;
    }
    // The same track may be listed again; the playlist window shown, as a user keeps it,
    // below the player and clear of the corner where Wine's tray window sits.
    writeText(gDir + "\\quorbel.ini",
              "[Misc]\r\nFileonce=0\r\nShowPlaylist=1\r\nAutoplay=0\r\n"
              "[WindowPos]\r\nWindowX=400\r\nWindowY=200\r\nPlaylistX=100\r\nPlaylistY=450\r\n"
              "PlaylistW=800\r\nPlaylistH=500\r\n");

    writeList(0, files);
    const Start empty = startOnce(true);
    report("empty list", empty);
    for (int count : {10000, 100000}) {
        writeList(count, files);
        char what[64];
        std::snprintf(what, sizeof what, "%d remembered tracks", count);
        report(what, startOnce(false));
    }
    // Bytes a track: the step from 10 000 to 100 000 over its 90 000 tracks is printed by the
    // figures above; the folder is handed to a player that starts with an empty list.
    writeList(0, files);
    const Start host = startOnce(false, handFolder);
    (void)host;
    std::printf("%d-file folder handed to a running player: list in after %.1f s; longest wait of a sent "
                "message %.1f ms; private memory then %.1f MiB\n",
                kFolderFiles, gFolderFilled / 1000, gFolderLongest, double(gFolderBytes) / 1048576.0);
    return 0;
}
