// Fuzzes the ID3v2 reader and the writer's carrying of old frames. Contract: when a tag
// reads and a new tag can be built over it, the new tag reads back to the same record,
// texts the record could not hold (and so kept from the file) included.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../both_code_pages.h"
#include "tags/id3v2.h"
#include "tags/memory_file.h"

using namespace quorbel;

static bool sameText(const char* a, const char* b) {
    return (!a && !b) || (a && b && std::strcmp(a, b) == 0);
}

static void oneInput(const uint8_t* data, size_t size) {
    MemoryTagFile file(data, size);
    TrackRecord* r = createTrack("http://fuzz/a.mp3");
    if (readId3v2(file, r)) {
        std::vector<uint8_t> tag;
        int64_t oldSize = id3v2TagSize(file);
        if (oldSize <= static_cast<int64_t>(size) && buildId3v2(r, file, oldSize, tag)) {
            int64_t written = static_cast<int64_t>(tag.size());
            if (written < oldSize || (written > oldSize && written % kId3v2Block != 0)) std::abort();
            MemoryTagFile newTag(tag);
            TrackRecord* back = createTrack("http://fuzz/a.mp3");
            if (!readId3v2(newTag, back)) std::abort();
            if (!sameText(r->title, back->title) || !sameText(r->artist, back->artist) ||
                !sameText(r->album, back->album) || !sameText(r->year, back->year) ||
                !sameText(r->comment, back->comment) || r->genre != back->genre ||
                r->trackNumber != back->trackNumber || r->trackLength != back->trackLength)
                std::abort();
            for (int f = 0; f < kTextFieldCount; ++f)
                if (!sameText(keptText(r, f), keptText(back, f))) std::abort();
            destroyTrack(back);
        }
    }
    destroyTrack(r);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    underBothCodePages(oneInput, data, size);
    return 0;
}
