// Ogg Vorbis decoder driven through its slots on files made by oggenc: format, PCM
// against oggdec's, length, position, seeking, refused files and damaged input.
#include <gtest/gtest.h>

#include <random>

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
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int seekable : {1, 0}) {
            OggModule d;
            if (!openOggStream(&d.m, openMemoryStream(r.bytes.data(), uint32_t(r.bytes.size()), seekable)))
                continue;
            EXPECT_TRUE(decodeFor(d.m, 4096, 10000).ended);
            d.m.seek(&d.m, 1, 2);
            EXPECT_TRUE(decodeFor(d.m, 4096, 10000).ended);
        }
    }
}

}  // namespace
