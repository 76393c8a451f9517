// MP3 decoder driven through its slots on files made by lame and ffmpeg: format, PCM
// against ffmpeg's decode, length, bit rate, seeking, the ID3v2 skip and damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "decoders/decoder_harness.h"
#include "decoders/stream_decoders.h"
#include "engine/module_registry.h"

using namespace quorbel;
using namespace quorbel::testing;

namespace {

struct Mp3Module {
    DecoderModule m{};
    Mp3Module() { initMp3Decoder(&m); }
    ~Mp3Module() { m.shutdown(&m); }
    int open(const std::string& path) { return m.open(&m, path.c_str(), 0, nullptr); }
    StreamInfo info() {
        StreamInfo i{};
        m.getInfo(&m, &i);
        return i;
    }
};

struct Fixture {
    const char* file;
    int sampleRate;
    int stereo;
    int bitrateAtOpen;  // header rate of the scanned frame; 0 = not checked (VBR)
    int lengthAtOpen;   // -1 = not checked (VBR without Xing: an estimate from one frame)
    int samplesPerFrame;
    int tagFrames;  // lame's Xing/Info frame: decoded (as silence) but not counted by ffprobe
    double seconds;
};

const Fixture kFixtures[] = {
    {"mp3-cbr128-stereo.mp3", 44100, 1, 128, 6, 1152, 1, 6.0},
    {"mp3-vbr-xing-stereo.mp3", 44100, 1, 0, 6, 1152, 1, 6.0},
    {"mp3-vbr-noxing-stereo.mp3", 44100, 1, 0, -1, 1152, 0, 6.0},
    {"mp3-cbr64-mono.mp3", 44100, 0, 64, 4, 1152, 1, 4.5},
    {"mp3-mpeg2-22k-mono.mp3", 22050, 0, 32, 4, 576, 0, 4.0},  // ffprobe counts this Info frame
    {"mp2-layer2-stereo.mp2", 44100, 1, 192, 6, 1152, 0, 6.0},
};

// Dithered 16-bit output of a fixed-point decoder against ffmpeg's float decoder.
constexpr double kMinSnrDb = 40;

TEST(Mp3Decoder, RegistersItsExtensionsInOrder) {
    Mp3Module d;
    std::string list;
    for (const ExtensionEntry* e = d.m.extensions; e; e = e->next) list += std::string(e->ext) + " ";
    EXPECT_EQ(list, "MP1 MP2 MP3 ");
}

TEST(Mp3Decoder, DecodesEveryFixtureLikeTheReference) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.file);
        Mp3Module d;
        ASSERT_EQ(d.open(fixture(f.file)), 1);
        StreamInfo at = d.info();
        EXPECT_EQ(at.sampleRate, f.sampleRate);
        EXPECT_EQ(at.stereo, f.stereo);
        EXPECT_EQ(at.sixteenBit, 1);
        if (f.bitrateAtOpen) {
            EXPECT_EQ(at.bitrateKbps, f.bitrateAtOpen);
        }
        if (f.lengthAtOpen >= 0) {
            EXPECT_EQ(at.lengthSeconds, f.lengthAtOpen);
        }
        EXPECT_EQ(d.m.getPosition(&d.m), 0);

        Decoded out = decodeAll(d.m);
        ASSERT_TRUE(out.ended);
        int channels = f.stereo ? 2 : 1;
        // Every frame, the last one included, comes out.
        int frames = fileInt(fixture(f.file) + ".frames") + f.tagFrames;
        EXPECT_EQ(out.samples.size(), size_t(frames) * f.samplesPerFrame * channels);

        std::vector<int16_t> ref = readPcm(fixture(f.file) + ".ref.raw");
        int lag = bestLag(out.samples, ref, channels, 4 * 1152);
        ASSERT_GE(lag, 0);
        double snr = snrDb(out.samples, ref, channels, lag);
        std::printf("%s: lag %d frames, SNR %.1f dB against ffmpeg\n", f.file, lag, snr);
        EXPECT_GT(snr, kMinSnrDb);
        // ffmpeg drops the encoder's delay and padding; what is left lines up within a frame or two.
        long extra = long(out.samples.size() / channels) - lag - long(ref.size() / channels);
        EXPECT_GE(extra, 0);
        EXPECT_LE(extra, 2 * f.samplesPerFrame);

        StreamInfo end = d.info();
        EXPECT_NEAR(end.lengthSeconds, f.seconds, 1.0);
        EXPECT_NEAR(d.m.getPosition(&d.m), f.seconds, 1.0);
        EXPECT_GT(end.bitrateKbps, 0);
        d.m.close(&d.m);
        d.m.close(&d.m);  // harmless when closed
    }
}

TEST(Mp3Decoder, LengthWithoutXingSettlesOnTheAverageRate) {
    Mp3Module d;
    ASSERT_EQ(d.open(fixture("mp3-vbr-noxing-stereo.mp3")), 1);
    decodeFor(d.m, 44100 * 4 * 3, 1);  // three seconds
    EXPECT_NEAR(d.info().lengthSeconds, 6, 1);
}

TEST(Mp3Decoder, SeekToOneHalfLandsNearTheMiddle) {
    for (const char* file :
         {"mp3-cbr128-stereo.mp3", "mp3-vbr-xing-stereo.mp3", "mp3-vbr-noxing-stereo.mp3"}) {
        SCOPED_TRACE(file);
        Mp3Module d;
        ASSERT_EQ(d.open(fixture(file)), 1);
        d.m.seek(&d.m, 1, 2);
        EXPECT_NEAR(d.m.getPosition(&d.m), 3, 1);
        Decoded out = decodeFor(d.m, 4096, 20);
        std::vector<int16_t> ref = readPcm(fixture(file) + ".ref.raw");
        size_t at = locateOnSweep(out.samples, 0, ref, 2, 4096);
        EXPECT_NEAR(double(at) / 44100, 3.0, 1.0);
    }
}

TEST(Mp3Decoder, SeekToZeroRestartsFromTheTop) {
    Mp3Module d;
    ASSERT_EQ(d.open(fixture("mp3-cbr128-stereo.mp3")), 1);
    Decoded first = decodeAll(d.m);
    ASSERT_EQ(d.open(fixture("mp3-cbr128-stereo.mp3")), 1);
    decodeFor(d.m, 4096, 200);
    d.m.seek(&d.m, 0, 1);
    EXPECT_EQ(d.m.getPosition(&d.m), 0);
    Decoded again = decodeAll(d.m);
    EXPECT_EQ(again.samples.size(), first.samples.size());
    int lag = bestLag(again.samples, first.samples, 2, 1152);
    EXPECT_EQ(lag, 0);
    EXPECT_GT(snrDb(again.samples, first.samples, 2, 0), 60);  // only the dither differs
}

TEST(Mp3Decoder, SkipsALeadingId3v2Tag) {
    Mp3Module d;
    ASSERT_EQ(d.open(fixture("mp3-id3v2-1033.mp3")), 1);
    // The tag holds 22050 Hz mono frames; audio proper starts at byte 1033.
    EXPECT_EQ(d.info().sampleRate, 44100);
    EXPECT_EQ(d.info().stereo, 1);
    Decoded tagged = decodeAll(d.m);
    ASSERT_EQ(d.open(fixture("mp3-cbr128-stereo.mp3")), 1);
    Decoded plain = decodeAll(d.m);
    EXPECT_EQ(tagged.samples.size(), plain.samples.size());
    EXPECT_GT(snrDb(tagged.samples, plain.samples, 2, 0), 60);
}

TEST(Mp3Decoder, RefusesWhatIsNoMpegAudio) {
    for (const char* file : {"text-file.mp3", "empty.mp3", "no-such-file.mp3"}) {
        SCOPED_TRACE(file);
        Mp3Module d;
        EXPECT_EQ(d.open(fixture(file)), 0);
        uint32_t bytes = 4096;
        char block[4096];
        EXPECT_EQ(d.m.decode(&d.m, block, &bytes), 0);
        EXPECT_EQ(bytes, 0u);
    }
}

TEST(Mp3Decoder, CapacityCountsSamplesPerChannel) {
    struct Row {
        const char* file;
        uint32_t capacity, delivered;
    } rows[] = {
        {"mp3-cbr128-stereo.mp3", 4096, 4096}, {"mp3-cbr64-mono.mp3", 4096, 4096},
        {"mp3-cbr128-stereo.mp3", 4099, 4096}, {"mp3-cbr128-stereo.mp3", 3, 0},
        {"mp3-cbr128-stereo.mp3", 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file + std::to_string(r.capacity));
        Mp3Module d;
        ASSERT_EQ(d.open(fixture(r.file)), 1);
        std::vector<char> block(r.capacity + 1);
        uint32_t bytes = r.capacity;
        EXPECT_EQ(d.m.decode(&d.m, block.data(), &bytes), 1);
        EXPECT_EQ(bytes, r.delivered);
    }
}

TEST(Mp3Decoder, LengthOfConstantRateFileFollowsItsSize) {
    // 1 600 000 bytes at 128 kbit/s are 100 seconds.
    std::vector<uint8_t> bytes = readBytes(fixture("mp3-cbr128-stereo.mp3"));
    bytes.resize(1600000, 0);
    Mp3Module d;
    ASSERT_EQ(openMp3Stream(&d.m, openMemoryStream(bytes.data(), uint32_t(bytes.size()), 1)), 1);
    EXPECT_EQ(d.info().lengthSeconds, 100);
}

TEST(Mp3Decoder, AFileShorterThanTheScanBufferStillPlays) {
    // Fourteen whole frames of 417 or 418 bytes after the 417-byte Info frame: a third of a second.
    std::vector<uint8_t> bytes = readBytes(fixture("mp3-cbr128-stereo.mp3"));
    bytes.resize(417 + 14 * 418);
    Mp3Module d;
    ASSERT_EQ(openMp3Stream(&d.m, openMemoryStream(bytes.data(), uint32_t(bytes.size()), 1)), 1);
    Decoded out = decodeAll(d.m);
    EXPECT_TRUE(out.ended);
    EXPECT_GE(out.samples.size(), 14u * 1152 * 2);
}

TEST(Mp3Decoder, XingFrameCountFixesTheLength) {
    // The fixture's Xing record rewritten to claim 1000 frames of 1152 samples at 44100 Hz.
    std::vector<uint8_t> bytes = readBytes(fixture("mp3-vbr-xing-stereo.mp3"));
    size_t at = 0;
    while (at + 12 < bytes.size() && std::memcmp(&bytes[at], "Xing", 4) != 0) ++at;
    ASSERT_LT(at + 12, bytes.size());
    ASSERT_TRUE(bytes[at + 7] & 1);  // frame count present
    const uint8_t thousand[4] = {0, 0, 0x03, 0xe8};
    std::memcpy(&bytes[at + 8], thousand, 4);
    Mp3Module d;
    ASSERT_EQ(openMp3Stream(&d.m, openMemoryStream(bytes.data(), uint32_t(bytes.size()), 1)), 1);
    EXPECT_EQ(d.info().lengthSeconds, 26);
    EXPECT_TRUE(decodeAll(d.m).ended);
    EXPECT_EQ(d.info().lengthSeconds, 26);
}

TEST(Mp3Decoder, AStreamHasNoLengthUntilItPlaysAndIgnoresSeeks) {
    std::vector<uint8_t> bytes = readBytes(fixture("mp3-cbr128-stereo.mp3"));
    Mp3Module d;
    ASSERT_EQ(openMp3Stream(&d.m, openMemoryStream(bytes.data(), uint32_t(bytes.size()), 0)), 1);
    EXPECT_EQ(d.info().lengthSeconds, 0);
    decodeFor(d.m, 44100 * 4 * 2, 1);
    d.m.seek(&d.m, 0, 1);
    EXPECT_EQ(d.m.getPosition(&d.m), 2);
    EXPECT_EQ(d.info().lengthSeconds, 2);
    Decoded rest = decodeAll(d.m);
    EXPECT_TRUE(rest.ended);
    // A stream cannot go back over the 8192 bytes the scan read: half a second of 6.
    EXPECT_EQ(d.info().lengthSeconds, 5);
}

TEST(Mp3Decoder, DamagedInputEndsEarlyWithoutHanging) {
    std::vector<uint8_t> good = readBytes(fixture("mp3-cbr128-stereo.mp3"));
    ASSERT_GT(good.size(), 20000u);
    std::mt19937 random(5);
    auto noise = [&](std::vector<uint8_t> v, size_t from) {
        for (size_t i = from; i < v.size(); ++i) v[i] = uint8_t(random());
        return v;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"a header only", cut(4)},
        {"cut inside the first audio frame", cut(417 + 200)},
        {"cut mid-frame", cut(good.size() / 2 + 137)},
        {"random bytes after the first frames", noise(good, 2000)},
        {"random bytes throughout", noise(good, 0)},
        {"a tag claiming more than the file",
         [] {
             std::vector<uint8_t> v = {'I', 'D', '3', 3, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f};
             v.resize(100);
             return v;
         }()},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int seekable : {1, 0}) {
            Mp3Module d;
            if (!openMp3Stream(&d.m, openMemoryStream(r.bytes.data(), uint32_t(r.bytes.size()), seekable)))
                continue;
            StreamInfo i = d.info();
            EXPECT_GT(i.sampleRate, 0);
            Decoded out = decodeFor(d.m, 4096, 10000);
            EXPECT_TRUE(out.ended);
            d.m.seek(&d.m, 1, 2);
            EXPECT_TRUE(decodeFor(d.m, 4096, 10000).ended);
        }
    }
}

}  // namespace
