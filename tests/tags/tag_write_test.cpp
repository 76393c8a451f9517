// Writing tags: the sizes the ID3v2 tag takes, the frames it carries over, the files it
// refuses, and what a write that fails at any point leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "fake_files.h"
#include "tag_test_util.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/memory_file.h"
#include "tags/tag_dispatch.h"
#include "base/text_codepage.h"

namespace quorbel::test {
namespace {

using Frames = std::vector<std::pair<std::string, Bytes>>;

// Runs writeTrackTags on MP3 files held in memory and checks the resulting bytes, the return value
// and the record's tagDirty flag. A Scene joins an old tag, patterned audio and an ID3v1 tag into
// one file; a test sets record fields, writes, then takes the new tag apart with framesOf or reads
// it back through the normal readers. Most tests leave the record unread, so a field they do not
// set stays empty and its old frame has to be carried over. The record code page and the settings
// are global, so a test that changes them has to put them back.
uint32_t tagSizeOf(const Bytes& file) {
    // The size field leaves out the ten header bytes: a tag that takes 1024 bytes in the file
    // stores 1014.
    return readSynchsafe(file.data() + 6) + 10;
}

// The frames of a v2.4 tag, as (identifier, body).
Frames framesOf(const Bytes& file) {
    Frames out;
    // A write must give v2.4 even when the old tag was v2.3. The explicit length 5 keeps the zero
    // revision byte in the string, which would otherwise end before it.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 5), std::string("ID3\x04\x00", 5));
    size_t end = tagSizeOf(file), pos = 10;
    // A zero where an identifier should start is padding and ends the list, as does a rest too
    // short for a ten-byte frame header. Sizes are used unchecked, so the tag passed in must be
    // well formed.
    while (pos + 10 <= end && file[pos] != 0) {
        uint32_t size = readSynchsafe(file.data() + pos + 4);
        out.emplace_back(std::string(file.begin() + pos, file.begin() + pos + 4),
                         Bytes(file.begin() + pos + 10, file.begin() + pos + 10 + size));
        pos += 10 + size;
    }
    return out;
}

Bytes v1Of(const char* title) {
    Bytes v1(128, ' ');
    std::copy_n("TAG", 3, v1.begin());
    std::copy_n(title, std::strlen(title), v1.begin() + 3);
    v1[127] = 255;
    return v1;
}

// A fake file system holding one MP3 file and a dirty record for it.
struct Scene {
    FakeFiles fs;
    TrackPtr record = newTrack("song.mp3");
    // The record knows only its path here: nothing is read from the file, so the old tag's texts
    // are not in it.
    Scene(const Bytes& oldTag, size_t audioBytes = 4000) {
        fs.files[record->path].bytes = oldTag + audio(audioBytes) + v1Of("Old v1");
        record->tagDirty = 1;
    }
    // Looked up by the record's present path on each call, so it still finds the file after a test
    // has swapped the record for one with another path.
    Bytes& file() { return fs.files[record->path].bytes; }
    int write() { return writeTrackTags(record.get(), fs); }
};

// The new size is a multiple of 1024 with at least one byte of padding, unless the old tag has
// room. A title of n characters takes 10 + 1 + n bytes plus the tag header: 1002 gives 1023 and
// fits 1024, while 1003 gives exactly 1024 and moves on to 2048. In the last row 1100 characters
// need 1121 bytes, more than the old tag has, and end at 2048 too.
TEST(TagWrite, TagSizes) {
    struct Row {
        const char* what;
        Bytes oldTag;
        size_t titleLength;
        uint32_t tagSize;
    } rows[] = {
        {"one character in a file without a tag", {}, 1, 1024},
        {"1014 bytes of frames", {}, 1003, 2048},
        {"1013 bytes of frames", {}, 1002, 1024},
        {"a 4096-byte old tag is kept", tag(4, textFrame(4, "TIT2", "old"), 4096 - 10 - 14), 1, 4096},
        {"a full 1024-byte old tag grows", tag(3, textFrame(3, "TIT2", std::string(1000, 'o')), 4), 1100,
         2048},
    };
    for (const Row& row : rows) {
        Scene s(row.oldTag);
        size_t oldTagSize = row.oldTag.size();
        Bytes before = s.file();
        // The last 128 bytes are left out because the write replaces the ID3v1 tag as well.
        Bytes audioPart(before.begin() + static_cast<ptrdiff_t>(oldTagSize), before.end() - 128);
        setTitle(s.record.get(), std::string(row.titleLength, 't').c_str());
        ASSERT_EQ(s.write(), 1) << row.what;
        EXPECT_EQ(s.record->tagDirty, 0);
        const Bytes& after = s.file();
        EXPECT_EQ(tagSizeOf(after), row.tagSize) << row.what;
        EXPECT_EQ(after.size(), before.size() - oldTagSize + row.tagSize) << row.what;
        EXPECT_TRUE(std::equal(audioPart.begin(), audioPart.end(), after.begin() + row.tagSize)) << row.what;
        Frames frames = framesOf(after);
        ASSERT_EQ(frames.size(), 1u) << row.what;
        EXPECT_EQ(frames[0].first, "TIT2");
        EXPECT_EQ(frames[0].second.size(), row.titleLength + 1);
        // Tag header, frame header, encoding byte and title; from there to the end of the tag
        // there must be zeros only, or a reader could take leftovers of the old tag for frames.
        size_t used = 10 + 10 + row.titleLength + 1;
        EXPECT_TRUE(std::all_of(after.begin() + static_cast<ptrdiff_t>(used), after.begin() + row.tagSize,
                                [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(s.fs.files.size(), 1u) << "no file left beside it";
    }
}

TEST(TagWrite, WritesEveryFieldAndReadsItBack) {
    Scene s({});
    TrackRecord* r = s.record.get();
    setTitle(r, "Title");
    setArtist(r, "Artist");
    setAlbum(r, "Album");
    setYear(r, "2004");
    setComment(r, "Encoded by");
    setTrackNumber(r, 7);
    r->genre = 13;
    setTrackLength(r, 245);
    ASSERT_EQ(s.write(), 1);
    Frames frames = framesOf(s.file());
    std::vector<std::string> ids;
    for (auto& f : frames) ids.push_back(f.first);
    // The order is part of the check. With no old comment frame to go back to, the comment lands
    // in TENC, and the year goes out as TYER although the tag is v2.4.
    EXPECT_EQ(ids,
              (std::vector<std::string>{"TIT2", "TPE1", "TALB", "TYER", "TENC", "TCON", "TRCK", "TLEN"}));
    EXPECT_EQ(frames[5].second, Bytes{0} + bytesOf("Pop"));
    // The record holds seconds and TLEN milliseconds, so 245 becomes 245000.
    EXPECT_EQ(frames[7].second, Bytes{0} + bytesOf("245000"));
    MemoryTagFile f(s.file());
    auto back = newTrack();
    ASSERT_EQ(readId3v2(f, back.get()), 1);
    EXPECT_STREQ(back->title, "Title");
    EXPECT_STREQ(back->year, "2004");
    EXPECT_STREQ(back->comment, "Encoded by");
    EXPECT_EQ(back->trackNumber, 7);
    EXPECT_EQ(back->genre, 13);
    EXPECT_EQ(back->trackLength, 245u);
    // The same write must also have replaced the "Old v1" tag at the end of the file, track number
    // included.
    auto v1 = newTrack();
    ASSERT_EQ(readId3v1(f, v1.get()), 1);
    EXPECT_STREQ(v1->title, "Title");
    EXPECT_EQ(v1->trackNumber, 7);
}

// Only the title is set, so it comes first as a new frame and the old TIT2 disappears; the rest
// follow in their old order, TPE1 and the year among them because the record has no text for
// those.
TEST(TagWrite, CarriesEveryOtherFrame) {
    Bytes picture = Bytes{0} + bytesOf("image/jpeg") + Bytes{0, 3, 0} + audio(3000);
    Bytes comment = Bytes{0} + bytesOf("eng") + Bytes{0} + bytesOf("kept");
    Bytes gain = Bytes{0} + bytesOf("REPLAYGAIN_TRACK_GAIN") + Bytes{0} + bytesOf("-6.5 dB");
    // UTF-16 with a byte order mark. Carried frames are copied and not re-encoded, so these bytes
    // must come back as they are.
    Bytes wideTitle = Bytes{1, 0xFF, 0xFE, 'W', 0};
    // From v2.3 the frame headers have to be rebuilt, since sizes turn from plain integers into
    // synchsafe ones. The picture body is 1 + 10 + 3 + 3000 = 3014 bytes, well above 127, where
    // the two forms differ, so a size copied as is would break the frame list.
    for (int v : {3, 4}) {
        Bytes old = tag(v,
                        frame(v, "APIC", picture) + textFrame(v, "TIT2", "Old title") +
                            frame(v, "COMM", comment, {0xC0, 0}) + frame(v, "TXXX", gain) +
                            frame(v, "TPE1", wideTitle) + textFrame(v, v == 3 ? "TYER" : "TDRC", "1990"),
                        50);
        Scene s(old);
        setTitle(s.record.get(), "New title");
        ASSERT_EQ(s.write(), 1) << v;
        Frames frames = framesOf(s.file());
        Frames expected = {{"TIT2", Bytes{0} + bytesOf("New title")},
                           {"APIC", picture},
                           {"COMM", comment},
                           {"TXXX", gain},
                           {"TPE1", wideTitle},
                           {v == 3 ? "TYER" : "TDRC", Bytes{0} + bytesOf("1990")}};
        EXPECT_EQ(frames, expected) << v;
        // Status flags of v2.3 (tag and file alter preservation) sit one bit lower in v2.4.
        size_t comm = 10 + 10 + 10 + 10 + picture.size();
        // comm is where the COMM frame starts: the tag header, the title frame of 10 + 10 bytes,
        // then the APIC header and body. Its first flag byte is at offset 8, and 0xC0 moved down
        // one bit is 0x60; a v2.4 frame keeps its flags unchanged.
        EXPECT_EQ(s.file()[comm + 8], v == 3 ? 0x60 : 0xC0) << v;
    }
}

// The comment goes back to the frame it was read from: TENC when that has a text, else the
// first comment frame with an empty description, keeping its language; a file without
// either gets TENC, which this program has always written.
TEST(TagWrite, TheCommentGoesBackWhereItWasRead) {
    // A comment body is the encoding byte, three letters of language, the description, a zero,
    // then the text. With an empty description the zero follows the language directly, which is
    // what commBody builds.
    auto comm = [](int v, const std::string& lang, const std::string& desc, const std::string& text) {
        return frame(v, "COMM", Bytes{0} + bytesOf(lang) + bytesOf(desc) + Bytes{0} + bytesOf(text));
    };
    auto commBody = [](const std::string& lang, const std::string& text) {
        return Bytes{0} + bytesOf(lang) + Bytes{0} + bytesOf(text);
    };
    Bytes described = Bytes{0} + bytesOf("engnote") + Bytes{0} + bytesOf("described");
    // In each expected list the edited comment stands first, whatever its old place, and the
    // untouched frames follow in order. An empty TENC does not count as the place the comment was
    // read from, so it is carried as it is while the COMM frame takes the edit.
    struct Row {
        const char* what;
        Bytes oldTag;
        Frames expected;
    } rows[] = {
        {"a comment frame in German, after a described one",
         tag(3, comm(3, "eng", "note", "described") + comm(3, "deu", "", "Alt") + textFrame(3, "TIT2", "T"), 20),
         {{"COMM", commBody("deu", "Edited")}, {"COMM", described}, {"TIT2", Bytes{0} + bytesOf("T")}}},
        {"v2.4, the second of two with an empty description stays",
         tag(4, comm(4, "XXX", "", "First") + comm(4, "eng", "", "Second"), 20),
         {{"COMM", commBody("XXX", "Edited")}, {"COMM", commBody("eng", "Second")}}},
        {"an empty TENC stays empty",
         tag(4, textFrame(4, "TENC", "") + comm(4, "fra", "", "Ancien"), 20),
         {{"COMM", commBody("fra", "Edited")}, {"TENC", Bytes{0}}}},
        {"TENC with a text wins; the comment frame is kept as it was",
         tag(4, comm(4, "eng", "", "Other") + textFrame(4, "TENC", "Enc"), 20),
         {{"TENC", Bytes{0} + bytesOf("Edited")}, {"COMM", commBody("eng", "Other")}}},
        {"no comment at all", tag(4, textFrame(4, "TIT2", "T"), 20),
         {{"TENC", Bytes{0} + bytesOf("Edited")}, {"TIT2", Bytes{0} + bytesOf("T")}}},
        {"no tag", {}, {{"TENC", Bytes{0} + bytesOf("Edited")}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scene s(row.oldTag);
        // Not read from the file before the write, so the writer has to find the comment's place
        // from the old tag alone.
        TrackPtr fresh = newTrack("song.mp3");
        setComment(fresh.get(), "Edited");
        ASSERT_EQ(writeTrackTags(fresh.get(), s.fs), 1);
        EXPECT_EQ(framesOf(s.file()), row.expected);
        TrackPtr back = newTrack("song.mp3");
        readTrackTags(back.get(), s.fs);
        EXPECT_STREQ(back->comment, "Edited");
    }
}

class TagWriteText : public ::testing::Test {
  protected:
    // The code page is global. These tests need one that lacks Japanese but has characters beyond
    // Latin-1, and TearDown also runs after a failed assertion, so later tests do not inherit it.
    void SetUp() override { setRecordCodePage(&kWindows1252); }
    void TearDown() override { setRecordCodePage(nullptr); }
};

// A UTF-16 title in Japanese that Windows-1252 cannot hold, and an edited artist: the title
// frame goes back byte for byte, and so does the old ID3v1 title field.
TEST_F(TagWriteText, TextTheRecordCannotHoldIsKept) {
    // Encoding 1, the little-endian byte order mark FF FE, then U+65E5 and U+672C with the low
    // byte first.
    Bytes japanese = {1, 0xFF, 0xFE, 0xE5, 0x65, 0x2C, 0x67};  // 日本
    Bytes v1 = v1Of("Nihon (v1)");
    for (int v : {3, 4}) {
        FakeFiles fs;
        auto r = newTrack("song.mp3");
        fs.files[r->path].bytes = tag(v,
                                      frame(v, "TIT2", japanese) + textFrame(v, "TPE1", "Old artist") +
                                          frame(v, "TRCK", Bytes{0, '3', '/', '9'}),
                                      40) +
                                  audio(3000) + v1;
        readTrackTags(r.get(), fs);
        ASSERT_STREQ(r->title, "??") << v;
        EXPECT_STREQ(r->trackText, "3/9");
        setArtist(r.get(), "\xc4rzte");  // Ärzte
        ASSERT_EQ(writeTrackTags(r.get(), fs), 1) << v;
        const Bytes& file = fs.files[r->path].bytes;
        Frames frames = framesOf(file);
        // Frames written from the record come first. TIT2 follows as a carried frame, which is why
        // it has moved behind TPE1 and TRCK and still has its UTF-16 bytes.
        Frames expected = {{"TPE1", Bytes{0, 0xC4, 'r', 'z', 't', 'e'}},
                           {"TRCK", Bytes{0} + bytesOf("3/9")},
                           {"TIT2", japanese}};
        EXPECT_EQ(frames, expected) << v;
        // The ID3v1 title cannot hold the text either: it keeps what the file had there.
        EXPECT_TRUE(std::equal(v1.begin() + 3, v1.begin() + 33, file.end() - 125)) << v;
        auto back = newTrack("song.mp3");
        readTrackTags(back.get(), fs);
        EXPECT_STREQ(back->title, "??");
        // The kept text is UTF-8, so the two UTF-16 units come back as three bytes each.
        EXPECT_STREQ(keptText(back.get(), kTextTitle), "\xe6\x97\xa5\xe6\x9c\xac");
        EXPECT_STREQ(back->artist, "\xc4rzte");
        // Once edited, the title is the user's.
        setTitle(back.get(), "Nihon");
        ASSERT_EQ(writeTrackTags(back.get(), fs), 1);
        // The edited title is now written from the record, so it leads the list and is plain
        // Latin-1. Nothing may stay kept, or a later write could bring the Japanese title back
        // over the user's.
        EXPECT_EQ(framesOf(fs.files[r->path].bytes)[0],
                  (std::pair<std::string, Bytes>{"TIT2", Bytes{0} + bytesOf("Nihon")}));
        EXPECT_EQ(keptText(back.get(), kTextTitle), nullptr);
    }
}

// Texts beyond ISO-8859-1 go out as UTF-8, so that other programs read the user's text.
TEST_F(TagWriteText, TextsBeyondLatin1AreWrittenAsUtf8) {
    Scene s({});
    setTitle(s.record.get(), "5 \x80 \x93quoted\x94");  // 5 € “quoted”
    setAlbum(s.record.get(), "Caf\xe9");
    ASSERT_EQ(s.write(), 1);
    Frames frames = framesOf(s.file());
    ASSERT_EQ(frames.size(), 2u);
    // Windows-1252 bytes 80, 93 and 94 are U+20AC, U+201C and U+201D. None of them is in
    // ISO-8859-1, so the frame takes encoding 3 and three UTF-8 bytes for each.
    EXPECT_EQ(frames[0].second, Bytes{3} + bytesOf("5 \xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d"));
    // The same byte E9 is é in both Windows-1252 and ISO-8859-1, so encoding 0 is enough. The
    // choice is made per frame, not for the whole tag.
    EXPECT_EQ(frames[1].second, (Bytes{0, 'C', 'a', 'f', 0xE9}));
    MemoryTagFile f(s.file());
    auto back = newTrack();
    ASSERT_EQ(readId3v2(f, back.get()), 1);
    EXPECT_STREQ(back->title, s.record->title);
    EXPECT_STREQ(back->album, "Caf\xe9");
}

// The same under the manifest, the record in UTF-8: ISO-8859-1 frames when every character
// fits, else UTF-8; ID3v1 one Latin-1 byte a character; nothing kept, nothing lost.
TEST(TagWriteUtf8, EachFrameInTheNarrowestEncodingThatHoldsIt) {
    setRecordCodePage(&kUtf8CodePage);
    Scene s({});
    struct Row {
        void (*set)(TrackRecord*, const char*);
        const char* text;
        uint8_t encoding;
        std::string body, v1;  // v1: the ID3v1 field's bytes up to its first zero
    } rows[] = {
        {setTitle, "\xe6\x97\xa5\xe6\x9c\xac\xe3\x81\xae\xe6\xad\x8c", 3, "\xe6\x97\xa5\xe6\x9c\xac\xe3\x81\xae\xe6\xad\x8c",
         "????"},
        {setArtist, "Bj\xc3\xb6rk", 0, "Bj\xf6rk", "Bj\xf6rk"},
        {setAlbum, "\xd0\xa4\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbc \xf0\x9f\x8e\xb5", 3,
         "\xd0\xa4\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbc \xf0\x9f\x8e\xb5", "????? ?"},
    };
    for (const Row& row : rows) row.set(s.record.get(), row.text);
    ASSERT_EQ(s.write(), 1);
    Frames frames = framesOf(s.file());
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(frames[i].second, Bytes{rows[i].encoding} + bytesOf(rows[i].body)) << i;
    const Bytes& file = s.file();
    ASSERT_GE(file.size(), 128u);
    const char* v1 = reinterpret_cast<const char*>(file.data() + file.size() - 128);
    // The fields are 30 bytes each, at offsets 3, 33 and 63 of the tag. A full field has no
    // closing zero, so strnlen stops at 30 and does not run into the next one.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(std::string(v1 + 3 + 30 * i, strnlen(v1 + 3 + 30 * i, 30)), rows[i].v1) << i;
    auto back = newTrack();
    MemoryTagFile f(file);
    ASSERT_EQ(readId3v2(f, back.get()), 1);
    EXPECT_STREQ(back->title, rows[0].text);
    EXPECT_STREQ(back->artist, rows[1].text);
    EXPECT_STREQ(back->album, rows[2].text);
    // A UTF-8 record holds every text in full, so no field needs a kept copy beside it.
    for (int field = 0; field < kTextFieldCount; ++field) EXPECT_EQ(keptText(back.get(), field), nullptr);
    setRecordCodePage(nullptr);
}

// A kept text whose frame the old tag does not have (it came from elsewhere) is written
// from the kept UTF-8 itself.
TEST_F(TagWriteText, AKeptTextWithoutItsFrameIsWrittenAsUtf8) {
    Scene s(tag(4, textFrame(4, "TALB", "Album"), 20));
    const std::u16string wide = u"\u65e5";
    // U+65E5 is not in Windows-1252, so the record can hold it only as kept text. The old tag has
    // just TALB, which leaves no TIT2 frame to copy.
    setFileText(s.record.get(), kTextTitle, wide.data(), wide.size());
    ASSERT_EQ(s.write(), 1);
    Frames frames = framesOf(s.file());
    ASSERT_EQ(frames.size(), 2u);
    // Encoding 3 and the UTF-8 bytes of U+65E5. The frame comes after the carried TALB, not in
    // front like a text written from the record.
    EXPECT_EQ(frames[1], (std::pair<std::string, Bytes>{"TIT2", Bytes{3, 0xE6, 0x97, 0xA5}}));
}

// TDRC and TYER both hold the year. Carrying the old TDRC beside a new TYER would leave two
// different years in one tag, so setting the year has to drop it.
TEST(TagWrite, WritingTheYearReplacesTdrc) {
    Scene s(tag(4, textFrame(4, "TDRC", "1990-05-01") + textFrame(4, "TIT2", "x")));
    setYear(s.record.get(), "2004");
    ASSERT_EQ(s.write(), 1);
    Frames frames = framesOf(s.file());
    ASSERT_EQ(frames.size(), 2u);  // TYER written; TDRC dropped; old TIT2 carried (no title in the record)
    EXPECT_EQ(frames[0].first, "TYER");
    EXPECT_EQ(frames[1].first, "TIT2");
}

// A refusal must have no effect at all: the write returns 0, the record stays dirty so the edit is
// not lost, the bytes are the same and no second file appears. The rows cover tags that cannot be
// carried over frame by frame, a size field of 900000 in a file of a few thousand bytes, a file
// that is read-only and one that is not an MP3.
TEST(TagWrite, RefusedFilesStayUntouched) {
    Bytes title3 = textFrame(3, "TIT2", "x");
    struct Row {
        const char* what;
        Bytes oldTag;
        bool readOnly;
        const char* path;
    } rows[] = {
        {"version 2 tag",
         Bytes{'I', 'D', '3', 2, 0, 0} + synchsafe(30) + Bytes{'T', 'T', '2', 0, 0, 3, 0, 'a', 'b'} +
             Bytes(21, 0),
         false, "a.mp3"},
        {"whole-tag unsynchronisation", tag(3, title3, 10, 0x80), false, "a.mp3"},
        {"compressed v2.3 frame", tag(3, frame(3, "PRIV", Bytes(8, 1), {0, 0x80}), 10), false, "a.mp3"},
        // Plain sizes: a 299-byte picture whose size reads as 171 synchsafe, landing on its
        // zeros, which must not pass for padding (the title after them would be lost).
        {"v2.4 frame sizes as plain integers",
         tag(4,
             bytesOf("APIC") + bigEndian(299) + Bytes{0, 0} + Bytes(299, 0) + bytesOf("TIT2") + bigEndian(2) +
                 Bytes{0, 0, 0, 'x'},
             10),
         false, "a.mp3"},
        {"garbage in the frame list", tag(4, textFrame(4, "TIT2", "x") + bytesOf("ab\x01\x02zzzzzzzz"), 10),
         false, "a.mp3"},
        {"size claims more than the file", Bytes{'I', 'D', '3', 4, 0, 0} + synchsafe(900000) + title3, false,
         "a.mp3"},
        {"read-only file", tag(4, title3), true, "a.mp3"},
        {"not an mp3", {}, false, "a.wav"},
    };
    for (const Row& row : rows) {
        Scene s(row.oldTag);
        // Rows with a.mp3 keep the Scene's own song.mp3; another path moves the file. The bytes
        // are copied out before the clear, because file() refers into the map, and the new record
        // needs its own dirty flag.
        if (std::string(row.path) != "a.mp3") {
            Bytes bytes = s.file();
            s.fs.files.clear();
            s.record = newTrack(row.path);
            s.record->tagDirty = 1;
            s.fs.files[s.record->path].bytes = bytes;
        }
        s.fs.files[s.record->path].readOnly = row.readOnly;
        Bytes before = s.file();
        setTitle(s.record.get(), "New");
        // Apart from the read-only row the file itself is writable, so the refusal there has to
        // come from the contents or the file type and not from the access check.
        EXPECT_EQ(checkFileAccess(s.record.get(), s.fs), row.readOnly ? kAccessRead : kAccessReadWrite)
            << row.what;
        EXPECT_EQ(s.write(), 0) << row.what;
        EXPECT_EQ(s.record->tagDirty, 1) << row.what;
        EXPECT_EQ(s.file(), before) << row.what;
        EXPECT_EQ(s.fs.files.size(), 1u) << row.what;
    }
}

TEST(TagWrite, WithoutId3v2SupportOnlyId3v1IsWritten) {
    Bytes old = tag(4, textFrame(4, "TIT2", "kept"), 100);
    Scene s(old);
    settings().SuportID3v2 = 0;
    setTitle(s.record.get(), "v1 only");
    // The result is held back until the setting is restored: an ASSERT that failed before that
    // would leave the function with ID3v2 support still off for later tests.
    int ok = s.write();
    settings().SuportID3v2 = 1;
    ASSERT_EQ(ok, 1);
    // The ID3v2 tag keeps its old title although the record has a new one; only the last 128 bytes
    // may differ.
    EXPECT_TRUE(std::equal(old.begin(), old.end(), s.file().begin()));
    auto back = newTrack();
    parseId3v1(s.file().data() + s.file().size() - 128, back.get());
    EXPECT_STREQ(back->title, "v1 only");
}

// A growing write, made to fail at every write call and at every byte in turn: the file is
// either the old one (tagDirty still 1) or the complete new one (tagDirty 0), never a mix.
TEST(TagWrite, AGrowingWriteNeverLeavesAMix) {
    // The old tag is 10 + 910 + 14 + 4 = 938 bytes. The new title frame takes 311, the album 16
    // and the carried picture 910, which with the header makes 1247, so the tag has to grow and
    // the audio has to move.
    Bytes oldTag = tag(3, frame(3, "APIC", audio(900)) + textFrame(3, "TIT2", "old"), 4);
    // One complete write on a new Scene, with -1 for no failure at that point. The file system is
    // returned by value so that its counters outlive the Scene, and the return value must agree
    // with tagDirty in each run.
    auto run = [&](long failAtWrite, long failAtByte, bool failReplace, Bytes* result) {
        Scene s(oldTag, 20000);
        s.fs.failAtWrite = failAtWrite;
        s.fs.failAtByte = failAtByte;
        s.fs.failReplace = failReplace;
        setTitle(s.record.get(), std::string(300, 'n').c_str());
        setAlbum(s.record.get(), "Album");
        int ok = s.write();
        EXPECT_EQ(ok, s.record->tagDirty == 0 ? 1 : 0);
        EXPECT_EQ(s.fs.files.size(), 1u) << "no file left beside it";
        *result = s.file();
        return std::make_pair(ok, s.fs);
    };
    Bytes good, original = Scene(oldTag, 20000).file();
    // The undisturbed run gives both the complete new file and the number of writes and bytes,
    // which set the range of the two loops below.
    auto [ok, clean] = run(-1, -1, false, &good);
    ASSERT_EQ(ok, 1);
    ASSERT_GT(good.size(), original.size());
    ASSERT_GT(clean.writes, 2);
    // The count starts at 0, so k equal to clean.writes lies one past the last call: nothing fails
    // there and the write must succeed. Each smaller k must return 0 and leave the original.
    for (long k = 0; k <= clean.writes; ++k) {
        Bytes got;
        int r = run(k, -1, false, &got).first;
        EXPECT_EQ(got, r ? good : original) << "write " << k;
        EXPECT_EQ(r, k >= clean.writes ? 1 : 0) << "write " << k;
    }
    for (long k = 0; k <= clean.bytesWritten; ++k) {
        Bytes got;
        int r = run(-1, k, false, &got).first;
        // Compared by hand with a break, so that the first mixed file ends the loop and its
        // contents are not printed for one byte position after another.
        if (got != (r ? good : original)) {
            ADD_FAILURE() << "byte " << k;
            break;
        }
        EXPECT_EQ(r, k >= clean.bytesWritten ? 1 : 0) << "byte " << k;
    }
    Bytes got;
    // Here every byte is written and only the final replacement fails; the old file must still be
    // in place and the new one gone.
    EXPECT_EQ(run(-1, -1, true, &got).first, 0);
    EXPECT_EQ(got, original);
}

// A write that fits the old tag goes in place; failing there may leave the tags mixed, but
// never touches the audio, and the record stays dirty.
TEST(TagWrite, AnInPlaceWriteKeepsTheAudio) {
    // This tag is 10 + 14 + 2000 = 2024 bytes, ample for a title frame of 19, so nothing has to
    // move.
    Bytes oldTag = tag(4, textFrame(4, "TIT2", "old"), 2000);
    Bytes audioPart = audio(5000);
    for (long k = 0; k < 3; ++k) {
        Scene s(oldTag, 5000);
        s.fs.failAtWrite = k;
        setTitle(s.record.get(), "in place");
        int ok = s.write();
        // Failing at write 0 or 1 spoils the result and failing at 2 does not, so an in-place
        // write makes exactly two write calls.
        EXPECT_EQ(ok, k >= 2 ? 1 : 0) << k;
        EXPECT_EQ(s.record->tagDirty, ok ? 0 : 1);
        // Even a failed write must not change the length: 2024 bytes of tag, 5000 of audio and 128
        // of ID3v1.
        EXPECT_EQ(s.file().size(), oldTag.size() + 5000 + 128);
        EXPECT_TRUE(std::equal(audioPart.begin(), audioPart.end(),
                               s.file().begin() + static_cast<ptrdiff_t>(oldTag.size())));
        EXPECT_EQ(s.fs.temps, 0) << "nothing moved, nothing copied";
    }
}

}  // namespace
}  // namespace quorbel::test
