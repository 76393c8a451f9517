// WAV decoder: hands the bytes of a PCM data chunk to the engine unchanged.
// Reads through C stdio (whose open shares reading and writing), so it is portable.
#include "decoders/wav_decoder.h"

#include <cstdlib>
#include <cstring>

#include "decoders/id3v2_header.h"
#include "engine/module_registry.h"

namespace quorbel {
namespace {

constexpr uint32_t kRiffHeaderBytes = 12;
constexpr uint32_t kChunkHeaderBytes = 8;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM: 00000001-0000-0010-8000-00AA00389B71, as stored.
constexpr uint8_t kPcmSubformat[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
constexpr int64_t kMaxBytesPerSecond = INT32_MAX;

struct WavState {
    std::FILE* file;
    WavLayout layout;
    int64_t positionSeconds;
    int64_t positionBytes;
};

WavState* stateOf(DecoderModule* m) { return static_cast<WavState*>(m->state); }

uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

bool seekTo(std::FILE* f, uint64_t offset) {
    if (offset > uint64_t(INT64_MAX)) return false;
#ifdef _WIN32
    return _fseeki64(f, int64_t(offset), SEEK_SET) == 0;
#else
    return fseeko(f, off_t(offset), SEEK_SET) == 0;
#endif
}

bool readAll(std::FILE* f, void* buffer, uint32_t n) { return std::fread(buffer, 1, n, f) == n; }

// Reads and drops n bytes; false if the file ends first. Avoids holding a chunk whose
// size field a damaged file may set to gigabytes.
bool skipByReading(std::FILE* f, uint64_t n) {
    unsigned char scratch[4096];
    while (n > 0) {
        uint32_t want = n < sizeof scratch ? uint32_t(n) : uint32_t(sizeof scratch);
        if (!readAll(f, scratch, want)) return false;
        n -= want;
    }
    return true;
}

// RIFF pads an odd-sized chunk with a zero byte, but some writers leave it out; a chunk
// identifier never starts with a zero byte, so a zero after an odd chunk is its pad.
bool skipPad(std::FILE* f, uint64_t* offset, uint32_t size) {
    if (!(size & 1)) return true;
    if (std::fgetc(f) == 0) {
        *offset += 1;
        return true;
    }
    return seekTo(f, *offset);
}

// Moves from `offset` (the end of a chunk's header) past its body to the next header.
bool skipChunk(std::FILE* f, uint64_t* offset, uint32_t size) {
    *offset += size;
    return seekTo(f, *offset) && skipPad(f, offset, size);
}

// Reads chunk headers from `offset` until one named `id`; returns its size.
bool findChunk(std::FILE* f, uint64_t* offset, const char* id, uint32_t* size) {
    for (;;) {
        unsigned char header[kChunkHeaderBytes];
        if (!readAll(f, header, kChunkHeaderBytes)) return false;
        *offset += kChunkHeaderBytes;
        *size = le32(header + 4);
        if (std::memcmp(header, id, 4) == 0) return true;
        if (!skipChunk(f, offset, *size)) return false;
    }
}

// --- module slots -----------------------------------------------------------------------

void wavClose(DecoderModule* m) {
    WavState* s = stateOf(m);
    if (s && s->file) std::fclose(s->file);
    s->file = nullptr;
}

int wavOpen(DecoderModule* m, const char* path, uintptr_t, NotifyWindow) {
    wavClose(m);
    if (!m->state) return 0;
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 0;
    return openWavFile(m, f);
}

void wavShutdown(DecoderModule* m) {
    wavClose(m);  // the engine closes first; a file left open would leak its handle
    std::free(m->state);
    m->state = nullptr;
    freeExtensions(m);
}

void wavInfo(DecoderModule* m, StreamInfo* out) { *out = stateOf(m)->layout.info; }

int wavDecode(DecoderModule* m, void* buffer, uint32_t* bytes) {
    WavState* s = stateOf(m);
    size_t got = s->file ? std::fread(buffer, 1, *bytes, s->file) : 0;
    *bytes = uint32_t(got);
    if (got == 0) return 0;
    // Every whole second is carried: a pump buffer may hold more than one at low rates.
    int64_t bps = s->layout.bytesPerSecond;
    s->positionBytes += int64_t(got);
    s->positionSeconds += s->positionBytes / bps;
    s->positionBytes %= bps;
    return 1;
}

// A fraction outside 0..1 (or a zero denominator) would land outside the data chunk or
// make the conversion undefined: it is held to the chunk.
void wavSeek(DecoderModule* m, int32_t numerator, int32_t denominator) {
    WavState* s = stateOf(m);
    if (!s->file) return;
    float fraction = denominator != 0 ? float(numerator) / float(denominator) : 0.0f;
    if (!(fraction > 0.0f)) fraction = 0.0f;
    if (fraction > 1.0f) fraction = 1.0f;
    int64_t wanted = int64_t(fraction * float(s->layout.dataSize));
    uint32_t offset = wanted > int64_t(s->layout.dataSize) ? s->layout.dataSize : uint32_t(wanted);
    offset &= ~uint32_t(3);
    int64_t bps = s->layout.bytesPerSecond;
    s->positionSeconds = offset / bps;
    s->positionBytes = offset % bps;
    seekTo(s->file, s->layout.dataStart + offset);
}

int wavPosition(DecoderModule* m) {
    int64_t seconds = stateOf(m)->positionSeconds;
    return seconds > INT32_MAX ? INT32_MAX : int(seconds);
}

// The file's size, the position left where it was; -1 when it cannot be told.
int64_t fileSize(std::FILE* f) {
#ifdef _WIN32
    int64_t at = _ftelli64(f);
    if (at < 0 || _fseeki64(f, 0, SEEK_END) != 0) return -1;
    int64_t end = _ftelli64(f);
    return _fseeki64(f, at, SEEK_SET) == 0 ? end : -1;
#else
    off_t at = ftello(f);
    if (at < 0 || fseeko(f, 0, SEEK_END) != 0) return -1;
    off_t end = ftello(f);
    return fseeko(f, at, SEEK_SET) == 0 ? int64_t(end) : -1;
#endif
}

}  // namespace

bool isWavPcm(const uint8_t* fmt, uint32_t size) {
    if (size < kWavFormatBytes) return false;
    uint16_t tag = le16(fmt), channels = le16(fmt + 2), bits = le16(fmt + 14);
    if (tag == kFormatPcm) return true;
    return tag == kFormatExtensible && size >= kWavExtensibleBytes &&
           std::memcmp(fmt + 24, kPcmSubformat, sizeof kPcmSubformat) == 0 && (bits == 8 || bits == 16) &&
           (channels == 1 || channels == 2);
}

int readWavLayout(std::FILE* f, WavLayout* out) {
    unsigned char id3[kId3v2HeaderBytes] = {};
    if (std::fread(id3, 1, kId3v2HeaderBytes, f) == 0) return 0;
    uint64_t offset = leadingId3v2Size(id3);
    unsigned char riff[kRiffHeaderBytes];
    if (!seekTo(f, offset) || !readAll(f, riff, kRiffHeaderBytes)) return 0;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return 0;
    offset += kRiffHeaderBytes;

    uint32_t size = 0;
    if (!findChunk(f, &offset, "fmt ", &size) || size < kWavFormatBytes) return 0;
    unsigned char fmt[kWavExtensibleBytes];
    uint32_t head = size < kWavExtensibleBytes ? size : kWavExtensibleBytes;
    if (!readAll(f, fmt, head) || !skipByReading(f, size - head)) return 0;
    if (!isWavPcm(fmt, head)) return 0;
    uint32_t channels = le16(fmt + 2);
    uint32_t samplesPerSecond = le32(fmt + 4);
    uint32_t bits = le16(fmt + 14);
    // A zero rate gives no timing at all.
    if (samplesPerSecond == 0) return 0;

    StreamInfo& info = out->info;
    info.bitrateKbps = int32_t(bits * channels * samplesPerSecond / 1000);
    info.sampleRate = int32_t(samplesPerSecond);
    info.stereo = channels == 2 ? 1 : 0;
    info.sixteenBit = bits == 16 ? 1 : 0;
    int64_t bps = int64_t(info.stereo + 1) * (info.sixteenBit + 1) * int64_t(samplesPerSecond);
    if (bps > kMaxBytesPerSecond) return 0;  // no real rate comes near; the counters are 32-bit
    out->bytesPerSecond = int32_t(bps);

    offset += size;
    if (!skipPad(f, &offset, size)) return 0;
    uint32_t dataSize = 0;
    if (!findChunk(f, &offset, "data", &dataSize)) return 0;
    // A size field claiming more than the file holds would give hours of length and seek
    // targets past the end: only the bytes that are there count.
    int64_t total = fileSize(f);
    if (total >= 0 && uint64_t(total) >= offset && uint64_t(total) - offset < dataSize)
        dataSize = uint32_t(uint64_t(total) - offset);
    out->dataSize = dataSize;
    out->dataStart = offset;
    uint64_t length = uint64_t(dataSize) / uint64_t(bps);  // a near-zero rate would wrap negative
    info.lengthSeconds = length > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(length);
    return 1;
}

int openWavFile(DecoderModule* m, std::FILE* f) {
    wavClose(m);
    WavState* s = stateOf(m);
    WavLayout layout{};
    if (!s || !readWavLayout(f, &layout)) {
        std::fclose(f);
        return 0;
    }
    s->file = f;
    s->layout = layout;
    s->positionSeconds = 0;
    s->positionBytes = 0;
    return 1;
}

void initWavDecoder(DecoderModule* m) {
    auto* state = static_cast<WavState*>(std::calloc(1, sizeof(WavState)));
    *m = DecoderModule{.shutdown = wavShutdown, .open = wavOpen, .close = wavClose, .seek = wavSeek,
                       .getInfo = wavInfo, .decode = wavDecode, .getPosition = wavPosition,
                       .state = state, .extensions = nullptr};
    addExtension(m, "WAV", 0);
}

}  // namespace quorbel
