// Vorbis comments: read from oggenc and mutagen files, rewritten in the second page with
// every page's checksum and sequence intact, refused files left byte for byte, and writes
// that fail at any point leaving the old file or the complete new one.
#include <gtest/gtest.h>

#include "base/settings.h"
#include "fake_files.h"
#include "ogg_test_util.h"
#include "tags/id3v2.h"
#include "tags/memory_file.h"
#include "tags/tag_dispatch.h"
#include "base/text_codepage.h"

namespace quorbel::test {
namespace {

// A fake file system holding one Ogg file and a dirty record for it.
struct OggScene {
    FakeFiles fs;
    TrackPtr record = newTrack("song.ogg");
    // The bytes go in under record->path, the same key that file() and write() use, so all three
    // work on one entry. The record itself isn't read from the file: unless a test calls
    // readTrackTags, it holds only what the test sets.
    explicit OggScene(const Bytes& bytes) {
        fs.files[record->path].bytes = bytes;
        // A write that succeeds sets this back to 0 and a refused one leaves it at 1, which the
        // tests below check.
        record->tagDirty = 1;
    }
    Bytes& file() { return fs.files[record->path].bytes; }
    int write() { return writeTrackTags(record.get(), fs); }
};

// Reads into a new record on a file system of its own, so a text that comes back can only have
// come from the bytes, not from the record that was written.
TrackPtr readBack(const Bytes& bytes) {
    FakeFiles fs;
    auto r = newTrack("back.ogg");
    fs.files[r->path].bytes = bytes;
    readTrackTags(r.get(), fs);
    return r;
}

// Bytes from the end of the second page on: the audio, which no write may change.
Bytes afterSecondPage(const Bytes& file) {
    auto pages = checkedPages(file);
    // One past the second page's last byte. The tail can be compared before and after a write
    // because the comments stay within that page: later pages move, but keep their sequence
    // numbers and so their checksums.
    size_t end = pages.at(1).offset + pages[1].length;
    return Bytes(file.begin() + static_cast<ptrdiff_t>(end), file.end());
}

// Tries checkedPages on files the writer had no part in. Later tests judge written pages with it,
// so an error it shared with the writer would otherwise go unnoticed.
TEST(OggComments, ChecksumsOfPagesWrittenByLibogg) {
    for (const char* name : {"plain.ogg", "mutagen.ogg", "spanning.ogg", "multiplexed.ogg"}) {
        Bytes b = fixtureBytes("ogg", name);
        ASSERT_GT(b.size(), 1000u) << name;
        EXPECT_GE(checkedPages(b).size(), 3u) << name;
    }
}

// A UTF-8 text as the record holds it, in the record's code page.
std::string inCodePage(const std::string& utf8) {
    // The marker stands for a text the record doesn't have, which differs from an empty one, so it
    // is passed through instead of being converted as file content.
    if (utf8 == "<none>") return utf8;
    std::string out;
    utf8ToCodePage(utf8.data(), utf8.size(), out);
    return out;
}

TEST(OggComments, ReadLikeMutagen) {
    struct Row {
        const char* name;
        const char* title;  // UTF-8
        const char* artist;
        const char* album;
        const char* track;
        int genre;
        bool mutagenDiffers = false;
    } rows[] = {
        {"oggenc-c.ogg", "Song", "Band", "<none>", "<none>", kNoGenre},
        {"odd-comments.ogg", "Song", "Band", "<none>", "<none>", 17},  // "=x", "noequals" ignored
        {"mutagen.ogg", "Mutagen Title", "Mutagen Artist", "Mutagen Album", "3/12", 8},
        {"id3-both.ogg", "Mutagen Title", "Mutagen Artist", "Mutagen Album", "3/12", 8},
        {"plain.ogg", "<none>", "<none>", "<none>", "<none>", kNoGenre},
        {"vorbiscomment-utf8.ogg", "Caf\xc3\xa9 \xe2\x82\xac", "Mot\xc3\xb6rhead", "<none>", "<none>",
         kNoGenre},
        {"japanese.ogg", "\xe6\x97\xa5\xe6\x9c\xac\xe3\x81\xae\xe6\xad\x8c", "\xc3\x84rzte",
         "Caf\xc3\xa9 \xe2\x82\xac", "<none>", kNoGenre},
        // Code page bytes, no UTF-8: read as such; mutagen shows replacement characters.
        {"legacy-bytes.ogg", "Caf\xc3\xa9", "M\xc3\xbcller \xe2\x82\xac", "<none>", "<none>", kNoGenre, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto r = newTrack(fixturePath("ogg", row.name).c_str());
        readTrackTags(r.get());
        EXPECT_EQ(text(r->title), inCodePage(row.title));
        EXPECT_EQ(text(r->artist), inCodePage(row.artist));
        EXPECT_EQ(text(r->album), inCodePage(row.album));
        EXPECT_EQ(text(r->trackText), row.track);
        EXPECT_EQ(r->genre, row.genre);
        EXPECT_EQ(r->trackLength, 2u);
        // Cuts the four characters of ".ogg": "mutagen.ogg" has 11, so the first 7 remain and name
        // the file's expected values.
        std::string stem = std::string(row.name).substr(0, std::strlen(row.name) - 4);
        auto e = fixtureExpect("ogg", stem);
        if (e.count("length") && !row.mutagenDiffers) {  // mutagen refuses an ID3v2 tag in front
            // Only the first pair spells out its type; it fixes the element type that the braces
            // after it are converted to.
            for (auto [key, got] : {std::pair{"title", r->title},
                                    {"artist", r->artist},
                                    {"album", r->album},
                                    {"tracknumber", r->trackText}})
                EXPECT_EQ(text(got), e.count(key) ? inCodePage(e[key]) : "<none>") << key;
            // The year is DATE's first four digits.
            EXPECT_EQ(text(r->year), e.count("date") ? e["date"].substr(0, 4) : "<none>");
            std::string genre = e.count("genre") ? e["genre"] : "";
            // A negative result means the name isn't in the genre table, which the record shows as
            // kNoGenre.
            int g = findGenre(genre.c_str(), int(genre.size()));
            EXPECT_EQ(r->genre, g < 0 ? kNoGenre : g);
        }
    }
    auto r = newTrack(fixturePath("ogg", "mutagen.ogg").c_str());
    // The setting is shared by the whole program, so it goes back to 1 straight after the read;
    // left at 0, it would keep later tests from reading comments. The new record shows that
    // neither title nor length is filled in while it is off.
    settings().PreferNativeOGGtags = 0;
    readTrackTags(r.get());
    settings().PreferNativeOGGtags = 1;
    EXPECT_EQ(text(r->title), "<none>");
    EXPECT_EQ(r->trackLength, 0u);
}

// The first equals sign ends the name, so "title==eq" gives "=eq". The name must match as a whole,
// in either case: "titles" is not "title". A name with nothing after the sign sets an empty text,
// while a comment without the sign sets nothing.
TEST(OggComments, CommentsThatDoNotCount) {
    struct Row {
        const char* comment;
        const char* title;
    } rows[] = {{"title=Song", "Song"}, {"TiTlE=Mixed", "Mixed"}, {"=x", "<none>"}, {"noequals", "<none>"},
                {"title", "<none>"},    {"title==eq", "=eq"},     {"title=", ""},   {"titles=no", "<none>"}};
    for (const Row& row : rows) {
        auto r = newTrack();
        applyVorbisComment(r.get(), row.comment, std::strlen(row.comment));
        EXPECT_EQ(text(r->title), row.title) << row.comment;
    }
    auto r = newTrack();
    // The length is passed by hand: 11 for the name, 1 for the sign and 5 for the value make 17.
    // The number stops at the slash and drops the leading zero, while the text keeps both.
    applyVorbisComment(r.get(), "TRACKNUMBER=07/10", 17);
    EXPECT_EQ(r->trackNumber, 7);
    EXPECT_STREQ(r->trackText, "07/10");
    applyVorbisComment(r.get(), "GENRE=not a genre", 17);
    EXPECT_EQ(r->genre, kNoGenre);
}

TEST(OggComments, SetVorbisCommentReplacesOrAppends) {
    // The middle entry matches TITLE despite its case and the spaces around the name. It is
    // replaced where it stands and comes out as plain "TITLE=New"; TITLEX only begins the same way
    // and stays.
    std::vector<std::string> list = {"DATE=2001", "  title = Old", "TITLEX=keep"};
    setVorbisComment(list, "TITLE", "New");
    // A null value still leaves a comment, "ALBUM=", added at the end as the list had none.
    setVorbisComment(list, "ALBUM", nullptr);
    EXPECT_EQ(list, (std::vector<std::string>{"DATE=2001", "TITLE=New", "TITLEX=keep", "ALBUM="}));
}

TEST(OggComments, WriteKeepsOtherCommentsAndTheAudio) {
    Bytes original = fixtureBytes("ogg", "old-date.ogg");
    OggScene s(original);
    setTitle(s.record.get(), "New");
    setArtist(s.record.get(), "Band");
    setYear(s.record.get(), "2001");  // as read from its DATE
    ASSERT_EQ(s.write(), 1);
    EXPECT_EQ(s.record->tagDirty, 0);
    VorbisComments c = secondPageComments(s.file());
    EXPECT_EQ(c.vendor, secondPageComments(original).vendor);
    // Order matters here: TITLE and DATE are replaced in their old places, then the names the file
    // lacked follow. Fields the record doesn't have are written as empty comments.
    EXPECT_EQ(c.comments, (std::vector<std::string>{"TITLE=New", "DATE=2001", "ARTIST=Band",
                                                    "ALBUM=", "TRACKNUMBER=", "GENRE="}));
    EXPECT_EQ(afterSecondPage(s.file()), afterSecondPage(original));
    EXPECT_EQ(s.fs.files.size(), 1u) << "no file left beside it";
    auto back = readBack(s.file());  // through vorbisfile
    EXPECT_EQ(text(back->title), "New");
    EXPECT_EQ(text(back->artist), "Band");
    EXPECT_EQ(back->trackLength, 2u);
}

TEST(OggComments, WritesEveryFieldAndReadsItBack) {
    OggScene s(fixtureBytes("ogg", "mutagen.ogg"));
    TrackRecord* r = s.record.get();
    setTitle(r, "T2");
    setArtist(r, "A2");
    setAlbum(r, "B2");
    setTrackText(r, "9");
    setYear(r, "1900");
    setComment(r, "not stored");
    // 13 is Pop in the genre table; the file gets the name, not the number, and reading turns it
    // back into 13.
    r->genre = 13;
    ASSERT_EQ(s.write(), 1);
    auto back = readBack(s.file());
    EXPECT_EQ(text(back->title), "T2");
    EXPECT_EQ(text(back->artist), "A2");
    EXPECT_EQ(text(back->album), "B2");
    EXPECT_EQ(text(back->trackText), "9");
    EXPECT_EQ(back->genre, 13);
    VorbisComments c = secondPageComments(s.file());
    EXPECT_EQ(text(back->year), "1900");
    // Both checks are needed: the new year must be there and the old one gone, or the file would
    // carry two DATE comments.
    EXPECT_NE(std::find(c.comments.begin(), c.comments.end(), "DATE=1900"), c.comments.end());
    EXPECT_EQ(std::find(c.comments.begin(), c.comments.end(), "DATE=1999"), c.comments.end());
    EXPECT_NE(std::find(c.comments.begin(), c.comments.end(), "GENRE=Pop"), c.comments.end());
    // No field of the record holds this comment, so it survives only because the writer starts
    // from the file's own list.
    EXPECT_NE(std::find(c.comments.begin(), c.comments.end(), "REPLAYGAIN_TRACK_GAIN=-3 dB"),
              c.comments.end());
}

// DATE is the year: a full date reads as its year and stays whole while the year is the
// same; another year replaces it; a file without DATE and a record without a year get none.
TEST(OggComments, DateIsTheYear) {
    // Four leading digits are cut out as the year. "May 2003" doesn't begin with a digit and "203"
    // has only three, so both are taken whole.
    const struct {
        const char* comment;
        const char* year;
    } reads[] = {{"DATE=2003-05-01", "2003"}, {"date=1999", "1999"}, {"DATE=May 2003", "May 2003"},
                 {"DATE=203", "203"},          {"DATE=", ""}};
    for (const auto& row : reads) {
        auto r = newTrack();
        applyVorbisComment(r.get(), row.comment, std::strlen(row.comment));
        EXPECT_EQ(text(r->year), row.year) << row.comment;
    }

    OggScene s(fixtureBytes("ogg", "old-date.ogg"));  // DATE=2001
    auto dated = readBack(s.file());
    EXPECT_EQ(text(dated->year), "2001");
    setTitle(s.record.get(), "Kept");
    setYear(s.record.get(), "2001");
    ASSERT_EQ(s.write(), 1);
    // DATE is the second comment of this file, after the title, and replacing in place keeps it at
    // index 1.
    EXPECT_EQ(secondPageComments(s.file()).comments.at(1), "DATE=2001");
    setYear(s.record.get(), "2010");
    // The first write cleared the mark, so it is set again by hand for the second.
    s.record->tagDirty = 1;
    ASSERT_EQ(s.write(), 1);
    EXPECT_EQ(secondPageComments(s.file()).comments.at(1), "DATE=2010");
    EXPECT_EQ(text(readBack(s.file())->year), "2010");

    OggScene plain(fixtureBytes("ogg", "plain.ogg"));
    setTitle(plain.record.get(), "No date");
    ASSERT_EQ(plain.write(), 1);
    // rfind with position 0 looks only at the start of the comment: it gives 0 when the comment
    // begins with DATE and npos otherwise, so the same letters further on don't count.
    for (const std::string& c : secondPageComments(plain.file()).comments) EXPECT_NE(c.rfind("DATE", 0), 0u) << c;
}

// A lacing value of 255 says that the packet goes on, so a packet of exactly 255 bytes needs a 0
// after it. Without that 0 the setup header behind it would be read as part of the comments.
TEST(OggComments, APacketOf255BytesIsLacedAs255And0) {
    Bytes original = fixtureBytes("ogg", "plain.ogg");
    VorbisComments base = secondPageComments(original);
    // The packet for an empty title, then the title that makes it exactly 255 bytes.
    VorbisComments probe = base;
    // These are the names the writer adds for a record with no year. Their order doesn't affect
    // the packet's size, which is all the probe is for.
    for (const char* name : {"TITLE", "ARTIST", "ALBUM", "TRACKNUMBER", "GENRE"})
        setVorbisComment(probe.comments, name, "");
    size_t empty = buildCommentPacket(probe).size();
    // The sizes are unsigned: with a larger packet, 255 - empty would wrap round to a huge title
    // length.
    ASSERT_LT(empty, 255u);
    OggScene s(original);
    // The length fields have a fixed size, so each character of the title adds one byte: if the
    // empty packet took 100 bytes, 155 characters would make it 255.
    setTitle(s.record.get(), std::string(255 - empty, 't').c_str());
    ASSERT_EQ(s.write(), 1);
    auto pages = checkedPages(s.file());
    // Two values for the comments and at least one for the setup header; checked first because the
    // next lines index the list.
    ASSERT_GE(pages[1].lacing.size(), 3u);
    EXPECT_EQ(pages[1].lacing[0], 255);
    EXPECT_EQ(pages[1].lacing[1], 0);
    EXPECT_EQ(readBack(s.file())->title, std::string(255 - empty, 't'));
}

// The most lacing values a page holds: a new page of exactly 255 is written.
TEST(OggComments, APageOf255LacingValuesIsWritten) {
    Bytes original = fixtureBytes("ogg", "plain.ogg");
    // Lacing values the setup header takes: one for each full 255 bytes and one for the rest, even
    // a rest of 0. For 3000 bytes that is 11 + 1 = 12.
    size_t setupValues = secondPagePackets(original).second.size() / 255 + 1;
    VorbisComments probe = secondPageComments(original);
    for (const char* name : {"TITLE", "ARTIST", "ALBUM", "TRACKNUMBER", "GENRE"})
        setVorbisComment(probe.comments, name, "");
    size_t empty = buildCommentPacket(probe).size();
    // With 12 values for the setup header this is 242 * 255 + 100 = 61810 bytes, which takes 243
    // values; 243 + 12 = 255 fills the page's table.
    size_t packet = (254 - setupValues) * 255 + 100;  // 255 - setupValues lacing values
    // Another 255 bytes cost exactly one more lacing value, so the second round needs 256, one
    // over the limit, and must be refused.
    for (size_t extra : {size_t{0}, size_t{255}}) {
        OggScene s(original);
        setAlbum(s.record.get(), std::string(packet - empty + extra, 'a').c_str());
        if (extra == 0) {
            ASSERT_EQ(s.write(), 1);
            EXPECT_EQ(checkedPages(s.file())[1].lacing.size(), 255u);
            EXPECT_EQ(readBack(s.file())->album, std::string(packet - empty, 'a'));
        } else {
            EXPECT_EQ(s.write(), 0) << "256 lacing values do not fit a page";
            EXPECT_EQ(s.file(), original);
        }
    }
}

// Pins the record's code page to Windows-1252, since the expected bytes, such as 0x80 for the euro
// sign, hold only there. TearDown takes the setting back so that it doesn't reach other tests.
class OggText : public ::testing::Test {
  protected:
    void SetUp() override { setRecordCodePage(&kWindows1252); }
    void TearDown() override { setRecordCodePage(nullptr); }
};

TEST_F(OggText, CommentsAreUtf8) {
    struct Row {
        const char* comment;
        const char* title;
        const char* kept;
    } rows[] = {
        {"TITLE=Caf\xc3\xa9 \xe2\x82\xac", "Caf\xe9 \x80", nullptr},
        {"TITLE=\xe6\x97\xa5\xe6\x9c\xac", "??", "\xe6\x97\xa5\xe6\x9c\xac"},
        // Not UTF-8: code page bytes, as older versions of this program wrote them.
        {"TITLE=Caf\xe9", "Caf\xe9", nullptr},
        {"TITLE=Ab\xff"
         "cd",
         "Ab\xff"
         "cd",
         nullptr},
    };
    for (const Row& row : rows) {
        auto r = newTrack();
        applyVorbisComment(r.get(), row.comment, std::strlen(row.comment));
        EXPECT_EQ(text(r->title), row.title) << row.comment;
        EXPECT_EQ(text(keptText(r.get(), kTextTitle)), text(row.kept)) << row.comment;
    }
    // The first comment of a name counts, as the writer replaces the first.
    auto r = newTrack();
    // Carries which fields are already set from one call to the next; each call takes the last
    // result and returns the new one. Starting at 0 leaves all fields open.
    unsigned taken = 0;
    for (const char* c : {"GENRE=Bogus", "TITLE=One", "title=Two", "GENRE=Rock", "GENRE=Pop"})
        taken = applyVorbisComment(r.get(), c, std::strlen(c), taken);
    EXPECT_STREQ(r->title, "One");
    // 17 is Rock. "Bogus" is not in the table, so it doesn't use up the genre; Rock is the first
    // that counts, and Pop comes too late.
    EXPECT_EQ(r->genre, 17);
}

// Texts go out as UTF-8; a Japanese title the code page cannot hold keeps its comment byte
// for byte, and a genre outside the table keeps its comment too.
TEST_F(OggText, WritesUtf8AndKeepsWhatTheRecordCannotHold) {
    Bytes plain = fixtureBytes("ogg", "plain.ogg");
    const std::string japanese = "TITLE=\xe6\x97\xa5\xe6\x9c\xac";
    Bytes file = relaySecondPage(plain, commentPacket("v", {japanese, "GENRE=Synthwave", "ARTIST=Old"}));
    OggScene s(file);
    readTrackTags(s.record.get(), s.fs);
    ASSERT_STREQ(s.record->title, "??");
    EXPECT_EQ(s.record->genre, kNoGenre);
    setArtist(s.record.get(), "Caf\xe9 \x80");
    ASSERT_EQ(s.write(), 1);
    EXPECT_EQ(secondPageComments(s.file()).comments,
              (std::vector<std::string>{japanese, "GENRE=Synthwave", "ARTIST=Caf\xc3\xa9 \xe2\x82\xac",
                                        "ALBUM=", "TRACKNUMBER="}));
    auto back = readBack(s.file());
    EXPECT_STREQ(back->title, "??");
    EXPECT_STREQ(back->artist, "Caf\xe9 \x80");
}

// Under the manifest the record is UTF-8: comments are taken as they are, one that is not
// UTF-8 is read in the legacy code page (Windows-1252 here) and written back in UTF-8.
TEST(OggTextUtf8, CommentsAsTheyAreAndLegacyBytesConverted) {
    setRecordCodePage(&kUtf8CodePage);
    Bytes plain = fixtureBytes("ogg", "plain.ogg");
    // The title ends in an e followed by a combining accent, two code points for one letter. It
    // must come back in that form, not joined into a single character.
    const std::string japanese = "TITLE=\xe6\x97\xa5\xe6\x9c\xac e\xcc\x81";
    // The artist is not valid UTF-8: 0xFC is ü and 0x80 the euro sign in Windows-1252.
    Bytes file = relaySecondPage(plain, commentPacket("v", {japanese, "ARTIST=M\xfcller \x80", "ALBUM=Old"}));
    OggScene s(file);
    readTrackTags(s.record.get(), s.fs);
    EXPECT_STREQ(s.record->title, "\xe6\x97\xa5\xe6\x9c\xac e\xcc\x81");
    EXPECT_STREQ(s.record->artist, "M\xc3\xbcller \xe2\x82\xac");
    // A UTF-8 record can hold the title itself, so there is no second copy to keep.
    EXPECT_EQ(keptText(s.record.get(), kTextTitle), nullptr);
    setAlbum(s.record.get(), "\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1");
    ASSERT_EQ(s.write(), 1);
    // The artist wasn't edited, yet its comment changes from legacy bytes to UTF-8, since the
    // write stores the text as the record holds it.
    EXPECT_EQ(secondPageComments(s.file()).comments,
              (std::vector<std::string>{japanese, "ARTIST=M\xc3\xbcller \xe2\x82\xac",
                                        "ALBUM=\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1", "TRACKNUMBER=",
                                        "GENRE="}));
    // This test doesn't use the OggText fixture, so it puts the code page back itself.
    setRecordCodePage(nullptr);
}

// A title kept from an ID3 tag in front of the Ogg data, which the write removes, goes
// into the comments as the file had it.
TEST_F(OggText, AKeptTextFromAnId3TagMovesIntoTheComments) {
    Bytes plain = fixtureBytes("ogg", "plain.ogg");
    // The leading 1 marks UTF-16 with a byte order mark. FF FE means low byte first, so E5 65 and
    // 2C 67 are U+65E5 and U+672C, the same two characters the comments must show in UTF-8.
    Bytes id3 = tag(4, frame(4, "TIT2", Bytes{1, 0xFF, 0xFE, 0xE5, 0x65, 0x2C, 0x67}), 10);
    OggScene s(id3 + relaySecondPage(plain, commentPacket("v", {"ARTIST=Band"})));
    readTrackTags(s.record.get(), s.fs);
    ASSERT_STREQ(s.record->title, "??");
    setAlbum(s.record.get(), "Album");
    ASSERT_EQ(s.write(), 1);
    // The file's own comments had no title, so the kept one is added after ARTIST. With the ID3
    // tag gone, this is the only place left that holds it.
    EXPECT_EQ(secondPageComments(s.file()).comments,
              (std::vector<std::string>{"ARTIST=Band", "TITLE=\xe6\x97\xa5\xe6\x9c\xac", "ALBUM=Album",
                                        "TRACKNUMBER=", "GENRE="}));
}

TEST(OggComments, Id3TagsGoOnlyWithAWriteThatSucceeds) {
    Bytes both = fixtureBytes("ogg", "id3-both.ogg");
    // Makes sure the fixture really has a tag at each end; an ID3v1 tag is the last 128 bytes and
    // begins with "TAG".
    ASSERT_EQ(std::string(both.begin(), both.begin() + 3), "ID3");
    ASSERT_EQ(std::string(both.end() - 128, both.end() - 125), "TAG");
    OggScene s(both);
    setTitle(s.record.get(), "Clean");
    ASSERT_EQ(s.write(), 1);
    const Bytes& after = s.file();
    EXPECT_EQ(std::string(after.begin(), after.begin() + 4), "OggS");
    checkedPages(after);  // every byte is a page: the ID3v1 tag is gone too
    // The old file starts with a tag, not a page, so its audio is found from the back: as many
    // bytes as the new file has after its second page, ending where the ID3v1 tag begins.
    Bytes audioBefore(both.end() - 128 - static_cast<ptrdiff_t>(afterSecondPage(after).size()),
                      both.end() - 128);
    EXPECT_EQ(afterSecondPage(after), audioBefore);
    auto back = readBack(after);
    EXPECT_EQ(text(back->title), "Clean");
    EXPECT_EQ(back->tagSource, kTagsUnread);
}

TEST(OggComments, RefusedFilesStayUntouched) {
    Bytes plain = fixtureBytes("ogg", "plain.ogg");
    Bytes id3 = fixtureBytes("ogg", "id3-both.ogg");
    // Bytes 6 to 9 of the tag hold its size with 7 bits in each byte, not counting the 10-byte
    // header: 0, 0, 2, 1 means 2 * 128 + 1 = 257, so the tag takes 267 bytes.
    size_t id3v2 = readSynchsafe(id3.data() + 6) + 10;
    Bytes front(id3.begin(), id3.begin() + static_cast<ptrdiff_t>(id3v2)), back(id3.end() - 128, id3.end());
    Bytes spanning = fixtureBytes("ogg", "spanning.ogg");
    auto pages = checkedPages(plain);
    Bytes setup = secondPagePackets(plain).second;
    // A page that just holds its old packets, but not a comment packet with a longer title.
    size_t commentValues = 254 - setup.size() / 255 - 1;
    size_t room = commentValues * 255 + 200;
    // The 36 bytes are all but the padding: 7 for the packet's start, 5 for the vendor, 4 for the
    // count, 11 for the title, 8 for "PAD=" with its length and 1 at the end. The new title adds
    // 33 bytes and the four empty comments 47, so the last 200 become 280 and need a 256th lacing
    // value.
    Bytes full =
        relaySecondPage(plain, commentPacket("v", {"TITLE=x", "PAD=" + std::string(room - 36, 'p')}));
    // A byte of the setup header, which nothing but the checksum looks at.
    Bytes badCrc = plain;
    badCrc[pages[1].offset + pages[1].length - 10] ^= 1;
    Bytes badVendor = plain;
    // Steps over the 27-byte page header, its lacing values, the packet's 7 leading bytes and the
    // vendor's length, to the third character of the vendor. The checksum is left as it was, so it
    // no longer matches.
    badVendor[pages[1].offset + 27 + pages[1].lacing.size() + 7 + 4 + 2] ^= 1;
    Bytes otherSerial = plain;
    otherSerial[pages[1].offset + 14] ^= 1;
    // The checksum is made right again, so the serial number is all that can get this file
    // refused.
    refreshCrc(otherSerial, pages[1].offset, pages[1].length);
    Bytes longComment = commentPacket("vendor", {"A=b"});
    // Index 21 is the low byte of the first comment's length, after 7 leading bytes, 4 + 6 for the
    // vendor and 4 for the count. It was 3, for "A=b"; 200 runs past the packet's end.
    longComment[7 + 4 + 6 + 4] = 200;
    Bytes notSetup = bytesOf("not a setup header");
    Bytes junk = audio(70000) + plain;
    struct Row {
        const char* what;
        Bytes file;
    } rows[] = {
        {"comment header spanning pages (mutagen)", spanning},
        {"the same with both ID3 tags", front + spanning + back},
        {"second page of another stream (oggz-merge)", fixtureBytes("ogg", "multiplexed.ogg")},
        {"second page with another serial number", otherSerial},
        {"damaged second page (setup header)", badCrc},
        {"damaged second page (vendor text)", badVendor},
        {"vendor length past the packet", relaySecondPage(plain, commentPacket("vendor", {"A=b"}, 400))},
        {"comment count past the packet",
         relaySecondPage(plain, commentPacket("vendor", {"A=b"}, -1, 9999999))},
        {"comment length past the packet", relaySecondPage(plain, longComment)},
        {"no setup header in the page", relaySecondPage(plain, commentPacket("vendor", {"A=b"}), &notSetup)},
        {"a third packet after the setup header",
         relaySecondPage(plain, commentPacket("v", {}), nullptr, Bytes(20, 7))},
        {"new comment packet too large for one page", full},
        {"first page beyond 64 KiB", junk},
        {"not an Ogg file", audio(5000)},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        OggScene s(row.file);
        setTitle(s.record.get(), "A longer title than before, by far");
        EXPECT_EQ(s.write(), 0);
        // Still marked as dirty, so the change isn't taken for saved.
        EXPECT_EQ(s.record->tagDirty, 1);
        EXPECT_EQ(s.file(), row.file);
        EXPECT_EQ(s.fs.files.size(), 1u);
    }
    OggScene off(plain);
    setTitle(off.record.get(), "x");
    // Other tests write this same file without trouble, so only the setting can be the reason for
    // the refusal here.
    settings().PreferNativeOGGtags = 0;
    EXPECT_EQ(off.write(), 0);
    settings().PreferNativeOGGtags = 1;
    EXPECT_EQ(off.record->tagDirty, 1);
    EXPECT_EQ(off.file(), plain);
}

// A write made to fail at every write call and at every byte in turn, for a comment page
// that grows and one that shrinks: either the old file (still dirty) or the complete new one.
TEST(OggComments, AWriteNeverLeavesAMix) {
    Bytes original = fixtureBytes("ogg", "mutagen.ogg");
    struct Row {
        const char* what;
        const char* title;
        std::string album;
    } rows[] = {{"grown", "A much longer title than mutagen's padding", std::string(2000, 'b')},
                {"shrunk", "T", "B"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each run starts again from the original bytes and breaks at most one thing; -1 means
        // that this kind of failure doesn't happen. It hands back the result and a copy of the
        // file system with its counters, as the scene ends with the call.
        auto run = [&](long failAtWrite, long failAtByte, bool failReplace, Bytes* result) {
            OggScene s(original);
            s.fs.failAtWrite = failAtWrite;
            s.fs.failAtByte = failAtByte;
            s.fs.failReplace = failReplace;
            setTitle(s.record.get(), row.title);
            setAlbum(s.record.get(), row.album.c_str());
            setArtist(s.record.get(), "A");
            int ok = s.write();
            EXPECT_EQ(ok, s.record->tagDirty == 0 ? 1 : 0);
            EXPECT_EQ(s.fs.files.size(), 1u) << "no file left beside it";
            *result = s.file();
            return std::make_pair(ok, s.fs);
        };
        Bytes good;
        // The run without a failure gives both the complete new file to compare with and the
        // number of write calls and bytes that the loops below go through.
        auto [ok, clean] = run(-1, -1, false, &good);
        ASSERT_EQ(ok, 1);
        EXPECT_EQ(good.size() > original.size(), std::string(row.what) == "grown");
        checkedPages(good);
        // Goes one past the last call on purpose: with 4 writes, 0 to 3 must fail and leave the
        // original, while 4 is never reached and must succeed.
        for (long k = 0; k <= clean.writes; ++k) {
            Bytes got;
            int r = run(k, -1, false, &got).first;
            EXPECT_EQ(got, r ? good : original) << "write " << k;
            EXPECT_EQ(r, k >= clean.writes ? 1 : 0) << "write " << k;
        }
        // Moves on by 97 bytes a time, so a write of 5000 bytes is broken off at 52 places, from 0
        // to 4947. Only a limit equal to the full count lets the write succeed.
        for (long k = 0; k <= clean.bytesWritten; k += 97) {
            Bytes got;
            int r = run(-1, k, false, &got).first;
            EXPECT_EQ(got, r ? good : original) << "byte " << k;
            EXPECT_EQ(r, k >= clean.bytesWritten ? 1 : 0) << "byte " << k;
        }
        Bytes got;
        // Here all the bytes are written and only the final swap fails, so the old file must still
        // be in place.
        EXPECT_EQ(run(-1, -1, true, &got).first, 0);
        EXPECT_EQ(got, original);
    }
}

}  // namespace
}  // namespace quorbel::test
