// MP3 decoder driven through its slots on files made by lame and ffmpeg: format, PCM
// against ffmpeg's decode, length, bit rate, seeking, the ID3v2 skip, damaged input, and
// the trimming of the encoder's delay and padding that LAME's tag declares.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>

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
    bool gapless;  // a LAME tag: the encoder's delay and padding are trimmed, as ffmpeg does
    double seconds;
};

const Fixture kFixtures[] = {
    {"mp3-cbr128-stereo.mp3", 44100, 1, 128, 6, 1152, true, 6.0},
    {"mp3-vbr-xing-stereo.mp3", 44100, 1, 0, 6, 1152, true, 6.0},
    {"mp3-vbr-noxing-stereo.mp3", 44100, 1, 0, -1, 1152, false, 6.0},
    {"mp3-cbr64-mono.mp3", 44100, 0, 64, 4, 1152, true, 4.5},
    // 104-byte frames leave lame no room for its tag.
    {"mp3-mpeg2-22k-mono.mp3", 22050, 0, 32, 4, 576, false, 4.0},
    {"mp2-layer2-stereo.mp2", 44100, 1, 192, 6, 1152, false, 6.0},
};

// Dithered 16-bit output of a fixed-point decoder against ffmpeg's float decoder.
constexpr double kMinSnrDb = 40;

// A fixture in a folder of the fixtures.
std::string fixtureIn(const char* folder, const std::string& name) {
#ifdef _WIN32
    return fixture((folder + ("\\" + name)).c_str());
#else
    return fixture((folder + ("/" + name)).c_str());
#endif
}
std::string gaplessFixture(const std::string& name) {
    return fixtureIn("gapless", name);
}

// The LAME tag after the first Xing/Info header, found the plain way.
struct LameFields {
    bool found = false;
    size_t crcAt = 0;  // its CRC-16 field
    uint32_t frames = 0, delay = 0, padding = 0;
};

LameFields lameFields(const std::vector<uint8_t>& b) {
    LameFields t;
    for (size_t at = 0; at + 160 < b.size() && at < 8192; ++at) {
        if (std::memcmp(&b[at], "Xing", 4) != 0 && std::memcmp(&b[at], "Info", 4) != 0) continue;
        auto word = [&](size_t i) { return uint32_t(b[i] << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]); };
        uint32_t flags = word(at + 4);
        size_t lame = at + 8 + 4 * !!(flags & 1) + 4 * !!(flags & 2) + 100 * !!(flags & 4) + 4 * !!(flags & 8);
        if (lame + 36 > b.size()) return t;
        t.found = true;
        t.frames = word(at + 8);
        uint32_t fields = uint32_t(b[lame + 21] << 16 | b[lame + 22] << 8 | b[lame + 23]);
        t.delay = fields >> 12;
        t.padding = fields & 0xfff;
        t.crcAt = lame + 34;
        return t;
    }
    return t;
}

Decoded decodeBytes(const std::vector<uint8_t>& bytes) {
    Mp3Module d;
    EXPECT_EQ(openMp3Stream(&d.m, openMemoryStream(bytes.data(), uint32_t(bytes.size()), 1)), 1);
    return decodeAll(d.m);
}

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
        std::vector<int16_t> ref = readPcm(fixture(f.file) + ".ref.raw");
        int lag = bestLag(out.samples, ref, channels, 4 * 1152);
        ASSERT_GE(lag, 0);
        double snr = snrDb(out.samples, ref, channels, lag);
        std::printf("%s: lag %d frames, SNR %.1f dB against ffmpeg\n", f.file, lag, snr);
        EXPECT_GT(snr, kMinSnrDb);
        if (f.gapless) {
            // Both decoders drop what the tag says the encoder added: sample for sample the same.
            EXPECT_EQ(lag, 0);
            EXPECT_EQ(out.samples.size(), ref.size());
        } else {
            // Every frame, the last one included, comes out.
            int frames = fileInt(fixture(f.file) + ".frames");
            EXPECT_EQ(out.samples.size(), size_t(frames) * f.samplesPerFrame * channels);
            // ffmpeg drops the decoder's own delay; what is left lines up within a frame or two.
            long extra = long(out.samples.size() / channels) - lag - long(ref.size() / channels);
            EXPECT_GE(extra, 0);
            EXPECT_LE(extra, 2 * f.samplesPerFrame);
        }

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

// Size bytes with their top bits set (80 80 87 FF): the audio still starts after 1023
// bytes of tag, as the tag reader counts them, not somewhere in the audio.
TEST(Mp3Decoder, SkipsATagWhoseSizeBytesHaveTheirTopBitsSet) {
    std::vector<uint8_t> tagged = readBytes(fixture("mp3-id3v2-1033.mp3"));
    ASSERT_GT(tagged.size(), 1033u);
    tagged[6] = tagged[7] = 0x80;
    tagged[8] = 0x87;
    tagged[9] = 0xFF;
    Mp3Module d;
    ASSERT_EQ(openMp3Stream(&d.m, openMemoryStream(tagged.data(), uint32_t(tagged.size()), 1)), 1);
    EXPECT_EQ(d.info().sampleRate, 44100);
    Decoded out = decodeAll(d.m);
    ASSERT_EQ(d.open(fixture("mp3-cbr128-stereo.mp3")), 1);
    Decoded plain = decodeAll(d.m);
    EXPECT_EQ(out.samples.size(), plain.samples.size());
    EXPECT_GT(snrDb(out.samples, plain.samples, 2, 0), 60);
}

// A file of a single frame (418 bytes) opens and plays it: the first audio frame after
// the Info frame, which needs no earlier frame's data, given its padding byte.
TEST(Mp3Decoder, AOneFrameFileOpens) {
    std::vector<uint8_t> bytes = readBytes(fixture("mp3-cbr128-stereo.mp3"));
    ASSERT_GT(bytes.size(), 417u * 2);
    ASSERT_EQ(bytes[417], 0xFF);
    ASSERT_EQ(bytes[417 + 2] & 0x02, 0) << "expected an unpadded 417-byte frame";
    std::vector<uint8_t> one(bytes.begin() + 417, bytes.begin() + 417 * 2);
    one[2] |= 0x02;  // padded: one more byte
    one.push_back(0);
    ASSERT_EQ(one.size(), 418u);
    Mp3Module d;
    ASSERT_EQ(openMp3Stream(&d.m, openMemoryStream(one.data(), uint32_t(one.size()), 1)), 1);
    EXPECT_EQ(d.info().sampleRate, 44100);
    Decoded out = decodeAll(d.m);
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(out.samples.size(), 1152u * 2);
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
    std::vector<uint8_t> bytes = readBytes(gaplessFixture("lame-notag-a.mp3"));
    bytes.resize(1600000, 0);
    Mp3Module d;
    ASSERT_EQ(openMp3Stream(&d.m, openMemoryStream(bytes.data(), uint32_t(bytes.size()), 1)), 1);
    EXPECT_EQ(d.info().lengthSeconds, 100);
}

TEST(Mp3Decoder, AFileShorterThanTheScanBufferStillPlays) {
    // Fourteen whole frames of 417 or 418 bytes after the 417-byte Info frame: a third of a
    // second, less the encoder's delay and padding that the tag declares.
    std::vector<uint8_t> bytes = readBytes(fixture("mp3-cbr128-stereo.mp3"));
    LameFields tag = lameFields(bytes);
    ASSERT_TRUE(tag.found);
    bytes.resize(417 + 14 * 418);
    Mp3Module d;
    ASSERT_EQ(openMp3Stream(&d.m, openMemoryStream(bytes.data(), uint32_t(bytes.size()), 1)), 1);
    Decoded out = decodeAll(d.m);
    EXPECT_TRUE(out.ended);
    EXPECT_GE(out.samples.size(), (14u * 1152 - tag.delay - tag.padding) * 2);
}

TEST(Mp3Decoder, XingFrameCountFixesTheLength) {
    // The fixture's Xing record rewritten to claim 1000 frames of 1152 samples at 44100 Hz
    // (which breaks the LAME tag's CRC: the Xing count alone decides).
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

// --- gapless: the halves of one sweep, encoded as albums are -------------------------------

constexpr int kRate = 44100;
constexpr uint32_t kDecoderDelay = 529;  // libmad's, on top of the encoder's own

struct Half {
    const char* mp3;
    const char* raw;  // the WAV it was encoded from, as 16-bit PCM
    int channels = 2;
    int rate = kRate;
    int samplesPerFrame = 1152;
};
const Half kHalves[] = {
    {"lame-cbr-a.mp3", "a.raw"},       {"lame-cbr-b.mp3", "b.raw"},       {"lame-vbr-a.mp3", "a.raw"},
    {"lame-vbr-b.mp3", "b.raw"},       {"lame-odd-a.mp3", "odd-a.raw"},   {"lame-odd-b.mp3", "odd-b.raw"},
    {"ffmpeg-cbr-a.mp3", "a.raw"},     {"ffmpeg-cbr-b.mp3", "b.raw"},     {"ffmpeg-vbr-a.mp3", "a.raw"},
    {"ffmpeg-vbr-b.mp3", "b.raw"},
    // MPEG-2 (lame -b 64 --resample 22.05): 576 samples a frame.
    {"lame-mpeg2-stereo.mp3", "mpeg2-stereo.raw", 2, 22050, 576},
    {"lame-mpeg2-mono.mp3", "mpeg2-mono.raw", 1, 22050, 576},
};

TEST(Mp3Gapless, EachHalfDecodesToExactlyItsOwnSamples) {
    for (const Half& h : kHalves) {
        SCOPED_TRACE(h.mp3);
        std::vector<int16_t> ref = readPcm(gaplessFixture(h.raw));
        ASSERT_GT(ref.size(), 60000u);
        Mp3Module d;
        ASSERT_EQ(d.open(gaplessFixture(h.mp3)), 1);
        EXPECT_EQ(d.info().sampleRate, h.rate);
        EXPECT_EQ(d.info().stereo, h.channels == 2 ? 1 : 0);
        int seconds = int(ref.size() / size_t(h.channels) / size_t(h.rate));
        EXPECT_EQ(d.info().lengthSeconds, seconds);
        Decoded out = decodeAll(d.m);
        ASSERT_TRUE(out.ended);
        EXPECT_EQ(out.samples.size(), ref.size());
        EXPECT_EQ(bestLag(out.samples, ref, h.channels, 3000), 0);
        double trimmed = snrDb(out.samples, ref, h.channels, 0);
        EXPECT_EQ(d.info().lengthSeconds, seconds);
        EXPECT_EQ(d.m.getPosition(&d.m), seconds);  // the samples delivered, to the last one
        // The same in requests of 1 MiB, each more than the padding's delay line holds.
        Mp3Module big;
        ASSERT_EQ(big.open(gaplessFixture(h.mp3)), 1);
        Decoded large = decodeFor(big.m, 1 << 20, 100);
        ASSERT_TRUE(large.ended);
        EXPECT_EQ(large.samples.size(), ref.size());
        EXPECT_EQ(big.m.getPosition(&big.m), big.info().lengthSeconds);

        // The same file with its tag's CRC broken plays as it did before trimming: the tag
        // frame's silence and both delays first, the padding last, and no better.
        std::vector<uint8_t> bytes = readBytes(gaplessFixture(h.mp3));
        LameFields tag = lameFields(bytes);
        ASSERT_TRUE(tag.found);
        bytes[tag.crcAt] ^= 0x40;
        Decoded whole = decodeBytes(bytes);
        EXPECT_EQ(whole.samples.size(), size_t(tag.frames + 1) * size_t(h.samplesPerFrame * h.channels));
        // Trimmed: the frames after the tag frame, less the encoder's delay and padding.
        EXPECT_EQ(out.samples.size() / size_t(h.channels),
                  size_t(tag.frames) * size_t(h.samplesPerFrame) - tag.delay - tag.padding);
        int lag = bestLag(whole.samples, ref, h.channels, 3000);
        EXPECT_EQ(lag, int(h.samplesPerFrame + tag.delay + kDecoderDelay));
        double untrimmed = snrDb(whole.samples, ref, h.channels, lag);
        std::printf("%s: SNR %.2f dB against the WAV at lag 0 (untrimmed %.2f dB at lag %d)\n", h.mp3, trimmed,
                    untrimmed, lag);
        EXPECT_GE(trimmed, untrimmed - 0.1);
    }
}

TEST(Mp3Gapless, SeeksLandWhereTheyDidAndZeroRestartsAtTheFirstTrimmedSample) {
    for (const char* file : {"lame-cbr-a.mp3", "lame-vbr-a.mp3", "ffmpeg-cbr-b.mp3", "ffmpeg-vbr-b.mp3"}) {
        SCOPED_TRACE(file);
        std::vector<uint8_t> bytes = readBytes(gaplessFixture(file));
        std::vector<uint8_t> untagged = bytes;
        untagged[lameFields(bytes).crcAt] ^= 0x40;
        Mp3Module d, u;
        ASSERT_EQ(openMp3Stream(&d.m, openMemoryStream(bytes.data(), uint32_t(bytes.size()), 1)), 1);
        ASSERT_EQ(openMp3Stream(&u.m, openMemoryStream(untagged.data(), uint32_t(untagged.size()), 1)), 1);
        for (auto [numerator, denominator] : {std::pair{1, 2}, std::pair{1, 5}, std::pair{9, 10}}) {
            SCOPED_TRACE(numerator * 100 / denominator);
            d.m.seek(&d.m, numerator, denominator);
            u.m.seek(&u.m, numerator, denominator);
            EXPECT_EQ(d.m.getPosition(&d.m), u.m.getPosition(&u.m));
            Decoded after = decodeFor(d.m, 4096, 8), before = decodeFor(u.m, 4096, 8);
            // Near the end only the padding is missing.
            size_t padding = before.ended ? 2 * (lameFields(bytes).padding - kDecoderDelay) : 0;
            ASSERT_EQ(after.samples.size() + padding, before.samples.size());
            EXPECT_GT(snrDb(after.samples, before.samples, 2, 0), 60);  // only the dither differs
        }
        Decoded fresh = decodeBytes(bytes);
        d.m.seek(&d.m, 0, 1);
        EXPECT_EQ(d.m.getPosition(&d.m), 0);
        Decoded again = decodeAll(d.m);
        ASSERT_EQ(again.samples.size(), fresh.samples.size());
        EXPECT_GT(snrDb(again.samples, fresh.samples, 2, 0), 60);
    }
    // Behind an 8000-byte ID3v2 tag whose bytes look like frame headers (FF FB 90 64 every
    // 417 bytes), seeking to 0 restarts at the tag frame, not in the tag.
    std::vector<uint8_t> bytes = readBytes(gaplessFixture("lame-cbr-a.mp3"));
    const uint32_t body = 8000 - 10;
    std::vector<uint8_t> tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, uint8_t(body >> 7 & 127), uint8_t(body & 127)};
    for (uint32_t i = 0; i < body; ++i) {
        static const uint8_t kHeader[4] = {0xFF, 0xFB, 0x90, 0x64};
        tagged.push_back(i % 417 < 4 ? kHeader[i % 417] : 0x55);
    }
    tagged.insert(tagged.end(), bytes.begin(), bytes.end());
    Decoded fresh = decodeBytes(tagged);
    EXPECT_EQ(fresh.samples.size(), decodeBytes(bytes).samples.size());
    Mp3Module d;
    ASSERT_EQ(openMp3Stream(&d.m, openMemoryStream(tagged.data(), uint32_t(tagged.size()), 1)), 1);
    decodeFor(d.m, 4096, 30);
    d.m.seek(&d.m, 0, 1);
    Decoded again = decodeAll(d.m);
    ASSERT_EQ(again.samples.size(), fresh.samples.size());
    EXPECT_GT(snrDb(again.samples, fresh.samples, 2, 0), 60);
}

std::string coverFixture(const std::string& name) {
    return fixtureIn("cover", name);
}

// Pictures of up to 16 MiB before or after the texts, full of false frame headers: the
// same samples, length and seeks as the file without a tag, gapless or not.
TEST(Mp3Decoder, CoverArtInTheTagIsNoAudio) {
    for (const char* base : {"gapless", "untagged"}) {
        Mp3Module plain;
        ASSERT_EQ(plain.open(coverFixture(std::string(base) + ".mp3")), 1);
        Decoded reference = decodeAll(plain.m);
        ASSERT_GT(reference.samples.size(), 3u * 44100 * 2);
        for (const char* where : {"before", "after"}) {
            for (const char* size : {"0", "65536", "307200", "2097152", "16777216"}) {
                std::string name = std::string(base) + "-" + where + "-" + size + ".mp3";
                SCOPED_TRACE(name);
                Mp3Module d;
                ASSERT_EQ(d.open(coverFixture(name)), 1);
                EXPECT_EQ(d.info().lengthSeconds, plain.info().lengthSeconds);
                EXPECT_EQ(d.info().bitrateKbps, 128);
                Decoded out = decodeAll(d.m);
                ASSERT_EQ(out.samples.size(), reference.samples.size());
                EXPECT_GT(snrDb(out.samples, reference.samples, 2, 0), 60);  // only the dither differs
                for (int numerator : {1, 0}) {
                    SCOPED_TRACE(numerator);
                    d.m.seek(&d.m, numerator, 2);
                    plain.m.seek(&plain.m, numerator, 2);
                    EXPECT_EQ(d.m.getPosition(&d.m), plain.m.getPosition(&plain.m));
                    Decoded a = decodeAll(d.m), b = decodeAll(plain.m);
                    ASSERT_EQ(a.samples.size(), b.samples.size());
                    EXPECT_GT(snrDb(a.samples, b.samples, 2, 0), 60);
                }
            }
        }
    }
}

// Without a tag it can trust the decoder plays everything, as it always has; a trusted tag
// whose padding reaches back over several frames has them dropped.
TEST(Mp3Gapless, UntrustedTagsPlayAsBeforeAndLongPaddingIsDropped) {
    struct Row {
        const char* file;
        size_t frames;  // sample frames decoded
        int lag;        // against a.raw; -1 = the file is too short to tell
        int seconds;
    } rows[] = {
        {"tag-crc-damaged.mp3", 117 * 1152, 1152 + 576 + 529, 3},  // 48900 bytes at 128 kbit/s
        {"tag-delay-past-end.mp3", 3 * 1152, -1, 0},               // 4095 delay, 2 frames
        {"lame-notag-a.mp3", 116 * 1152, 576 + 529, 3},
        {"tag-padding-4095.mp3", 132300 + 756 - 4095, 0, 2},
        {"tag-padding-whole.mp3", 0, -1, 0},  // no delay, padding that is every sample
    };
    std::vector<int16_t> ref = readPcm(gaplessFixture("a.raw"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        Mp3Module d;
        ASSERT_EQ(d.open(gaplessFixture(r.file)), 1);
        EXPECT_EQ(d.info().lengthSeconds, r.seconds);
        Decoded out = decodeAll(d.m);
        ASSERT_TRUE(out.ended);
        EXPECT_EQ(out.samples.size(), r.frames * 2);
        if (r.lag >= 0) {
            EXPECT_EQ(bestLag(out.samples, ref, 2, 3000), r.lag);
        }
        EXPECT_EQ(d.info().lengthSeconds, r.seconds);
    }
}

}  // namespace
