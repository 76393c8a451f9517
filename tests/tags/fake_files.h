// An in-memory file system for the tag tests, which can be told to fail at the k-th write
// call, at the k-th byte written, or at the final replacement, to prove what is left behind.
// Like Windows, it refuses to replace a file that is still open (its handles do not share
// deletion), so a writer must close the original first.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tags/tag_file.h"

namespace quorbel::test {

class FakeFiles : public TagFileSystem {
  public:
    struct Entry {
        std::vector<uint8_t> bytes;
        bool readOnly = false;
    };
    std::map<std::string, Entry> files;
    long failAtWrite = -1;  // the write call with this index (from 0) fails entirely
    long failAtByte = -1;   // writing stops after this many bytes in all
    bool failReplace = false;
    long writes = 0;
    long bytesWritten = 0;
    long bytesRead = 0;
    std::map<std::string, int> openHandles;

    class File : public TagFile {
      public:
        File(FakeFiles& owner, std::string key) : fs(owner), name(std::move(key)) { ++fs.openHandles[name]; }
        ~File() override { --fs.openHandles[name]; }
        File(const File&) = delete;
        File& operator=(const File&) = delete;
        std::vector<uint8_t>& data() { return fs.files[name].bytes; }
        int64_t size() override { return static_cast<int64_t>(data().size()); }
        size_t readAt(int64_t offset, void* buffer, size_t count) override {
            auto& d = data();
            if (offset < 0 || static_cast<size_t>(offset) >= d.size()) return 0;
            size_t n = std::min(count, d.size() - static_cast<size_t>(offset));
            std::copy_n(d.begin() + offset, n, static_cast<uint8_t*>(buffer));
            fs.bytesRead += static_cast<long>(n);
            return n;
        }
        size_t writeAt(int64_t offset, const void* buffer, size_t count) override {
            if (fs.writes++ == fs.failAtWrite) return 0;
            size_t n = count;
            if (fs.failAtByte >= 0)
                n = static_cast<size_t>(
                    std::clamp<long>(fs.failAtByte - fs.bytesWritten, 0, static_cast<long>(count)));
            fs.bytesWritten += static_cast<long>(n);
            auto& d = data();
            if (static_cast<size_t>(offset) + n > d.size()) d.resize(static_cast<size_t>(offset) + n);
            std::copy_n(static_cast<const uint8_t*>(buffer), n, d.begin() + offset);
            return n;
        }
        bool truncate(int64_t newSize) override {
            data().resize(static_cast<size_t>(newSize));
            return true;
        }
        bool flush() override { return true; }

        FakeFiles& fs;
        std::string name;
    };

    TagFilePtr openRead(const char* path) override {
        if (!files.count(path)) return nullptr;
        return std::make_unique<File>(*this, path);
    }
    TagFilePtr openReadWrite(const char* path) override {
        auto it = files.find(path);
        if (it == files.end() || it->second.readOnly) return nullptr;
        return std::make_unique<File>(*this, path);
    }
    int access(const char* path) override {
        auto it = files.find(path);
        if (it == files.end()) return kAccessNone;
        return it->second.readOnly ? kAccessRead : kAccessReadWrite;
    }
    TagFilePtr createBeside(const char* path) override {
        std::string temp = std::string(path) + ".tmp" + std::to_string(++temps);
        files[temp] = Entry{};
        return std::make_unique<File>(*this, temp);
    }
    bool replaceWith(TagFilePtr file, const char* path) override {
        std::string temp = static_cast<File*>(file.get())->name;
        file.reset();
        bool ok = !failReplace && openHandles[path] == 0;
        if (ok) files[path].bytes = std::move(files[temp].bytes);
        files.erase(temp);
        return ok;
    }
    void discard(TagFilePtr file) override {
        std::string temp = static_cast<File*>(file.get())->name;
        file.reset();
        files.erase(temp);
    }
    bool fullPath(const char* path, char* out, size_t outSize) override {
        std::string full = std::string("C:\\Music\\") + path;
        if (full.size() >= outSize) return false;
        std::memcpy(out, full.c_str(), full.size() + 1);
        return true;
    }

    // Like the platform's plain move: an existing target (in any case) is refused, and so
    // is a file still open, whose handles do not share deletion. A change of case only
    // renames the file itself.
    bool moveFile(const char* from, const char* to) override {
        auto it = files.find(from);
        if (it == files.end() || openHandles[from] > 0 || failMove) return false;
        for (const auto& [name, entry] : files)
            if (name != from && sameFileName(name, to)) return false;
        Entry moved = std::move(it->second);
        files.erase(it);
        files[to] = std::move(moved);
        ++moves;
        return true;
    }
    static bool sameFileName(const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
                   return lower(x) == lower(y);
               });
    }

    int temps = 0;
    int moves = 0;
    bool failMove = false;
};

}  // namespace quorbel::test
