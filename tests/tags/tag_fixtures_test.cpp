// Files tagged by eyeD3 and mutagen at fixture time, read through the platform's files:
// the record must hold what mutagen found in the same file (NAME.expect).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "tag_test_util.h"
#include "tags/tag_dispatch.h"
#include "base/text_codepage.h"

namespace quorbel::test {
namespace {

// Compares what readTrackTags puts into a record with the key=value expectations kept beside the
// fixture MP3s. The test walks a table of names: expectations() loads NAME.expect into a map, and
// value() turns an entry into the record's code page so that it can be compared with text() of a
// record field. The "version" entry picks the branch: 2 to 4 expects ID3v2 fields, otherwise the
// v1.* entries if there is a v1 title, otherwise an unread record. The fixtures must exist before
// the test runs, under QUORBEL_FIXTURES or, when that is unset, under build/fixtures relative to
// the working directory.
std::string fixture(const std::string& name) {
    const char* dir = std::getenv("QUORBEL_FIXTURES");
    std::string d = dir ? dir : "build/fixtures";
    // The separator follows the directory as given: build/fixtures leads to
    // build/fixtures/tags/v22.mp3, while a directory with a backslash anywhere in it gets
    // backslashes.
    char sep = d.find('\\') != std::string::npos ? '\\' : '/';
    return d + sep + "tags" + sep + name;
}

std::map<std::string, std::string> expectations(const std::string& name) {
    std::map<std::string, std::string> out;
    std::ifstream in(fixture(name + ".expect"), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Only the first '=' splits, so a text may hold more of them. A line without one is
        // skipped, and a repeated key keeps its last value. A file that cannot be opened gives an
        // empty map.
        size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// What mutagen found (UTF-8) as the record holds it: in the record's code page.
std::string value(const std::map<std::string, std::string>& m, const std::string& key) {
    auto it = m.find(key);
    // The same word text() gives for a null field, so an entry missing here matches a field the
    // reader left null.
    if (it == m.end()) return "<none>";
    std::string out;
    utf8ToCodePage(it->second.data(), it->second.size(), out);
    return out;
}

TEST(TagFixtures, ReadLikeMutagen) {
    struct Row {
        const char* name;
        const char* titleOverride;  // where this program's rules differ from mutagen's
        bool noGenre = false;
    } rows[] = {
        {"mutagen-v23", nullptr},
        {"mutagen-v24", nullptr},
        {"mutagen-v24-v1", nullptr},
        {"mutagen-nopad", nullptr},
        {"mutagen-tcon-number", nullptr},
        {"mutagen-utf16", nullptr},
        {"mutagen-japanese", nullptr},
        {"mutagen-enc0-v23", nullptr},
        {"mutagen-enc1-v23", nullptr},
        {"mutagen-enc2-v23", nullptr},
        {"mutagen-enc3-v23", nullptr},
        {"mutagen-enc0-v24", nullptr},
        {"mutagen-enc1-v24", nullptr},
        {"mutagen-enc2-v24", nullptr},
        {"mutagen-enc3-v24", nullptr},
        {"mutagen-genre-paren", nullptr},
        {"mutagen-genre-bare", nullptr},
        {"mutagen-genre-paren-text", nullptr},
        {"mutagen-genre-two", nullptr},
        {"mutagen-genre-name", nullptr},
        {"mutagen-genre-remix", nullptr},
        {"mutagen-genre-cover", nullptr},
        {"mutagen-genre-escaped", nullptr},
        // mutagen's longer list calls 200 "Unknown"; past this program's list is no genre.
        {"mutagen-genre-beyond", nullptr, true},
        {"ffmpeg-v24", nullptr},
        {"ffmpeg-v23", nullptr},
        {"eyed3-v23", nullptr},
        {"eyed3-v24", nullptr},
        {"eyed3-utf16", nullptr},
        {"eyed3-utf8", nullptr},
        {"eyed3-v1", nullptr},
        {"v23-extended", nullptr},
        {"v24-extended", nullptr},
        {"v23-unsync", nullptr},
        {"v23-repeat", nullptr},
        {"v24-repeat", nullptr},
        {"v24-utf16be", nullptr},
        {"v24-plain-sizes", nullptr},
        {"plain", nullptr},
        {"v22", nullptr},
        {"v22-full", nullptr},
        {"v22-unsync", nullptr},
        {"v22-compressed", nullptr},
        {"v23-extended-flag-only", nullptr},
        {"v24-extended-flag-only", nullptr},
        {"eyed3-comment", nullptr},
        {"ffmpeg-comment", nullptr},
        {"mutagen-comm-deu", nullptr},
        {"mutagen-comm-v24", nullptr},
        {"mutagen-comm-empty-tenc", nullptr},
        {"mutagen-comm-and-tenc", nullptr},
        {"mutagen-trck-letter", nullptr},
        {"mutagen-trck-dash", nullptr},
        {"mutagen-trck-xy", nullptr},
        {"mutagen-trck-zero", nullptr},
        {"mutagen-trck-padded", nullptr},
    };
    for (const Row& row : rows) {
        auto e = expectations(row.name);
        // Without this stop a missing .expect file would lead to the last branch below, where a
        // reader that found nothing would pass.
        ASSERT_FALSE(e.empty()) << "no expectations for " << row.name;
        auto r = newTrack(fixture(std::string(row.name) + ".mp3").c_str());
        readTrackTags(r.get());
        int version = std::atoi(value(e, "version").c_str());
        SCOPED_TRACE(row.name);
        if (version >= 2 && version <= 4) {
            EXPECT_EQ(r->tagSource, kTagsFromId3v2);
            EXPECT_EQ(text(r->title), row.titleOverride ? row.titleOverride : value(e, "TIT2"));
            EXPECT_EQ(text(r->artist), value(e, "TPE1"));
            EXPECT_EQ(text(r->album), value(e, "TALB"));
            // A v2.2 tag is looked up under TYER too; only version 4 has its year under TDRC.
            EXPECT_EQ(text(r->year), value(e, version == 4 ? "TDRC" : "TYER"));
            EXPECT_EQ(text(r->comment), value(e, "comment"));
            EXPECT_EQ(text(r->trackText), value(e, "TRCK"));
            std::string track = value(e, "track");
            EXPECT_EQ(r->trackNumber, track == "<none>" || track == "none" ? kNoTrackNumber : std::atoi(track.c_str()));
            std::string genre = value(e, "genre");
            int g = findGenre(genre.c_str(), static_cast<int>(genre.size()));
            // A name findGenre does not know comes back negative and means no genre; noGenre
            // forces the same result for a name that only mutagen's list has.
            EXPECT_EQ(r->genre, g < 0 || row.noGenre ? kNoGenre : g);
            // TLEN is in milliseconds and the record in whole seconds, cut and not rounded: 245999
            // gives 245. A missing TLEN reads as 0.
            EXPECT_EQ(r->trackLength, static_cast<uint32_t>(std::atol(value(e, "TLEN").c_str()) / 1000));
        } else if (e.count("v1.TIT2")) {
            EXPECT_EQ(r->tagSource, kTagsFromId3v1);
            EXPECT_EQ(text(r->title), value(e, "v1.TIT2"));
            EXPECT_EQ(text(r->artist), value(e, "v1.TPE1"));
            EXPECT_EQ(text(r->album), value(e, "v1.TALB"));
            EXPECT_EQ(text(r->year), value(e, "v1.TDRC"));
            EXPECT_EQ(text(r->comment), value(e, "v1.COMM"));
            EXPECT_EQ(std::to_string(r->trackNumber), value(e, "v1.TRCK"));
            EXPECT_EQ(std::to_string(r->genre), value(e, "v1.TCON"));
        } else {
            EXPECT_EQ(r->tagSource, kTagsUnread);
            EXPECT_EQ(text(r->title), "<none>");
        }
    }
}

}  // namespace
}  // namespace quorbel::test
