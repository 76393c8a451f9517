// The track record: construction, length texts, track-number setters, columns, and the
// row refresh the setters do through the installed view.
#include "tags/track_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/text_codepage.h"
#include "tag_test_util.h"
#include "tags/tag_dispatch.h"

namespace quorbel::test {
namespace {

// A new record's path comes out absolute and its fileName is the part after the last separator,
// while a URL passes through untouched.
TEST(TrackRecord, RelativePathIsMadeAbsoluteAndUrlsKeptAsGiven) {
    std::string cwd = std::filesystem::current_path().string();
    auto song = newTrack("song.mp3");
    std::string path = song->path;
    EXPECT_EQ(path.substr(0, cwd.size()), cwd);
    // Stops the test before the reads below run out of range: the name takes 8 characters, so a
    // path longer than the directory plus 8 leaves at least one for the separator at size() - 9.
    ASSERT_GT(path.size(), cwd.size() + 8);
    EXPECT_EQ(path.substr(path.size() - 8), "song.mp3");
    EXPECT_TRUE(path[path.size() - 9] == '/' || path[path.size() - 9] == '\\');
    EXPECT_STREQ(song->fileName, "song.mp3");
    // Until tags are read or the track is listed, number, genre, row and stack offset hold their
    // "none" values, not 0, which would be a real genre or row.
    EXPECT_EQ(song->trackNumber, kNoTrackNumber);
    EXPECT_EQ(song->genre, kNoGenre);
    EXPECT_EQ(song->row, -1);
    EXPECT_EQ(song->stackOffset, kNotInOrder);

    // The scheme counts in either case, and "ftp:" even without slashes after it.
    const char* urls[] = {"http://radio.example/live/stream.mp3", "HTTPS://x.example/a", "ftp:host/b.ogg"};
    for (const char* url : urls) {
        auto r = newTrack(url);
        EXPECT_STREQ(r->path, url);
        EXPECT_STREQ(r->fileName, std::strrchr(url, '/') + 1);
    }
}

TEST(TrackRecord, LengthText) {
    // Hours appear only from 3600 s and grow past two digits. The largest value, 4294967295 s, is
    // 1193046 hours with 1695 s left, hence 28:15, so nothing may overflow on the way.
    struct Row {
        uint32_t seconds;
        const char* text;
    } rows[] = {{0, "00:00"},       {59, "00:59"},         {3599, "59:59"},
                {3600, "01:00:00"}, {360000, "100:00:00"}, {0xFFFFFFFFu, "1193046:28:15"}};
    auto r = newTrack();
    for (const Row& row : rows) {
        setTrackLength(r.get(), row.seconds);
        EXPECT_EQ(r->trackLength, row.seconds);
        EXPECT_STREQ(columnLength(r.get()), row.text);
    }
}

TEST(TrackRecord, TrackNumberSetters) {
    // The number is the low byte of the leading digits: 300 - 256 = 44. The last row takes it from
    // the whole input (1234567890123456789 ends in hex 8115, so 0x15) although the text is cut to
    // 15 characters. Empty input means no number, but text without digits gives 0.
    struct Row {
        const char* input;
        uint8_t number;
        const char* text;
    } rows[] = {{"", 255, ""}, {"07", 7, "07"},    {"3/12", 3, "3/12"},
                {"x", 0, "x"}, {"300", 44, "300"}, {"1234567890123456789", 0x15, "123456789012345"}};
    auto r = newTrack();
    for (const Row& row : rows) {
        setTrackText(r.get(), row.input);
        EXPECT_EQ(r->trackNumber, row.number) << row.input;
        EXPECT_STREQ(r->trackText, row.text);
        EXPECT_EQ(r->tagDirty, 1);
    }
    setTrackNumber(r.get(), 12);
    EXPECT_STREQ(r->trackText, "12");
    // 255 is kNoTrackNumber, so the text goes back to null, unlike an empty text, which is kept as
    // "".
    setTrackNumber(r.get(), 255);
    EXPECT_EQ(r->trackText, nullptr);
    EXPECT_EQ(r->trackNumber, 255);
}

// In UTF-8 a track text keeps 15 characters, never half of one, and a reader's longer text
// is kept whole for the write.
TEST(TrackRecord, TrackTextsCountCharacters) {
    setRecordCodePage(&kUtf8CodePage);
    // Five ASCII characters and eleven of three bytes make 16 characters in 38 bytes. Keeping 15
    // leaves 5 + 10 * 3 = 35 bytes; a cut at 15 bytes would split the fourth wide character.
    std::string sixteen = "3/12 ";
    for (int i = 0; i < 11; ++i) sixteen += "\xe6\x97\xa5";
    auto r = newTrack();
    setTrackText(r.get(), sixteen.c_str());
    EXPECT_EQ(std::string(r->trackText), sixteen.substr(0, 5 + 10 * 3));
    EXPECT_EQ(r->trackNumber, 3);
    std::u16string wide;
    utf8ToUtf16(sixteen.data(), sixteen.size(), wide);
    setFileText(r.get(), kTextTrack, wide.data(), wide.size());
    EXPECT_EQ(std::string(r->trackText), sixteen.substr(0, 5 + 10 * 3));
    EXPECT_EQ(text(keptText(r.get(), kTextTrack)), sixteen);
    // The code page is shared by all records, so it is put back for the tests that follow.
    setRecordCodePage(nullptr);
}

TEST(TrackRecord, Columns) {
    auto r = newTrack("C:\\Music\\a.mp3");
    setTitle(r.get(), "T");
    setArtist(r.get(), "A");
    setAlbum(r.get(), "B");
    setYear(r.get(), "1999");
    setComment(r.get(), "C");
    setTrackNumber(r.get(), 4);
    setTrackLength(r.get(), 61);
    r->genre = 148;
    // In column order, the first column being empty text, not null. Genre 148 is the table's
    // closing "Unknown", while 255 below gives null.
    const char* expected[kTrackColumns] = {"",  "T",       "A",     "B",     "1999", "4",
                                           "C", "Unknown", r->path, "a.mp3", "01:01"};
    for (int c = 0; c < kTrackColumns; ++c) EXPECT_STREQ(trackColumnText[c](r.get()), expected[c]) << c;
    r->genre = 255;
    EXPECT_EQ(columnGenre(r.get()), nullptr);
    r->genre = 13;
    EXPECT_STREQ(columnGenre(r.get()), "Pop");
    setTitle(r.get(), nullptr);
    EXPECT_EQ(columnTitle(r.get()), nullptr);
    // Clearing also forgets that a length was set, so the column is null and not "00:00".
    clearTags(r.get());
    EXPECT_EQ(r->tagDirty, 0);
    EXPECT_EQ(columnLength(r.get()), nullptr);
    EXPECT_EQ(r->trackLength, 0u);
}

TEST(TrackRecord, GenreTableEnds) {
    EXPECT_STREQ(GenreTable[0], "Blues");
    EXPECT_STREQ(GenreTable[1], "Classic Rock");
    EXPECT_STREQ(GenreTable[147], "Synthpop");
    EXPECT_STREQ(GenreTable[148], "Unknown");
    // The match ignores case but needs the whole name within the given length: "Rock" cut to 3 is
    // "Roc" and matches nothing. A number in brackets is not resolved here.
    EXPECT_EQ(findGenre("pop", 3), 13);
    EXPECT_EQ(findGenre("(13)", 4), -1);
    EXPECT_EQ(findGenre("Rock", 3), -1);
}

TEST(TrackRecord, FileExtension) {
    struct Row {
        const char* path;
        const char* ext;
    } rows[] = {{"C:\\a\\b.MP3", ".MP3"},
                {"C:\\a.dir\\b", ""},
                {"C:\\a\\b.tar.ogg", ".ogg"},
                {"noext", ""},
                {"C:\\a\\.hidden", ".hidden"}};
    for (const Row& row : rows) EXPECT_STREQ(fileExtension(row.path), row.ext) << row.path;
}

struct RecordingView {
    std::vector<int> items, redraws;
    int suspended = 0;
    // The returned view points back at this object through its void pointer, so it must not be
    // used after the object is gone.
    TrackView view() {
        return {.view = this,
                .setRowItem = [](void* v, int32_t row,
                                 TrackRecord*) { static_cast<RecordingView*>(v)->items.push_back(row); },
                .updatesSuspended = [](void* v) { return static_cast<RecordingView*>(v)->suspended; },
                .invalidateRow = [](void* v,
                                    int32_t row) { static_cast<RecordingView*>(v)->redraws.push_back(row); }};
    }
};

// Without a row nothing is called. With row 4 the title sets the item and redraws it; while
// suspended the track number still sets the item but skips the redraw. That makes two items and
// one redraw.
TEST(TrackRecord, SettersRefreshTheRowUnlessSuspended) {
    RecordingView rec;
    TrackView view = rec.view();
    setTrackView(&view);
    auto r = newTrack();
    setTitle(r.get(), "no row yet");
    EXPECT_TRUE(rec.items.empty());
    r->row = 4;
    setTitle(r.get(), "shown");
    rec.suspended = 1;
    setTrackNumber(r.get(), 2);
    // Removed before rec and view go out of scope, as later setters would otherwise call into dead
    // objects.
    setTrackView(nullptr);
    setArtist(r.get(), "after the view went");
    EXPECT_EQ(rec.items, (std::vector<int>{4, 4}));
    EXPECT_EQ(rec.redraws, (std::vector<int>{4}));
}

}  // namespace
}  // namespace quorbel::test
