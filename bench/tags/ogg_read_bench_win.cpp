// Files per second for the comments and length of 1000 copies of a mutagen-tagged Ogg file
// through readTrackTags and readTrackLength, beside the floor: the same files opened, the
// very byte ranges the reader asked for read with plain Win32 calls, and closed.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/settings.h"
#include "bench_files_win.h"
#include "tags/tag_dispatch.h"

using namespace quorbel;
using Clock = std::chrono::steady_clock;

namespace {

struct Access {
    int64_t offset;  // -1: a size query
    size_t count;
};

// The platform's files, noting every open, size query and read.
class RecordingFiles : public TagFileSystem {
  public:
    class File : public TagFile {
      public:
        File(TagFilePtr f, std::vector<Access>& log) : inner(std::move(f)), accesses(log) {}
        int64_t size() override {
            accesses.push_back({-1, 0});
            return inner->size();
        }
        size_t readAt(int64_t offset, void* buffer, size_t count) override {
            accesses.push_back({offset, count});
            return inner->readAt(offset, buffer, count);
        }
        size_t writeAt(int64_t, const void*, size_t) override { return 0; }
        bool truncate(int64_t) override { return false; }
        bool flush() override { return false; }
        TagFilePtr inner;
        std::vector<Access>& accesses;
    };
    TagFilePtr openRead(const char* path) override {
        ++opens;
        TagFilePtr f = defaultTagFiles().openRead(path);
        return f ? std::make_unique<File>(std::move(f), accesses) : nullptr;
    }
    TagFilePtr openReadWrite(const char*) override { return nullptr; }
    int access(const char*) override { return kAccessNone; }
    TagFilePtr createBeside(const char*) override { return nullptr; }
    bool replaceWith(TagFilePtr, const char*) override { return false; }
    void discard(TagFilePtr) override {}
    bool fullPath(const char* path, char* out, size_t outSize) override {
        return defaultTagFiles().fullPath(path, out, outSize);
    }
    int opens = 0;
    std::vector<Access> accesses;
};

// The records are made beforehand: only the reading is timed.
double readAll(const std::vector<std::string>& files) {
    std::vector<TrackRecord*> records;
    for (const std::string& f : files) records.push_back(createTrack(f.c_str()));
    auto t0 = Clock::now();
    for (TrackRecord* r : records) {
        readTrackTags(r);
        readTrackLength(r);
    }
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (TrackRecord* r : records) {
        if (!r->title || r->trackLength == 0) std::printf("not read: %s\n", r->path);
        destroyTrack(r);
    }
    return seconds;
}

double floorLoop(const std::vector<std::string>& files, int opens, const std::vector<Access>& accesses) {
    std::vector<uint8_t> buffer(1 << 20);
    auto t0 = Clock::now();
    for (const std::string& f : files) {
        for (int o = 0; o < opens; ++o) {
            HANDLE h = CreateFileA(f.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) continue;
            // The reads of the first open stand for all of them: the reader opens once.
            if (o == 0) {
                for (const Access& a : accesses) {
                    if (a.offset < 0) {
                        LARGE_INTEGER size;
                        GetFileSizeEx(h, &size);
                        continue;
                    }
                    LARGE_INTEGER at;
                    at.QuadPart = a.offset;
                    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
                    DWORD got = 0;
                    ReadFile(h, buffer.data(), static_cast<DWORD>(std::min(a.count, buffer.size())), &got, nullptr);
                }
            }
            CloseHandle(h);
        }
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main() {
    constexpr int kFiles = 1000;
    constexpr const char* kFixture = "ogg\\tagged-200s.ogg";
    std::vector<std::string> files = bench::fixtureCopies(kFixture, "ogg-1000", kFiles, ".ogg");
    if (files.empty()) return 1;
    RecordingFiles recorder;
    TrackRecord* probe = createTrack(files[0].c_str());
    readTrackTags(probe, recorder);
    readTrackLength(probe, recorder);
    destroyTrack(probe);
    size_t bytes = 0;
    for (const Access& a : recorder.accesses) bytes += a.offset >= 0 ? a.count : 0;
    double best = 1e9, bestFloor = 1e9;
    for (int round = 0; round < 5; ++round) {
        best = std::min(best, readAll(files));
        bestFloor = std::min(bestFloor, floorLoop(files, recorder.opens, recorder.accesses));
    }
    std::printf(
        "%d copies of %s\nreadTrackTags + readTrackLength: %.0f files/s\n"
        "floor (%d open, %zu reads of %zu bytes, close): %.0f files/s\nreader / floor time: %.2f\n",
        kFiles, kFixture, kFiles / best, recorder.opens, recorder.accesses.size(), bytes, kFiles / bestFloor,
        best / bestFloor);
    return 0;
}
