// quorbel.exe from process start until its window is mapped, beside a minimal program that
// shows one window (this program, started with --minimal), median of 20 runs each, taken
// in turns; then the hand-off round trip: a second start with a file until it has exited
// and the first has asked its engine to open that file (seen in the first's test trace).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_files_win.h"

namespace {

constexpr int kRuns = 20;
constexpr char kMinimalClass[] = "QuorbelBenchMinimal";
constexpr char kPlayerClass[] = "Quorbel";
constexpr DWORD kWaitMs = 30000;
// Hand-offs less than a second apart (and the first within a second of start-up) append
// and play nothing: each round waits this long first, outside the timed part.
constexpr DWORD kHandOffGapMs = 1200;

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

LRESULT CALLBACK minimalProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

int runMinimal() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = minimalProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kMinimalClass;
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(WS_EX_TOOLWINDOW, kMinimalClass, "minimal", WS_POPUP, 100, 100, 200, 100, nullptr,
                             nullptr, wc.hInstance, nullptr);
    ShowWindow(w, SW_SHOWNORMAL);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}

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

HWND waitForWindow(const char* cls, double start, double* at) {
    while (nowMs() - start < kWaitMs) {
        HWND w = FindWindowA(cls, nullptr);
        if (w && IsWindowVisible(w)) {
            *at = nowMs() - start;
            return w;
        }
        Sleep(1);
    }
    return nullptr;
}

// Milliseconds until the program's window is mapped, or a negative value on failure; the
// program is closed again before this returns.
double timeToWindow(const std::string& commandLine, const char* folder, const char* cls) {
    const double start = nowMs();
    HANDLE p = launch(commandLine, folder);
    if (!p) return -1;
    double at = -1;
    HWND w = waitForWindow(cls, start, &at);
    if (w) PostMessageA(w, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(p, kWaitMs) != WAIT_OBJECT_0) TerminateProcess(p, 1);
    CloseHandle(p);
    return w ? at : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : (v[v.size() / 2] + v[(v.size() - 1) / 2]) / 2;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

size_t fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a) ? a.nFileSizeLow : 0;
}

// Whether the trace gained an engine open after byte `from`.
bool traceOpenedSince(const std::string& trace, size_t from) {
    HANDLE f = CreateFileA(trace.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    std::string text(1 << 16, '\0');
    SetFilePointer(f, LONG(from), nullptr, FILE_BEGIN);
    DWORD got = 0;
    ReadFile(f, text.data(), DWORD(text.size()), &got, nullptr);
    CloseHandle(f);
    text.resize(got);
    return text.find("OPEN") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--minimal") == 0) return runMinimal();
    using quorbel::bench::buildFolder;
    const std::string top = buildFolder(), dir = top + "\\bench\\startup";
    CreateDirectoryA((top + "\\bench").c_str(), nullptr);
    CreateDirectoryA(dir.c_str(), nullptr);
    const std::string exe = dir + "\\quorbel.exe", tone = dir + "\\tone.wav", trace = dir + "\\trace.txt";
    if (!CopyFileA((top + "\\win\\quorbel.exe").c_str(), exe.c_str(), FALSE) ||
        !CopyFileA((top + "\\fixtures\\tone-44k-stereo.wav").c_str(), tone.c_str(), FALSE)) {
        std::printf("cannot copy quorbel.exe or the tone\n");
        return 1;
    }
    DeleteFileA((dir + "\\default.m3u").c_str());
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);

    std::vector<double> minimal, player;
    for (int i = 0; i < kRuns; ++i) {
        minimal.push_back(timeToWindow(quoted(self) + " --minimal", dir.c_str(), kMinimalClass));
        player.push_back(timeToWindow(quoted(exe), dir.c_str(), kPlayerClass));
    }
    const double m = median(minimal), p = median(player);
    std::printf("start-up until the window is mapped, median of %d: minimal program %.1f ms, quorbel.exe %.1f ms "
                "(%.1f ms more)\n", kRuns, m, p, p - m);

    // The hand-off: the first instance writes its test trace.
    DeleteFileA(trace.c_str());
    SetEnvironmentVariableA("QUORBEL_TRACE", trace.c_str());
    double at = 0;
    HANDLE first = launch(quoted(exe), dir.c_str());
    HWND window = first ? waitForWindow(kPlayerClass, nowMs(), &at) : nullptr;
    SetEnvironmentVariableA("QUORBEL_TRACE", nullptr);
    std::vector<double> rounds;
    for (int i = 0; window && i < kRuns; ++i) {
        Sleep(kHandOffGapMs);
        const size_t from = fileSize(trace);
        const double start = nowMs();
        HANDLE second = launch(quoted(exe) + " " + quoted(tone), dir.c_str());
        if (!second) break;
        WaitForSingleObject(second, kWaitMs);
        CloseHandle(second);
        while (!traceOpenedSince(trace, from) && nowMs() - start < kWaitMs) Sleep(1);
        rounds.push_back(nowMs() - start);
    }
    std::printf("hand-off round trip (second start until it has exited and the first opens the file), median of "
                "%zu: %.1f ms\n", rounds.size(), median(rounds));
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    if (first) {
        if (WaitForSingleObject(first, kWaitMs) != WAIT_OBJECT_0) TerminateProcess(first, 1);
        CloseHandle(first);
    }
    return 0;
}
