// A fake decoder for driving the outputs without the engine: PCM from memory or from a
// plain WAV fixture, with knobs for short deliveries, empty deliveries and a false length.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/modules.h"

namespace quorbel::test {

// Stands in for a decoder: an output calls through the function table in `module`, and the
// callbacks find their PcmSource again through `state`. loadWav() fills `pcm` and `info` from a
// fixture; from then on `at` is the one read position, advanced by decoding, moved by seeking and
// turned into seconds for the position call. The byte readers and readFile() also serve tests that
// check a written file.
struct PcmSource {
    DecoderModule module{};
    std::vector<unsigned char> pcm;
    StreamInfo info{};
    size_t at = 0;
    uint32_t maxChunk = 0xFFFFFFFFu;  // deliver at most this much per call
    int emptyCalls = 0;               // the first N calls deliver 0 bytes (and go on)
    int decodeCalls = 0;
    int closeCalls = 0;

    PcmSource() {
        // `state` holds this object's address, so a PcmSource must stay where it was built while
        // its module is in use: a copy's module would still drive the original.
        module = DecoderModule{.shutdown = [](DecoderModule*) {},
                               .open = nullptr,
                               .close = onClose,
                               .seek = onSeek,
                               .getInfo = onInfo,
                               .decode = onDecode,
                               .getPosition = onPosition,
                               .state = this,
                               .extensions = nullptr};
    }
    static PcmSource* of(DecoderModule* m) { return static_cast<PcmSource*>(m->state); }
    uint32_t bytesPerSecond() const {
        return static_cast<uint32_t>(info.sampleRate) * (info.stereo ? 2 : 1) * (info.sixteenBit ? 2 : 1);
    }

    static void onClose(DecoderModule* m) { ++of(m)->closeCalls; }
    static void onSeek(DecoderModule* m, int32_t num, int32_t den) {
        PcmSource* s = of(m);
        if (den <= 0) return;
        const size_t align = (s->info.stereo ? 2 : 1) * (s->info.sixteenBit ? 2 : 1);
        // Rounds down to a whole frame so that decoding never resumes in the middle of a sample:
        // with 1000 bytes of 16-bit stereo, 1/3 gives 333, then 332.
        s->at = static_cast<size_t>(static_cast<double>(s->pcm.size()) * num / den) / align * align;
    }
    static void onInfo(DecoderModule* m, StreamInfo* out) { *out = of(m)->info; }
    static int onPosition(DecoderModule* m) {
        PcmSource* s = of(m);
        return s->bytesPerSecond() ? static_cast<int>(s->at / s->bytesPerSecond()) : 0;
    }
    static int onDecode(DecoderModule* m, void* buffer, uint32_t* bytes) {
        PcmSource* s = of(m);
        ++s->decodeCalls;
        if (s->emptyCalls > 0) {
            // Zero bytes with a return of 1 means "nothing yet"; the end is told by a return of 0.
            --s->emptyCalls;
            *bytes = 0;
            return 1;
        }
        size_t n = s->pcm.size() - s->at;
        if (n > *bytes) n = *bytes;
        if (n > s->maxChunk) n = s->maxChunk;
        std::memcpy(buffer, s->pcm.data() + s->at, n);
        s->at += n;
        *bytes = static_cast<uint32_t>(n);
        // The last bytes arrive together with the 0, so a caller must use `*bytes` before it acts
        // on the end.
        return s->at < s->pcm.size() ? 1 : 0;
    }
};

inline uint32_t le32(const unsigned char* p) {
    // The top byte is widened first because shifting an int of 128 or more by 24 would overflow
    // into the sign.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint32_t le16(const unsigned char* p) {
    return p[0] | p[1] << 8;
}

inline std::vector<unsigned char> readFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    // A file that cannot be opened gives the same empty result as an empty one.
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

// Loads a PCM WAV file (as sox writes them) into the source; false when it is not one.
inline bool loadWav(PcmSource& s, const std::string& path) {
    const std::vector<unsigned char> f = readFile(path);
    if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) || std::memcmp(f.data() + 8, "WAVE", 4))
        return false;
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= f.size();) {
        const uint32_t size = le32(f.data() + at + 4);
        const unsigned char* body = f.data() + at + 8;
        const size_t avail = f.size() - at - 8;
        if (!std::memcmp(f.data() + at, "fmt ", 4) && size >= 16 && avail >= 16) {
            const uint32_t channels = le16(body + 2), bits = le16(body + 14);
            s.info = StreamInfo{0, 0, static_cast<int32_t>(le32(body + 4)), channels == 2 ? 1 : 0,
                                bits == 16 ? 1 : 0};
            haveFormat = true;
        } else if (!std::memcmp(f.data() + at, "data", 4) && haveFormat) {
            // A data size larger than the file is cut to the bytes present. A data chunk ahead of
            // the format is passed over.
            s.pcm.assign(body, body + (size < avail ? size : avail));
            s.info.lengthSeconds = static_cast<int32_t>(s.pcm.size() / s.bytesPerSecond());
            return true;
        }
        // Chunks start on even offsets, so a 7-byte body advances 8 + 7 + 1 = 16.
        at += 8 + size + (size & 1);
    }
    return false;
}

inline std::string fixture(const char* name) {
    const char* dir = std::getenv("QUORBEL_FIXTURES");
    return std::string(dir ? dir : ".") + "\\" + name;
}

}  // namespace quorbel::test
