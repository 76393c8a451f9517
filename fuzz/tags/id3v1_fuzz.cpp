// Fuzzes the ID3v1 reader on the end of any file. Contract: a tag read, written back and
// read again gives the same record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../both_code_pages.h"
#include "tags/id3v1.h"
#include "tags/memory_file.h"

using namespace quorbel;

static bool sameText(const char* a, const char* b) {
    return (!a && !b) || (a && b && std::strcmp(a, b) == 0);
}

static void oneInput(const uint8_t* data, size_t size) {
    MemoryTagFile file(data, size);
    TrackRecord* r = createTrack("http://fuzz/a.mp3");
    if (readId3v1(file, r)) {
        uint8_t tag[kId3v1Size];
        buildId3v1(r, tag);
        TrackRecord* back = createTrack("http://fuzz/a.mp3");
        if (!parseId3v1(tag, back)) std::abort();
        if (!sameText(r->title, back->title) || !sameText(r->artist, back->artist) ||
            !sameText(r->album, back->album) || !sameText(r->year, back->year) ||
            !sameText(r->comment, back->comment) || r->genre != back->genre)
            std::abort();
        // v1.1 keeps its track number; plain v1 has none either way.
        if (r->trackNumber != back->trackNumber && !(r->comment && std::strlen(r->comment) > 28))
            std::abort();
        destroyTrack(back);
    }
    destroyTrack(r);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    underBothCodePages(oneInput, data, size);
    return 0;
}
