// Playlist files over Win32 file handles, M3U from URLs through WinINet, and the error box
// on the player window. The parsing lives in playlist_files.cpp.
#include <windows.h>
#include <wininet.h>

#include "base/win_handle.h"
#include "playlist/playlist_files.h"

namespace quorbel {

namespace {

constexpr DWORD kConnectTimeoutMs = 2000;
constexpr DWORD kReceiveTimeoutMs = 2000;
constexpr char kAgent[] = "Quorbel";
constexpr DWORD kFirstHttpError = 400;

void closeInternet(HINTERNET h) { InternetCloseHandle(h); }
using InternetHandle = UniqueHandle<HINTERNET, nullptr, closeInternet>;

UniqueFile openFile(HANDLE h) { return UniqueFile(fileOrNull(h)); }

int readFile(const char* path, size_t limit, std::string* out) {
    UniqueFile file = openFile(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) >= limit)
        return 0;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (!bytes.empty() && !ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr))
        return 0;
    bytes.resize(got);
    *out = std::move(bytes);
    return 1;
}

// Reads until the end of the response or the limit: a single read may return only the
// first part of a list, and its entries would be lost.
int readUrl(const char* url, size_t limit, std::string* out) {
    InternetHandle session(InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return 0;
    DWORD connect = kConnectTimeoutMs, receive = kReceiveTimeoutMs;
    InternetSetOptionA(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
    InternetHandle request(InternetOpenUrlA(session.get(), url, nullptr, 0,
                                            INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE, 0));
    if (!request) return 0;
    // An error page is not a playlist: every line of it would be joined into a URL and added.
    DWORD status = 0, length = sizeof status;
    if (HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr) &&
        status >= kFirstHttpError)
        return 0;
    std::string bytes(limit, '\0');
    size_t have = 0;
    while (have < limit) {
        DWORD got = 0;
        if (!InternetReadFile(request.get(), bytes.data() + have, static_cast<DWORD>(limit - have), &got) || !got)
            break;
        have += got;
    }
    if (!have) return 0;
    bytes.resize(have);
    *out = std::move(bytes);
    return 1;
}

int writeFile(const char* path, const char* bytes, size_t size) {
    UniqueFile file = openFile(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    DWORD written = 0;
    WriteFile(file.get(), bytes, static_cast<DWORD>(size), &written, nullptr);  // write errors are not reported
    return 1;
}

void showError(const char* text, const char* caption) {
    MessageBoxA(static_cast<HWND>(playlistMessageOwner()), text, caption, MB_OK | MB_ICONERROR);
}

constexpr PlaylistFiles kWin32Files = {
    .readFile = readFile,
    .readUrl = readUrl,
    .writeFile = writeFile,
    .showError = showError,
};

}  // namespace

const PlaylistFiles& defaultPlaylistFiles() { return kWin32Files; }

}  // namespace quorbel
