// Small helpers shared by the tag tests: owned records and byte builders for tags.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tags/track_record.h"

namespace quorbel::test {

struct TrackDeleter {
    void operator()(TrackRecord* r) const { destroyTrack(r); }
};
using TrackPtr = std::unique_ptr<TrackRecord, TrackDeleter>;
inline TrackPtr newTrack(const char* path = "x.mp3") {
    return TrackPtr(createTrack(path));
}

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Bytes synchsafe(uint32_t n) {
    return {uint8_t(n >> 21 & 127), uint8_t(n >> 14 & 127), uint8_t(n >> 7 & 127), uint8_t(n & 127)};
}
inline Bytes bigEndian(uint32_t n) {
    return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

// A frame of the given version with a body as is (v2.2: a three-character id, a 24-bit
// size and no flags).
inline Bytes frame(int version, const std::string& id, const Bytes& body, Bytes flags = {0, 0}) {
    if (version == 2)
        return bytesOf(id) + Bytes{uint8_t(body.size() >> 16), uint8_t(body.size() >> 8), uint8_t(body.size())} + body;
    return bytesOf(id) +
           (version == 4 ? synchsafe(uint32_t(body.size())) : bigEndian(uint32_t(body.size()))) + flags +
           body;
}
inline Bytes textFrame(int version, const std::string& id, const std::string& text, uint8_t encoding = 0) {
    return frame(version, id, Bytes{encoding} + bytesOf(text));
}
// A whole tag: header, the frames, then padding zeros.
inline Bytes tag(int version, const Bytes& frames, size_t padding = 0, uint8_t flags = 0) {
    Bytes body = frames;
    body.resize(body.size() + padding, 0);
    return Bytes{'I', 'D', '3', uint8_t(version), 0, flags} + synchsafe(uint32_t(body.size())) + body;
}
// Bytes that stand for audio: a recognisable pattern that holds no tag magic.
inline Bytes audio(size_t n) {
    Bytes a(n);
    for (size_t i = 0; i < n; ++i) a[i] = uint8_t(0xF0 ^ (i * 7 % 251));
    return a;
}

inline std::string text(const char* t) {
    return t ? std::string(t) : std::string("<none>");
}

}  // namespace quorbel::test
