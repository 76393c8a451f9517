// WAV decoder: hands the bytes of an 8- or 16-bit PCM data chunk to the engine unchanged,
// and converts 24- and 32-bit integer and 32-bit float data to dithered 16-bit.
// Reads through C stdio (whose open shares reading and writing), so it is portable.
#include "decoders/wav_decoder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "decoders/id3v2_header.h"
#include "engine/module_registry.h"

namespace quorbel {
namespace {

constexpr uint32_t kRiffHeaderBytes = 12;
constexpr uint32_t kChunkHeaderBytes = 8;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM: 00000001-0000-0010-8000-00AA00389B71, as stored; the float
// subtype differs only in its first byte (3).
constexpr uint8_t kPcmSubformat[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
constexpr int64_t kMaxBytesPerSecond = INT32_MAX;
constexpr uint32_t kDitherSeed = 0x9E3779B9u;

struct WavState {
    std::FILE* file;
    WavLayout layout;
    int64_t positionSeconds;
    int64_t positionBytes;
    uint8_t* scratch;  // the file's bytes of one decode call for the converted formats
    uint32_t scratchBytes;
    uint32_t ditherSeed;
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
    if (WavState* s = stateOf(m)) std::free(s->scratch);
    std::free(m->state);
    m->state = nullptr;
    freeExtensions(m);
}

void wavInfo(DecoderModule* m, StreamInfo* out) { *out = stateOf(m)->layout.info; }

// Reads up to `want` bytes of the file's data into `buffer`, converting where the format
// asks: then `want` counts the engine's 16-bit bytes and the file gives whole frames only.
// Returns the engine's bytes and sets *fileBytes to what was read from the file.
size_t readData(WavState* s, void* buffer, uint32_t want, size_t* fileBytes) {
    const WavLayout& l = s->layout;
    if (l.samples == kWavAsIs) return *fileBytes = std::fread(buffer, 1, want, s->file);
    const uint32_t outFrame = uint32_t(l.info.stereo + 1) * 2;
    const uint32_t frames = want / outFrame;
    const uint32_t need = frames * l.frameBytes;
    if (need > s->scratchBytes) {
        auto* grown = static_cast<uint8_t*>(std::realloc(s->scratch, need));
        if (!grown) return *fileBytes = 0;
        s->scratch = grown;
        s->scratchBytes = need;
    }
    const size_t got = std::fread(s->scratch, 1, need, s->file) / l.frameBytes;  // a cut last frame is dropped
    const uint32_t samples = uint32_t(got) * uint32_t(l.info.stereo + 1);
    convertWavSamples(l.samples, s->scratch, static_cast<int16_t*>(buffer), samples, &s->ditherSeed);
    *fileBytes = got * l.frameBytes;
    return got * outFrame;
}

int wavDecode(DecoderModule* m, void* buffer, uint32_t* bytes) {
    WavState* s = stateOf(m);
    size_t fileBytes = 0;
    size_t got = s->file ? readData(s, buffer, *bytes, &fileBytes) : 0;
    *bytes = uint32_t(got);
    if (got == 0) return 0;
    // Every whole second is carried: a pump buffer may hold more than one at low rates.
    int64_t bps = s->layout.bytesPerSecond;
    s->positionBytes += int64_t(fileBytes);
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
    if (s->layout.samples == kWavAsIs) offset &= ~uint32_t(3);
    else offset -= offset % s->layout.frameBytes;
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

int wavSamplesOf(const uint8_t* fmt, uint32_t size) {
    if (size < kWavFormatBytes) return -1;
    const uint16_t channels = le16(fmt + 2), bits = le16(fmt + 14);
    uint16_t tag = le16(fmt);
    const bool extensible = tag == kFormatExtensible;
    if (extensible) {
        if (size < kWavExtensibleBytes || std::memcmp(fmt + 28, kPcmSubformat + 4, sizeof kPcmSubformat - 4) != 0)
            return -1;
        const uint32_t sub = le32(fmt + 24);
        if (sub != kFormatPcm && sub != kFormatFloat) return -1;
        tag = uint16_t(sub);
    }
    // Plain integer PCM other than 24 and 32 bits is handed over as it always was.
    if (!extensible && tag == kFormatPcm && bits != 24 && bits != 32) return kWavAsIs;
    if (channels != 1 && channels != 2) return -1;
    if (tag == kFormatPcm && (bits == 8 || bits == 16)) return kWavAsIs;
    if (tag == kFormatPcm && bits == 24) return kWavInt24;
    if (tag == kFormatPcm && bits == 32) return kWavInt32;
    if (tag == kFormatFloat && bits == 32) return kWavFloat32;
    return -1;
}

bool isWavPcm(const uint8_t* fmt, uint32_t size) { return wavSamplesOf(fmt, size) >= 0; }

void convertWavSamples(int samples, const uint8_t* in, int16_t* out, uint32_t count, uint32_t* seed) {
    uint32_t x = *seed ? *seed : kDitherSeed;
    for (uint32_t i = 0; i < count; ++i) {
        double v = 0.0;  // in steps of the 16-bit result
        if (samples == kWavInt24) {
            const int32_t raw = int32_t(uint32_t(in[0]) << 8 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 24);
            v = raw / 65536.0;
            in += 3;
        } else if (samples == kWavInt32) {
            v = int32_t(le32(in)) / 65536.0;
            in += 4;
        } else {
            const uint32_t bitsOf = le32(in);
            float f;
            std::memcpy(&f, &bitsOf, sizeof f);
            v = f == f ? double(f) * 32768.0 : 0.0;  // NaN plays as silence
            in += 4;
        }
        // Two uniform numbers of 0..1 steps: their difference is triangular over -1..1.
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        const double a = (x >> 8) / 16777216.0;
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        const double b = (x >> 8) / 16777216.0;
        double y = std::floor(v + a - b + 0.5);
        if (y > 32767.0) y = 32767.0;
        if (y < -32768.0) y = -32768.0;
        out[i] = int16_t(y);
    }
    *seed = x;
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
    const int samples = wavSamplesOf(fmt, head);
    if (samples < 0) return 0;
    uint32_t channels = le16(fmt + 2);
    uint32_t samplesPerSecond = le32(fmt + 4);
    uint32_t bits = le16(fmt + 14);
    // A zero rate gives no timing at all.
    if (samplesPerSecond == 0) return 0;

    StreamInfo& info = out->info;
    info.bitrateKbps = int32_t(uint64_t(bits) * channels * samplesPerSecond / 1000);
    info.sampleRate = int32_t(samplesPerSecond);
    info.stereo = channels == 2 ? 1 : 0;
    info.sixteenBit = bits == 16 || samples != kWavAsIs ? 1 : 0;
    out->samples = samples;
    out->frameBytes = samples == kWavAsIs ? 0 : channels * (bits / 8);
    int64_t bps = samples == kWavAsIs ? int64_t(info.stereo + 1) * (info.sixteenBit + 1) * int64_t(samplesPerSecond)
                                      : int64_t(out->frameBytes) * int64_t(samplesPerSecond);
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
    s->ditherSeed = kDitherSeed;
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
