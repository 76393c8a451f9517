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
//   winprobe controls CAPTION TIMEOUT_MS
//     waits for a dialog with that caption and prints its extended style, the id of the
//     control with the keyboard focus, and one "control" line per child (id, class, check
//     state, selection, screen rectangle, text with \r, \n and \\ escaped) followed by an
//     "item" line per entry of a list or combo box.
//   winprobe children CLASS TIMEOUT_MS
//     waits for a top-level window of that class and prints a "control" line per child
//     window, with "item" lines for list and combo boxes, as "controls" does.
//   winprobe items CLASS TIMEOUT_MS
//     waits for a visible top-level list box of that class (a combo box's drop-down is
//     "ComboLBox") and prints its client rectangle and top index on screen, then one line
//     per entry: index, screen rectangle of the entry and its text.
//   winprobe styles CLASS
//     prints the style and extended style of the window of that class.
//   winprobe link PATH
//     prints the target of the shell link at PATH.
//   winprobe icons PATH
//     prints how many icons the file holds.
//   winprobe folder startmenu|desktop
//     prints the user's Start-menu or desktop folder.
//   winprobe region CLASS
//     prints the window's shape as "rects: N" and one "rect: L T R B" line per rectangle,
//     or "rects: none" for an unshaped window.
//   winprobe post CLASS MESSAGE WPARAM LPARAM
//     posts the message (numbers in any C base) to the window of that class.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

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

int region(int argc, char** argv) {
    if (argc < 3) return 2;
    HWND w = FindWindowA(argv[2], nullptr);
    if (!w) return 1;
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(w, shape) == ERROR) {
        std::printf("rects: none\n");
        DeleteObject(shape);
        return 0;
    }
    const DWORD bytes = GetRegionData(shape, 0, nullptr);
    std::string block(bytes, '\0');
    auto* data = reinterpret_cast<RGNDATA*>(block.data());
    if (!bytes || GetRegionData(shape, bytes, data) != bytes) {
        DeleteObject(shape);
        return 1;
    }
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    std::printf("rects: %lu\n", static_cast<unsigned long>(data->rdh.nCount));
    for (DWORD i = 0; i < data->rdh.nCount; ++i)
        std::printf("rect: %ld %ld %ld %ld\n", rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    std::fflush(stdout);
    DeleteObject(shape);
    return 0;
}

int post(int argc, char** argv) {
    if (argc < 6) return 2;
    HWND w = FindWindowA(argv[2], nullptr);
    if (!w) return 1;
    const UINT message = UINT(std::strtoul(argv[3], nullptr, 0));
    return PostMessageA(w, message, WPARAM(std::strtoull(argv[4], nullptr, 0)), LPARAM(std::strtoll(argv[5], nullptr, 0)))
               ? 0
               : 1;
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

std::string classOf(HWND w) {
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    return cls;
}

// Texts of another process's controls: WM_GETTEXT and the list messages are carried across.
BOOL CALLBACK printControl(HWND child, LPARAM) {
    const std::string cls = classOf(child);
    const int id = GetDlgCtrlID(child);
    static char text[16384];
    text[0] = '\0';
    SendMessageTimeoutA(child, WM_GETTEXT, sizeof text, LPARAM(text), SMTO_NORMAL, 5000, nullptr);
    // One line per control: line ends and backslashes are written escaped.
    std::string shown;
    for (const char* c = text; *c; ++c) {
        if (*c == '\r') shown += "\\r";
        else if (*c == '\n') shown += "\\n";
        else if (*c == '\\') shown += "\\\\";
        else shown += *c;
    }
    RECT r{};
    GetWindowRect(child, &r);
    const bool button = _stricmp(cls.c_str(), "Button") == 0;
    const bool list = _stricmp(cls.c_str(), "ListBox") == 0;
    const bool combo = _stricmp(cls.c_str(), "ComboBox") == 0;
    long check = button ? long(SendMessageA(child, BM_GETCHECK, 0, 0)) : -1;
    long selected = list ? long(SendMessageA(child, LB_GETCURSEL, 0, 0))
                         : combo ? long(SendMessageA(child, CB_GETCURSEL, 0, 0)) : -1;
    std::printf("control %d %s check=%ld sel=%ld visible=%d rect=%ld,%ld,%ld,%ld text=%s\n", id, cls.c_str(), check,
                selected, IsWindowVisible(child) ? 1 : 0, r.left, r.top, r.right, r.bottom, shown.c_str());
    if (list || combo) {
        const long count = long(SendMessageA(child, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
        for (long i = 0; i < count; ++i) {
            // Across processes Wine carries the list texts in UTF-16 whatever the caller asked.
            wchar_t wide[512] = {};
            SendMessageW(child, list ? LB_GETTEXT : CB_GETLBTEXT, WPARAM(i), LPARAM(wide));
            char item[1024] = {};
            WideCharToMultiByte(CP_ACP, 0, wide, -1, item, sizeof item, nullptr, nullptr);
            std::printf("item %d %ld %s\n", id, i, item);
        }
    }
    return TRUE;
}

int controls(int argc, char** argv) {
    if (argc < 4) return 2;
    HWND w = waitFor("#32770", argv[2], std::strtoul(argv[3], nullptr, 10));
    if (!w) {
        std::printf("not found\n");
        return 1;
    }
    std::printf("exstyle: %#llx\n", static_cast<unsigned long long>(GetWindowLongPtrA(w, GWL_EXSTYLE)));
    std::printf("owner: %s\n", GetWindow(w, GW_OWNER) ? classOf(GetWindow(w, GW_OWNER)).c_str() : "none");
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    const DWORD thread = GetWindowThreadProcessId(w, nullptr);
    if (GetGUIThreadInfo(thread, &gui) && gui.hwndFocus) {
        HWND f = gui.hwndFocus;
        // The edit field inside a combo box stands for the combo box.
        while (f && GetParent(f) && GetParent(f) != w) f = GetParent(f);
        std::printf("focus: %d\n", GetDlgCtrlID(f));
    } else {
        std::printf("focus: none\n");
    }
    EnumChildWindows(w, printControl, 0);
    std::fflush(stdout);
    return 0;
}

int children(int argc, char** argv) {
    if (argc < 4) return 2;
    HWND w = waitFor(argv[2], nullptr, std::strtoul(argv[3], nullptr, 10));
    if (!w) {
        std::printf("not found\n");
        return 1;
    }
    EnumChildWindows(w, printControl, 0);
    std::fflush(stdout);
    return 0;
}

int items(int argc, char** argv) {
    if (argc < 4) return 2;
    HWND w = waitFor(argv[2], nullptr, std::strtoul(argv[3], nullptr, 10));
    if (!w) {
        std::printf("not found\n");
        return 1;
    }
    RECT client{};
    GetClientRect(w, &client);
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&client), 2);
    std::printf("client: %ld %ld %ld %ld\ntop: %ld\n", client.left, client.top, client.right, client.bottom,
                long(SendMessageA(w, LB_GETTOPINDEX, 0, 0)));
    const long count = long(SendMessageA(w, LB_GETCOUNT, 0, 0));
    for (long i = 0; i < count; ++i) {
        RECT r{};
        SendMessageA(w, LB_GETITEMRECT, WPARAM(i), LPARAM(&r));
        MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
        wchar_t wide[512] = {};
        SendMessageW(w, LB_GETTEXT, WPARAM(i), LPARAM(wide));
        char item[1024] = {};
        WideCharToMultiByte(CP_ACP, 0, wide, -1, item, sizeof item, nullptr, nullptr);
        std::printf("item %ld %ld %ld %ld %ld %s\n", i, r.left, r.top, r.right, r.bottom, item);
    }
    std::fflush(stdout);
    return 0;
}

int styles(int argc, char** argv) {
    if (argc < 3) return 2;
    HWND w = findNow(argv[2]);
    if (!w) {
        std::printf("not found\n");
        return 1;
    }
    std::printf("style: %#llx\nexstyle: %#llx\n", static_cast<unsigned long long>(GetWindowLongPtrA(w, GWL_STYLE)),
                static_cast<unsigned long long>(GetWindowLongPtrA(w, GWL_EXSTYLE)));
    return 0;
}

int link(int argc, char** argv) {
    if (argc < 3) return 2;
    wchar_t path[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, argv[2], -1, path, MAX_PATH);
    CoInitialize(nullptr);
    int rc = 1;
    IShellLinkW* shell = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&shell)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t target[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(path, STGM_READ)) && shell->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH) == S_OK) {
                char narrow[MAX_PATH * 3] = {};
                WideCharToMultiByte(CP_UTF8, 0, target, -1, narrow, sizeof narrow, nullptr, nullptr);
                std::printf("target: %s\n", narrow);
                rc = 0;
            }
            file->Release();
        }
        shell->Release();
    }
    CoUninitialize();
    if (rc) std::printf("no link\n");
    std::fflush(stdout);
    return rc;
}

int icons(int argc, char** argv) {
    if (argc < 3) return 2;
    std::printf("icons: %u\n", ExtractIconExA(argv[2], -1, nullptr, nullptr, 0));
    return 0;
}

int folder(int argc, char** argv) {
    if (argc < 3) return 2;
    const int id = std::strcmp(argv[2], "desktop") == 0 ? CSIDL_DESKTOPDIRECTORY : CSIDL_STARTMENU;
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path))) return 1;
    char narrow[MAX_PATH * 3] = {};
    WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow, sizeof narrow, nullptr, nullptr);
    std::printf("folder: %s\n", narrow);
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
    if (argc >= 2 && std::strcmp(argv[1], "region") == 0) return region(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "post") == 0) return post(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "hold") == 0) return hold(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "controls") == 0) return controls(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "children") == 0) return children(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "items") == 0) return items(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "styles") == 0) return styles(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "link") == 0) return link(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "icons") == 0) return icons(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "folder") == 0) return folder(argc, argv);
    std::fprintf(stderr, "usage: winprobe dialog CAPTION TIMEOUT_MS [press ID] | window CLASS TIMEOUT_MS |"
                         " command CLASS ID | copydata CLASS KIND [ARG...] | state CLASS | close CLASS | hold PATH MS |"
                         " controls CAPTION TIMEOUT_MS | children CLASS TIMEOUT_MS | items CLASS TIMEOUT_MS |"
                         " styles CLASS | link PATH | icons PATH | folder startmenu|desktop\n");
    return 2;
}
