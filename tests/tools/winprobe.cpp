// winprobe: finds another process's top-level window and reports or presses what it shows.
//   winprobe dialog CAPTION TIMEOUT_MS [press BUTTON_ID]
//     waits for a dialog with that caption, prints "caption: ..." and one "text: ..."
//     line per static control, then optionally clicks the button with that id.
//   winprobe window CLASS TIMEOUT_MS
//     waits for a top-level window of that class and prints its caption and rectangle.
//   winprobe command CLASS ID
//     sends the window of that class a command message with that id.
//   winprobe copydata CLASS KIND [ARG...]
//     sends the window of that class a crafted copy-data block and prints the answer:
//     texts ARG... (a well-formed block), many N (N texts "t0".. ), overcount (the count
//     says more than the texts), unterminated, empty (size 0), nodata (no bytes), long N
//     (one text of N characters). Then asks the window once more, to show it still answers.
//   winprobe state CLASS
//     at once: how many top-level windows of that class exist, and whether the first is
//     visible and iconic, with its extended style.
//   winprobe close CLASS
//     asks the first window of that class to close (as its system menu would).
//   winprobe hold PATH MS
//     opens the file without sharing, prints "held", keeps it open that long, then closes it.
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
        char text[4096] = {};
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

HWND findNow(const char* className) { return waitFor(className, nullptr, 5000); }

int command(int argc, char** argv) {
    if (argc < 4) return 2;
    HWND w = findNow(argv[2]);
    if (!w) {
        std::printf("not found\n");
        return 1;
    }
    SendMessageA(w, WM_COMMAND, WPARAM(std::atoi(argv[3])), 0);
    std::printf("sent\n");
    return 0;
}

int copyData(int argc, char** argv) {
    if (argc < 4) return 2;
    HWND w = findNow(argv[2]);
    if (!w) {
        std::printf("not found\n");
        return 1;
    }
    const std::string kind = argv[3];
    std::string block;
    ULONG_PTR count = 0;
    auto add = [&](const std::string& text) {
        block += text;
        block += '\0';
        ++count;
    };
    add("C:\\sender\\quorbel.exe");
    bool noData = false;
    if (kind == "texts") {
        for (int i = 4; i < argc; ++i) add(argv[i]);
    } else if (kind == "many") {
        int n = argc > 4 ? std::atoi(argv[4]) : 300;
        for (int i = 0; i < n; ++i) add("t" + std::to_string(i));
    } else if (kind == "overcount") {
        add("-add");
        count = 1000000;
    } else if (kind == "unterminated") {
        add("-add");
        block += "no-final-zero";
        ++count;
    } else if (kind == "empty") {
        block.clear();
    } else if (kind == "nodata") {
        noData = true;
    } else if (kind == "long") {
        add(std::string(argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 40000, 'x'));
    } else {
        return 2;
    }
    COPYDATASTRUCT data{count, noData ? 10u : DWORD(block.size()), noData ? nullptr : block.data()};
    DWORD_PTR answer = 0;
    LRESULT sent = SendMessageTimeoutA(w, WM_COPYDATA, 0, LPARAM(&data), SMTO_NORMAL, 10000, &answer);
    std::printf("copydata: sent %d answer %d\n", sent ? 1 : 0, int(answer));
    DWORD_PTR again = 0;
    LRESULT alive = SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &again);
    std::printf("alive: %d\n", alive ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

int state(int argc, char** argv) {
    if (argc < 3) return 2;
    int count = 0;
    HWND first = nullptr;
    for (HWND w = FindWindowExA(nullptr, nullptr, argv[2], nullptr); w; w = FindWindowExA(nullptr, w, argv[2], nullptr)) {
        if (!first) first = w;
        ++count;
    }
    std::printf("count: %d\n", count);
    if (first)
        std::printf("visible: %d\niconic: %d\nexstyle: %#lx\n", IsWindowVisible(first) ? 1 : 0, IsIconic(first) ? 1 : 0,
                    static_cast<unsigned long>(GetWindowLongPtrA(first, GWL_EXSTYLE)));
    std::fflush(stdout);
    return first ? 0 : 1;
}

int closeWindow(int argc, char** argv) {
    if (argc < 3) return 2;
    HWND w = FindWindowA(argv[2], nullptr);
    if (!w) return 1;
    PostMessageA(w, WM_CLOSE, 0, 0);
    return 0;
}

int hold(int argc, char** argv) {
    if (argc < 4) return 2;
    HANDLE file = CreateFileA(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("cannot open\n");
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(std::strtoul(argv[3], nullptr, 10));
    CloseHandle(file);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "dialog") == 0) return dialog(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "window") == 0) return window(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "command") == 0) return command(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "copydata") == 0) return copyData(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "state") == 0) return state(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "close") == 0) return closeWindow(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "hold") == 0) return hold(argc, argv);
    std::fprintf(stderr, "usage: winprobe dialog CAPTION TIMEOUT_MS [press ID] | window CLASS TIMEOUT_MS |"
                         " command CLASS ID | copydata CLASS KIND [ARG...] | state CLASS | close CLASS | hold PATH MS\n");
    return 2;
}
