// The WAV file writer's header, size patch and name suggestion.
// Portable: the Win32 file and dialog glue lives in wav_writer_win.cpp.
#include "output/wav_header.h"

#include <cstring>

#include "base/text_codepage.h"

namespace quorbel {
namespace {

// Builds the bytes and sizes of a PCM WAV header and derives an output file name from a track's
// path. The header is first filled from the announced length, and the sizes can later be
// recomputed from the bytes really written. Both size calculations share one overhead constant, so
// they agree on what the RIFF size covers. The functions keep no state between calls.
constexpr uint32_t kFormatBlockBytes = 18;
constexpr uint32_t kRiffOverhead = kWavHeaderBytes - 8;  // everything after the RIFF size word

// Low byte first, as RIFF requires on any host; bits above 16 are dropped.
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFFu);
    put16(p + 2, v >> 16);
}

bool isSeparator(char c) {
    return c == '\\' || c == '/' || c == ':';
}

}  // namespace

void makeWavHeader(const StreamInfo& info, bool stream, uint8_t out[kWavHeaderBytes]) {
    // Any flag value other than 1 falls back to mono, and likewise to 8 bits below.
    const uint32_t channels = info.stereo == 1 ? 2 : 1;
    const uint32_t bits = info.sixteenBit == 1 ? 16 : 8;
    const uint32_t blockAlign = channels * (bits / 8);
    const uint32_t rate = static_cast<uint32_t>(info.sampleRate);
    const uint32_t bytesPerSecond = rate * blockAlign;
    // At 176400 bytes per second the product wraps to 4294790896, which is 2^32 - 176400.
    const uint32_t length = stream ? 0xFFFFFFFFu : static_cast<uint32_t>(info.lengthSeconds);
    const uint32_t dataSize = bytesPerSecond * length;
    std::memcpy(out, "RIFF", 4);
    put32(out + 4, dataSize + kRiffOverhead);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put32(out + 16, kFormatBlockBytes);
    put16(out + 20, 1);  // PCM
    put16(out + 22, channels);
    put32(out + 24, rate);
    put32(out + 28, bytesPerSecond);
    put16(out + 32, blockAlign);
    put16(out + 34, bits);
    // Zero extension size, the last two bytes of the 18-byte format block.
    put16(out + 36, 0);
    std::memcpy(out + 38, "data", 4);
    put32(out + 42, dataSize);
}

WavSizes wavSizesFor(uint64_t dataBytes) {
    // The extra 1 leaves room for the pad byte, so riffSize cannot wrap. Five data bytes give
    // sizes 44 and 5 with one pad.
    constexpr uint64_t kMaxData = 0xFFFFFFFFull - kRiffOverhead - 1;
    const uint64_t data = dataBytes > kMaxData ? kMaxData : dataBytes;
    const uint32_t pad = static_cast<uint32_t>(data & 1);
    return WavSizes{.riffSize = static_cast<uint32_t>(data + kRiffOverhead + pad),
                    .dataSize = static_cast<uint32_t>(data),
                    .padBytes = pad};
}

int isHttpPath(const char* path) {
    static constexpr char kScheme[] = "http://";
    // A shorter path mismatches at its terminating zero, so nothing past it is read.
    for (size_t i = 0; i + 1 < sizeof kScheme; ++i) {
        char c = path[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i]) return 0;
    }
    return 1;
}

void suggestWavName(const char* path, char* out, size_t capacity) {
    static constexpr char kStreamName[] = "Stream.wav";
    static constexpr char kExt[] = ".wav";
    if (capacity == 0) return;
    const char* src = path ? path : "";
    if (!*src) {  // no track to name it after: let the user type a name
        out[0] = '\0';
        return;
    }
    size_t keep;
    if (isHttpPath(src)) {
        src = kStreamName;
        keep = sizeof kStreamName - 1;
    } else {
        keep = std::strlen(src);
        // Only a dot in the file name itself starts its extension, never one in a folder.
        for (size_t i = keep; i > 0 && !isSeparator(src[i - 1]); --i) {
            // The last dot wins: "a.b.mp3" keeps "a.b".
            if (src[i - 1] == '.') {
                keep = i - 1;
                break;
            }
        }
    }
    // Compares addresses, not text: true only when src was redirected above.
    const bool stream = src == kStreamName;
    const size_t room = capacity - 1;
    const size_t tail = stream ? 0 : sizeof kExt - 1;
    // With capacity 8, "abcdef.mp3" has room 7, so the stem is limited to 3 bytes before ".wav".
    if (keep + tail > room) keep = textCut(src, keep, room > tail ? room - tail : 0);  // never half a character
    std::memcpy(out, src, keep);
    size_t n = keep;
    if (!stream) {
        // The extension itself is cut when room is under four bytes.
        const size_t t = tail < room - n ? tail : room - n;
        std::memcpy(out + n, kExt, t);
        n += t;
    }
    out[n] = '\0';
}

}  // namespace quorbel
