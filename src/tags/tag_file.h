// The small file interface the tag readers and writers work through, so that they run
// natively (sanitizers, fuzzers, fault injection) as well as over Win32 file handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorbel {

// A full path's limit in characters (UTF-16 units, terminator included), and the bytes
// that hold one in UTF-8: three a unit at most.
inline constexpr int kFullPathChars = 260;
inline constexpr int kFullPathBytes = (kFullPathChars - 1) * 3 + 1;

// An open file. Offsets are absolute; short counts mean an error or the end of the file.
class TagFile {
  public:
    virtual ~TagFile() = default;
    virtual int64_t size() = 0;  // -1 when it cannot be told
    virtual size_t readAt(int64_t offset, void* buffer, size_t count) = 0;
    virtual size_t writeAt(int64_t offset, const void* buffer, size_t count) = 0;
    virtual bool truncate(int64_t size) = 0;
    virtual bool flush() = 0;  // data on the disk before a replacement counts on it
};
using TagFilePtr = std::unique_ptr<TagFile>;

enum FileAccess { kAccessReadWrite = 2, kAccessRead = 1, kAccessNone = 3 };

// Where files come from: the Win32 layer in the program, an in-memory one in tests.
class TagFileSystem {
  public:
    virtual ~TagFileSystem() = default;
    // Reading shares reading and writing; read-write refuses read-only files, as Windows would.
    virtual TagFilePtr openRead(const char* path) = 0;
    virtual TagFilePtr openReadWrite(const char* path) = 0;
    virtual int access(const char* path) = 0;  // FileAccess
    // A new empty file in the folder of path, to be committed over path or discarded.
    virtual TagFilePtr createBeside(const char* path) = 0;
    // Closes the file made by createBeside and puts it in place of path in one step,
    // with path's attributes; on failure path is as it was and the new file is gone.
    virtual bool replaceWith(TagFilePtr file, const char* path) = 0;
    virtual void discard(TagFilePtr file) = 0;
    virtual bool fullPath(const char* path, char* out, size_t outSize) = 0;
    // Gives a file a new name; fails, changing nothing, when the target exists (never
    // replaces) or the file is open without delete sharing.
    virtual bool moveFile(const char* from, const char* to) = 0;
};

// The platform's files: Win32 in the Windows build, POSIX natively.
TagFileSystem& defaultTagFiles();

}  // namespace quorbel
