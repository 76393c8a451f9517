// The WAV writer's header from a StreamInfo, the sizes patched in at close and the
// suggested file name.
#include "output/wav_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace quorbel;

namespace {

// Checks the header code on plain byte buffers and strings, with no file or output device
// involved. Each test runs a table of rows under SCOPED_TRACE, so a failure names its row, and the
// two readers here assemble the little-endian fields byte by byte.
uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint32_t le16(const uint8_t* p) {
    return p[0] | p[1] << 8;
}

// A known length gives the data size: 3 s at 176400 bytes per second is 529200, and the RIFF size
// adds the 38 header bytes that follow its own field. The stream row expects 2^32 - 8000 instead,
// which leaves room for those 38.
TEST(WavHeader, FieldsFollowTheTrackFormat) {
    struct Row {
        const char* name;
        StreamInfo info;
        bool stream;
        uint32_t channels, rate, bytesPerSecond, blockAlign, bits, dataSize, riffSize;
    } rows[] = {
        {"3 s CD", {3, 1411, 44100, 1, 1}, false, 2, 44100, 176400, 4, 16, 529200, 529238},
        {"8-bit mono stream", {0, 0, 8000, 0, 0}, true, 1, 8000, 8000, 1, 8, 4294959296u, 4294959334u},
        {"16-bit mono", {10, 0, 22050, 0, 1}, false, 1, 22050, 44100, 2, 16, 441000, 441038},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        uint8_t h[kWavHeaderBytes];
        makeWavHeader(r.info, r.stream, h);
        EXPECT_EQ(std::memcmp(h, "RIFF", 4), 0);
        EXPECT_EQ(le32(h + 4), r.riffSize);
        EXPECT_EQ(std::memcmp(h + 8, "WAVEfmt ", 8), 0);
        // An 18-byte format chunk ends with a 2-byte extension size, zero here, which puts "data"
        // at 20 + 18 = 38.
        EXPECT_EQ(le32(h + 16), 18u);
        EXPECT_EQ(le16(h + 20), 1u);
        EXPECT_EQ(le16(h + 22), r.channels);
        EXPECT_EQ(le32(h + 24), r.rate);
        EXPECT_EQ(le32(h + 28), r.bytesPerSecond);
        EXPECT_EQ(le16(h + 32), r.blockAlign);
        EXPECT_EQ(le16(h + 34), r.bits);
        EXPECT_EQ(le16(h + 36), 0u);
        EXPECT_EQ(std::memcmp(h + 38, "data", 4), 0);
        EXPECT_EQ(le32(h + 42), r.dataSize);
    }
}

// The pad byte counts in the RIFF size but not in the data size: 7 bytes give 38 + 7 + 1 = 46. At
// 2^32 bytes both sizes are capped and still differ by 38.
TEST(WavHeader, SizesAtCloseCountTheBytesWrittenAndThePad) {
    struct Row {
        uint64_t data;
        uint32_t riff, dataSize, pad;
    } rows[] = {
        {0, 38, 0, 0},
        {529200, 529238, 529200, 0},
        {7, 46, 7, 1},
        {0x1'0000'0000ull, 0xFFFFFFFEu, 0xFFFFFFD8u, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.data);
        WavSizes s = wavSizesFor(r.data);
        EXPECT_EQ(s.dataSize, r.dataSize);
        EXPECT_EQ(s.padBytes, r.pad);
        EXPECT_EQ(s.riffSize, r.riff);
    }
}

// Capacity includes the terminator, and the stem gives way before the extension: 12 leaves 11
// characters, "C:\long" plus ".wav". A dot in a folder name is no extension, and an empty path
// stays empty.
TEST(WavHeader, SuggestedNameReplacesTheFileNamesExtension) {
    struct Row {
        const char* path;
        size_t capacity;
        const char* expected;
    } rows[] = {
        {"C:\\music\\song.mp3", 260, "C:\\music\\song.wav"},
        {"C:\\music\\two.dots.ogg", 260, "C:\\music\\two.dots.wav"},
        {"C:\\music\\noext", 260, "C:\\music\\noext.wav"},
        {"C:\\my.music\\noext", 260, "C:\\my.music\\noext.wav"},
        {"HTTP://radio.example/live.mp3", 260, "Stream.wav"},
        {"http://radio.example/", 260, "Stream.wav"},
        {"httpfile.mp3", 260, "httpfile.wav"},
        {"", 260, ""},
        {"C:\\long\\name.mp3", 12, "C:\\long.wav"},
        {"abc.mp3", 4, ".wa"},
        {"http://x", 5, "Stre"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        // No row's capacity may exceed this buffer.
        char out[260];
        suggestWavName(r.path, out, r.capacity);
        EXPECT_EQ(std::string(out), r.expected);
    }
}

}  // namespace
