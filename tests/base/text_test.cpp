// The shared text, path and URL helpers, as tables.
#include <gtest/gtest.h>

#include <cstring>

#include "base/text.h"
#include "base/url.h"

namespace quorbel {
namespace {

// Runs tables of inputs and expected results through the ASCII case, path and URL helpers. Each
// row of a table feeds several related helpers, so their answers have to agree with one another.
// The checks don't abort, so one bad row is reported with its text and the rest still run.
TEST(Text, CaseFoldingTouchesOnlyAsciiLetters) {
    EXPECT_EQ(lowerAscii('A'), 'a');
    EXPECT_EQ(lowerAscii('Z'), 'z');
    EXPECT_EQ(lowerAscii('a'), 'a');
    // '@' and '[' are the direct neighbours of 'A' and 'Z', so a range check that is off by one
    // fails here.
    EXPECT_EQ(lowerAscii('@'), '@');
    EXPECT_EQ(lowerAscii('['), '[');
    EXPECT_EQ(lowerAscii('\xC4'), '\xC4');  // a code-page capital stays as it is
}

TEST(Text, ComparisonsIgnoreAsciiCase) {
    struct Row {
        const char* a;
        const char* b;
        bool same, starts;
    };
    // \xC4 and \xE4 differ by 0x20, just as 'A' and 'a' do, so folding by that bit alone would
    // wrongly match them.
    const Row rows[] = {
        {"", "", true, true},          {"abc", "ABC", true, true},   {"abc", "abd", false, false},
        {"abcd", "abc", false, true},  {"abc", "abcd", false, false}, {"HTTP://x", "http:", false, true},
        {"\xC4x", "\xE4x", false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(sameNoCase(r.a, r.b), r.same) << r.a << " / " << r.b;
        EXPECT_EQ(sameNoCase(r.a, std::strlen(r.a), r.b), r.same) << r.a << " / " << r.b;
        EXPECT_EQ(startsWithNoCase(r.a, r.b), r.starts) << r.a << " / " << r.b;
    }
    // A counted text ends at its length, not at a zero.
    EXPECT_TRUE(sameNoCase("TITLE=x", 5, "title"));
    // The count exceeds the text: the zero after "TIT" meets 'l' and must end the comparison as a
    // mismatch.
    EXPECT_FALSE(sameNoCase("TIT", 5, "title"));
}

TEST(Text, PathPieces) {
    struct Row {
        const char* path;
        const char* name;
        const char* ext;
    };
    // A dot in a directory name, as in My.Music, starts no extension, and of several dots in a
    // name the last one counts.
    const Row rows[] = {
        {"C:\\Music\\a.mp3", "a.mp3", ".mp3"}, {"C:\\My.Music\\track", "track", ""},
        {"a/b/c.tar.gz", "c.tar.gz", ".gz"},   {"noext", "noext", ""},
        {"C:\\dir\\", "", ""},                 {"", "", ""},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(afterLastSeparator(r.path), r.name) << r.path;
        EXPECT_STREQ(fileExtension(r.path), r.ext) << r.path;
    }
}

TEST(Url, SchemeAndRoot) {
    struct Row {
        const char* text;
        UrlScheme scheme;
        std::size_t root;
    };
    const Row rows[] = {
        {"http://host/a.mp3", UrlScheme::Http, 7},  {"HTTPS://host/", UrlScheme::Https, 8},
        {"ftp://h/x", UrlScheme::Ftp, 6},           {"http:x", UrlScheme::Http, 0},
        {"Ftp:", UrlScheme::Ftp, 0},                {"C:\\http\\a.mp3", UrlScheme::None, 0},
        {"httpx://h", UrlScheme::None, 0},          {"", UrlScheme::None, 0},
        {"file:///c:/a.mp3", UrlScheme::None, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(urlScheme(r.text), r.scheme) << r.text;
        EXPECT_EQ(isUrl(r.text), r.scheme != UrlScheme::None) << r.text;
        EXPECT_EQ(urlRootLength(r.text), r.root) << r.text;
    }
    EXPECT_EQ(urlScheme(nullptr), UrlScheme::None);
}

}  // namespace
}  // namespace quorbel
