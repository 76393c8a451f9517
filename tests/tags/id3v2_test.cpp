// ID3v2 reading: v2.3 and v2.4 frame sizes, the frames the record maps, the ones it
// ignores, and tags the reader must give up on so that ID3v1 is tried.
#include "tags/id3v2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_files.h"
#include "tag_test_util.h"
#include "tags/memory_file.h"
#include "tags/tag_dispatch.h"
#include "base/text_codepage.h"

namespace quorbel::test {
namespace {

// What one run of the reader gives: its return value, and the record it filled. The record is
// handed over even when the result is 0, so a test can check both.
struct Read {
    int result;
    TrackPtr record;
};
// Runs readId3v2 over bytes in memory with a fresh record, so nothing carries over from one call
// to the next. It calls the ID3v2 reader directly; falling back to ID3v1 is the work of
// readTrackTags, which the tests near the end call for that.
Read readBytes(const Bytes& bytes) {
    MemoryTagFile f(bytes);
    auto r = newTrack();
    int result = readId3v2(f, r.get());
    return {result, std::move(r)};
}

// v2.2 (iTunes and older taggers) names the same frames with three characters.
TEST(Id3v2, ReadsTheSameTextsFromEveryVersion) {
    for (int v : {2, 3, 4}) {
        auto id = [v](const char* name, const char* v22) { return std::string(v == 2 ? v22 : name); };
        // The picture and the TXXX text fill no field checked here; they are there to be stepped
        // over. TENC supplies the record's comment.
        Bytes frames = textFrame(v, id("TIT2", "TT2"), "Title") + textFrame(v, id("TPE1", "TP1"), "Artist") +
                       textFrame(v, id("TALB", "TAL"), "Album") + textFrame(v, id("TYER", "TYE"), "1999") +
                       textFrame(v, id("TENC", "TEN"), "Encoder") + textFrame(v, id("TCON", "TCO"), "pop") +
                       textFrame(v, id("TRCK", "TRK"), "3/12") + textFrame(v, id("TLEN", "TLE"), "245000") +
                       frame(v, id("APIC", "PIC"), Bytes(300, 0xFF)) +
                       textFrame(v, id("TXXX", "TXX"), std::string(200, 'x'));
        Read got = readBytes(tag(v, frames, 100) + audio(100));
        ASSERT_EQ(got.result, 1) << v;
        TrackRecord* r = got.record.get();
        EXPECT_STREQ(r->title, "Title");
        EXPECT_STREQ(r->artist, "Artist");
        EXPECT_STREQ(r->album, "Album");
        EXPECT_STREQ(r->year, "1999");
        EXPECT_STREQ(r->comment, "Encoder");
        // Genre names are matched without regard to case: "pop" gives 13.
        EXPECT_EQ(r->genre, 13);
        EXPECT_STREQ(r->trackText, "3/12");
        EXPECT_EQ(r->trackNumber, 3);
        // TLEN counts milliseconds and the record whole seconds: 245000 becomes 245, which the
        // length column shows as 4 * 60 + 5, "04:05".
        EXPECT_EQ(r->trackLength, 245u);
        EXPECT_STREQ(columnLength(r), "04:05");
        EXPECT_EQ(r->tagSource, kTagsFromId3v2);
    }
}

// A tag too large to read in one go (a big picture) is read frame by frame from the file.
TEST(Id3v2, LargeTagsReadFrameByFrame) {
    for (int v : {3, 4}) {
        // The wanted frames come after the 400000-byte picture, so they are found only if the
        // reader steps over it by exactly its size.
        Bytes frames = frame(v, "APIC", audio(400000)) + textFrame(v, "TIT2", "After the picture") +
                       textFrame(v, "TRCK", "4");
        Read got = readBytes(tag(v, frames, 1000) + audio(100));
        ASSERT_EQ(got.result, 1) << v;
        EXPECT_STREQ(got.record->title, "After the picture");
        EXPECT_EQ(got.record->trackNumber, 4);
        // The title frame behind the picture claims hundreds of bytes where one is left after its
        // header. The whole tag is refused, even though the picture before it was sound.
        Bytes broken = tag(
            v, frame(v, "APIC", audio(400000)) + Bytes{'T', 'I', 'T', '2'} + synchsafe(900) + Bytes{0, 0, 0});
        EXPECT_EQ(readBytes(broken).result, 0) << v;
    }
}

// The third argument of frame() gives the two flag bytes of a v2.4 frame; the second holds the
// format bits, 08 for compression, 02 for unsynchronisation and 01 for a data length. With 02, FF
// 00 'Q' becomes FF 'Q'. With 01, the four bytes 0 0 0 3 come before the encoding byte and must
// not be taken for text. A compressed title is passed over without using up the place of the first
// one, so "Two" wins there and "3" does not.
TEST(Id3v2, FrameRules) {
    struct Row {
        const char* what;
        Bytes frames;
        const char* title;
        uint8_t genre;
    } rows[] = {
        {"first of a repeated frame wins", textFrame(4, "TIT2", "One") + textFrame(4, "TIT2", "Two"), "One",
         255},
        {"a repeated frame counts once its text is read",
         frame(4, "TIT2", Bytes{0, 'Z'}, {0, 0x08}) + textFrame(4, "TIT2", "Two") + textFrame(4, "TIT2", "3"),
         "Two", 255},
        {"UTF-16 read", textFrame(4, "TIT2", std::string("\xff\xfeW\0", 4), 1) + textFrame(4, "TCON", "(13)"),
         "W", 13},
        {"first genre that names one", textFrame(4, "TCON", "Bogus") + textFrame(4, "TCON", "Rock"), nullptr,
         17},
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
        // Even rows that yield no title return 1: a frame that is skipped or empty does not make
        // the tag unreadable.
        ASSERT_EQ(got.result, 1) << row.what;
        EXPECT_EQ(text(got.record->title), text(row.title)) << row.what;
        EXPECT_EQ(got.record->genre, row.genre) << row.what;
    }
    EXPECT_STREQ(readBytes(tag(4, textFrame(4, "TDRC", "2011"))).record->year, "2011");
    // A track text longer than the record holds is kept whole for the writer.
    Read track = readBytes(tag(4, textFrame(4, "TRCK", "3/12 of the long box set")));
    // The record's own field holds 15 characters of this text; the number comes from the digits in
    // front of the slash.
    EXPECT_STREQ(track.record->trackText, "3/12 of the lon");
    EXPECT_EQ(track.record->trackNumber, 3);
    EXPECT_STREQ(keptText(track.record.get(), kTextTrack), "3/12 of the long box set");
}

// The text of a TIT2 frame with the encoding byte and body given, read in Windows-1252.
struct EncodingRow {
    const char* what;
    // The first byte of the frame body: 0 for ISO-8859-1, 1 for UTF-16 with a byte order mark, 2
    // for UTF-16BE, 3 for UTF-8. The row with 4 names no encoding, so it yields no title, yet the
    // tag still counts as read.
    uint8_t encoding;
    // A std::string and not a pointer, because UTF-16 bodies contain zero bytes that would end a C
    // string.
    std::string body;
    const char* title;  // nullptr: no title
    const char* kept;   // the UTF-8 the record keeps, when it lost something or was cut short
};

// The code page outlives a single test, so it is restored in TearDown, which GoogleTest runs even
// when a fatal assertion leaves the test body early.
class Id3v2Encodings : public ::testing::Test {
  protected:
    void SetUp() override { setRecordCodePage(&kWindows1252); }
    void TearDown() override { setRecordCodePage(nullptr); }
};

TEST_F(Id3v2Encodings, EveryEncodingInBothVersions) {
    const std::string le = "\xff\xfe", be = "\xfe\xff";
    // Puts the low byte of a unit first: U+20AC becomes AC 20. Appending the pair as a list keeps
    // its zero bytes, which a C string would lose.
    auto u16le = [](const std::u16string& t) {
        std::string o;
        for (char16_t u : t) o += {char(u & 0xFF), char(u >> 8)};
        return o;
    };
    // The same with the high byte first: U+20AC becomes 20 AC.
    auto u16be = [](const std::u16string& t) {
        std::string o;
        for (char16_t u : t) o += {char(u >> 8), char(u & 0xFF)};
        return o;
    };
    // Two kinds of loss are told apart. A character Windows-1252 lacks turns into '?' and reading
    // goes on, with the full UTF-8 kept beside it. Malformed input, such as a lone surrogate, an
    // overlong form or a sequence cut by the frame's end, stops the text at the last good
    // character, and what was read so far is kept to mark the cut. Text that converts whole keeps
    // nothing: U+20AC is simply 0x80 in this code page.
    const EncodingRow rows[] = {
        {"ISO-8859-1", 0, "Caf\xe9", "Caf\xe9", nullptr},
        {"ISO-8859-1 control bytes are no Windows-1252 text", 0, "A\x80", "A?", "A\xc2\x80"},
        {"UTF-16 little-endian", 1, le + u16le(u"\u00c4rzte \u20ac"), "\xc4rzte \x80", nullptr},
        {"UTF-16 big-endian", 1, be + u16be(u"\u00c4rzte \u2019"), "\xc4rzte \x92", nullptr},
        {"UTF-16 without a byte order mark", 1, u16le(u"Plain"), "Plain", nullptr},
        {"UTF-16BE", 2, u16be(u"Gr\u00fc\u00dfe"),
         "Gr\xfc\xdf"
         "e",
         nullptr},
        {"UTF-8", 3, "\xc3\x84rzte \xe2\x82\xac", "\xc4rzte \x80", nullptr},
        {"first of several UTF-16 values", 1, le + u16le(u"One") + std::string(2, '\0') + le + u16le(u"Two"),
         "One", nullptr},
        {"odd UTF-16 byte count", 1, le + u16le(u"AB") + "C", "AB", "AB"},
        {"lone high surrogate", 1, le + u16le(std::u16string{u'A', 0xD800, u'B'}), "A", "A"},
        {"lone low surrogate", 2, u16be(std::u16string{u'A', u'B', 0xDC00, u'C'}), "AB", "AB"},
        {"invalid UTF-8", 3,
         "Ab\xff"
         " cd",
         "Ab", "Ab"},
        {"overlong UTF-8", 3,
         "Ab\xc0\xaf"
         "cd",
         "Ab", "Ab"},
        {"UTF-8 cut by the frame's end", 3, "Ab\xe2\x82", "Ab", "Ab"},
        {"Japanese in UTF-16", 1, le + u16le(u"\u65e5\u672c"), "??", "\xe6\x97\xa5\xe6\x9c\xac"},
        {"a character beyond the basic plane", 3, "x\xf0\x9f\x8e\xb5", "x?", "x\xf0\x9f\x8e\xb5"},
        {"unknown encoding", 4, "Text", nullptr, nullptr},
    };
    // The standard gives v2.3 only encodings 0 and 1, but the reader takes 2 and 3 there as well,
    // so one table serves both versions.
    for (int v : {3, 4}) {
        for (const EncodingRow& row : rows) {
            Read got = readBytes(tag(v, frame(v, "TIT2", Bytes{row.encoding} + bytesOf(row.body)), 10));
            ASSERT_EQ(got.result, 1) << row.what;
            EXPECT_EQ(text(got.record->title), text(row.title)) << row.what << " v2." << v;
            EXPECT_EQ(text(keptText(got.record.get(), kTextTitle)), text(row.kept)) << row.what;
        }
    }
}

// The record in UTF-8, as under the manifest: every encoding comes in whole, ISO-8859-1
// converted from Latin-1 ("Björk" never left as the invalid byte F6), nothing kept.
TEST(Id3v2Utf8, EveryEncodingReadWhole) {
    setRecordCodePage(&kUtf8CodePage);
    // The UTF-16 row ends in the surrogate pair D83C DFB5, which must join into the one character
    // U+1F3B5, four bytes in UTF-8. In the last row an 'e' and its combining accent stay two
    // characters: the reader does not compose them.
    const struct {
        uint8_t encoding;
        std::string body;
        const char* title;
    } rows[] = {
        {0, "Bj\xf6rk \x80", "Bj\xc3\xb6rk \xc2\x80"},
        {1, std::string("\xff\xfe\xe5\x65\x2c\x67\x3c\xd8\xb5\xdf", 10), "\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x8e\xb5"},
        {2, std::string("\x04\x24\x04\x38", 4), "\xd0\xa4\xd0\xb8"},
        {3, "\xce\x95\xce\xbb e\xcc\x81", "\xce\x95\xce\xbb e\xcc\x81"},
    };
    for (int v : {3, 4}) {
        for (const auto& row : rows) {
            Read got = readBytes(tag(v, frame(v, "TIT2", Bytes{row.encoding} + bytesOf(row.body)), 10));
            ASSERT_EQ(got.result, 1);
            EXPECT_EQ(text(got.record->title), row.title) << int(row.encoding) << " v2." << v;
            EXPECT_EQ(keptText(got.record.get(), kTextTitle), nullptr);
        }
    }
    // Undoes the setting made at the top, which would otherwise carry over into later tests.
    setRecordCodePage(nullptr);
}

// A number counts up to 147, bare or in closed brackets, and the first one wins: "(13)(80)" is 13.
// Genre 148 is reached by the name "Unknown" and not by its number. An unclosed bracket, an empty
// pair or a number too long for an int gives -1, as does a name not in the list.
TEST(Id3v2, NumericGenres) {
    struct Row {
        const char* tcon;
        int genre;
    } rows[] = {
        {"(13)", 13},
        {"13", 13},
        {"(80)Folk", 80},
        {"(13)(80)", 13},
        {"(17)Pop", 17},
        {"Pop", 13},
        {"pop", 13},
        {"(RX)", -1},
        {"(CR)", -1},
        {"(147)", 147},
        {"147", 147},
        {"(148)", -1},
        {"(200)", -1},
        {"255", -1},
        {"((Pop)", -1},
        {"()", -1},
        {"(13", -1},
        {"", -1},
        {"99999999999999999999", -1},
        {"Unknown", 148},
        {"Bogus", -1},
    };
    for (const Row& row : rows) {
        // The text is passed with its length, as a frame body would be, and is then read again
        // from a real TCON frame.
        EXPECT_EQ(id3v2Genre(row.tcon, static_cast<int>(std::strlen(row.tcon))), row.genre) << row.tcon;
        Read got = readBytes(tag(3, textFrame(3, "TCON", row.tcon)));
        // The record's field has no room for -1, so a failed lookup shows there as kNoGenre.
        EXPECT_EQ(got.record->genre, row.genre < 0 ? kNoGenre : row.genre) << row.tcon;
    }
}

// Frame sizes of a v2.4 tag as plain integers: taken when only that reading lands on
// frame headers, for the whole tag; an ordinary tag keeps the synchsafe reading.
TEST(Id3v2, PlainFrameSizesOfV24) {
    // Writes a v2.4 frame as some taggers wrongly do, with its size as an ordinary big-endian
    // integer instead of seven bits a byte.
    auto plain = [](const std::string& id, const Bytes& body) {
        return bytesOf(id) + bigEndian(uint32_t(body.size())) + Bytes{0, 0} + body;
    };
    Bytes picture = Bytes{0} + bytesOf("image/png") + Bytes{0, 3, 0} + audio(286);  // 299 bytes: 00 00 01 2B
    // The size has to be above 127, since below that both readings agree. As 00 00 01 2B it has no
    // top bit set to give it away, and read as synchsafe it means 128 + 43 = 171, a point inside
    // the picture.
    ASSERT_EQ(picture.size(), 299u);
    Bytes frames =
        plain("APIC", picture) + plain("TIT2", Bytes{0} + bytesOf("Plain")) + plain("TPE1", Bytes{0, 'P'});
    Read got = readBytes(tag(4, frames, 50));
    ASSERT_EQ(got.result, 1);
    EXPECT_STREQ(got.record->title, "Plain");
    // The artist follows the title, so reading it shows that the plain sizes hold beyond the first
    // frame.
    EXPECT_STREQ(got.record->artist, "P");
    // The synchsafe reading landing on zeros inside the picture is no padding.
    Bytes zeros = plain("APIC", Bytes(299, 0)) + plain("TIT2", Bytes{0} + bytesOf("After zeros"));
    EXPECT_STREQ(readBytes(tag(4, zeros, 50)).record->title, "After zeros");
    // Small frames read the same either way; synchsafe sizes of large ones stay synchsafe.
    Bytes synchsafeFrames = frame(4, "APIC", picture) + textFrame(4, "TIT2", "Safe");
    EXPECT_STREQ(readBytes(tag(4, synchsafeFrames, 50)).record->title, "Safe");
    // Neither reading fits: the tag is inconsistent, as before.
    Bytes broken = plain("APIC", picture);
    // With 20 bytes gone, the plain size of 299 points 20 bytes behind the start of the title
    // frame, and the synchsafe 171 still points into the picture.
    broken.resize(broken.size() - 20);
    EXPECT_EQ(readBytes(tag(4, broken + textFrame(4, "TIT2", "X"))).result, 0);
}

// The two versions count the extended header differently. In v2.3 the size leaves out its own four
// bytes, so 6 means 10 bytes to skip; in v2.4 it is synchsafe and includes them, so 6 means 6.
// Using one rule for both would start the frames four bytes off.
TEST(Id3v2, ExtendedHeadersOfBothVersions) {
    Bytes v3 = tag(3, bigEndian(6) + Bytes{0, 0, 0, 0, 0, 0} + textFrame(3, "TIT2", "Three"), 10, 0x40);
    Bytes v4 = tag(4, synchsafe(6) + Bytes{1, 0} + textFrame(4, "TIT2", "Four"), 10, 0x40);
    EXPECT_STREQ(readBytes(v3).record->title, "Three");
    EXPECT_STREQ(readBytes(v4).record->title, "Four");
}

// One old tagger sets the flag and writes no extended header (mutagen reads such tags too).
TEST(Id3v2, ExtendedHeaderFlagWithoutAHeader) {
    // With the flag set, the bytes after the tag header may be a size or the id of a first frame,
    // and a frame found there wins. "TIT2" taken as a size would be larger than any real tag. If
    // there is no frame and the size does not fit in the tag, the tag is refused. A size that fits
    // is skipped: 8 in v2.3 means 4 + 8 bytes, which leads to the title.
    struct Row {
        const char* what;
        Bytes file;
        int result;
        const char* title;
    } rows[] = {
        {"v2.3, frames right after the header", tag(3, textFrame(3, "TIT2", "No Header"), 10, 0x40), 1,
         "No Header"},
        {"v2.4, frames right after the header", tag(4, textFrame(4, "TIT2", "Four"), 10, 0x40), 1, "Four"},
        {"v2.3, a size larger than the tag, and no frame", tag(3, bigEndian(4000) + Bytes(20, 0), 0, 0x40), 0,
         nullptr},
        {"v2.4, a size larger than the tag, and no frame", tag(4, synchsafe(4000) + Bytes(20, 0), 0, 0x40), 0,
         nullptr},
        // A size v2.3 does not have, within the tag, with no frame at its start: skipped as before.
        {"v2.3, an odd size within the tag", tag(3, bigEndian(8) + Bytes(8, 0) + textFrame(3, "TIT2", "Eight"), 10, 0x40),
         1, "Eight"},
    };
    for (const Row& row : rows) {
        Read got = readBytes(row.file + audio(100));
        EXPECT_EQ(got.result, row.result) << row.what;
        EXPECT_EQ(text(got.record->title), text(row.title)) << row.what;
    }
}

// Fixes the version at 2, where a frame header is six bytes: three for the id, three for the size,
// and no flags.
Bytes frame22(const std::string& id, const Bytes& body) {
    return frame(2, id, body);
}
// The text form of frame22, with the encoding byte that textFrame puts before the text.
Bytes text22(const std::string& id, const std::string& text) {
    return textFrame(2, id, text);
}

TEST(Id3v2, Version22CommentsUnsynchronisationAndNames) {
    // The COM body is laid out as encoding, language, an empty description with its terminator,
    // then the text. The empty description is what lets it serve as the comment.
    Bytes frames = text22("TT2", "Title") +
                   frame22("COM", Bytes{0} + bytesOf("eng") + Bytes{0} + bytesOf("Two comment")) +
                   text22("TIT", "a v2.3 id is no v2.2 frame");
    Read got = readBytes(tag(2, frames, 100) + audio(100));
    ASSERT_EQ(got.result, 1);
    EXPECT_STREQ(got.record->title, "Title");
    EXPECT_STREQ(got.record->comment, "Two comment");
    // TEN is the encoder frame, TENC's v2.2 name: it wins over a comment, as TENC does.
    EXPECT_STREQ(readBytes(tag(2, frames + text22("TEN", "Encoder"))).record->comment, "Encoder");
    // Whole-tag unsynchronisation, as in v2.3.
    Bytes unsynced = text22("TT2", "\xff\xe0Sync");
    // Six header bytes and the encoding byte put FF at index 7, so the stuffed zero goes in at 8,
    // between FF and E0. The frame's size was written before that and does not count the zero: the
    // reader has to remove it before it relies on frame sizes.
    unsynced.insert(unsynced.begin() + 8, 0);
    Read sync = readBytes(tag(2, unsynced, 0, 0x80));
    EXPECT_STREQ(sync.record->title, "\xff\xe0Sync");
    // v2.2 frame names mean nothing in v2.3 and the other way round.
    EXPECT_EQ(readBytes(tag(3, text22("TT2", "x"), 10)).record->title, nullptr);
    EXPECT_EQ(readBytes(tag(2, textFrame(3, "TIT2", "x"), 10)).record->title, nullptr);
}

// TENC when it has a text; else the first comment frame with an empty description, in any
// language and encoding; else nothing.
TEST(Id3v2, TheCommentComesFromTencOrTheCommentFrame) {
    // Lays out a comment frame: encoding byte, three-letter language, then the description and the
    // text as the caller prepared them.
    auto comm = [](int v, const std::string& lang, const Bytes& descAndText, uint8_t encoding = 0) {
        return frame(v, "COMM", Bytes{encoding} + bytesOf(lang) + descAndText);
    };
    // Separates description and text with a single zero byte, which suits ISO-8859-1 and UTF-8.
    // The UTF-16 bodies below need a two-byte terminator and are spelled out by hand.
    auto plain = [](const std::string& desc, const std::string& text) {
        return bytesOf(desc) + Bytes{0} + bytesOf(text);
    };
    // An empty description of a byte order mark and 00 00, then a second mark before the text:
    // both strings carry their own.
    Bytes utf16 = {0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 'W', 0, 'i', 0, 'd', 0, 'e', 0};
    // No marks in this encoding: the first 00 00 ends the empty description and "BE" follows.
    Bytes utf16be = {0, 0, 0, 'B', 0, 'E'};
    struct Row {
        const char* what;
        Bytes frames;
        // nullptr where no frame qualifies. An empty TENC on its own still gives an empty text.
        const char* comment;
        // Rows that leave this out are read as v2.4; those built with v2.3 frames must name 3, so
        // that the tag header agrees with them.
        int version = 4;
    } rows[] = {
        {"TENC alone", textFrame(4, "TENC", "Encoder"), "Encoder"},
        {"a comment frame alone", comm(4, "eng", plain("", "Commented")), "Commented"},
        {"in another language", comm(3, "deu", plain("", "Kommentar")), "Kommentar", 3},
        {"a description: not the comment", comm(4, "eng", plain("desc", "Described")), nullptr},
        {"the first with an empty description",
         comm(4, "eng", plain("desc", "Described")) + comm(4, "fra", plain("", "First")) +
             comm(4, "eng", plain("", "Second")),
         "First"},
        {"TENC before a comment frame", textFrame(4, "TENC", "Encoder") + comm(4, "eng", plain("", "C")),
         "Encoder"},
        {"TENC after a comment frame", comm(4, "eng", plain("", "C")) + textFrame(4, "TENC", "Encoder"),
         "Encoder"},
        {"an empty TENC", textFrame(4, "TENC", "") + comm(4, "eng", plain("", "Shown")), "Shown"},
        {"an empty TENC after", comm(4, "eng", plain("", "Shown")) + textFrame(4, "TENC", ""), "Shown"},
        {"an empty TENC alone", textFrame(4, "TENC", ""), ""},
        {"UTF-16 with byte order marks", comm(4, "eng", utf16, 1), "Wide"},
        {"UTF-16BE", comm(4, "eng", utf16be, 2), "BE"},
        {"UTF-8", comm(4, "eng", plain("", "Eight"), 3), "Eight"},
        {"v2.3", comm(3, "eng", plain("", "Three")) + textFrame(3, "TENC", ""), "Three", 3},
        {"cut inside its language", frame(4, "COMM", Bytes{0, 'e', 'n'}), nullptr},
        {"no terminator after the description", frame(4, "COMM", Bytes{0} + bytesOf("engdesc")), nullptr},
        {"an unknown encoding", comm(4, "eng", plain("", "X"), 7), nullptr},
    };
    for (const Row& row : rows) {
        Read got = readBytes(tag(row.version, row.frames, 20));
        ASSERT_EQ(got.result, 1) << row.what;
        EXPECT_EQ(text(got.record->comment), text(row.comment)) << row.what;
    }
}

// The number is read from digits at the very start: "07/12" gives 7 and "5x" gives 5, but a
// leading space already means no track. "0" is a real track number 0 and must stay distinct from
// kNoTrackNumber.
TEST(Id3v2, TrackTextsWithoutDigitsNameNoTrack) {
    struct Row {
        const char* text;
        uint8_t number;
    } rows[] = {{"\xc4", kNoTrackNumber}, {"-", kNoTrackNumber}, {"x/y", kNoTrackNumber}, {"", kNoTrackNumber},
                {" 5", kNoTrackNumber},   {"0", 0},              {"07/12", 7},          {"5x", 5}};
    for (const Row& row : rows) {
        Read got = readBytes(tag(3, textFrame(3, "TRCK", row.text), 10));
        EXPECT_EQ(got.record->trackNumber, row.number) << row.text;
    }
}

TEST(Id3v2, WholeTagUnsynchronisationOfV23) {
    // Only FF 00 is a stuffed pair: FF before other bytes (FF D8 opens every embedded JPEG,
    // "\xff" is a title's "ÿ") stays as it is.
    Bytes body = textFrame(3, "TIT2", "\xff\xe0x") + textFrame(3, "TPE1", "After") +
                 textFrame(3, "TALB", "\xff\xd8\xff\xffy\xff");
    Bytes unsynced;
    // As a writer unsynchronises: a zero only after an FF that a sync pattern or a zero
    // follows (or that ends the tag).
    for (size_t i = 0; i < body.size(); ++i) {
        unsynced.push_back(body[i]);
        // In the album FF D8 stays as it is, FF FF becomes FF 00 FF, the FF before 'y' is left
        // alone, and the last FF gets a zero because the tag ends there. The frame sizes inside
        // the body were computed before this and count the unstuffed bytes.
        if (body[i] == 0xFF && (i + 1 == body.size() || body[i + 1] >= 0xE0 || body[i + 1] == 0))
            unsynced.push_back(0);
    }
    Read got = readBytes(tag(3, unsynced, 0, 0x80));
    ASSERT_EQ(got.result, 1);
    EXPECT_STREQ(got.record->title, "\xff\xe0x");
    EXPECT_STREQ(got.record->artist, "After");
    EXPECT_STREQ(got.record->album, "\xff\xd8\xff\xffy\xff");
    // A frame whose own bytes hold FF 01 and FF FF unstuffed: nothing is dropped.
    Bytes raw = textFrame(3, "TIT2", "a\xff\x01\xff\xff") + textFrame(3, "TPE1", "Z");
    // The tag flag claims unsynchronisation, but the body has no FF 00 pair to undo. Dropping a
    // byte after some other FF would shorten the title and shift the artist frame out of place.
    Read rawRead = readBytes(tag(3, raw, 0, 0x80));
    EXPECT_STREQ(rawRead.record->title, "a\xff\x01\xff\xff");
    EXPECT_STREQ(rawRead.record->artist, "Z");
}

// Works on its own copy, so the caller's bytes keep their length.
Bytes cut(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

TEST(Id3v2, GivesUpSoThatId3v1IsTried) {
    Bytes title = textFrame(4, "TIT2", "T");
    // Claims 500 bytes of body where two follow the header.
    Bytes oversized = Bytes{'T', 'I', 'T', '2'} + synchsafe(500) + Bytes{0, 0, 0, 'x'};
    // The first two rows hold well-formed frames, so it is the tag header alone that makes the
    // reader refuse: a flag it does not handle, or a version outside 2 to 4. In the other two a
    // frame claims more than the tag has left, and the good title before the broken TALB does not
    // save the tag.
    struct Row {
        const char* what;
        Bytes file;
    } rows[] = {
        {"version 2 with its compression flag", tag(2, Bytes{'T', 'T', '2', 0, 0, 2, 0, 'T'}, 0, 0x40)},
        {"version 5", tag(5, title)},
        {"frame longer than the tag", tag(4, oversized, 20)},
        {"frame header reaching past the tag",
         tag(4, title + Bytes{'T', 'A', 'L', 'B', 0, 0, 0, 9, 0, 0, 0})},
    };
    for (const Row& row : rows) {
        FakeFiles fs;
        Bytes v1(128, ' ');
        // Signature and title in one go: the title starts right behind "TAG" at byte 3, and blanks
        // fill the rest.
        std::copy_n("TAGFrom v1", 10, v1.begin());
        Read got = readBytes(row.file);
        EXPECT_EQ(got.result, 0) << row.what;
        auto r = newTrack("f.mp3");
        // Stored under the path the record carries, since that is the name readTrackTags opens.
        // The ID3v1 tag must be the last 128 bytes of the file to be found.
        fs.files[r->path].bytes = row.file + audio(200) + v1;
        readTrackTags(r.get(), fs);
        EXPECT_EQ(r->tagSource, kTagsFromId3v1) << row.what;
        EXPECT_STREQ(r->title, "From v1") << row.what;
    }
}

TEST(Id3v2, TagLongerThanTheFileIsNotRead) {
    // Cutting the file leaves the tag header untouched, so it still announces the full length. The
    // reader compares that with the file and refuses, although the title frame itself lies within
    // the 30 bytes.
    EXPECT_EQ(readBytes(cut(tag(4, textFrame(4, "TIT2", "T"), 50), 30)).result, 0);
}

TEST(Id3v2, ReadTrackTagsReadsOnce) {
    FakeFiles fs;
    auto r = newTrack("f.mp3");
    fs.files[r->path].bytes = tag(4, textFrame(4, "TIT2", "File"));
    // Any source other than kTagsUnread marks the record as done, so the call returns without
    // filling the title. Setting it back to kTagsUnread is what makes the next call read the file.
    r->tagSource = kTagsFromId3v1;
    readTrackTags(r.get(), fs);
    EXPECT_EQ(r->title, nullptr);
    r->tagSource = kTagsUnread;
    readTrackTags(r.get(), fs);
    EXPECT_STREQ(r->title, "File");
}

}  // namespace
}  // namespace quorbel::test
