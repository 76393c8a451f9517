// Fuzzes the comment packet parser and the reading of each comment into a record.
// Contract: a packet that parses is rebuilt into one that parses to the same comments.
#include <cstdint>
#include <cstdlib>

#include "tags/ogg_comments.h"

using namespace quorbel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VorbisComments c;
    if (!parseCommentPacket(data, size, c)) return 0;
    std::vector<uint8_t> packet = buildCommentPacket(c);
    VorbisComments back;
    if (!parseCommentPacket(packet.data(), packet.size(), back) || back.vendor != c.vendor ||
        back.comments != c.comments)
        std::abort();
    TrackRecord* r = createTrack("http://fuzz/a.ogg");
    for (const std::string& comment : c.comments) applyVorbisComment(r, comment.data(), comment.size());
    setVorbisComment(c.comments, "TITLE", r->title);
    destroyTrack(r);
    return 0;
}
