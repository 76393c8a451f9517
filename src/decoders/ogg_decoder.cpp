// Ogg Vorbis decoder module: vorbisfile over an InputStream, 16-bit PCM from ov_read.
// Chained files and more than two channels are refused, since the output format is fixed at open.
#define OV_EXCLUDE_STATIC_CALLBACKS  // their unused definitions would warn
#include <vorbis/vorbisfile.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "decoders/stream_decoders.h"
#include "engine/module_registry.h"

namespace quorbel {
namespace {

// ov_read reports a hole or a bad packet and moves on; a damaged file could keep doing
// that without delivering PCM, so this many errors in a row end the stream.
constexpr int kMaxConsecutiveErrors = 64;
constexpr int kLittleEndian = 0, kWordBytes = 2, kSigned = 1;

struct OggState {
    InputStream* input;
    StreamInfo info;
    OggVorbis_File vf;
    int currentSection;
    int channels;
    long rate;
    // The position is counted here rather than asked of vorbisfile: after a failed seek
    // on a damaged file its own offset can be negative, and ov_time_tell then reads
    // before its stream table.
    ogg_int64_t framesPlayed;  // since the start, set from the target on every seek
    ogg_int64_t totalFrames;   // ov_pcm_total at open; negative when the input cannot seek
};

OggState* stateOf(DecoderModule* m) {
    return static_cast<OggState*>(m->state);
}
InputStream* streamOf(void* source) {
    return static_cast<InputStream*>(source);
}

size_t readCallback(void* ptr, size_t size, size_t count, void* source) {
    InputStream* in = streamOf(source);
    if (size == 0) return 0;
    size_t want = size * count;
    if (want > UINT32_MAX) want = UINT32_MAX - UINT32_MAX % size;
    uint64_t got = 0;
    // vorbisfile takes 0 with errno set as a read error; 0 without it as "no more now".
    errno = 0;
    if (!in->read(in, ptr, static_cast<uint32_t>(want), &got)) return 0;
    return static_cast<size_t>(got) / size;
}

int seekCallback(void* source, ogg_int64_t offset, int whence) {
    InputStream* in = streamOf(source);
    if (!in->isSeekable(in)) return -1;  // vorbisfile then treats the input as a stream
    ogg_int64_t target = offset;
    if (whence == SEEK_CUR) target += in->tell(in);
    if (whence == SEEK_END) target += in->size(in);
    if (target < 0 || target > INT32_MAX) return -1;
    return in->seek(in, static_cast<int32_t>(target)) == target ? static_cast<int>(target) : -1;
}

int closeCallback(void* source) {
    InputStream* in = streamOf(source);
    in->close(in);
    return 1;
}

long tellCallback(void* source) {
    InputStream* in = streamOf(source);
    return in->isSeekable(in) ? in->tell(in) : -1;
}

constexpr ov_callbacks kCallbacks = {.read_func = readCallback,
                                     .seek_func = seekCallback,
                                     .close_func = closeCallback,
                                     .tell_func = tellCallback};

void oggClose(DecoderModule* m) {
    OggState* s = stateOf(m);
    if (!s || !s->input) return;
    ov_clear(&s->vf);  // closes the input through closeCallback
    s->input = nullptr;
}

int oggOpen(DecoderModule* m, const char* path, uintptr_t, NotifyWindow notifyWindow) {
    oggClose(m);
    return openOggStream(m, openInputStream(path, notifyWindow));
}

int oggDecode(DecoderModule* m, void* buffer, uint32_t* bytes) {
    OggState* s = stateOf(m);
    if (!s || !s->input) {
        *bytes = 0;
        return 0;
    }
    // Whole sample frames only: ov_read refuses a length shorter than one frame.
    uint32_t frameBytes = static_cast<uint32_t>(s->channels) * kWordBytes;
    uint32_t capacity = *bytes < INT_MAX ? *bytes : INT_MAX;
    capacity -= capacity % frameBytes;
    auto* out = static_cast<char*>(buffer);
    uint32_t got = 0;
    for (int errors = 0; got < capacity;) {
        long n = ov_read(&s->vf, out + got, static_cast<int>(capacity - got), kLittleEndian, kWordBytes,
                         kSigned, &s->currentSection);
        if (n < 0) {
            if (++errors < kMaxConsecutiveErrors) continue;
            n = 0;
        }
        // A stream may chain into a link of another format; its PCM would play as noise.
        vorbis_info* vi = n > 0 ? ov_info(&s->vf, -1) : nullptr;
        if (vi && (vi->channels != s->channels || vi->rate != s->rate)) n = 0;
        if (n == 0) {
            *bytes = got;
            // A radio stream between connections: vorbisfile keeps its place, so the next
            // call goes on where this one stopped.
            return s->input->waiting(s->input) ? 1 : 0;
        }
        errors = 0;
        got += static_cast<uint32_t>(n);
        s->framesPlayed += n / static_cast<long>(frameBytes);
    }
    *bytes = got;
    return 1;
}

void oggSeek(DecoderModule* m, int32_t numerator, int32_t denominator) {
    OggState* s = stateOf(m);
    if (!s || !s->input || denominator == 0) return;
    ogg_int64_t total = s->totalFrames;
    if (total < 0) return;  // not seekable: playback goes on
    float x = static_cast<float>(numerator) / static_cast<float>(denominator);
    float target = x * static_cast<float>(total);
    // In range: a float product may land past the end, which vorbisfile would refuse.
    s->framesPlayed = target <= 0                           ? 0
                      : target >= static_cast<float>(total) ? total
                                                            : static_cast<ogg_int64_t>(target);
    ov_pcm_seek(&s->vf, s->framesPlayed);
}

void oggInfo(DecoderModule* m, StreamInfo* out) {
    *out = stateOf(m) ? stateOf(m)->info : StreamInfo{};
}

int oggPosition(DecoderModule* m) {
    OggState* s = stateOf(m);
    if (!s || !s->input || s->rate <= 0) return 0;
    ogg_int64_t frames = s->framesPlayed;
    if (s->totalFrames >= 0 && frames > s->totalFrames) frames = s->totalFrames;
    ogg_int64_t seconds = frames > 0 ? frames / s->rate : 0;
    return seconds < INT32_MAX ? static_cast<int>(seconds) : INT32_MAX;
}

void oggShutdown(DecoderModule* m) {
    oggClose(m);
    delete stateOf(m);
    m->state = nullptr;
    freeExtensions(m);
}

}  // namespace

int openOggStream(DecoderModule* m, InputStream* input) {
    OggState* s = stateOf(m);
    oggClose(m);
    if (!input) return 0;
    if (!s) {
        input->close(input);
        return 0;
    }
    std::memset(&s->vf, 0, sizeof s->vf);
    if (ov_open_callbacks(input, &s->vf, nullptr, 0, kCallbacks) < 0) {
        input->close(input);  // vorbisfile leaves the source to its caller on failure
        return 0;
    }
    vorbis_info* vi = ov_info(&s->vf, -1);
    if (ov_streams(&s->vf) != 1 || !vi || vi->channels < 1 || vi->channels > 2) {
        ov_clear(&s->vf);
        return 0;
    }
    long bitrate = ov_bitrate(&s->vf, -1);
    double seconds = ov_time_total(&s->vf, -1);
    s->input = input;
    s->channels = vi->channels;
    s->rate = vi->rate;
    s->framesPlayed = 0;
    s->totalFrames = ov_pcm_total(&s->vf, -1);
    s->info =
        StreamInfo{.lengthSeconds = seconds > 0 && seconds < INT32_MAX ? static_cast<int32_t>(seconds) : 0,
                   .bitrateKbps = bitrate > 0 ? static_cast<int32_t>(bitrate / 1000) : 0,
                   .sampleRate = static_cast<int32_t>(vi->rate),
                   .stereo = vi->channels == 2 ? 1 : 0,
                   .sixteenBit = 1};
    return 1;
}

void initOggDecoder(DecoderModule* m) {
    *m = DecoderModule{.shutdown = oggShutdown,
                       .open = oggOpen,
                       .close = oggClose,
                       .seek = oggSeek,
                       .getInfo = oggInfo,
                       .decode = oggDecode,
                       .getPosition = oggPosition,
                       .state = new (std::nothrow) OggState{},
                       .extensions = nullptr};
    addExtension(m, "OGG", 0);
    addExtension(m, "OGA", 0);
}

}  // namespace quorbel
