// ID3v1 and v1.1: the layouts the reader tells apart, and what the writer stores.
#include "tags/id3v1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_files.h"
#include "tag_test_util.h"
#include "base/text_codepage.h"
#include "tags/tag_dispatch.h"

namespace quorbel::test {
namespace {

// Builds the 128 bytes the tests below feed to parseId3v1: signature at 0, title at 3, a 30-byte
// comment at 97, genre at 127. The rest stays blank, so artist, album and year read back as empty
// texts. The comment is passed raw because its last two bytes decide the layout: index 28 lands on
// byte 125 and index 29 on byte 126, so 28 characters followed by 0 and 5 make a v1.1 tag with
// track 5. Longer texts are cut at 30.
Bytes v1Tag(const std::string& title, const std::string& comment30, uint8_t genre) {
    Bytes t(128, ' ');
    std::memcpy(t.data(), "TAG", 3);
    std::memcpy(t.data() + 3, title.data(), std::min<size_t>(title.size(), 30));
    std::memcpy(t.data() + 97, comment30.data(), std::min<size_t>(comment30.size(), 30));
    t[127] = genre;
    return t;
}

TEST(Id3v1, ReadsBothLayouts) {
    // Named strings, because the rows below keep bare pointers into c28, c30 and c28x and need
    // them alive through the loop.
    const std::string c28(28, 'c'), c30 = c28 + "xy", c28x = c28 + "x\x90";
    struct Row {
        const char* what;
        Bytes tag;
        const char* title;
        const char* comment;
        uint8_t track;
        const char* trackText;
        uint8_t genre;
    } rows[] = {
        {"v1.1 track 5", v1Tag("Song", c28 + std::string("\0\x05", 2), 13), "Song", c28.c_str(), 5, "5", 13},
        {"x and y: plain v1", v1Tag("Song" + std::string(26, ' '), c30, 0), "Song", c30.c_str(), 255, nullptr,
         0},
        // Only a zero at 125 makes room for a track: x and 0x90 are the comment's last bytes.
        {"byte 126 above 0x7F", v1Tag("", c28 + "x\x90", 148), "", c28x.c_str(), 255, nullptr, 148},
        {"v1.1 track 200", v1Tag("", c28 + std::string("\0\xc8", 2), 1), "", c28.c_str(), 200, "200", 1},
        {"two zeros: a zero-padded v1.0 comment",
         v1Tag("", std::string("short\0", 6) + std::string(24, '\0'), 2), "", "short", 255, nullptr, 2},
        {"a full v1.0 comment ending in zeros", v1Tag("", c28 + std::string(2, '\0'), 2), "", c28.c_str(),
         255, nullptr, 2},
        {"track 255 is none",
         v1Tag("A\0B", std::string("hi\0", 3) + std::string(25, ' ') + std::string("\0\xff", 2), 149), "A",
         "hi", 255, nullptr, 255},
        {"genre 255", v1Tag("Full width title that is 30 ch", "", 255), "Full width title that is 30 ch", "",
         255, nullptr, 255},
    };
    for (const Row& row : rows) {
        auto r = newTrack();
        ASSERT_EQ(parseId3v1(row.tag.data(), r.get()), 1) << row.what;
        EXPECT_EQ(text(r->title), row.title) << row.what;
        EXPECT_EQ(text(r->comment), row.comment) << row.what;
        EXPECT_EQ(r->trackNumber, row.track) << row.what;
        EXPECT_EQ(text(r->trackText), text(row.trackText)) << row.what;
        EXPECT_EQ(r->genre, row.genre) << row.what;
        EXPECT_STREQ(r->artist, "") << row.what;  // blank fields are empty texts, not none
        EXPECT_EQ(r->tagSource, kTagsFromId3v1);
    }
    auto r = newTrack();
    Bytes notTag = v1Tag("x", "", 1);
    // One wrong signature byte is enough: the parser returns 0 and leaves the record as it was,
    // title still null.
    notTag[0] = 'X';
    EXPECT_EQ(parseId3v1(notTag.data(), r.get()), 0);
    EXPECT_EQ(r->title, nullptr);
}

// Bytes 125 and 126 are shared between the comment and the track. 28 characters fill bytes 97 to
// 124 and leave both free for the zero and the track; a 29th character takes byte 125, so the
// track is given up and the comment kept whole. A track of 255 in the record stands for none.
TEST(Id3v1, WriterLayouts) {
    struct Row {
        const char* what;
        const char* comment;
        uint8_t track;
        uint8_t byte125, byte126;
    } rows[] = {
        {"28 characters keep the track", "1234567890123456789012345678", 9, 0, 9},
        {"29 characters drop it", "12345678901234567890123456789", 9, '9', ' '},
        {"no comment still keeps the track", nullptr, 9, 0, 9},
        {"no comment, no track", nullptr, 255, ' ', ' '},
        // Two zeros: what every reader takes for a v1.0 comment without a track.
        {"a comment without a track", "short", 255, 0, 0},
    };
    for (const Row& row : rows) {
        auto r = newTrack();
        r->comment = copyText(row.comment);
        r->trackNumber = row.track;
        // Left uninitialised, so the bytes checked are those buildId3v1 put there.
        uint8_t t[128];
        buildId3v1(r.get(), t);
        EXPECT_EQ(t[125], row.byte125) << row.what;
        EXPECT_EQ(t[126], row.byte126) << row.what;
        auto back = newTrack();
        parseId3v1(t, back.get());
        EXPECT_EQ(text(back->comment), row.comment ? row.comment : "") << row.what;
        // A track comes back only through a zero at byte 125. With 29 characters the 9 is lost and
        // 255 returns; the row without a track has the zero too, but its own track is already 255.
        EXPECT_EQ(back->trackNumber, row.byte125 == 0 ? row.track : 255) << row.what;
    }
}

// Thirty characters fill the title field with no room for a terminator, so the parser has to stop
// by length and the builder must not spill a zero into byte 33, where the artist begins.
TEST(Id3v1, FullFieldsRoundTrip) {
    auto r = newTrack();
    r->title = copyText("123456789012345678901234567890");
    r->year = copyText("2004");
    r->genre = 17;
    uint8_t t[128];
    buildId3v1(r.get(), t);
    auto back = newTrack();
    parseId3v1(t, back.get());
    EXPECT_STREQ(back->title, r->title);
    EXPECT_STREQ(back->year, "2004");
    EXPECT_EQ(back->genre, 17);
    EXPECT_EQ(t[3 + 30], ' ');  // artist field left blank
}

// A UTF-8 record: the tag's bytes are Latin-1 characters, and a written field holds one
// byte a character, '?' for one Latin-1 lacks, cut between characters.
TEST(Id3v1, Latin1BytesAsCharactersOfAUtf8Record) {
    // The setting belongs to no single record: parseId3v1 and buildId3v1 both follow it until it
    // is changed again.
    setRecordCodePage(&kUtf8CodePage);
    auto r = newTrack();
    ASSERT_EQ(parseId3v1(v1Tag("Bj\xf6rk \x80", "", 0).data(), r.get()), 1);
    EXPECT_STREQ(r->title, "Bj\xc3\xb6rk \xc2\x80");  // no invalid UTF-8 in the record
    // Nothing was lost in the conversion, so no separate full text is kept beside the title.
    EXPECT_EQ(keptText(r.get(), kTextTitle), nullptr);
    struct Row {
        const char* what;
        std::string title;
        std::string field;  // the 30 bytes written, up to the first zero
    } rows[] = {
        {"Latin-1 letters", "Caf\xc3\xa9 M\xc3\xbcller", "Caf\xe9 M\xfcller"},
        {"scripts Latin-1 lacks", "\xe6\x97\xa5\xce\x95\xd0\xa4 \xe2\x82\xac", "??? ?"},
        {"an emoji is one character", "x\xf0\x9f\x8e\xb5y", "x?y"},
        {"30 characters of two bytes each", std::string(60, '\0'), std::string(30, '\xe9')},
        {"cut after 30 characters", std::string(29, 'a') + "\xe6\x97\xa5\xe6\x97\xa5", std::string(29, 'a') + "?"},
    };
    // Overwrites the 60 placeholder zeros pair by pair with C3 A9, from bytes 0 and 1 up to 58 and
    // 59. A zero left over would end the title early at c_str().
    for (int i = 0; i < 30; ++i) rows[3].title.replace(static_cast<size_t>(2 * i), 2, "\xc3\xa9");
    for (const Row& row : rows) {
        auto w = newTrack();
        w->title = copyText(row.title.c_str());
        w->comment = copyText("\xc3\xa9\xc3\xa9");
        w->trackNumber = 4;
        uint8_t t[128];
        buildId3v1(w.get(), t);
        // The length is capped at 30 because a full field has no terminator. In a shorter one a
        // zero must follow the text: padding with spaces would become part of the compared string
        // and fail the row.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(t + 3), strnlen(reinterpret_cast<const char*>(t + 3), 30)),
                  row.field)
            << row.what;
        // Two characters, four bytes in the record, take two bytes in the tag, and a zero follows
        // them.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(t + 97), 3), std::string("\xe9\xe9\0", 3)) << row.what;
        EXPECT_EQ(t[126], 4) << row.what;
    }
    // Back to the default, so that tests run later in the process do not inherit UTF-8.
    setRecordCodePage(nullptr);
}

// Only ID3v1 written (ID3v2 support off): replaced in place, or appended.
TEST(Id3v1, WriteReplacesOrAppends) {
    for (bool hadTag : {true, false}) {
        FakeFiles fs;
        // 5000 bytes of audio, with or without an old tag of 128 behind them: the file must end at
        // 5128 bytes either way, by overwriting in the first case and by growing in the second.
        Bytes original = audio(5000) + (hadTag ? v1Tag("Old", "", 1) : Bytes());
        fs.files["a.mp3"].bytes = original;
        auto r = newTrack();
        r->title = copyText("New");
        TagFilePtr f = fs.openReadWrite("a.mp3");
        ASSERT_EQ(writeMp3Tags(fs, "a.mp3", f, r.get(), false), 1);
        const Bytes& now = fs.files["a.mp3"].bytes;
        ASSERT_EQ(now.size(), hadTag ? original.size() : original.size() + 128);
        // The audio in front of the tag must come through byte for byte.
        EXPECT_TRUE(std::equal(now.begin(), now.begin() + 5000, original.begin()));
        auto back = newTrack();
        ASSERT_EQ(parseId3v1(now.data() + now.size() - 128, back.get()), 1);
        EXPECT_STREQ(back->title, "New");
    }
}

}  // namespace
}  // namespace quorbel::test
