// The quick length estimators. Products are taken in 64 bits: a file of 512 MiB or more,
// or a frame count from the file, would overflow the 32-bit arithmetic of old players.
#include "tags/track_length.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "decoders/id3v2_header.h"
#include "decoders/wav_decoder.h"
#include "tags/id3v2.h"
#include "tags/ogg_comments.h"

namespace quorbel {

namespace {

constexpr int kMpeg1 = 3, kMpeg2 = 2;
constexpr int kLayerII = 2, kLayerI = 3;  // layer III is 1, 0 is reserved
constexpr uint32_t kXingFramesFlag = 0x1;
constexpr int kChunkHeader = 8;

// kbps by bit-rate index: MPEG-1 layers I, II, III; MPEG-2/2.5 layer I; MPEG-2/2.5 layers II and III.
constexpr uint16_t kBitrates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
constexpr uint32_t kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint32_t le32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void setSeconds(TrackRecord* r, int64_t seconds) {
    if (seconds >= 0) setTrackLength(r, static_cast<uint32_t>(std::min<int64_t>(seconds, 0xFFFFFFFFll)));
}

// From a chunk's body to the next header. RIFF pads an odd chunk with a zero byte, which
// some writers leave out; a chunk identifier never starts with a zero byte.
void skipBody(TagFile& file, int64_t* offset, uint32_t chunkSize) {
    *offset += chunkSize;
    uint8_t pad = 1;
    if ((chunkSize & 1) && file.readAt(*offset, &pad, 1) == 1 && pad == 0) *offset += 1;
}

// The header of the chunk named id at or after *offset; *offset ends at its body.
bool findChunk(TagFile& file, int64_t size, int64_t* offset, const char* id, uint32_t* chunkSize) {
    while (*offset + kChunkHeader <= size) {
        uint8_t header[kChunkHeader];
        if (file.readAt(*offset, header, kChunkHeader) != kChunkHeader) return false;
        *offset += kChunkHeader;
        *chunkSize = le32(header + 4);
        if (std::memcmp(header, id, 4) == 0) return true;
        skipBody(file, offset, *chunkSize);
    }
    return false;
}

}  // namespace

int64_t mp3Seconds(const uint8_t* b, size_t n, uint64_t audioBytes) {
    size_t i = 0;
    while (i + 4 < n && !(b[i] == 0xFF && (b[i + 1] & 0xE0) == 0xE0)) ++i;
    if (i + 4 >= n) return -1;
    int version = (b[i + 1] >> 3) & 3;
    int layer = (b[i + 1] >> 1) & 3;
    if (layer == 0) return -1;
    bool mono = (b[i + 3] & 0xC0) == 0xC0;
    int rateIndex = (b[i + 2] >> 2) & 3;
    int bitrateIndex = b[i + 2] >> 4;
    bool mpeg1 = version == kMpeg1;
    size_t x = i + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if (x + 12 < n && std::memcmp(b + x, "Xing", 4) == 0) {
        if (rateIndex == 3) return -1;
        // Without its flag the frame count is absent and those bytes mean something else.
        if (be32(b + x + 4) & kXingFramesFlag) {
            uint64_t rate = kSampleRates[mpeg1 ? 0 : version == kMpeg2 ? 1 : 2][rateIndex];
            uint64_t samples = mpeg1 ? 1152 : 576;
            return static_cast<int64_t>(be32(b + x + 8) * samples / rate);
        }
    }
    int column = mpeg1 ? (layer == kLayerI ? 0 : layer == kLayerII ? 1 : 2) : (layer == kLayerI ? 3 : 4);
    uint64_t kbps = kBitrates[column][bitrateIndex];
    if (kbps == 0) return -1;
    return static_cast<int64_t>(audioBytes * 8 / (kbps * 1000));
}

int64_t wavSeconds(TagFile& file) {
    int64_t size = file.size();
    uint8_t head[12];
    if (size < 0 || file.readAt(0, head, kId3v2HeaderBytes) != static_cast<size_t>(kId3v2HeaderBytes))
        return -1;
    int64_t at = leadingId3v2Size(head);
    if (file.readAt(at, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return -1;
    at += 12;
    uint32_t fmtSize = 0, dataSize = 0;
    uint8_t fmt[kWavExtensibleBytes];
    if (!findChunk(file, size, &at, "fmt ", &fmtSize) || fmtSize < kWavFormatBytes) return -1;
    uint32_t fmtHead = std::min(fmtSize, kWavExtensibleBytes);
    if (file.readAt(at, fmt, fmtHead) != fmtHead || !isWavPcm(fmt, fmtHead)) return -1;
    uint64_t channels = le16(fmt + 2), rate = le32(fmt + 4), bits = le16(fmt + 14);
    skipBody(file, &at, fmtSize);
    if (!findChunk(file, size, &at, "data", &dataSize)) return -1;
    // Only the bytes the file holds: a damaged size field would claim hours.
    dataSize = static_cast<uint32_t>(std::min<int64_t>(dataSize, size - at));
    uint64_t bitsPerSecond = bits * channels * rate;
    if (bitsPerSecond < 8) return -1;  // less than a byte a second: no sensible length
    return static_cast<int64_t>(dataSize / (bitsPerSecond / 8));
}

void readMp3Length(TrackRecord* r, TagFileSystem& files) {
    TagFilePtr file = files.openRead(r->path);
    if (!file) return;
    int64_t size = file->size();
    // Cover art of several MiB may stand before the audio: the first frame is looked for
    // after the tag, as the decoder does, and the tag's bytes are no part of the length.
    int64_t start = id3v2TagSize(*file);
    if (size < 0 || start >= size) return;
    std::vector<uint8_t> buffer(kMp3ScanBytes);
    size_t n = file->readAt(start, buffer.data(), buffer.size());
    file.reset();
    setSeconds(r, mp3Seconds(buffer.data(), n, static_cast<uint64_t>(size - start)));
}

void readWavLength(TrackRecord* r, TagFileSystem& files) {
    TagFilePtr file = files.openRead(r->path);
    if (file) setSeconds(r, wavSeconds(*file));
}

void readOggLength(TrackRecord* r, TagFileSystem& files) {
    TagFilePtr file = files.openRead(r->path);
    if (file) setSeconds(r, oggSeconds(*file));
}

}  // namespace quorbel
