// Ogg Vorbis decoder driven through its slots on files made by oggenc: format, PCM
// against oggdec's, length, position, seeking, refused files and damaged input.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <random>
#include <sstream>

#include "decoders/decoder_harness.h"
#include "decoders/stream_decoders.h"
#include "engine/module_registry.h"

using namespace quorbel;
using namespace quorbel::testing;

namespace {

struct OggModule {
    DecoderModule m{};
    OggModule() { initOggDecoder(&m); }
    ~OggModule() { m.shutdown(&m); }
    int open(const std::string& path) { return m.open(&m, path.c_str(), 0, nullptr); }
    StreamInfo info() {
        StreamInfo i{};
        m.getInfo(&m, &i);
        return i;
    }
};

// Largest sample difference from oggdec, which runs the same vorbisfile natively; the
// Windows build's cross-compiled libvorbis may round a float differently.
int maxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t offset = 0) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i + offset < b.size(); ++i) {
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i + offset])));
    }
    return worst;
}
constexpr int kMaxDifference = 2;

// Offset of the first page that carries audio (a granule position above 0). vorbisfile
// averages the bit rate over the audio bytes after its first look at them, so on files
// this short it shows somewhat less than all audio pages give.
size_t audioDataStart(const std::vector<uint8_t>& b) {
    for (size_t at = 0; at + 27 <= b.size();) {
        uint64_t granule = 0;
        for (int i = 13; i >= 6; --i) granule = granule << 8 | b[at + i];
        size_t segments = b[at + 26], body = 0;
        if (at + 27 + segments > b.size()) break;
        for (size_t i = 0; i < segments; ++i) body += b[at + 27 + i];
        if (granule > 0 && granule != ~0ull) return at;
        at += 27 + segments + body;
    }
    return b.size();
}

TEST(OggDecoder, DecodesLikeOggdec) {
    struct Row {
        const char* file;
        int stereo;
        int seconds;
    } rows[] = {
        {"ogg-stereo.ogg", 1, 6}, {"ogg-mono.ogg", 0, 4},  // 4.5 s, whole seconds
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        OggModule d;
        ASSERT_EQ(d.open(fixture(r.file)), 1);
        StreamInfo i = d.info();
        EXPECT_EQ(i.sampleRate, 44100);
        EXPECT_EQ(i.stereo, r.stereo);
        EXPECT_EQ(i.sixteenBit, 1);
        EXPECT_EQ(i.lengthSeconds, r.seconds);
        double seconds = r.stereo ? 6.0 : 4.5;
        std::vector<uint8_t> bytes = readBytes(fixture(r.file));
        double kbps = (bytes.size() - audioDataStart(bytes)) * 8 / seconds / 1000;
        EXPECT_GT(i.bitrateKbps, kbps / 3);
        EXPECT_LE(i.bitrateKbps, kbps);

        Decoded out = decodeAll(d.m);
        ASSERT_TRUE(out.ended);
        std::vector<int16_t> ref = readPcm(fixture(r.file) + ".ref.raw");
        EXPECT_EQ(out.samples.size(), ref.size());
        EXPECT_LE(maxDifference(out.samples, ref), kMaxDifference);
        EXPECT_EQ(d.m.getPosition(&d.m), r.seconds);
    }
}

TEST(OggDecoder, RefusesChainedMultichannelAndBrokenFiles) {
    for (const char* file :
         {"ogg-chained.ogg", "ogg-3ch.ogg", "empty.ogg", "text-file.mp3", "no-such-file.ogg"}) {
        SCOPED_TRACE(file);
        OggModule d;
        EXPECT_EQ(d.open(fixture(file)), 0);
        uint32_t bytes = 4096;
        char block[4096];
        EXPECT_EQ(d.m.decode(&d.m, block, &bytes), 0);
        EXPECT_EQ(bytes, 0u);
    }
}

TEST(OggDecoder, SeekToOneHalfIsSampleExact) {
    OggModule d;
    ASSERT_EQ(d.open(fixture("ogg-stereo.ogg")), 1);
    d.m.seek(&d.m, 1, 2);
    EXPECT_EQ(d.m.getPosition(&d.m), 3);
    Decoded out = decodeFor(d.m, 8192, 4);
    std::vector<int16_t> ref = readPcm(fixture("ogg-stereo.ogg.ref.raw"));
    // Single-precision arithmetic on the sample count may move the target a sample or two.
    int best = 1 << 30;
    for (size_t frame = 44100 * 3 - 4; frame <= 44100 * 3 + 4; ++frame) {
        best = std::min(best, maxDifference(out.samples, ref, frame * 2));
    }
    EXPECT_LE(best, kMaxDifference);
    d.m.seek(&d.m, 0, 1);
    EXPECT_EQ(d.m.getPosition(&d.m), 0);
    EXPECT_EQ(decodeAll(d.m).samples.size(), ref.size());
}

// The whole seconds getPosition gives over a run, as "second@call" at each change (call 0
// is right after open and the seek): open, seek to numerator/denominator unless the
// denominator is 0, then decode to the end in 4096-byte blocks.
std::string positionRun(const std::vector<uint8_t>& bytes, int seekable, int numerator, int denominator) {
    OggModule d;
    if (!openOggStream(&d.m, openMemoryStream(bytes.data(), uint32_t(bytes.size()), seekable)))
        return "refused";
    if (denominator) d.m.seek(&d.m, numerator, denominator);
    std::ostringstream run;
    int last = d.m.getPosition(&d.m);
    run << last << "@0";
    std::vector<char> block(4096);
    for (int call = 1; call < 100000; ++call) {
        uint32_t size = uint32_t(block.size());
        int more = d.m.decode(&d.m, block.data(), &size);
        int now = d.m.getPosition(&d.m);
        if (now != last) run << ' ' << now << '@' << call;
        last = now;
        if (!more) return run.str() + " end@" + std::to_string(call);
    }
    return run.str() + " no end";
}

// The position is counted from the frames delivered; these are the whole seconds that
// vorbisfile's own clock (ov_time_tell) gave on the same well-formed files.
TEST(OggDecoder, PositionKeepsTheWholeSecondsOfVorbisfilesClock) {
    struct Row {
        const char* file;
        int seekable, numerator, denominator;
        const char* run;
    } rows[] = {
        {"ogg-stereo.ogg", 1, 0, 0, "0@0 1@44 2@87 3@130 4@173 5@216 6@259 end@259"},
        {"ogg-stereo.ogg", 1, 1, 2, "3@0 4@44 5@87 6@130 end@130"},
        {"ogg-stereo.ogg", 1, 2, 3, "4@0 5@44 6@87 end@87"},
        {"ogg-stereo.ogg", 1, 1, 1, "6@0 end@1"},
        {"ogg-stereo.ogg", 0, 0, 0, "0@0 1@44 2@87 3@130 4@173 5@216 6@259 end@259"},
        {"ogg-mono.ogg", 1, 0, 0, "0@0 1@22 2@44 3@65 4@87 end@97"},
        {"ogg-mono.ogg", 1, 1, 3, "1@0 2@11 3@33 4@54 end@65"},
        {"ogg-mono.ogg", 1, 0, 1, "0@0 1@22 2@44 3@65 4@87 end@97"},
        {"lengths/ogg-1.ogg", 1, 0, 0, "0@0 1@6 end@6"},
        {"lengths/ogg-3.5.ogg", 1, 1, 2, "1@0 2@2 3@7 end@10"},
        {"lengths/ogg-200.7.ogg", 1, 199, 200, "199@0 200@2 end@6"},
        {"lengths/ogg-200.7.ogg", 1, 1, 1, "200@0 end@1"},
        {"ogg/plain.ogg", 1, 0, 0, "0@0 1@6 2@11 end@11"},
        {"bench-60s.ogg", 1, 9, 10, "54@0 55@44 56@87 57@130 58@173 59@216 60@259 end@259"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.file) + " seekable " + std::to_string(r.seekable) + " at " +
                     std::to_string(r.numerator) + "/" + std::to_string(r.denominator));
        std::vector<uint8_t> bytes = readBytes(fixture(r.file));
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(positionRun(bytes, r.seekable, r.numerator, r.denominator), r.run);
    }
}

// The fuzzer's crash at its smallest: a file that holds its three header packets and no
// audio page. Opened seekable its length is 0 samples, so a seek to any point asks
// vorbisfile for sample 0, which it cannot find; that leaves vorbisfile's offset at -1,
// and ov_time_tell, walking its links back from the last, then reads the rate of link
// -1, before its table. Where that memory is not mapped, the engine's next position
// query took the process down. Under the native sanitizer build that happens once the
// quarantine of freed memory turns over and vorbisfile's table gets the first block of
// a heap region (after some 14 000 to 26 000 rounds of this sequence), hence the rounds.
TEST(OggDecoder, PositionAfterAFailedSeekOnAFileWithoutAudio) {
    std::vector<uint8_t> good = readBytes(fixture("ogg-mono.ogg"));
    std::vector<uint8_t> headers(good.begin(), good.begin() + audioDataStart(good));
    ASSERT_LT(headers.size(), good.size());

    // The state that made ov_time_tell read out of bounds is still what vorbisfile leaves.
    {
        OggVorbis_File vf{};
        InputStream* in = openMemoryStream(headers.data(), uint32_t(headers.size()), 1);
        ov_callbacks io = {
            .read_func = [](void* p, size_t size, size_t n, void* s) -> size_t {
                uint64_t got = 0;
                auto* is = static_cast<InputStream*>(s);
                return is->read(is, p, uint32_t(size * n), &got) ? size_t(got) / size : 0;
            },
            .seek_func = [](void* s, ogg_int64_t offset, int whence) -> int {
                auto* is = static_cast<InputStream*>(s);
                int64_t at = whence == SEEK_END   ? is->size(is) + offset
                             : whence == SEEK_CUR ? is->tell(is) + offset
                                                  : offset;
                return at < 0 ? -1 : is->seek(is, int32_t(at));
            },
            .close_func =
                [](void* s) {
                    static_cast<InputStream*>(s)->close(static_cast<InputStream*>(s));
                    return 0;
                },
            .tell_func = [](void* s) -> long {
                return static_cast<InputStream*>(s)->tell(static_cast<InputStream*>(s));
            },
        };
        ASSERT_EQ(ov_open_callbacks(in, &vf, nullptr, 0, io), 0);
        EXPECT_EQ(ov_pcm_total(&vf, -1), 0);
        EXPECT_LT(ov_pcm_seek(&vf, 0), 0);
        EXPECT_LT(ov_pcm_tell(&vf), 0);
        ov_clear(&vf);
    }

    for (int round = 0; round < 40000; ++round) {
        OggModule d;
        ASSERT_EQ(openOggStream(&d.m, openMemoryStream(headers.data(), uint32_t(headers.size()), 1)), 1);
        d.m.seek(&d.m, round % 2, 2);
        ASSERT_EQ(d.m.getPosition(&d.m), 0);
        if (round == 0) {
            EXPECT_TRUE(decodeFor(d.m, 4096, 10).ended);
            EXPECT_EQ(d.m.getPosition(&d.m), 0);
        }
    }
}

TEST(OggDecoder, CapacityIsUsedInWholeSampleFrames) {
    struct Row {
        const char* file;
        uint32_t capacity, delivered;
    } rows[] = {
        {"ogg-stereo.ogg", 0, 0},
        {"ogg-stereo.ogg", 3, 0},
        {"ogg-stereo.ogg", 4095, 4092},
        {"ogg-mono.ogg", 4095, 4094},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file + std::to_string(r.capacity));
        OggModule d;
        ASSERT_EQ(d.open(fixture(r.file)), 1);
        std::vector<char> block(r.capacity + 1);
        uint32_t bytes = r.capacity;
        EXPECT_EQ(d.m.decode(&d.m, block.data(), &bytes), 1);
        EXPECT_EQ(bytes, r.delivered);
    }
}

TEST(OggDecoder, AStreamHasNoLengthAndIgnoresSeeks) {
    std::vector<uint8_t> bytes = readBytes(fixture("ogg-stereo.ogg"));
    OggModule d;
    ASSERT_EQ(openOggStream(&d.m, openMemoryStream(bytes.data(), uint32_t(bytes.size()), 0)), 1);
    EXPECT_EQ(d.info().lengthSeconds, 0);
    EXPECT_GT(d.info().bitrateKbps, 0);  // the header's nominal rate
    decodeFor(d.m, 44100 * 4, 1);
    d.m.seek(&d.m, 0, 1);
    EXPECT_EQ(d.m.getPosition(&d.m), 1);
    Decoded rest = decodeAll(d.m);
    EXPECT_TRUE(rest.ended);
    EXPECT_EQ(rest.samples.size() + 44100 * 2, readPcm(fixture("ogg-stereo.ogg.ref.raw")).size());
}

TEST(OggDecoder, DamagedInputEndsEarlyWithoutHanging) {
    std::vector<uint8_t> good = readBytes(fixture("ogg-stereo.ogg"));
    ASSERT_GT(good.size(), 20000u);
    std::mt19937 random(5);
    auto noise = [&](std::vector<uint8_t> v, size_t from, size_t step) {
        for (size_t i = from; i < v.size(); i += step) v[i] = uint8_t(random());
        return v;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"the first page only", cut(58)},
        {"cut inside the setup header", cut(3000)},
        {"cut mid-page", cut(good.size() / 2 + 137)},
        {"random bytes after the headers", noise(good, 6000, 1)},
        {"every 97th byte damaged", noise(good, 6000, 97)},
        // A fuzz find: vorbisfile's seek handed libogg a page that no longer agreed with its
        // own segment table, and libogg moved a negative number of bytes.
        {"a page whose segment table disagrees with its length", readBytes(fixture("damaged/ogg-seek-crash.ogg"))},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int seekable : {1, 0}) {
            OggModule d;
            if (!openOggStream(&d.m, openMemoryStream(r.bytes.data(), uint32_t(r.bytes.size()), seekable)))
                continue;
            EXPECT_TRUE(decodeFor(d.m, 4096, 10000).ended);
            for (int quarter : {2, 0, 1, 3}) {
                d.m.seek(&d.m, quarter, 4);
                EXPECT_TRUE(decodeFor(d.m, 4096, 10000).ended);
            }
        }
    }
}

}  // namespace
