// winprobe: finds another process's top-level window and reports or presses what it shows.
//   winprobe dialog CAPTION TIMEOUT_MS [press BUTTON_ID]
//     waits for a dialog with that caption, prints "caption: ..." and one "text: ..."
//     line per static control, then optionally clicks the button with that id.
//   winprobe window CLASS TIMEOUT_MS
//     waits for a top-level window of that class and prints its caption and rectangle.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kPollMs = 50;

HWND waitFor(const char* className, const char* caption, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        HWND w = FindWindowA(className, caption);
        if (w && IsWindowVisible(w)) return w;
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(kPollMs);
    }
}

BOOL CALLBACK printStatic(HWND child, LPARAM) {
    char cls[64] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (_stricmp(cls, "Static") == 0) {
        char text[1024] = {};
        GetWindowTextA(child, text, sizeof text);
        if (text[0]) std::printf("text: %s\n", text);
    }
    return TRUE;
}

int dialog(int argc, char** argv) {
    if (argc < 4) return 2;
    HWND w = waitFor("#32770", argv[2], std::strtoul(argv[3], nullptr, 10));
    if (!w) {
        std::printf("not found\n");
        return 1;
    }
    char caption[256] = {};
    GetWindowTextA(w, caption, sizeof caption);
    std::printf("caption: %s\n", caption);
    EnumChildWindows(w, printStatic, 0);
    LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
    std::printf("style: %#llx\n", static_cast<unsigned long long>(style));
    if (argc >= 6 && std::strcmp(argv[4], "press") == 0) {
        int id = std::atoi(argv[5]);
        HWND button = GetDlgItem(w, id);
        if (button) {
            SendMessageA(button, BM_CLICK, 0, 0);
        } else {
            PostMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        }
    }
    std::fflush(stdout);
    return 0;
}

int window(int argc, char** argv) {
    if (argc < 4) return 2;
    HWND w = waitFor(argv[2], nullptr, std::strtoul(argv[3], nullptr, 10));
    if (!w) {
        std::printf("not found\n");
        return 1;
    }
    char caption[256] = {};
    GetWindowTextA(w, caption, sizeof caption);
    RECT r{};
    GetWindowRect(w, &r);
    std::printf("caption: %s\nrect: %ld %ld %ld %ld\n", caption, r.left, r.top, r.right, r.bottom);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "dialog") == 0) return dialog(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "window") == 0) return window(argc, argv);
    std::fprintf(stderr, "usage: winprobe dialog CAPTION TIMEOUT_MS [press ID] | window CLASS TIMEOUT_MS\n");
    return 2;
}
