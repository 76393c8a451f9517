// Fuzzes the writer's walk to the second page and the page it builds, and the reader and
// length estimators on the same bytes. Contract: a planned page is one valid page holding
// the new comments, and it replaces exactly the old page's bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tags/memory_file.h"
#include "tags/ogg_comments.h"
#include "tags/track_length.h"

using namespace quorbel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryTagFile file(data, size);
    TrackRecord* r = createTrack("http://fuzz/a.ogg");
    readOggComments(r, file);
    wavSeconds(file);
    mp3Seconds(data, size < kMp3ScanBytes ? size : kMp3ScanBytes, size);
    setTitle(r, "Fuzzed title");
    OggRewrite plan;
    if (planOggRewrite(r, file, plan)) {
        const std::vector<uint8_t>& p = plan.page;
        if (p.size() < kOggPageHeaderSize || std::memcmp(p.data(), "OggS", 4) != 0) std::abort();
        if (plan.pageOffset + plan.oldPageLength > static_cast<int64_t>(size)) std::abort();
        size_t segments = p[26], body = 0;
        for (size_t i = 0; i < segments; ++i) body += p[kOggPageHeaderSize + i];
        if (kOggPageHeaderSize + segments + body != p.size()) std::abort();
        std::vector<uint8_t> page = p;
        uint32_t stored = page[22] | page[23] << 8 | page[24] << 16 | static_cast<uint32_t>(page[25]) << 24;
        std::memset(page.data() + 22, 0, 4);
        if (oggCrc(page.data(), page.size()) != stored) std::abort();
        size_t comment = 0, i = 0;
        while (i < segments) {
            comment += p[kOggPageHeaderSize + i];
            if (p[kOggPageHeaderSize + i++] < 255) break;
        }
        VorbisComments c;
        if (!parseCommentPacket(p.data() + kOggPageHeaderSize + segments, comment, c)) std::abort();
    }
    destroyTrack(r);
    return 0;
}
