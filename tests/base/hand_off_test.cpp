// The hand-off block: what a second start sends and what the running instance takes of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hand_off.h"

namespace quorbel {
namespace {

std::vector<std::string> split(uint64_t count, const std::string& bytes) {
    // Decoding fills this array with pointers and returns how many it set. They are copied into
    // strings at once, while the block is certain to be alive.
    const char* texts[kHandOffMaxTexts];
    int n = decodeHandOff(count, bytes.data(), bytes.size(), texts);
    return std::vector<std::string>(texts, texts + n);
}

TEST(HandOff, BuildsTheTextsBackToBack) {
    const char* args[] = {"C:\\q\\quorbel.exe", "-add", "", "a.mp3"};
    std::string bytes = encodeHandOff(4, args);
    // 17 + 5 + 1 + 6 bytes make 29, each text counted with its zero byte. The empty argument is a
    // lone zero and must survive as a text of its own.
    EXPECT_EQ(bytes, std::string("C:\\q\\quorbel.exe\0-add\0\0a.mp3\0", 29));
    EXPECT_EQ(split(4, bytes), (std::vector<std::string>{"C:\\q\\quorbel.exe", "-add", "", "a.mp3"}));
}

TEST(HandOff, TakesOnlyWhatTheBlockHolds) {
    using V = std::vector<std::string>;
    struct Row {
        uint64_t count;
        std::string bytes;
        V texts;
    } rows[] = {
        {2, std::string("exe\0a\0", 6), V{"exe", "a"}},
        {5, std::string("exe\0a\0", 6), V{"exe", "a"}},          // the count claims more
        {1, std::string("exe\0a\0", 6), V{"exe"}},               // the count claims fewer
        {3, std::string("exe\0a\0tail", 10), V{"exe", "a"}},     // the last text has no zero byte
        {3, std::string("exe", 3), V{}},
        {0, std::string("exe\0", 4), V{}},
        {2, std::string("", 0), V{}},
        {~0ull, std::string("\0\0", 2), V{"", ""}},
    };
    // The result is the smaller of the claimed count and the texts that end in a zero byte.
    for (const Row& row : rows) EXPECT_EQ(split(row.count, row.bytes), row.texts) << row.count;
    const char* texts[kHandOffMaxTexts];
    // A null block gives no texts even though the size claims 10 bytes.
    EXPECT_EQ(decodeHandOff(3, nullptr, 10, texts), 0);
}

TEST(HandOff, AtMost255Texts) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += std::to_string(i) + '\0';
    // Of 300 texts the first 255 are kept, 0 to 254, and the rest are dropped without failing the
    // whole block.
    auto texts = split(300, bytes);
    ASSERT_EQ(texts.size(), 255u);
    EXPECT_EQ(texts.back(), "254");
}

}  // namespace
}  // namespace quorbel
