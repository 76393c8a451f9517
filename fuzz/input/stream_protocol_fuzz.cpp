// A server's bytes as the stream layer reads them: a response head, a body with metadata
// woven in at an interval the input chooses, and the same bytes as a playlist and a sniff.
#include <cstddef>
#include <cstdint>
#include <string>

#include "input/stream_protocol.h"

using namespace quorbel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    size_t head = responseHeadLength(text, size < kMaxResponseHeadBytes ? size : kMaxResponseHeadBytes);
    ResponseHead h = parseResponseHead(text, head ? head : size);
    if (!h.location.empty()) resolveLocation("http://fuzz.test/a/b", h.location);
    uint32_t interval = size > 2 ? (data[0] | (data[1] << 8)) % 600 : 0;
    IcyDemux demux(interval);
    size_t audio = 0;
    // In two pieces, so that a block may straddle them.
    size_t cut = size / 3;
    auto onAudio = [&](const unsigned char*, size_t n) { audio += n; };
    auto onTitle = [](const std::string& t) {
        std::string artist, title;
        splitStreamTitle(t, &artist, &title);
    };
    demux.feed(data, cut, onAudio, onTitle);
    demux.feed(data + cut, size - cut, onAudio, onTitle);
    if (audio > size) __builtin_trap();
    streamKindOf(h.contentType, data, size, "http://fuzz.test/x.pls");
    firstPlaylistEntry(text, size, StreamKind::M3uList, "http://fuzz.test/a/");
    firstPlaylistEntry(text, size, StreamKind::PlsList, "http://fuzz.test/a/");
    RequestTarget t;
    if (splitRequestUrl(std::string(text, size), &t)) requestText(t, "fuzz");
    return 0;
}
