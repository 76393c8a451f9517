// MPEG audio (layers I-III) decoder module on libmad, reading through an InputStream.
// Portable on purpose: the scan, the Xing and LAME tag parses and the dither run under
// the fuzzer. A file whose first frame carries a LAME tag plays gaplessly: the encoder's
// delay and padding are trimmed, so that the tracks of one recording join seamlessly.
#include <mad.h>

#include <climits>
#include <cstring>
#include <new>

#include "decoders/id3v2_header.h"
#include "decoders/stream_decoders.h"
#include "engine/module_registry.h"

namespace quorbel {
namespace {

constexpr uint32_t kBufferSize = 40000;           // playback reads
constexpr uint32_t kScanSize = 8192;              // reads while looking for the first frames
constexpr unsigned long kXingMagic = 0x58696e67;  // "Xing"
constexpr uint32_t kXingFrames = 1, kXingBytes = 2, kXingToc = 4, kXingScale = 8;
constexpr int kTocEntries = 100;
// What LAME's tag counts in: libmad, like the reference decoder, delays its output by
// 529 samples, which the encoder's delay and padding fields leave out.
constexpr uint32_t kDecoderDelay = 529;
constexpr uint32_t kLameFieldMax = 0xfff;  // the delay and padding fields are 12 bits
constexpr uint32_t kMaxTail = kLameFieldMax - kDecoderDelay;
constexpr uint32_t kLameTagSize = 36;       // the extension after the Xing/Info fields
constexpr uint32_t kLameDelayAt = 21;       // 24 bits: delay, then padding
constexpr uint32_t kLameCrcAt = 34;         // CRC-16 of the frame's bytes before it

struct XingRecord {
    uint32_t flags;
    uint32_t frames;
    uint32_t bytes;
    unsigned char toc[kTocEntries];
    uint32_t scale;
};

// Trimming from a LAME tag whose CRC holds; inactive for every other file, which then
// plays exactly as it always did.
struct GaplessTrim {
    bool active;
    uint32_t infoOffset;  // byte offset of the tag's frame: where a seek to 0 restarts
    uint32_t lead;        // samples dropped at the start: the tag's silent frame, then the delays
    uint32_t tail;        // samples held back and dropped at the end of the input: the padding
    uint32_t samples;     // exact length of the track
};

struct Mp3State {
    InputStream* input;
    uint32_t audioStart;  // bytes of a leading ID3v2 tag: a large picture is no audio
    uint32_t fileSize;    // bytes of audio after it
    XingRecord xing;
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    uint32_t bufferCount;
    bool guardAdded;  // the zero guard bytes after the input's last byte are in the buffer
    bool starved;     // the last refill found the stream waiting for more (no end yet)
    uint32_t sampleIndex;
    mad_timer_t position;
    mad_timer_t length;
    uint32_t bitrateSum;
    uint32_t frameCount;
    StreamInfo info;
    GaplessTrim trim;
    uint32_t leadLeft;  // samples of trim.lead still to drop
    // A delay line of trim.tail samples: a sample reaches the caller only once tail more
    // have followed it, so the ones left in it when the input ends are the padding.
    uint32_t held, heldStart;
    int16_t heldPcm[kMaxTail][2];
    // Room for the guard bytes: libmad decodes a frame only once it sees bytes after it.
    unsigned char buffer[kBufferSize + MAD_BUFFER_GUARD];
};

Mp3State* stateOf(DecoderModule* m) {
    return static_cast<Mp3State*>(m->state);
}

// Noise-shaped dither to 16 bits. One record per channel for the whole program: a
// track change carries the error terms over, which is inaudible and never reset.
struct DitherRecord {
    int32_t error0, error1, error2;
    uint32_t random;
};
DitherRecord gDither[2];

// libmad's samples can exceed their nominal range, so the sums wrap as 32-bit
// machine arithmetic does rather than overflow.
int32_t wrapped(uint32_t v) {
    return static_cast<int32_t>(v);
}

int16_t dither(mad_fixed_t sample, DitherRecord& d) {
    int32_t s = wrapped(static_cast<uint32_t>(sample) + static_cast<uint32_t>(d.error0) -
                        static_cast<uint32_t>(d.error1) + static_cast<uint32_t>(d.error2));
    d.error2 = d.error1;
    d.error1 = d.error0 / 2;
    uint32_t r = d.random * 1664525u + 1013904223u;
    int32_t out = wrapped(static_cast<uint32_t>(s) + 4096u + (r & 0x1fffu) - (d.random & 0x1fffu));
    d.random = r;
    constexpr int32_t kMax = 0x0fffffff, kMin = -0x10000000;
    if (out > kMax) {
        out = kMax;
        if (s > kMax) s = kMax;
    } else if (out < kMin) {
        out = kMin;
        if (s < kMin) s = kMin;
    }
    out &= ~0x1fff;
    d.error0 = wrapped(static_cast<uint32_t>(s) - static_cast<uint32_t>(out));
    return static_cast<int16_t>(out >> 13);
}

bool parseXing(XingRecord* x, mad_bitptr ptr, unsigned int bitlen) {
    x->flags = 0;
    if (bitlen < 64 || mad_bit_read(&ptr, 32) != kXingMagic) return false;
    uint32_t flags = static_cast<uint32_t>(mad_bit_read(&ptr, 32));
    bitlen -= 64;
    auto take = [&](unsigned int bits) {
        if (bitlen < bits) return false;
        bitlen -= bits;
        return true;
    };
    if (flags & kXingFrames) {
        if (!take(32)) return false;
        x->frames = static_cast<uint32_t>(mad_bit_read(&ptr, 32));
    }
    if (flags & kXingBytes) {
        if (!take(32)) return false;
        x->bytes = static_cast<uint32_t>(mad_bit_read(&ptr, 32));
    }
    if (flags & kXingToc) {
        if (!take(8 * kTocEntries)) return false;
        for (unsigned char& t : x->toc) t = static_cast<unsigned char>(mad_bit_read(&ptr, 8));
    }
    if (flags & kXingScale) {
        if (!take(32)) return false;
        x->scale = static_cast<uint32_t>(mad_bit_read(&ptr, 32));
    }
    x->flags = flags;
    return true;
}

uint32_t bigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

// CRC-16 with the reversed polynomial 0xA001 and initial value 0, as LAME checks its tag.
uint32_t lameCrc(const unsigned char* p, size_t n) {
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xa001 : crc >> 1;
    }
    return crc;
}

// Reads the LAME extension of a first frame (its `length` bytes at `frame`, header `h`)
// into trim's lead, tail and samples. The tag is trusted only when its CRC holds, the
// Xing/Info fields give a frame count and its delay and padding fit in those frames;
// anything else is no tag.
bool parseLameTag(const unsigned char* frame, size_t length, const mad_header& h, GaplessTrim* trim) {
    if (h.layer != MAD_LAYER_III) return false;
    bool mono = h.mode == MAD_MODE_SINGLE_CHANNEL;
    size_t sideInfo = (h.flags & MAD_FLAG_LSF_EXT) ? (mono ? 9 : 17) : (mono ? 17 : 32);
    size_t at = 4 + ((h.flags & MAD_FLAG_PROTECTION) ? 2 : 0) + sideInfo;
    if (length < at + 8) return false;
    if (std::memcmp(frame + at, "Xing", 4) != 0 && std::memcmp(frame + at, "Info", 4) != 0) return false;
    uint32_t flags = bigEndian(frame + at + 4, 4);
    if (!(flags & kXingFrames)) return false;
    uint32_t frames = bigEndian(frame + at + 8, 4);
    size_t lame = at + 8 + ((flags & kXingFrames) ? 4 : 0) + ((flags & kXingBytes) ? 4 : 0) +
                  ((flags & kXingToc) ? kTocEntries : 0) + ((flags & kXingScale) ? 4 : 0);
    if (length < lame + kLameTagSize) return false;
    const unsigned char* tag = frame + lame;
    if (std::memcmp(tag, "LAME", 4) != 0 && std::memcmp(tag, "Lavc", 4) != 0 && std::memcmp(tag, "Lavf", 4) != 0)
        return false;
    if (lameCrc(frame, lame + kLameCrcAt) != bigEndian(tag + kLameCrcAt, 2)) return false;
    uint32_t fields = bigEndian(tag + kLameDelayAt, 3);
    uint32_t delay = fields >> 12, padding = fields & kLameFieldMax;
    uint64_t spf = 32u * MAD_NSBSAMPLES(&h);
    uint64_t total = uint64_t(frames) * spf;
    if (delay + padding > total || total - delay - padding > UINT32_MAX) return false;
    // libmad decodes the tag's own frame as silence: it goes with the delays.
    trim->lead = static_cast<uint32_t>(spf) + delay + kDecoderDelay;
    trim->tail = padding > kDecoderDelay ? padding - kDecoderDelay : 0;
    trim->samples = static_cast<uint32_t>(total - delay - padding);
    return true;
}

uint32_t keepUnconsumed(const mad_stream& stream, unsigned char* buffer) {
    if (!stream.next_frame) return 0;
    auto keep = static_cast<uint32_t>(stream.bufend - stream.next_frame);
    std::memmove(buffer, stream.next_frame, keep);
    return keep;
}

// Reads the first frames with a libmad decoder of its own and takes the header of the
// Xing frame, else of the second frame; a LAME tag in the first frame sets up the trim.
// A file shorter than the scan buffer is still scanned to its end (with guard bytes)
// rather than refused.
bool scanStart(Mp3State* s) {
    s->xing.flags = 0;
    s->trim = GaplessTrim{};
    bool seekable = s->input->isSeekable(s->input) == 1;
    // File offset of buffer[0], for the tag frame's offset.
    uint32_t base = seekable ? static_cast<uint32_t>(s->input->tell(s->input)) : 0;
    unsigned char buffer[kScanSize + MAD_BUFFER_GUARD];
    uint32_t held = 0;
    bool atEnd = false, found = false;
    int decoded = 0;
    mad_header header{};
    mad_stream stream;
    mad_frame frame;
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    for (bool more = true; more;) {
        while (held < kScanSize && !atEnd) {
            uint64_t got = 0;
            if (!s->input->read(s->input, buffer + held, kScanSize - held, &got) || got == 0) {
                if (held == 0) break;
                std::memset(buffer + held, 0, MAD_BUFFER_GUARD);
                held += MAD_BUFFER_GUARD;
                atEnd = true;
            } else {
                held += static_cast<uint32_t>(got);
            }
        }
        if (held == 0) break;
        mad_stream_buffer(&stream, buffer, held);
        for (;;) {
            if (mad_frame_decode(&frame, &stream) == 0) {
                header = frame.header;
                ++decoded;
                // A stream has gone on past the scan and cannot come back to its start.
                if (decoded == 1 && seekable &&
                    parseLameTag(stream.this_frame, static_cast<size_t>(stream.next_frame - stream.this_frame),
                                 frame.header, &s->trim)) {
                    s->trim.active = true;
                    s->trim.infoOffset = base + static_cast<uint32_t>(stream.this_frame - buffer);
                }
                if (decoded == 1 && parseXing(&s->xing, stream.anc_ptr, stream.anc_bitlen)) {
                    found = true;
                    more = false;
                    break;
                }
                if (decoded == 2) {
                    found = true;
                    more = false;
                    break;
                }
                continue;
            }
            if (MAD_RECOVERABLE(stream.error)) continue;
            if (decoded > 0) {
                found = true;
                more = false;
            } else if (stream.error != MAD_ERROR_BUFLEN || atEnd) {
                more = false;
            } else {
                uint32_t keep = keepUnconsumed(stream, buffer);
                if (keep >= held) more = false;  // a full buffer that is no frame: give up
                base += held - keep;
                held = keep;
            }
            break;
        }
    }
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    if (found) s->frame.header = header;
    return found;
}

void mp3Close(DecoderModule* m) {
    Mp3State* s = stateOf(m);
    if (!s || !s->input) return;
    s->input->close(s->input);
    s->input = nullptr;
    mad_frame_finish(&s->frame);
    mad_stream_finish(&s->stream);
}

long timerScalar(uint32_t v) {
    return static_cast<long>(v < INT32_MAX ? v : INT32_MAX);
}

uint32_t audioBytes(Mp3State* s) {
    int64_t size = s->input->size(s->input);
    return size > int64_t{s->audioStart} ? static_cast<uint32_t>(size - s->audioStart) : 0;
}

void setLengthFromRate(Mp3State* s, unsigned long bytesPerSecond) {
    mad_timer_set(&s->length, 0, 1, bytesPerSecond);
    mad_timer_multiply(&s->length, timerScalar(s->fileSize));
}

int32_t wholeSeconds(mad_timer_t t) {
    return static_cast<int32_t>(mad_timer_count(t, MAD_UNITS_SECONDS));
}

// Refills the buffer after what libmad has not consumed. At the end of the input the
// guard bytes go in once, so that the last frame decodes; false when nothing is left.
bool refill(Mp3State* s) {
    uint32_t keep = keepUnconsumed(s->stream, s->buffer);
    uint64_t got = 0;
    if (keep < kBufferSize && !s->input->read(s->input, s->buffer + keep, kBufferSize - keep, &got)) got = 0;
    if (got == 0 && keep < kBufferSize && s->input->waiting(s->input)) {
        s->starved = true;  // a radio stream between connections: later, not the end
        return false;
    }
    if (got == 0) {
        if (s->guardAdded || keep == 0) return false;
        std::memset(s->buffer + keep, 0, MAD_BUFFER_GUARD);
        got = MAD_BUFFER_GUARD;
        s->guardAdded = true;
    }
    s->bufferCount = keep + static_cast<uint32_t>(got);
    mad_stream_buffer(&s->stream, s->buffer, s->bufferCount);
    return true;
}

bool decodeNextFrame(Mp3State* s) {
    while (mad_frame_decode(&s->frame, &s->stream) != 0) {
        if (MAD_RECOVERABLE(s->stream.error)) continue;
        if (!refill(s)) return false;
    }
    ++s->frameCount;
    uint32_t kbps = static_cast<uint32_t>(s->frame.header.bitrate / 1000);
    s->bitrateSum += kbps;
    s->info.bitrateKbps = static_cast<int32_t>(kbps);
    mad_synth_frame(&s->synth, &s->frame);
    s->sampleIndex = 0;
    // A trimmed track counts the samples it delivers instead (mp3Decode).
    if (!s->trim.active) mad_timer_add(&s->position, s->frame.header.duration);
    return true;
}

void putSample(unsigned char*& out, int16_t v) {
    auto u = static_cast<uint16_t>(v);
    *out++ = static_cast<unsigned char>(u & 0xff);
    *out++ = static_cast<unsigned char>(u >> 8);
}

// Converts up to `wanted` samples of the current frame through the tail's delay line:
// each new sample goes in, and only once the line is full does the oldest come out.
// Returns the samples written to out.
uint32_t convertHeld(Mp3State* s, unsigned char*& out, uint32_t wanted) {
    // Locals, since the byte stores through out may alias the state.
    const mad_pcm& pcm = s->synth.pcm;
    const mad_fixed_t* leftIn = pcm.samples[0];
    const mad_fixed_t* rightIn = pcm.samples[pcm.channels > 1 ? 1 : 0];
    const uint32_t length = pcm.length, tail = s->trim.tail;
    const bool stereo = s->info.stereo != 0;
    uint32_t index = s->sampleIndex, held = s->held, oldest = s->heldStart, written = 0;
    for (; index < length && written < wanted; ++index) {
        int16_t left = dither(leftIn[index], gDither[0]);
        int16_t right = stereo ? dither(rightIn[index], gDither[1]) : 0;
        int16_t* slot = s->heldPcm[held < tail ? held : oldest];
        if (held < tail) {
            ++held;  // filling: only after an open or a seek, while oldest is still 0
        } else {
            putSample(out, slot[0]);
            if (stereo) putSample(out, slot[1]);
            if (++oldest == tail) oldest = 0;
            ++written;
        }
        slot[0] = left;
        slot[1] = right;
    }
    s->sampleIndex = index;
    s->held = held;
    s->heldStart = oldest;
    return written;
}

void addSamples(mad_timer_t* t, uint32_t samples, int32_t rate) {
    if (samples == 0 || rate <= 0) return;
    mad_timer_t d;
    mad_timer_set(&d, 0, samples, static_cast<unsigned long>(rate));
    mad_timer_add(t, d);
}

int mp3Decode(DecoderModule* m, void* buffer, uint32_t* bytes) {
    Mp3State* s = stateOf(m);
    uint32_t wanted = *bytes / 2;
    if (s && s->info.stereo) wanted /= 2;
    *bytes = 0;
    if (!s || !s->input) return 0;
    auto* start = static_cast<unsigned char*>(buffer);
    unsigned char* out = start;
    const uint32_t asked = wanted;
    int more = 1;
    while (wanted > 0) {
        const mad_pcm& pcm = s->synth.pcm;
        uint32_t available = pcm.length > s->sampleIndex ? pcm.length - s->sampleIndex : 0;
        if (s->leadLeft > 0) {
            uint32_t drop = available < s->leadLeft ? available : s->leadLeft;
            s->sampleIndex += drop;
            s->leadLeft -= drop;
            available -= drop;
        }
        if (s->trim.tail > 0) {
            wanted -= convertHeld(s, out, wanted);
        } else {
            uint32_t n = available < wanted ? available : wanted;
            int right = pcm.channels > 1 ? 1 : 0;
            for (uint32_t i = s->sampleIndex; i < s->sampleIndex + n; ++i) {
                putSample(out, dither(pcm.samples[0][i], gDither[0]));
                if (s->info.stereo) putSample(out, dither(pcm.samples[right][i], gDither[1]));
            }
            s->sampleIndex += n;
            wanted -= n;
        }
        if (wanted == 0) break;
        s->starved = false;
        if (!decodeNextFrame(s)) {
            more = s->starved ? 1 : 0;  // else what the delay line still holds is the encoder's padding
            break;
        }
    }
    if (s->trim.active) addSamples(&s->position, asked - wanted, s->info.sampleRate);
    *bytes = static_cast<uint32_t>(out - start);
    return more;
}

void mp3Seek(DecoderModule* m, int32_t numerator, int32_t denominator) {
    Mp3State* s = stateOf(m);
    if (!s || !s->input || !s->input->isSeekable(s->input) || denominator <= 0) return;
    double x = static_cast<double>(numerator) / denominator;
    if (x < 0) x = 0;
    if (x > 1) x = 1;
    auto target = static_cast<unsigned long>(
        static_cast<double>(mad_timer_count(s->length, MAD_UNITS_MILLISECONDS)) * x);
    mad_timer_set(&s->position, 0, target, 1000);
    if (s->xing.flags & kXingToc) {
        double p = x * 100;
        int i = static_cast<int>(p);
        double a = i < 100 ? s->xing.toc[i] : 256;
        double b = i < 99 ? s->xing.toc[i + 1] : 256;
        x = (a + (p - i) * (b - a)) / 256;
    }
    double offset = s->audioStart + static_cast<double>(s->fileSize) * x;
    // A trimmed track starts again at its tag frame, whose silence and delays go once more.
    if (numerator == 0 && s->trim.active) offset = s->trim.infoOffset;
    s->leadLeft = numerator == 0 ? s->trim.lead : 0;
    s->held = s->heldStart = 0;
    s->input->seek(s->input, static_cast<int32_t>(offset < INT32_MAX ? offset : INT32_MAX));
    uint64_t got = 0;
    if (!s->input->read(s->input, s->buffer, kBufferSize, &got)) got = 0;
    s->bufferCount = static_cast<uint32_t>(got);
    s->guardAdded = false;
    mad_stream_buffer(&s->stream, s->buffer, s->bufferCount);
    mad_frame_mute(&s->frame);
    mad_synth_mute(&s->synth);
    // Two frames rebuild the bit reservoir and the filter bank's overlap; only the
    // frame after them is heard.
    for (int primed = 0; numerator != 0 && primed < 2;) {
        if (mad_frame_decode(&s->frame, &s->stream) != 0) {
            if (MAD_RECOVERABLE(s->stream.error)) continue;
            break;
        }
        ++primed;
        mad_timer_add(&s->position, s->frame.header.duration);
        if (primed == 2) mad_synth_frame(&s->synth, &s->frame);
    }
    s->synth.pcm.length = 0;
    s->sampleIndex = 0;
}

void mp3Info(DecoderModule* m, StreamInfo* out) {
    Mp3State* s = stateOf(m);
    if (!s) {
        *out = StreamInfo{};
        return;
    }
    if (s->input && !(s->xing.flags & kXingFrames) && !s->trim.active && s->frameCount > 0) {
        // Without a frame count the length follows the average rate decoded so far.
        uint32_t kbps = s->bitrateSum / s->frameCount;
        if (kbps > 0) setLengthFromRate(s, kbps * 125ul);
        if (mad_timer_compare(s->position, s->length) > 0) {
            s->length = s->position;
            s->fileSize = audioBytes(s);
        }
        s->info.lengthSeconds = wholeSeconds(s->length);
    }
    *out = s->info;
}

int mp3Position(DecoderModule* m) {
    return stateOf(m) ? wholeSeconds(stateOf(m)->position) : 0;
}

int mp3Open(DecoderModule* m, const char* path, uintptr_t, NotifyWindow notifyWindow) {
    mp3Close(m);
    return openMp3Stream(m, openInputStream(path, notifyWindow));
}

void mp3Shutdown(DecoderModule* m) {
    mp3Close(m);
    delete stateOf(m);
    m->state = nullptr;
    freeExtensions(m);
}

}  // namespace

int openMp3Stream(DecoderModule* m, InputStream* input) {
    Mp3State* s = stateOf(m);
    mp3Close(m);
    if (!input) return 0;
    if (!s) {
        input->close(input);
        return 0;
    }
    s->input = input;
    uint32_t audioStart = 0;
    if (input->isSeekable(input)) {
        unsigned char h[10] = {};
        uint64_t got = 0;
        if (input->read(input, h, sizeof h, &got) && got == sizeof h) audioStart = leadingId3v2Size(h);
        input->seek(input, static_cast<int32_t>(audioStart));
    }
    mad_stream_init(&s->stream);
    mad_frame_init(&s->frame);
    mad_synth_init(&s->synth);
    if (!scanStart(s)) {
        mp3Close(m);
        return 0;
    }
    input->seek(input, static_cast<int32_t>(audioStart));
    if (s->trim.active) input->seek(input, static_cast<int32_t>(s->trim.infoOffset));
    s->audioStart = audioStart;
    s->fileSize = audioBytes(s);
    s->sampleIndex = 0;
    s->synth.pcm.length = 0;
    s->position = mad_timer_zero;
    s->leadLeft = s->trim.lead;
    s->held = s->heldStart = 0;
    const mad_header& h = s->frame.header;
    if (s->trim.active) {
        s->length = mad_timer_zero;
        addSamples(&s->length, s->trim.samples, static_cast<int32_t>(h.samplerate));
    } else if (s->xing.flags & kXingFrames) {
        s->length = h.duration;
        mad_timer_multiply(&s->length, timerScalar(s->xing.frames));
    } else {
        setLengthFromRate(s, h.bitrate / 8);
    }
    s->bitrateSum = s->frameCount = 0;
    s->info = StreamInfo{.lengthSeconds = wholeSeconds(s->length),
                         .bitrateKbps = static_cast<int32_t>(h.bitrate / 1000),
                         .sampleRate = static_cast<int32_t>(h.samplerate),
                         .stereo = h.mode != MAD_MODE_SINGLE_CHANNEL ? 1 : 0,
                         .sixteenBit = 1};
    s->bufferCount = 0;
    s->guardAdded = false;
    return 1;
}

void initMp3Decoder(DecoderModule* m) {
    auto* s = new (std::nothrow) Mp3State{};
    if (s) {
        s->position = s->length = mad_timer_zero;
        s->info.stereo = 1;
        s->info.sixteenBit = 1;
    }
    *m = DecoderModule{.shutdown = mp3Shutdown,
                       .open = mp3Open,
                       .close = mp3Close,
                       .seek = mp3Seek,
                       .getInfo = mp3Info,
                       .decode = mp3Decode,
                       .getPosition = mp3Position,
                       .state = s,
                       .extensions = nullptr};
    addExtension(m, "MP3", 0);
    addExtension(m, "MP2", 0);
    addExtension(m, "MP1", 0);
}

}  // namespace quorbel
