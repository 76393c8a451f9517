// A listed record keeps its path and texts in one block: packing moves every text there
// and keeps what each says; edits, a rename and the selection read's swap after it keep
// every text right and free each block and copy once (AddressSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tags/track_record.h"

namespace quorbel {
namespace {

bool inOneBlock(const TrackRecord* r) {
    for (int f = 0; f < kTextFieldCount; ++f) {
        const char* t = textField(r, f);
        if (t && (t < r->path || t >= r->path + r->blockSize)) return false;
    }
    return r->blockSize > 0;
}

std::string text(const char* t) { return t ? t : "(none)"; }

TEST(TrackTextsTest, PackingKeepsEveryTextAndLaterChangesLandWhereTheyShould) {
    TrackRecord* r = createTrack("/music/Some Artist/01 A Song.mp3");
    ASSERT_TRUE(r);
    setTitle(r, "A Song");
    setArtist(r, "Some Artist");
    setAlbum(r, "An Album");
    setTrackText(r, "01/12");
    r->year = copyText("1999");  // a field given a copy of its own, as callers may
    ASSERT_EQ(packTrackTexts(r), 1);
    EXPECT_TRUE(inOneBlock(r));
    EXPECT_STREQ(r->fileName, "01 A Song.mp3");
    EXPECT_EQ(text(r->title) + "|" + text(r->artist) + "|" + text(r->album) + "|" + text(r->year) + "|" +
                  text(r->trackText) + "|" + text(r->comment),
              "A Song|Some Artist|An Album|1999|01/12|(none)");

    setTitle(r, "Another Song");          // a copy of its own beside the block
    replaceTextField(r, kTextAlbum, nullptr);
    setTrackNumber(r, 7);
    EXPECT_STREQ(r->title, "Another Song");
    EXPECT_EQ(r->album, nullptr);
    EXPECT_STREQ(r->trackText, "7");
    setTrackPath(r, "/music/Some Artist/07 Another Song.mp3");  // a rename packs again
    EXPECT_TRUE(inOneBlock(r));
    EXPECT_STREQ(r->path, "/music/Some Artist/07 Another Song.mp3");
    EXPECT_STREQ(r->fileName, "07 Another Song.mp3");
    EXPECT_EQ(text(r->title) + "|" + text(r->artist) + "|" + text(r->year) + "|" + text(r->trackText),
              "Another Song|Some Artist|1999|7");

    // The selection read: a copy read elsewhere, traded back, the record's block with it.
    TrackRecord* copy = copyTrackTags(r);
    ASSERT_TRUE(copy);
    replaceTextField(copy, kTextTitle, "Read From The File");
    swapTrackTags(r, copy);
    EXPECT_STREQ(r->title, "Read From The File");
    EXPECT_STREQ(r->artist, "Some Artist");
    EXPECT_STREQ(copy->title, "Another Song");
    EXPECT_EQ(packTrackTexts(r), 1);
    EXPECT_TRUE(inOneBlock(r));
    destroyTrack(copy);
    clearTags(r);
    EXPECT_EQ(r->title, nullptr);
    EXPECT_STREQ(r->path, "/music/Some Artist/07 Another Song.mp3");
    destroyTrack(r);
}

TEST(TrackTextsTest, TheLengthTextIsMadeWhenAskedAndOnlyOnceALengthWasSet) {
    TrackRecord* r = createTrack("/music/x.mp3");
    EXPECT_EQ(columnLength(r), nullptr);
    setTrackLength(r, 0);
    EXPECT_STREQ(columnLength(r), "00:00");
    setTrackLength(r, 360000);
    EXPECT_STREQ(columnLength(r), "100:00:00");
    clearTags(r);
    EXPECT_EQ(columnLength(r), nullptr);
    destroyTrack(r);
}

}  // namespace
}  // namespace quorbel
