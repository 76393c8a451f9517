// Extension lists: registration order, duplicates ignoring case, lookup by path.
#include <gtest/gtest.h>

#include <string>

#include "engine/modules.h"

using namespace quorbel;

namespace {

// Joins the extensions in list order, from the head, with a space after each one, so expected
// strings end in a space and an empty list gives "".
std::string listOf(const DecoderModule& m) {
    std::string s;
    for (const ExtensionEntry* e = m.extensions; e; e = e->next) s += std::string(e->ext) + " ";
    return s;
}

TEST(Extensions, NewEntriesGoAtTheHeadAndDuplicatesIgnoreCase) {
    DecoderModule m{};
    EXPECT_EQ(addExtension(&m, "MP3", 0), 1);
    EXPECT_EQ(addExtension(&m, "MP2", 0), 1);
    EXPECT_EQ(addExtension(&m, "MP1", 0), 1);
    // The duplicate is refused with 0 and its tag 7 is dropped: the lookup below still finds tag 0
    // on the first entry.
    EXPECT_EQ(addExtension(&m, "mp3", 7), 0);
    EXPECT_EQ(listOf(m), "MP1 MP2 MP3 ");
    ASSERT_NE(findExtension(&m, "mP3"), nullptr);
    EXPECT_EQ(findExtension(&m, "mP3")->tag, 0u);
    EXPECT_EQ(findExtension(&m, "ogg"), nullptr);
    freeExtensions(&m);
    EXPECT_EQ(m.extensions, nullptr);
}

TEST(Extensions, PathExtensionIsTheTextAfterTheLastDot) {
    struct Row {
        const char* path;
        const char* ext;
    } rows[] = {
        {"C:\\music\\a.b\\song.Mp3", "Mp3"},
        {"song", nullptr},
        {"http://host/stream.ogg", "ogg"},
        {"trailing.", ""},
    };
    for (const Row& r : rows) {
        const char* got = pathExtension(r.path);
        if (!r.ext) {
            EXPECT_EQ(got, nullptr) << r.path;
        } else {
            ASSERT_NE(got, nullptr) << r.path;
            EXPECT_STREQ(got, r.ext) << r.path;
        }
    }
}

}  // namespace
