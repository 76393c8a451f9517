// File stream on Win32 file handles, and openInputStream, which hands "http:" URLs to
// the HTTP stream and everything else to a file stream.
#include <windows.h>

#include <new>

#include "input/http_stream.h"
#include "input/input_stream.h"

namespace quorbel {
namespace {

HANDLE fileOf(InputStream* s) {
    return static_cast<HANDLE>(s->state);
}

void fileClose(InputStream* s) {
    CloseHandle(fileOf(s));
    delete s;
}

int fileRead(InputStream* s, void* buffer, uint32_t count, uint64_t* got) {
    DWORD n = 0;
    BOOL ok = ReadFile(fileOf(s), buffer, count, &n, nullptr);
    *got = ok ? n : 0;
    return ok ? 1 : 0;
}

int32_t fileSeek(InputStream* s, int32_t offset) {
    return static_cast<int32_t>(SetFilePointer(fileOf(s), offset, nullptr, FILE_BEGIN));
}

int32_t fileTell(InputStream* s) {
    return static_cast<int32_t>(SetFilePointer(fileOf(s), 0, nullptr, FILE_CURRENT));
}

int32_t fileSize(InputStream* s) {
    return static_cast<int32_t>(GetFileSize(fileOf(s), nullptr));
}
int fileIsSeekable(InputStream*) {
    return 1;
}

InputStream* openFileStream(const char* path) {
    // Others may go on reading and writing the file (a tag editor, a copy) while it plays.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    auto* s = new (std::nothrow) InputStream{.close = fileClose,
                                             .read = fileRead,
                                             .seek = fileSeek,
                                             .tell = fileTell,
                                             .size = fileSize,
                                             .isSeekable = fileIsSeekable,
                                             .waiting = streamNeverWaits,
                                             .mediaType = streamNoMediaType,
                                             .state = h};
    if (!s) CloseHandle(h);
    return s;
}

}  // namespace

InputStream* openInputStream(const char* text, void* notifyWindow) {
    if (!text) return nullptr;
    if (isHttpUrl(text)) {
        if (InputStream* http = openHttpStream(text, notifyWindow)) return http;
    }
    return openFileStream(text);
}

}  // namespace quorbel
