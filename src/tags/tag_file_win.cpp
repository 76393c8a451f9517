// The tag code's files over Win32 handles. Read-only files are refused for writing by
// their attribute, since an administrator (and Wine's root) could open them anyway.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/settings.h"
#include "base/text.h"
#include "base/wide_text_win.h"
#include "base/win_handle.h"
#include "tags/tag_file.h"

namespace quorbel {

namespace {

class Win32TagFile : public TagFile {
  public:
    Win32TagFile(HANDLE h, const char* tempName) : handle(h) {
        if (tempName) std::snprintf(name, sizeof name, "%s", tempName);
    }
    ~Win32TagFile() override { close(); }
    Win32TagFile(const Win32TagFile&) = delete;
    Win32TagFile& operator=(const Win32TagFile&) = delete;

    int64_t size() override {
        LARGE_INTEGER s;
        return GetFileSizeEx(handle, &s) ? s.QuadPart : -1;
    }
    size_t readAt(int64_t offset, void* buffer, size_t count) override {
        return transfer(offset, count, [&](size_t done, DWORD n, DWORD* got, OVERLAPPED* o) {
            return ReadFile(handle, static_cast<char*>(buffer) + done, n, got, o);
        });
    }
    size_t writeAt(int64_t offset, const void* buffer, size_t count) override {
        return transfer(offset, count, [&](size_t done, DWORD n, DWORD* got, OVERLAPPED* o) {
            return WriteFile(handle, static_cast<const char*>(buffer) + done, n, got, o);
        });
    }
    bool truncate(int64_t newSize) override {
        LARGE_INTEGER at;
        at.QuadPart = newSize;
        position = -1;
        return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
    }
    bool flush() override { return FlushFileBuffers(handle) != 0; }

    void close() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    const char* tempName() const { return name; }

  private:
    // Positioned transfers in pieces a DWORD can count; stops at the first short one.
    template <class Op>
    size_t transfer(int64_t offset, size_t count, Op op) {
        size_t done = 0;
        while (done < count) {
            DWORD n = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
            int64_t at = offset + static_cast<int64_t>(done);
            if (at != position) {
                LARGE_INTEGER to;
                to.QuadPart = at;
                if (!SetFilePointerEx(handle, to, nullptr, FILE_BEGIN)) break;
                position = at;
            }
            DWORD got = 0;
            bool ok = op(done, n, &got, nullptr);
            position += got;
            if (!ok || got == 0) break;
            done += got;
        }
        return done;
    }

    HANDLE handle;
    int64_t position = 0;  // where the handle's file pointer is: a read there needs no seek
    char name[kPathBytes] = "";
};

TagFilePtr openFile(const char* path, DWORD access) {
    HANDLE h = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32TagFile>(h, nullptr);
}

// Whether the file's name in its folder is spelt exactly as in path, letter case included.
bool nameOnDiskIs(const char* path) {
    WIN32_FIND_DATAW found;
    UniqueFind find(fileOrNull(FindFirstFileW(wideText(path).c_str(), &found)));
    return find && narrowText(found.cFileName) == afterLastSeparator(path);
}

// Wine reports a move that changes only letter case as done but keeps the old spelling.
// Going round by a free name in the same folder gives the new one; should the second
// step fail, the file goes back to its old spelling (which the new path still finds).
void changeCaseByWay(const char* from, const char* to) {
    char way[kPathBytes];
    for (unsigned i = 0; i < 16; ++i) {
        int n = std::snprintf(way, sizeof way, "%s.%lu-%u.qrn", to, GetCurrentProcessId(), i);
        if (n < 0 || n >= static_cast<int>(sizeof way)) return;
        if (!MoveFileA(from, way)) continue;  // that name is taken
        if (!MoveFileA(way, to)) MoveFileA(way, from);
        return;
    }
}

class Win32TagFiles : public TagFileSystem {
  public:
    TagFilePtr openRead(const char* path) override { return openFile(path, GENERIC_READ); }
    TagFilePtr openReadWrite(const char* path) override {
        DWORD a = GetFileAttributesA(path);
        if (a == INVALID_FILE_ATTRIBUTES || (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
            return nullptr;
        return openFile(path, GENERIC_READ | GENERIC_WRITE);
    }
    int access(const char* path) override {
        if (openReadWrite(path)) return kAccessReadWrite;
        return openRead(path) ? kAccessRead : kAccessNone;
    }
    TagFilePtr createBeside(const char* path) override {
        char folder[kPathBytes];
        std::strncpy(folder, path, sizeof folder - 1);
        folder[sizeof folder - 1] = 0;
        char* slash = std::strrchr(folder, '\\');
        char* other = std::strrchr(folder, '/');
        if (other > slash) slash = other;
        if (slash)
            slash[1] = 0;
        else
            std::strcpy(folder, ".");
        // A name of its own in the same folder, so that the final move stays on one volume.
        // The wide form: the ANSI one holds the name in MAX_PATH bytes, too few for UTF-8.
        wchar_t wide[MAX_PATH];
        if (!GetTempFileNameW(wideText(folder).c_str(), L"qtg", 0, wide)) return nullptr;
        const std::string made = narrowText(wide);
        if (made.empty() || made.size() >= static_cast<size_t>(kPathBytes)) {
            DeleteFileW(wide);
            return nullptr;
        }
        const char* name = made.c_str();
        HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DeleteFileA(name);
            return nullptr;
        }
        return std::make_unique<Win32TagFile>(h, name);
    }
    bool replaceWith(TagFilePtr file, const char* path) override {
        auto* f = dynamic_cast<Win32TagFile*>(file.get());
        if (!f) return false;
        f->close();
        DWORD a = GetFileAttributesA(path);
        if (a != INVALID_FILE_ATTRIBUTES && a != FILE_ATTRIBUTE_NORMAL) SetFileAttributesA(f->tempName(), a);
        if (MoveFileExA(f->tempName(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        SetFileAttributesA(f->tempName(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(f->tempName());
        return false;
    }
    void discard(TagFilePtr file) override {
        auto* f = dynamic_cast<Win32TagFile*>(file.get());
        if (!f) return;
        f->close();
        DeleteFileA(f->tempName());
    }
    bool fullPath(const char* path, char* out, size_t outSize) override {
        DWORD n = GetFullPathNameA(path, static_cast<DWORD>(outSize), out, nullptr);
        return n > 0 && n < outSize;
    }
    // The plain move: no MOVEFILE_REPLACE_EXISTING, so an existing target keeps its bytes.
    bool moveFile(const char* from, const char* to) override {
        if (!MoveFileA(from, to)) return false;
        if (lstrcmpiA(from, to) == 0 && !nameOnDiskIs(to)) changeCaseByWay(from, to);
        return true;
    }
};

}  // namespace

TagFileSystem& defaultTagFiles() {
    static Win32TagFiles files;
    return files;
}

}  // namespace quorbel
