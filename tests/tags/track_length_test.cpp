// Quick lengths: the worked examples on hand-built headers, lame/sox/oggenc files against
// mutagen's and ffprobe's lengths, and a sparse 600 MiB file that overflows 32 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/settings.h"
#include "fake_files.h"
#include "ogg_test_util.h"
#include "tags/tag_dispatch.h"
#include "tags/track_length.h"

namespace quorbel::test {
namespace {

// An MPEG audio frame header: version bits (3 = MPEG-1, 2 = MPEG-2), layer III, the given
// bit-rate and sample-rate indexes, stereo or mono; then an optional Xing header.
Bytes mpegFrame(int version, int bitrateIndex, int rateIndex, bool mono, int64_t xingFrames = -1,
                uint32_t xingFlags = 0x0F) {
    // The second byte keeps the top three sync bits set, then the version, layer III (01) and the
    // bit that says no CRC follows: version 3 gives 0xFB, version 2 gives 0xF3. Index 9 with rate
    // 0 makes the third byte 0x90.
    Bytes f = {0xFF, uint8_t(0xE0 | version << 3 | 1 << 1 | 1), uint8_t(bitrateIndex << 4 | rateIndex << 2),
               uint8_t(mono ? 0xC0 : 0x00)};
    // A Xing header starts right after the side information, whose size depends on version and
    // channel mode. From the start of the frame that is offset 36 for MPEG-1 stereo, 21 for MPEG-1
    // mono and MPEG-2 stereo, and 13 for MPEG-2 mono.
    size_t side = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    f.resize(4 + side, 0);
    // The count is written even when xingFlags has bit 0 clear, so a reader that ignores the flag
    // would pick up a plausible but wrong number. The 64-bit parameter lets -1 mean "no header"
    // while counts up to 2^32 - 1 still pass.
    if (xingFrames >= 0) f = f + bytesOf("Xing") + bigEndian(xingFlags) + bigEndian(uint32_t(xingFrames));
    // The zeros leave room for the byte count, seek table and quality fields that the default
    // flags announce. An MPEG-1 stereo frame comes to 236 bytes, or 248 with the Xing header.
    f.resize(f.size() + 200, 0);
    return f;
}

// The chunks in before go between "WAVE" and "fmt ". Without them the format starts at offset 20,
// the data size field is at 40 and the samples start at 44. The byte rate is an integer division,
// so 1 bit, 1 channel and 7 Hz give 0.
Bytes wav(uint16_t bits, uint16_t channels, uint32_t rate, uint32_t dataSize, const Bytes& before = {}) {
    Bytes fmt = Bytes{1, 0} + Bytes{uint8_t(channels), uint8_t(channels >> 8)} + le32Bytes(rate) +
                le32Bytes(rate * channels * bits / 8) + Bytes{uint8_t(channels * bits / 8), 0} +
                Bytes{uint8_t(bits), uint8_t(bits >> 8)};
    Bytes body = bytesOf("WAVE") + before + bytesOf("fmt ") + le32Bytes(16) + fmt + bytesOf("data") +
                 le32Bytes(dataSize) + Bytes(dataSize, 0);
    return bytesOf("RIFF") + le32Bytes(uint32_t(body.size())) + body;
}

// WAVE_FORMAT_EXTENSIBLE with the given subformat's first byte (1 is PCM, 3 floating point).
Bytes extensibleWav(uint16_t bits, uint16_t channels, uint32_t rate, uint32_t dataSize,
                    uint8_t subformat = 1) {
    // This format chunk is 40 bytes: the usual 16, an extension size of 22, the valid bits, a
    // channel mask and a 16-byte subformat GUID, of which only the first byte varies.
    Bytes fmt = Bytes{0xFE, 0xFF} + Bytes{uint8_t(channels), 0} + le32Bytes(rate) +
                le32Bytes(rate * channels * bits / 8) + Bytes{uint8_t(channels * bits / 8), 0} +
                Bytes{uint8_t(bits), 0} + Bytes{22, 0, uint8_t(bits), 0} + le32Bytes(channels == 2 ? 3 : 4) +
                Bytes{subformat, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    Bytes body = bytesOf("WAVE") + bytesOf("fmt ") + le32Bytes(uint32_t(fmt.size())) + fmt + bytesOf("data") +
                 le32Bytes(dataSize) + Bytes(dataSize, 0);
    return bytesOf("RIFF") + le32Bytes(uint32_t(body.size())) + body;
}

// The file with the data chunk's size field (after a plain 16-byte format chunk) set.
Bytes claiming(Bytes file, uint32_t size) {
    // Offset 40 holds only for wav() without extra chunks in front. The RIFF size and the samples
    // stay as they were, so just the data chunk's claim disagrees with the file.
    std::copy_n(le32Bytes(size).begin(), 4, file.begin() + 40);
    return file;
}

uint32_t lengthOf(const char* path, const Bytes& bytes) {
    FakeFiles fs;
    auto r = newTrack(path);
    fs.files[r->path].bytes = bytes;
    readTrackLength(r.get(), fs);
    return columnLength(r.get()) ? r->trackLength : 0xFFFFFFFFu;  // "none" when no length was set
}

constexpr uint32_t kNone = 0xFFFFFFFFu;

TEST(TrackLength, WorkedExamples) {
    Bytes cbr = mpegFrame(3, 9, 0, false);  // 128 kbit/s, 44100 Hz
    cbr.resize(4800000, 0);
    Bytes id3 = tag(4, {}, 40000 - 10);
    Bytes noData = wav(16, 2, 44100, 0);
    noData.resize(noData.size() - 8);
    Bytes odd = wav(16, 2, 44100, 1764000 - 1, bytesOf("LIST") + le32Bytes(3) + bytesOf("abc") + Bytes{0});
    Bytes topBits = tag(3, {}, 500);
    for (int i = 6; i < 10; ++i) topBits[size_t(i)] |= 0x80;
    // An extensible tag with only the WAVEFORMAT fields: no subformat to tell PCM by.
    Bytes extensibleCut = wav(16, 2, 44100, 1764000);
    extensibleCut[20] = 0xFE;
    extensibleCut[21] = 0xFF;
    struct Row {
        const char* what;
        const char* path;
        Bytes file;
        uint32_t seconds;
    } rows[] = {
        {"128 kbit/s, 4 800 000 bytes", "a.mp3", cbr, 300},
        {"Xing, 10000 frames at 44100", "a.mp3", mpegFrame(3, 9, 0, false, 10000), 261},
        {"Xing, MPEG-2 at 22050", "a.mp3", mpegFrame(2, 8, 0, false, 10000), 261},
        {"Xing, mono MPEG-2", "a.mp2", mpegFrame(2, 8, 0, true, 10000), 261},
        {"Xing count near 2^32 (negative in 32 bits)", "a.mp3", mpegFrame(3, 9, 0, false, 0xFFFFFFF0ll),
         uint32_t(0xFFFFFFF0ull * 1152 / 44100)},
        {"Xing without its frame flag: the bit rate counts", "a.mp3", mpegFrame(3, 9, 0, false, 10000, 0x0E), 0},
        {"Xing with a reserved sample rate", "a.mp3", mpegFrame(3, 9, 3, false, 10000), kNone},
        // The first frame is looked for after the tag, and only the audio's bytes count: not 302 s.
        {"an ID3v2 tag of 40 000 bytes", "a.mp3", id3 + cbr, 300},
        {"an ID3v2 tag in front", "a.mp3", tag(4, {}, 1000) + mpegFrame(3, 9, 0, false, 10000), 261},
        {"bit-rate index 0", "a.mp3", mpegFrame(3, 0, 0, false), kNone},
        {"bit-rate index 15", "a.mp3", mpegFrame(3, 15, 0, false), kNone},
        {"no frame sync", "a.mp3", Bytes(3000, 0x11), kNone},
        {"16-bit stereo 44100, 1 764 000 bytes", "a.wav", wav(16, 2, 44100, 1764000), 10},
        {"an odd chunk before the format", "a.WAV", odd, 9},
        {"an ID3v2 tag in front of RIFF", "a.wav", tag(3, {}, 500) + wav(8, 1, 8000, 80000), 10},
        {"under a byte a second", "a.wav", wav(1, 1, 7, 100), kNone},
        {"no data chunk", "a.wav", noData, kNone},
        {"not RIFF", "a.wav", audio(100), kNone},
        {"another extension", "a.flac", wav(16, 2, 44100, 1764000), kNone},
        // Only the bytes the file holds count: not 2472 s, not 24347 s.
        {"data claiming 0x1A000000 bytes in a 70-byte file", "a.wav",
         claiming(wav(8, 1, 8000, 26), 0x1A000000), 0},
        {"data claiming 0xFFFFFFFF bytes", "a.wav", claiming(wav(16, 2, 44100, 1764000), 0xFFFFFFFF), 10},
        {"data claiming fewer bytes than follow", "a.wav", claiming(wav(16, 2, 44100, 1764000), 176400), 1},
        {"extensible, 16-bit stereo PCM", "a.wav", extensibleWav(16, 2, 44100, 1764000), 10},
        {"extensible, 8-bit mono PCM", "a.wav", extensibleWav(8, 1, 8000, 24000), 3},
        {"extensible, 24-bit PCM", "a.wav", extensibleWav(24, 2, 44100, 2646000), 10},  // played, converted
        {"extensible, 32-bit float", "a.wav", extensibleWav(32, 2, 44100, 3528000, 3), 10},
        {"extensible, 16-bit floating point", "a.wav", extensibleWav(16, 2, 44100, 1764000, 3), kNone},
        {"extensible, three channels", "a.wav", extensibleWav(16, 3, 44100, 1764000), kNone},
        {"extensible cut to 16 bytes of format", "a.wav", extensibleCut, kNone},
        {"an ID3v2 tag whose size bytes have their top bits set", "a.wav", topBits + wav(8, 1, 8000, 80000),
         10},
    };
    for (const Row& row : rows) EXPECT_EQ(lengthOf(row.path, row.file), row.seconds) << row.what;
    // Without a frame flag the Xing frame's own bit rate gives the length of this small file.
    Bytes noFlag = mpegFrame(3, 9, 0, false, 10000, 0x0E);
    noFlag.resize(160000, 0);
    EXPECT_EQ(lengthOf("a.mp3", noFlag), 10u);
}

TEST(TrackLength, SettingsAndKnownLengths) {
    Bytes file = wav(16, 2, 44100, 1764000);
    settings().WorkOutTrackLengths = 0;
    EXPECT_EQ(lengthOf("a.wav", file), kNone);
    // Needed for the second half: with the setting off, 77 would survive simply because nothing is
    // worked out.
    settings().WorkOutTrackLengths = 1;
    FakeFiles fs;
    auto r = newTrack("a.wav");
    fs.files[r->path].bytes = file;
    setTrackLength(r.get(), 77);  // from a TLEN frame
    // The file itself would give 10 s, so 77 shows that a length already in the record is kept.
    readTrackLength(r.get(), fs);
    EXPECT_EQ(r->trackLength, 77u);
}

TEST(TrackLength, FilesAgreeWithMutagenAndFfprobe) {
    for (const char* name : {"cbr-128-10s.mp3", "cbr-64-61s.mp3", "vbr-10s.mp3", "vbr-61s.mp3", "vbr-mpeg2-61s.mp3",
                             "wav-44k-stereo.wav", "wav-22k-mono.wav", "ogg-1.ogg", "ogg-3.5.ogg", "ogg-200.7.ogg"}) {
        SCOPED_TRACE(name);
        std::string stem(name, std::strlen(name) - 4);
        auto e = fixtureExpect("lengths", stem);
        ASSERT_TRUE(e.count("length") && e.count("ffprobe"));
        auto r = newTrack(fixturePath("lengths", name).c_str());
        readTrackLength(r.get());
        ASSERT_NE(columnLength(r.get()), nullptr);
        EXPECT_LE(std::fabs(r->trackLength - std::atof(e["length"].c_str())), 1.0);
        EXPECT_LE(std::fabs(r->trackLength - std::atof(e["ffprobe"].c_str())), 1.0);
    }
    auto r = newTrack(fixturePath("lengths", "ogg-200.7.ogg").c_str());
    readTrackLength(r.get());
    EXPECT_EQ(r->trackLength, 200u);
    EXPECT_STREQ(columnLength(r.get()), "03:20");
    // Two streams one after the other (as cat makes them): the lengths of both count.
    Bytes chained = fixtureBytes("lengths", "ogg-3.5.ogg") + fixtureBytes("lengths", "ogg-200.7.ogg");
    EXPECT_EQ(lengthOf("c.ogg", chained), 204u);
    EXPECT_EQ(lengthOf("c.ogg", Bytes(chained.begin(), chained.begin() + 1000)), kNone) << "cut in its headers";
}

// Cover art of up to 16 MiB before or after the texts, its bytes full of false frame
// headers: the length is mutagen's, from the reads of a file without a picture (the tag
// reader passes the picture by, the length reader looks for the first frame after it).
TEST(TrackLength, CoverArtBeforeTheAudio) {
    for (const char* base : {"gapless", "untagged"}) {
        for (const char* where : {"before", "after"}) {
            for (const char* size : {"0", "65536", "307200", "2097152", "16777216"}) {
                std::string stem = std::string(base) + "-" + where + "-" + size;
                SCOPED_TRACE(stem);
                Bytes mutagen = fixtureBytes("cover", stem + ".length");
                ASSERT_FALSE(mutagen.empty());
                auto expected = uint32_t(std::atof(std::string(mutagen.begin(), mutagen.end()).c_str()));
                FakeFiles fs;
                auto r = newTrack((stem + ".mp3").c_str());
                fs.files[r->path].bytes = fixtureBytes("cover", stem + ".mp3");
                ASSERT_GT(fs.files[r->path].bytes.size(), std::strtoul(size, nullptr, 10));
                readTrackTags(r.get(), fs);
                EXPECT_EQ(text(r->title), std::string("Cover ") + size);
                readTrackLength(r.get(), fs);
                ASSERT_NE(columnLength(r.get()), nullptr);
                EXPECT_EQ(r->trackLength, expected);
                if (std::strcmp(size, "16777216") == 0) {
                    EXPECT_LT(fs.bytesRead, 128 * 1024);
                }
                setTrackLength(r.get(), 99);
                EXPECT_EQ(workOutTrackLength(r.get(), fs), 1);
                EXPECT_EQ(r->trackLength, expected);
            }
        }
    }
}

// 600 MiB at 128 kbit/s: 39321 s; the product in 32 bits would wrap to 5767.
TEST(TrackLength, ASparse600MiBFile) {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "quorbel-sparse-600.mp3";
    Bytes frame = mpegFrame(3, 9, 0, false);
    {
        std::FILE* f = std::fopen(path.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(frame.data(), 1, frame.size(), f);
        std::fseek(f, 600l * 1024 * 1024 - 1, SEEK_SET);
        std::fputc(0, f);
        std::fclose(f);
    }
    auto r = newTrack(path.string().c_str());
    readTrackLength(r.get());
    std::filesystem::remove(path);
    EXPECT_EQ(r->trackLength, 600ull * 1024 * 1024 * 8 / 128000);
    EXPECT_STREQ(columnLength(r.get()), "10:55:21");
}

// The "Length" command: worked out afresh whatever the record held or the setting says,
// and an MP3 marked for writing only when its length changed and ID3v2 is on.
TEST(WorkOutTrackLength, AfreshAndDirtyOnlyForChangedMp3WithId3v2) {
    Bytes cbr = mpegFrame(3, 9, 0, false);  // 128 kbit/s: 300 s in 4 800 000 bytes
    cbr.resize(4800000, 0);
    Bytes pcm = wav(16, 2, 44100, 1764000);  // 10 s
    struct Row {
        const char* what;
        const char* path;
        // Points at cbr or pcm above, which saves copying 4.8 MB into most rows; both must outlive
        // the table.
        const Bytes* file;
        uint32_t before;  // from a tag
        int id3v2;
        uint32_t after;
        // The value workOutTrackLength returns, and tagDirty afterwards. They differ when a new
        // length is found but isn't to be written, as for MP2 and WAV.
        int changed, dirty;
    };
    const Row rows[] = {
        {"MP3 with a wrong TLEN", "a.mp3", &cbr, 245, 1, 300, 1, 1},
        {"MP3 without a length", "a.mp3", &cbr, 0, 1, 300, 1, 1},
        {"MP3 with a wrong TLEN, ID3v2 off", "a.mp3", &cbr, 245, 0, 300, 1, 0},
        {"MP3 with the right TLEN", "a.MP3", &cbr, 300, 1, 300, 0, 0},
        {"MP2: never written", "a.mp2", &cbr, 245, 1, 300, 1, 0},
        {"WAV: never written", "a.wav", &pcm, 3, 1, 10, 1, 0},
        {"no frame: the length stays", "a.mp3", &pcm, 245, 1, 245, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Off in each row, to show that the command works out a length even when readTrackLength
        // would not.
        settings().WorkOutTrackLengths = 0;
        settings().SuportID3v2 = row.id3v2;
        FakeFiles fs;
        auto r = newTrack(row.path);
        fs.files[r->path].bytes = *row.file;
        // Setting a length doesn't mark the record dirty; the row with the right TLEN depends on
        // that, as it expects 0. A before of 0 leaves the record without any length.
        if (row.before) setTrackLength(r.get(), row.before);
        EXPECT_EQ(workOutTrackLength(r.get(), fs), row.changed);
        EXPECT_EQ(r->trackLength, row.after);
        EXPECT_EQ(r->tagDirty, row.dirty);
    }
    // The settings are shared with the other tests, so the defaults go back once the rows are
    // done. The checks above are EXPECTs, which let a failing row go on to reach this.
    settings() = Settings{};
}

}  // namespace
}  // namespace quorbel::test
