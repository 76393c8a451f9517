// Tags and length of an MP3 file whose ID3v2 tag holds 16 MiB of cover art before its
// texts, beside the same audio with an empty picture: each through readTrackTags and
// readTrackLength on the real files, with the bytes the readers asked for counted. Both
// should cost about the same, since neither reader goes through the picture.
#include <benchmark/benchmark.h>

#include <string>

#include "tags/tag_dispatch.h"
#include "tags/tag_file.h"

namespace {

// The platform's files, counting the bytes read.
class CountingFiles : public quorbel::TagFileSystem {
  public:
    int64_t bytesRead = 0;
    class File : public quorbel::TagFile {
      public:
        File(quorbel::TagFilePtr f, int64_t& counter) : file(std::move(f)), count(counter) {}
        int64_t size() override { return file->size(); }
        size_t readAt(int64_t offset, void* buffer, size_t n) override {
            size_t got = file->readAt(offset, buffer, n);
            count += static_cast<int64_t>(got);
            return got;
        }
        size_t writeAt(int64_t, const void*, size_t) override { return 0; }
        bool truncate(int64_t) override { return false; }
        bool flush() override { return false; }
        quorbel::TagFilePtr file;
        int64_t& count;
    };
    quorbel::TagFilePtr openRead(const char* path) override {
        quorbel::TagFilePtr f = quorbel::defaultTagFiles().openRead(path);
        return f ? std::make_unique<File>(std::move(f), bytesRead) : nullptr;
    }
    quorbel::TagFilePtr openReadWrite(const char*) override { return nullptr; }
    int access(const char* path) override { return quorbel::defaultTagFiles().access(path); }
    quorbel::TagFilePtr createBeside(const char*) override { return nullptr; }
    bool replaceWith(quorbel::TagFilePtr, const char*) override { return false; }
    void discard(quorbel::TagFilePtr) override {}
    bool fullPath(const char* path, char* out, size_t outSize) override {
        return quorbel::defaultTagFiles().fullPath(path, out, outSize);
    }
    bool moveFile(const char*, const char*) override { return false; }
};

void tagsAndLength(benchmark::State& state, const char* name) {
    std::string path = std::string(QUORBEL_FIXTURES_DIR "/cover/") + name;
    CountingFiles files;
    for (auto _ : state) {
        quorbel::TrackRecord* r = quorbel::createTrack(path.c_str());
        quorbel::readTrackTags(r, files);
        quorbel::readTrackLength(r, files);
        if (r->trackLength != 3) state.SkipWithError("wrong length");
        quorbel::destroyTrack(r);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes_read"] =
        benchmark::Counter(static_cast<double>(files.bytesRead) / static_cast<double>(state.iterations()));
}

}  // namespace

BENCHMARK_CAPTURE(tagsAndLength, picture_16MiB_first, "gapless-before-16777216.mp3");
BENCHMARK_CAPTURE(tagsAndLength, picture_empty, "gapless-before-0.mp3");
BENCHMARK_MAIN();
