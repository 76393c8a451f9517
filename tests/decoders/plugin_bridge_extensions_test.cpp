// The walk over a plug-in's declared extension list: pairs of texts ended by an empty
// one, read only inside the bound the host gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoders/plugin_extensions.h"

using namespace quorbel;

namespace {

void collect(const char* ext, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(ext);
}

TEST(PluginExtensions, TakesEveryExtensionOfEveryPairAndSkipsDescriptions) {
    struct Row {
        const char* name;
        std::string list;  // exactly the bytes the host may read
        std::vector<std::string> expected;
    } rows[] = {
        {"two pairs", std::string("tone;tn2\0Tone files\0tn3\0More\0\0", 30), {"tone", "tn2", "tn3"}},
        {"empty tokens", std::string(";MP3;;MP2;\0Desc\0\0", 17), {"MP3", "MP2"}},
        {"description looks like extensions", std::string("a\0b;c\0d\0e\0\0", 11), {"a", "d"}},
        {"empty list", std::string("\0", 1), {}},
        {"no description, list just ends", std::string("ogg\0\0", 5), {"ogg"}},
        {"unterminated last text", std::string("wav\0Wave\0mp", 11), {"wav"}},
        {"cut inside the first text", std::string("wav;mp", 6), {}},
        {"extension too long", std::string(64, 'x') + std::string(";ok\0d\0\0", 7), {"ok"}},
        {"longest allowed", std::string(63, 'y') + std::string("\0d\0\0", 4), {std::string(63, 'y')}},
    };
    for (const Row& r : rows) {
        std::vector<char> bytes(r.list.begin(), r.list.end());  // exact size: ASan sees any overread
        std::vector<std::string> got;
        int n = walkPluginExtensions(bytes.data(), bytes.size(), collect, &got);
        EXPECT_EQ(got, r.expected) << r.name;
        EXPECT_EQ(n, int(r.expected.size())) << r.name;
    }
    EXPECT_EQ(walkPluginExtensions(nullptr, 100, collect, nullptr), 0);
}

}  // namespace
