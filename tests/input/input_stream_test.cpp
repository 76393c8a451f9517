// Input streams: which texts are URLs, the file stream on a real file, and the memory
// stream the decoder tests and fuzz targets read through.
#include "input/input_stream.h"

#include <gtest/gtest.h>

#include <cstring>

#include "decoders/decoder_harness.h"

using namespace quorbel;
using namespace quorbel::testing;

namespace {

// A URL here is "http:" or "https:" in any case with at least one more character, so "hTtP:x"
// counts without slashes and a bare "http:" does not. The scheme must start the text, as the music
// path shows, and null is a valid argument.
TEST(InputStream, OnlyHttpOrHttpsColonWithMoreAfterItIsAUrl) {
    struct Row {
        const char* text;
        int url;
    } rows[] = {
        {"http://host/a.mp3", 1},  {"HTTP://HOST/A.OGG", 1},   {"hTtP:x", 1}, {"http:", 0},
        {"https://host/a.mp3", 1}, {"HTTPS:x", 1}, {"https:", 0}, {"C:\\music\\http.mp3", 0}, {"", 0}, {nullptr, 0},
    };
    // The message needs its own text for the null row, since a null char pointer must not be
    // streamed.
    for (const Row& r : rows) EXPECT_EQ(isHttpUrl(r.text), r.url) << (r.text ? r.text : "(null)");
}

// With nothing after the colon the first two names are not URLs, so they go the way of file names
// and must fail there.
TEST(InputStream, FileNamesThatCannotBeOpenedGiveNoStream) {
    for (const char* text : {"http:", "https:", "no-such-file.mp3"}) {
        EXPECT_EQ(openInputStream(fixture(text).c_str(), nullptr), nullptr) << text;
        EXPECT_EQ(openInputStream(text, nullptr), nullptr) << text;
    }
}

// The same checks on a file stream and on a memory stream over the same bytes.
void checkSeekableStream(InputStream* s, const std::vector<uint8_t>& bytes) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->isSeekable(s), 1);
    EXPECT_EQ(s->size(s), int32_t(bytes.size()));
    // The extra 100 bytes make the first read ask for more than there is: 3100 of a 3000-byte
    // stream must give 3000 and still succeed.
    std::vector<uint8_t> all(bytes.size() + 100);
    uint64_t got = 0;
    ASSERT_EQ(s->read(s, all.data(), uint32_t(all.size()), &got), 1);
    ASSERT_EQ(got, bytes.size());
    EXPECT_EQ(std::memcmp(all.data(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(s->read(s, all.data(), 10, &got), 1);  // at the end: success, nothing
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(s->seek(s, 10), 10);
    EXPECT_EQ(s->tell(s), 10);
    ASSERT_EQ(s->read(s, all.data(), 4, &got), 1);
    ASSERT_EQ(got, 4u);
    // This needs content of at least 14 bytes.
    EXPECT_EQ(std::memcmp(all.data(), bytes.data() + 10, 4), 0);
    int32_t beyond = int32_t(bytes.size()) + 5000;
    EXPECT_EQ(s->seek(s, beyond), beyond);
    EXPECT_EQ(s->read(s, all.data(), 10, &got), 1);
    // The read before left 4 here, so the stream must write the zero itself.
    EXPECT_EQ(got, 0u);
    s->close(s);
}

TEST(InputStream, FileStreamReadsSeeksAndEnds) {
    std::string path = fixture("mp3-cbr64-mono.mp3");
    std::vector<uint8_t> bytes = readBytes(path);
    ASSERT_FALSE(bytes.empty());
    checkSeekableStream(openInputStream(path.c_str(), nullptr), bytes);
}

TEST(InputStream, MemoryStreamBehavesLikeAFile) {
    std::vector<uint8_t> bytes(3000);
    // Offsets 10 to 13 hold 70, 77, 84, 91 and offsets 0 to 3 hold 0, 7, 14, 21, so a seek that
    // does not move shows.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
    checkSeekableStream(openMemoryStream(bytes.data(), uint32_t(bytes.size()), 1), bytes);
}

TEST(InputStream, UnseekableMemoryStreamBehavesLikeHttp) {
    const char text[] = "abcdef";
    InputStream* s = openMemoryStream(text, 6, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->isSeekable(s), 0);
    EXPECT_EQ(s->size(s), 0);
    char buf[4];
    uint64_t got = 0;
    ASSERT_EQ(s->read(s, buf, 3, &got), 1);
    s->seek(s, 0);  // ignored
    // A seek that took effect would give "abc" again.
    ASSERT_EQ(s->read(s, buf, 3, &got), 1);
    EXPECT_EQ(std::string(buf, got), "def");
    s->close(s);
}

}  // namespace
