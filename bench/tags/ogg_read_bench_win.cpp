// Files per second for the comments and length of 1000 copies of a mutagen-tagged Ogg file
// through readTrackTags and readTrackLength, beside the floor of one open, two reads (the
// file's first and last blocks) and a close on the same files, and beside vorbisfile's full
// open (the reader before the quick one). Then the same for a chained file, which the quick
// reader hands to the full open: what that fallback costs.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/settings.h"
#include "bench_files_win.h"
#include "tags/end_blocks_file.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/ogg_comments.h"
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
    bool moveFile(const char*, const char*) override { return false; }
    bool fullPath(const char* path, char* out, size_t outSize) override {
        return defaultTagFiles().fullPath(path, out, outSize);
    }
    int opens = 0;
    std::vector<Access> accesses;
};

// What readTrackTags did before the quick reader: the ID3 checks and vorbisfile's full
// open on the bare file (readTrackLength then had its length).
void readTagsFull(TrackRecord* r) {
    TagFilePtr file = defaultTagFiles().openRead(r->path);
    if (!file) return;
    readId3v2(*file, r);
    if (r->tagSource == kTagsUnread) readId3v1(*file, r);
    readOggCommentsFull(r, *file);
}

// The records are made beforehand: only the reading is timed.
template <class Read>
double readAll(const std::vector<std::string>& files, Read read) {
    std::vector<TrackRecord*> records;
    for (const std::string& f : files) records.push_back(createTrack(f.c_str()));
    auto t0 = Clock::now();
    for (TrackRecord* r : records) read(r);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (TrackRecord* r : records) {
        if (r->trackLength == 0) std::printf("no length: %s\n", r->path);
        destroyTrack(r);
    }
    return seconds;
}

void readNew(TrackRecord* r) {
    readTrackTags(r);
    readTrackLength(r);
}

// One open, a size query, the first and the last block read, a close.
double floorLoop(const std::vector<std::string>& files) {
    std::vector<uint8_t> buffer(kHeadBlock + kTailBlock);
    auto t0 = Clock::now();
    for (const std::string& f : files) {
        HANDLE h = CreateFileA(f.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        LARGE_INTEGER size, at;
        GetFileSizeEx(h, &size);
        DWORD got = 0;
        ReadFile(h, buffer.data(), static_cast<DWORD>(kHeadBlock), &got, nullptr);
        at.QuadPart = size.QuadPart - static_cast<LONGLONG>(kTailBlock);
        SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
        ReadFile(h, buffer.data() + kHeadBlock, static_cast<DWORD>(kTailBlock), &got, nullptr);
        CloseHandle(h);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void printAccesses(const char* fixture) {
    std::string path = bench::buildFolder() + "\\fixtures\\" + fixture;
    RecordingFiles recorder;
    TrackRecord* probe = createTrack(path.c_str());
    readTrackTags(probe, recorder);
    readTrackLength(probe, recorder);
    destroyTrack(probe);
    size_t reads = 0, bytes = 0;
    for (const Access& a : recorder.accesses)
        if (a.offset >= 0) ++reads, bytes += a.count;
    std::printf("%s: %d open, %zu reads of %zu bytes\n", fixture, recorder.opens, reads, bytes);
}

}  // namespace

int main() {
    constexpr int kFiles = 1000, kChained = 200;
    constexpr const char* kFixture = "ogg\\tagged-200s.ogg";
    constexpr const char* kChainedFixture = "ogg-chained.ogg";
    std::vector<std::string> files = bench::fixtureCopies(kFixture, "ogg-1000", kFiles, ".ogg");
    std::vector<std::string> chained = bench::fixtureCopies(kChainedFixture, "ogg-chained-200", kChained, ".ogg");
    if (files.empty() || chained.empty()) return 1;
    printAccesses(kFixture);
    printAccesses(kChainedFixture);
    double best = 1e9, bestFloor = 1e9, bestFull = 1e9, bestChained = 1e9, bestChainedFull = 1e9;
    // Best of nine rounds, each kind in turn: a loaded machine slows some rounds, never speeds one.
    for (int round = 0; round < 9; ++round) {
        best = std::min(best, readAll(files, readNew));
        bestFloor = std::min(bestFloor, floorLoop(files));
        bestFull = std::min(bestFull, readAll(files, readTagsFull));
        bestChained = std::min(bestChained, readAll(chained, readNew));
        bestChainedFull = std::min(bestChainedFull, readAll(chained, readTagsFull));
    }
    std::printf(
        "%d copies of %s\nreadTrackTags + readTrackLength: %.0f files/s\n"
        "floor (open, two reads of %zu and %zu bytes, close): %.0f files/s\nreader / floor time: %.2f\n"
        "vorbisfile's full open (the reader before): %.0f files/s (%.2f x the floor's time)\n"
        "%d copies of %s (chained, read by the fallback): %.0f files/s; full open alone %.0f files/s "
        "(%+.0f us a file against the full open alone)\n",
        kFiles, kFixture, kFiles / best, kHeadBlock, kTailBlock, kFiles / bestFloor, best / bestFloor,
        kFiles / bestFull, bestFull / bestFloor, kChained, kChainedFixture, kChained / bestChained,
        kChained / bestChainedFull, (bestChained - bestChainedFull) / kChained * 1e6);
    return 0;
}
