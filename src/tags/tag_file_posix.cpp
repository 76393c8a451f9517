// The tag code's files over POSIX descriptors, for the native build the sanitizers and
// fuzzers run in. A file without write permission counts as read-only, also for root.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "tags/tag_file.h"

namespace quorbel {

namespace {

// Gives the tag code positioned reads and writes over POSIX descriptors, and a way to replace a
// file whole. Each open hands back an object that owns its descriptor and closes it on
// destruction. A rewrite goes through createBeside, writes to the new file and a flush, then
// replaceWith or discard, which take the object over. replaceWith does not flush, so the caller
// must do it first. Dropping the new file without either call closes it but leaves its temporary
// name in the folder.
class PosixTagFile : public TagFile {
  public:
    PosixTagFile(int descriptor, std::string temp) : fd(descriptor), tempName(std::move(temp)) {}
    ~PosixTagFile() override { close(); }
    PosixTagFile(const PosixTagFile&) = delete;
    PosixTagFile& operator=(const PosixTagFile&) = delete;

    int64_t size() override {
        struct stat s;
        return fstat(fd, &s) == 0 ? static_cast<int64_t>(s.st_size) : -1;
    }
    size_t readAt(int64_t offset, void* buffer, size_t count) override {
        size_t done = 0;
        while (done < count) {
            ssize_t n =
                pread(fd, static_cast<char*>(buffer) + done, count - done, offset + static_cast<off_t>(done));
            // Zero is the end of the file and a negative result an error; both end the loop, and
            // the caller sees only a short count.
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        return done;
    }
    size_t writeAt(int64_t offset, const void* buffer, size_t count) override {
        size_t done = 0;
        while (done < count) {
            // One call may take only part: if 4 of 10 bytes for offset 100 go out, the next call
            // starts at 104.
            ssize_t n = pwrite(fd, static_cast<const char*>(buffer) + done, count - done,
                               offset + static_cast<off_t>(done));
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        return done;
    }
    bool truncate(int64_t newSize) override { return ftruncate(fd, newSize) == 0; }
    bool flush() override { return fsync(fd) == 0; }
    void close() {
        if (fd >= 0) ::close(fd);
        // Makes a second close harmless: replaceWith and discard close early, and the destructor
        // closes again.
        fd = -1;
    }

    int fd;
    std::string tempName;
};

bool writable(const char* path) {
    struct stat s;
    // The owner's write bit decides, whoever runs the process: mode 0444 is refused, 0644 goes on
    // to open, which may still fail.
    return stat(path, &s) == 0 && S_ISREG(s.st_mode) && (s.st_mode & S_IWUSR);
}

TagFilePtr openFile(const char* path, int flags) {
    int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixTagFile>(fd, std::string());
}

class PosixTagFiles : public TagFileSystem {
  public:
    TagFilePtr openRead(const char* path) override { return openFile(path, O_RDONLY); }
    TagFilePtr openReadWrite(const char* path) override {
        return writable(path) ? openFile(path, O_RDWR) : nullptr;
    }
    int access(const char* path) override {
        if (openReadWrite(path)) return kAccessReadWrite;
        return openRead(path) ? kAccessRead : kAccessNone;
    }
    TagFilePtr createBeside(const char* path) override {
        std::string name = path;
        size_t slash = name.rfind('/');
        // "a/b.mp3" gives "a/.qtgXXXXXX". The same folder matters because rename cannot cross file
        // systems; mkstemp fills in the X's inside name.
        name = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + ".qtgXXXXXX";
        int fd = mkstemp(name.data());
        if (fd < 0) return nullptr;
        return std::make_unique<PosixTagFile>(fd, name);
    }
    bool replaceWith(TagFilePtr file, const char* path) override {
        auto* f = dynamic_cast<PosixTagFile*>(file.get());
        if (!f) return false;
        struct stat s;
        // mkstemp creates the file for its owner alone, so the target's permission bits are copied
        // while the descriptor is still open.
        if (stat(path, &s) == 0) fchmod(f->fd, s.st_mode & 07777);
        f->close();
        if (std::rename(f->tempName.c_str(), path) == 0) return true;
        unlink(f->tempName.c_str());
        return false;
    }
    void discard(TagFilePtr file) override {
        auto* f = dynamic_cast<PosixTagFile*>(file.get());
        if (!f) return;
        f->close();
        unlink(f->tempName.c_str());
    }
    bool fullPath(const char* path, char* out, size_t outSize) override {
        std::string full = path;
        if (full.empty() || full[0] != '/') {
            char cwd[PATH_MAX];
            if (!getcwd(cwd, sizeof cwd)) return false;
            full = std::string(cwd) + "/" + full;
        }
        // Equality fails too, since the terminating zero needs a place: 260 bytes hold at most 259
        // characters.
        if (full.size() >= outSize) return false;
        std::memcpy(out, full.c_str(), full.size() + 1);
        return true;
    }
    // rename() would replace an existing target; a new link fails on one instead.
    bool moveFile(const char* from, const char* to) override {
        if (link(from, to) != 0) return false;
        if (unlink(from) == 0) return true;
        // The old name could not be removed, so the new link goes and the file keeps just its old
        // name.
        unlink(to);
        return false;
    }
};

}  // namespace

TagFileSystem& defaultTagFiles() {
    static PosixTagFiles files;
    return files;
}

}  // namespace quorbel
#endif
