// WAV decoder on files written by sox, ffmpeg and hand-built headers: formats, chunk
// layouts, refusals, the exact bytes delivered, seeking and the position count.
#include "decoders/wav_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/module_registry.h"

using namespace quorbel;

namespace {

// Each test but one wraps a DecoderModule in Decoder, opens a fixture by its bare name and checks
// what the module reports or delivers; the expected bytes stand in a .pcm file of the same name.
// The calls go in order: open, then getInfo or seek, then decode until it returns 0, which drain()
// does. The remaining test calls readWavLayout on a file it opened itself, to see the exact data
// size and byte rate that the rounded lengths and bitrates hide. Paths start from
// QUORBEL_FIXTURES, or from the current directory when that is unset.
std::string fixture(const std::string& name) {
    const char* dir = std::getenv("QUORBEL_FIXTURES");
    return std::string(dir ? dir : ".") + "/wav/" + name;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Owns one module for the length of a test: the constructor fills in its functions and the
// destructor shuts it down, also after a refused open. The functions are plain pointers, so each
// call has to pass the module's own address.
struct Decoder {
    DecoderModule m{};
    Decoder() { initWavDecoder(&m); }
    ~Decoder() { m.shutdown(&m); }
    int open(const std::string& name) { return m.open(&m, fixture(name + ".wav").c_str(), 0, nullptr); }
    // Decodes to the end with a fixed capacity per call, as an output's pump does.
    std::vector<unsigned char> drain(uint32_t capacity) {
        std::vector<unsigned char> all, block(capacity);
        // The limit on calls ends the loop even if a decoder never reports the end.
        for (int calls = 0; calls < 1000000; ++calls) {
            // Goes in as the room in the block and comes back as the bytes delivered, so it is set
            // again for each call; otherwise one short block would shrink all later requests.
            uint32_t bytes = capacity;
            int more = m.decode(&m, block.data(), &bytes);
            // Appended before the result is looked at, so bytes that arrive together with the
            // final 0 are kept.
            all.insert(all.end(), block.begin(), block.begin() + bytes);
            if (!more) break;
        }
        return all;
    }
};

// The values getInfo must report. Bitrate and length are rounded down: 16-bit stereo at 44100 Hz
// makes 176400 bytes per second, so 1411.2 kbps is given as 1411, and 441000 bytes last 2.5 s,
// given as 2.
struct Playable {
    const char* name;
    int32_t sampleRate, stereo, sixteenBit, bitrateKbps, lengthSeconds;
};

TEST(WavDecoder, PlayableFilesDeliverTheirBytesUnchanged) {
    const Playable rows[] = {
        {"sox-16-stereo-44k", 44100, 1, 1, 1411, 2},
        {"sox-8-mono-8k", 8000, 0, 0, 64, 1},
        {"sox-16-mono-22k", 22050, 0, 1, 352, 1},
        {"sox-8-stereo-11k", 11025, 1, 0, 176, 1},
        {"ffmpeg-list-32k", 32000, 1, 1, 1024, 1},
        {"chunks-around-fmt", 8000, 0, 0, 64, 1},  // trailing LIST chunk is played too
        {"odd-chunk-padded", 8000, 0, 0, 64, 1},
        {"odd-chunk-unpadded", 8000, 0, 0, 64, 1},
        {"id3v2-in-front", 8000, 0, 0, 64, 1},
        // Lengths count the bytes the file holds, not what the size field claims.
        {"truncated-data", 8000, 0, 0, 64, 0},
        {"data-claims-more", 8000, 0, 0, 64, 0},
        {"data-claims-all", 8000, 0, 0, 64, 1},
        {"id3v2-top-bits", 8000, 0, 0, 64, 1},
        {"extensible-16-stereo", 8000, 1, 1, 256, 1},
        {"extensible-8-mono", 8000, 0, 0, 64, 1},
    };
    for (const Playable& r : rows) {
        SCOPED_TRACE(r.name);
        Decoder d;
        ASSERT_EQ(d.open(r.name), 1);
        StreamInfo info{};
        d.m.getInfo(&d.m, &info);
        EXPECT_EQ(info.sampleRate, r.sampleRate);
        EXPECT_EQ(info.stereo, r.stereo);
        EXPECT_EQ(info.sixteenBit, r.sixteenBit);
        EXPECT_EQ(info.bitrateKbps, r.bitrateKbps);
        EXPECT_EQ(info.lengthSeconds, r.lengthSeconds);
        std::vector<unsigned char> expected = fileBytes(fixture(std::string(r.name) + ".pcm"));
        // A missing .pcm reads as empty and would match a decoder that delivers nothing.
        ASSERT_FALSE(expected.empty());
        // An odd capacity is no multiple of a 2-byte sample or a 4-byte stereo frame, so the
        // blocks must join without gap or repeat even when the request does not fit the format.
        EXPECT_TRUE(d.drain(4093) == expected);
    }
}

TEST(WavDecoder, RefusedFilesLeaveTheModuleClosed) {
    const char* rows[] = {
        "sox-24-extensible", "extensible-float", "sox-float",     "alaw",      "data-before-fmt",
        "zero-rate",         "short-fmt",        "fmt-cut-short", "not-riff",  "empty",
        "riff-not-wave",     "no-data-chunk",    "huge-fmt-size", "huge-skip", "no-such-file"};
    for (const char* name : rows) {
        SCOPED_TRACE(name);
        Decoder d;
        EXPECT_EQ(d.open(name), 0);
        unsigned char buffer[64];
        uint32_t bytes = sizeof buffer;
        // The count goes in as 64 and must come back as 0; a caller that trusts it, as drain()
        // does, would otherwise take 64 bytes nobody wrote.
        EXPECT_EQ(d.m.decode(&d.m, buffer, &bytes), 0);
        EXPECT_EQ(bytes, 0u);
    }
}

TEST(WavDecoder, ByteRatesCountAsTheEngineTimesThem) {
    struct Row {
        const char* name;
        int32_t bytesPerSecond;
        uint32_t dataSize;
    } rows[] = {{"sox-16-stereo-44k", 176400, 441000}, {"sox-8-mono-8k", 8000, 12000},
                {"id3v2-in-front", 8000, 12001},       {"data-claims-more", 8000, 26},
                {"data-claims-all", 8000, 12001},      {"extensible-16-stereo", 32000, 40000}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::FILE* f = std::fopen(fixture(std::string(r.name) + ".wav").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        WavLayout layout{};
        EXPECT_EQ(readWavLayout(f, &layout), 1);
        EXPECT_EQ(layout.bytesPerSecond, r.bytesPerSecond);
        EXPECT_EQ(layout.dataSize, r.dataSize);
        std::fclose(f);
    }
}

TEST(WavDecoder, SeekLandsOnAFourByteBoundaryAndSetsThePosition) {
    struct Row {
        const char* name;
        int32_t numerator, denominator;
        uint32_t offset;
        int position;
    } rows[] = {
        {"sox-8-mono-8k", 1, 7, 1712, 0},  // 1714.28 rounded down to a multiple of 4
        {"sox-16-stereo-44k", 1, 2, 220500, 1},
        {"sox-16-stereo-44k", 5, 5, 441000, 2},
        {"sox-16-stereo-44k", 0, 0, 0, 0},   // no denominator: the start
        {"sox-16-stereo-44k", -3, 4, 0, 0},  // held to the chunk
        {"sox-16-stereo-44k", 9, 4, 441000, 2},
        {"data-claims-all", 1, 2, 6000, 0},  // half of what is there, not of 4 GiB
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.numerator) + "/" +
                     std::to_string(r.denominator));
        Decoder d;
        ASSERT_EQ(d.open(r.name), 1);
        d.m.seek(&d.m, r.numerator, r.denominator);
        // Asked before anything is decoded, so the value can only come from the seek.
        EXPECT_EQ(d.m.getPosition(&d.m), r.position);
        std::vector<unsigned char> pcm = fileBytes(fixture(std::string(r.name) + ".pcm"));
        // With offset 441000 nothing is left: the expected bytes are empty and the first decode
        // has to report the end.
        std::vector<unsigned char> expected(pcm.begin() + r.offset, pcm.end());
        EXPECT_TRUE(d.drain(8192) == expected);
    }
}

TEST(WavDecoder, PositionCountsEveryWholeSecondDecoded) {
    struct Row {
        uint32_t capacity;
        int position;
    } rows[] = {{176400, 1}, {441000, 2}, {1000, 2}};  // 2.5 s of 176400 bytes per second
    for (const Row& r : rows) {
        SCOPED_TRACE(r.capacity);
        Decoder d;
        ASSERT_EQ(d.open("sox-16-stereo-44k"), 1);
        std::vector<unsigned char> block(r.capacity);
        uint32_t bytes = r.capacity;
        // Returns 1 even for 441000, which is all the data there is; the end shows only on a later
        // call.
        EXPECT_EQ(d.m.decode(&d.m, block.data(), &bytes), 1);
        // 176400 is no multiple of 1000, so the first second ends inside block 177. The bytes past
        // it must count towards the next second for the total to come out as 2.
        if (r.capacity == 1000) d.drain(1000);
        EXPECT_EQ(d.m.getPosition(&d.m), r.position);
    }
}

TEST(WavDecoder, OpeningAnotherFileReplacesTheFirst) {
    Decoder d;
    ASSERT_EQ(d.open("sox-16-stereo-44k"), 1);
    // Opened over the first file with no close in between; the format and bytes below must be the
    // second file's alone.
    ASSERT_EQ(d.open("sox-8-mono-8k"), 1);
    StreamInfo info{};
    d.m.getInfo(&d.m, &info);
    EXPECT_EQ(info.sampleRate, 8000);
    EXPECT_TRUE(d.drain(4096) == fileBytes(fixture("sox-8-mono-8k.pcm")));
    EXPECT_EQ(d.open("not-riff"), 0);
    d.m.close(&d.m);
    d.m.close(&d.m);  // harmless twice
    ASSERT_NE(findExtension(&d.m, "wav"), nullptr);
}

}  // namespace
