// ID3v2 reading: v2.3 and v2.4 frame sizes, the frames the record maps, the ones it
// ignores, and tags the reader must give up on so that ID3v1 is tried.
#include "tags/id3v2.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_files.h"
#include "tag_test_util.h"
#include "tags/memory_file.h"
#include "tags/tag_dispatch.h"

namespace quorbel::test {
namespace {

struct Read {
    int result;
    TrackPtr record;
};
Read readBytes(const Bytes& bytes) {
    MemoryTagFile f(bytes);
    auto r = newTrack();
    int result = readId3v2(f, r.get());
    return {result, std::move(r)};
}

TEST(Id3v2, ReadsTheSameTextsFromBothVersions) {
    for (int v : {3, 4}) {
        Bytes frames = textFrame(v, "TIT2", "Title") + textFrame(v, "TPE1", "Artist") +
                       textFrame(v, "TALB", "Album") + textFrame(v, "TYER", "1999") +
                       textFrame(v, "TENC", "Encoder") + textFrame(v, "TCON", "pop") +
                       textFrame(v, "TRCK", "3/12") + textFrame(v, "TLEN", "245000") +
                       frame(v, "APIC", Bytes(300, 0xFF)) + textFrame(v, "TXXX", std::string(200, 'x'));
        Read got = readBytes(tag(v, frames, 100) + audio(100));
        ASSERT_EQ(got.result, 1) << v;
        TrackRecord* r = got.record.get();
        EXPECT_STREQ(r->title, "Title");
        EXPECT_STREQ(r->artist, "Artist");
        EXPECT_STREQ(r->album, "Album");
        EXPECT_STREQ(r->year, "1999");
        EXPECT_STREQ(r->comment, "Encoder");
        EXPECT_EQ(r->genre, 13);
        EXPECT_STREQ(r->trackText, "3/12");
        EXPECT_EQ(r->trackNumber, 3);
        EXPECT_EQ(r->trackLength, 245u);
        EXPECT_STREQ(r->lengthText, "04:05");
        EXPECT_EQ(r->tagSource, kTagsFromId3v2);
    }
}

// A tag too large to read in one go (a big picture) is read frame by frame from the file.
TEST(Id3v2, LargeTagsReadFrameByFrame) {
    for (int v : {3, 4}) {
        Bytes frames = frame(v, "APIC", audio(400000)) + textFrame(v, "TIT2", "After the picture") +
                       textFrame(v, "TRCK", "4");
        Read got = readBytes(tag(v, frames, 1000) + audio(100));
        ASSERT_EQ(got.result, 1) << v;
        EXPECT_STREQ(got.record->title, "After the picture");
        EXPECT_EQ(got.record->trackNumber, 4);
        Bytes broken = tag(
            v, frame(v, "APIC", audio(400000)) + Bytes{'T', 'I', 'T', '2'} + synchsafe(900) + Bytes{0, 0, 0});
        EXPECT_EQ(readBytes(broken).result, 0) << v;
    }
}

TEST(Id3v2, FrameRules) {
    struct Row {
        const char* what;
        Bytes frames;
        const char* title;
        uint8_t genre;
    } rows[] = {
        {"last of a repeated frame wins", textFrame(4, "TIT2", "One") + textFrame(4, "TIT2", "Two"), "Two",
         255},
        {"UTF-16 ignored", textFrame(4, "TIT2", "\xff\xfeW\0", 1) + textFrame(4, "TCON", "(13)"), nullptr,
         255},
        {"first of several values",
         textFrame(4, "TIT2", std::string("A\0B", 3)) + textFrame(4, "TCON", "Rock"), "A", 17},
        {"empty frame body", frame(4, "TIT2", {}), nullptr, 255},
        {"compressed frame ignored", frame(4, "TIT2", Bytes{0, 'Z'}, {0, 0x08}), nullptr, 255},
        {"unsynchronised frame", frame(4, "TIT2", Bytes{0, 0xFF, 0, 'Q'}, {0, 0x02}), "\xffQ", 255},
        {"data length indicator", frame(4, "TIT2", Bytes{0, 0, 0, 3, 0, 'D', 'L'}, {0, 0x01}), "DL", 255},
        {"TDRC is the year frame of v2.4", textFrame(4, "TDRC", "2011") + textFrame(4, "TIT2", "Y"), "Y",
         255},
    };
    for (const Row& row : rows) {
        Read got = readBytes(tag(4, row.frames, 20));
        ASSERT_EQ(got.result, 1) << row.what;
        EXPECT_EQ(text(got.record->title), text(row.title)) << row.what;
        EXPECT_EQ(got.record->genre, row.genre) << row.what;
    }
    EXPECT_STREQ(readBytes(tag(4, textFrame(4, "TDRC", "2011"))).record->year, "2011");
}

TEST(Id3v2, ExtendedHeadersOfBothVersions) {
    Bytes v3 = tag(3, bigEndian(6) + Bytes{0, 0, 0, 0, 0, 0} + textFrame(3, "TIT2", "Three"), 10, 0x40);
    Bytes v4 = tag(4, synchsafe(6) + Bytes{1, 0} + textFrame(4, "TIT2", "Four"), 10, 0x40);
    EXPECT_STREQ(readBytes(v3).record->title, "Three");
    EXPECT_STREQ(readBytes(v4).record->title, "Four");
}

TEST(Id3v2, WholeTagUnsynchronisationOfV23) {
    Bytes body = textFrame(3, "TIT2", "\xff\xe0x") + textFrame(3, "TPE1", "After");
    Bytes unsynced;
    for (uint8_t b : body) {
        unsynced.push_back(b);
        if (b == 0xFF) unsynced.push_back(0);
    }
    Read got = readBytes(tag(3, unsynced, 0, 0x80));
    ASSERT_EQ(got.result, 1);
    EXPECT_STREQ(got.record->title, "\xff\xe0x");
    EXPECT_STREQ(got.record->artist, "After");
}

Bytes cut(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

TEST(Id3v2, GivesUpSoThatId3v1IsTried) {
    Bytes title = textFrame(4, "TIT2", "T");
    Bytes oversized = Bytes{'T', 'I', 'T', '2'} + synchsafe(500) + Bytes{0, 0, 0, 'x'};
    struct Row {
        const char* what;
        Bytes file;
    } rows[] = {
        {"version 2", Bytes{'I', 'D', '3', 2, 0, 0} + synchsafe(20) + Bytes(20, 0)},
        {"version 5", tag(5, title)},
        {"frame longer than the tag", tag(4, oversized, 20)},
        {"frame header reaching past the tag",
         tag(4, title + Bytes{'T', 'A', 'L', 'B', 0, 0, 0, 9, 0, 0, 0})},
    };
    for (const Row& row : rows) {
        FakeFiles fs;
        Bytes v1(128, ' ');
        std::copy_n("TAGFrom v1", 10, v1.begin());
        Read got = readBytes(row.file);
        EXPECT_EQ(got.result, 0) << row.what;
        auto r = newTrack("f.mp3");
        fs.files[r->path].bytes = row.file + audio(200) + v1;
        readTrackTags(r.get(), fs);
        EXPECT_EQ(r->tagSource, kTagsFromId3v1) << row.what;
        EXPECT_STREQ(r->title, "From v1") << row.what;
    }
}

TEST(Id3v2, TagLongerThanTheFileIsNotRead) {
    EXPECT_EQ(readBytes(cut(tag(4, textFrame(4, "TIT2", "T"), 50), 30)).result, 0);
}

TEST(Id3v2, ReadTrackTagsReadsOnce) {
    FakeFiles fs;
    auto r = newTrack("f.mp3");
    fs.files[r->path].bytes = tag(4, textFrame(4, "TIT2", "File"));
    r->tagSource = kTagsFromId3v1;
    readTrackTags(r.get(), fs);
    EXPECT_EQ(r->title, nullptr);
    r->tagSource = kTagsUnread;
    readTrackTags(r.get(), fs);
    EXPECT_STREQ(r->title, "File");
}

}  // namespace
}  // namespace quorbel::test
