// Fuzzes the comment packet parser and the reading of each comment into a record, and the
// same bytes as a whole file through the quick Ogg reader. Contracts: a packet that parses
// is rebuilt into one that parses to the same comments; where the quick reader is sure of
// a file, vorbisfile's full open gives the same fields and length.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../both_code_pages.h"
#include "tags/memory_file.h"
#include "tags/ogg_comments.h"
#include "tags/ogg_quick.h"

using namespace quorbel;

namespace {

bool same(const char* a, const char* b) {
    return (!a && !b) || (a && b && std::strcmp(a, b) == 0);
}

void checkQuickReader(const uint8_t* data, size_t size) {
    MemoryTagFile file(data, size);
    OggQuickInfo quick;
    if (!readOggQuick(file, quick)) return;
    if (oggSecondsFull(file) != quick.seconds) std::abort();
    TrackRecord* a = createTrack("http://fuzz/quick.ogg");
    TrackRecord* b = createTrack("http://fuzz/full.ogg");
    readOggComments(a, file);
    readOggCommentsFull(b, file);
    if (!same(a->title, b->title) || !same(a->artist, b->artist) || !same(a->album, b->album) ||
        !same(a->trackText, b->trackText) || a->lengthSet != b->lengthSet ||
        a->trackNumber != b->trackNumber || a->genre != b->genre || a->trackLength != b->trackLength)
        std::abort();
    destroyTrack(a);
    destroyTrack(b);
}

// The bytes with the checksum of every page walked from the start made right, so that
// changes inside pages reach the header and granule checks behind the checksum.
std::vector<uint8_t> withGoodChecksums(const uint8_t* data, size_t size) {
    std::vector<uint8_t> b(data, data + size);
    size_t pos = 0;
    while (size - pos >= kOggPageHeaderSize && std::memcmp(b.data() + pos, "OggS", 4) == 0) {
        size_t segments = b[pos + 26], length = kOggPageHeaderSize + segments;
        if (size - pos < length) break;
        for (size_t i = 0; i < segments; ++i) length += b[pos + kOggPageHeaderSize + i];
        if (size - pos < length) break;
        std::memset(b.data() + pos + 22, 0, 4);
        uint32_t crc = oggCrc(b.data() + pos, length);
        for (int i = 0; i < 4; ++i) b[pos + 22 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
        pos += length;
    }
    return b;
}

}  // namespace

static void oneInput(const uint8_t* data, size_t size) {
    checkQuickReader(data, size);
    std::vector<uint8_t> repaired = withGoodChecksums(data, size);
    checkQuickReader(repaired.data(), repaired.size());
    VorbisComments c;
    if (!parseCommentPacket(data, size, c)) return;
    std::vector<uint8_t> packet = buildCommentPacket(c);
    VorbisComments back;
    if (!parseCommentPacket(packet.data(), packet.size(), back) || back.vendor != c.vendor ||
        back.comments != c.comments)
        std::abort();
    TrackRecord* r = createTrack("http://fuzz/a.ogg");
    for (const std::string& comment : c.comments) applyVorbisComment(r, comment.data(), comment.size());
    setVorbisComment(c.comments, "TITLE", r->title);
    destroyTrack(r);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    underBothCodePages(oneInput, data, size);
    return 0;
}
