// The tag editor's record side: limits by column and ID3v2 setting, the opening texts,
// typed texts through the setters (a track number above 254 not taken), genres, and the
// undo that puts back texts, kept originals and dirty flags.
#include "tags/tag_edit.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "fake_files.h"
#include "tag_test_util.h"
#include "tags/tag_dispatch.h"
#include "tags/track_length.h"

namespace quorbel::test {
namespace {

TEST(TagEdit, LimitsDigitsAndColumns) {
    struct Row {
        int column;
        // The limit for the same column when only ID3v1 is written and when ID3v2 is. 0 appears
        // both for edited columns (title with ID3v2) and for columns that are not edited (path),
        // so it cannot tell the two apart; that is why `edited` is checked separately.
        int withId3v1Only, withId3v2;
        bool digits;
        bool edited;
    };
    // The ID3v1 widths are the tag's fixed fields: 30 bytes for title, artist and album, 4 for the
    // year, and 28 for the comment because ID3v1.1 takes its last two bytes for the track number.
    // The track column has 3 in both modes, enough digits for 254.
    const Row rows[] = {
        {kColumnStack, 0, 0, false, false},   {kColumnTitle, 30, 0, false, true},
        {kColumnArtist, 30, 0, false, true},  {kColumnAlbum, 30, 0, false, true},
        {kColumnYear, 4, 0, true, true},      {kColumnTrackNum, 3, 3, true, true},
        {kColumnComment, 28, 0, false, true}, {kColumnGenre, 0, 0, false, true},
        {kColumnPath, 0, 0, false, false},    {kColumnFilename, 0, 0, false, false},
        {kColumnLength, 0, 0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.column);
        EXPECT_EQ(editTextLimit(row.column, false), row.withId3v1Only);
        EXPECT_EQ(editTextLimit(row.column, true), row.withId3v2);
        EXPECT_EQ(editDigitsOnly(row.column), row.digits);
        EXPECT_EQ(isTagColumn(row.column), row.edited);
    }
}

TEST(TagEdit, InitialTexts) {
    TrackPtr r = newTrack();
    r->title = copyText("Song");
    EXPECT_EQ(editInitialText(r.get(), kColumnTitle), "Song");
    EXPECT_EQ(editInitialText(r.get(), kColumnArtist), "");
    // Sets only the number and leaves trackText alone, so the opening text has to come from the
    // number. Both 0 and 255 open as an empty box, although a typed "0" is stored as 0.
    for (auto [number, text] : {std::pair{0, ""}, {255, ""}, {7, "7"}, {254, "254"}}) {
        r->trackNumber = static_cast<uint8_t>(number);
        EXPECT_EQ(editInitialText(r.get(), kColumnTrackNum), text) << number;
    }
}

TEST(TagEdit, TypedTextsGoThroughTheSetters) {
    struct Row {
        int column;
        const char* typed;
        const char* field;  // the record's text afterwards
        int trackNumber;
        int dirty;
    };
    const Row rows[] = {
        {kColumnTitle, "New", "New", 9, 1},
        {kColumnArtist, "Band", "Band", 9, 1},
        {kColumnAlbum, "Disc", "Disc", 9, 1},
        {kColumnYear, "2004", "2004", 9, 1},
        {kColumnComment, "Hi", "Hi", 9, 1},
        {kColumnTrackNum, "12", "12", 12, 1},
        {kColumnTrackNum, "254", "254", 254, 1},
        {kColumnTrackNum, "0", "0", 0, 1},
        {kColumnTrackNum, "", "", 255, 1},
        // Stored modulo 256 it would be another number: the record keeps what it had.
        {kColumnTrackNum, "255", "9", 9, 0},
        {kColumnTrackNum, "300", "9", 9, 0},
        {kColumnTrackNum, "99999999999", "9", 9, 0},
        {kColumnTrackNum, "4294967296", "9", 9, 0},  // 2^32: never wrapped to 0
    };
    // Indexed by column number, so the order must follow the column constants; -1 fills the place
    // of kColumnStack. A row for a column past the comment needs an entry here first.
    const int fields[] = {-1, kTextTitle, kTextArtist, kTextAlbum, kTextYear, kTextTrack, kTextComment};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.column) + " " + row.typed);
        TrackPtr r = newTrack();
        // Starting from 9 makes a refused number visible: "300" must leave both the text "9" and
        // the number 9, not 300 - 256 = 44.
        setTrackText(r.get(), "9");
        r->tagDirty = 0;
        TagEditUndo undo;
        // Saved before the edit because a refused track number is put back from what the undo
        // holds.
        undo.save(r.get(), row.column);
        applyEditText(r.get(), row.column, row.typed, undo);
        EXPECT_EQ(text(textField(r.get(), fields[row.column])), text(row.field));
        EXPECT_EQ(r->trackNumber, row.trackNumber);
        EXPECT_EQ(r->tagDirty, row.dirty);
    }
}

TEST(TagEdit, AboveTheHighestNumberAfterDigitsThatWereTakenGoesBackToTheOpeningNumber) {
    TrackPtr r = newTrack();
    setTrackText(r.get(), "4");
    r->tagDirty = 0;
    TagEditUndo undo;
    undo.save(r.get(), kColumnTrackNum);
    // "3" and "30" are taken and change the record; "300" is above 254, so the record returns to
    // the saved 4 with its clean flag, not to the 30 typed just before.
    for (const char* typed : {"3", "30", "300"}) applyEditText(r.get(), kColumnTrackNum, typed, undo);
    EXPECT_STREQ(r->trackText, "4");
    EXPECT_EQ(r->trackNumber, 4);
    EXPECT_EQ(r->tagDirty, 0);
}

TEST(TagEdit, GenreChoice) {
    TrackPtr r = newTrack();
    applyEditGenre(r.get(), 13);
    EXPECT_EQ(r->genre, 13);
    EXPECT_EQ(r->tagDirty, 1);
    // Cleared so that a refused genre which still marked the record dirty would show.
    r->tagDirty = 0;
    for (int bad : {-1, kGenreCount, 255}) applyEditGenre(r.get(), bad);
    EXPECT_EQ(r->genre, 13);
    EXPECT_EQ(r->tagDirty, 0);
}

// Escape: every record as the editor found it, a record's earlier unwritten edit (its
// dirty flag) and a kept original included; records gone from the list are left alone.
TEST(TagEdit, UndoPutsBackWhatTheEditorFound) {
    TrackPtr clean = newTrack("a.mp3"), dirty = newTrack("b.mp3"), wide = newTrack("c.mp3"),
             gone = newTrack("d.mp3");
    setArtist(dirty.get(), "Unwritten");  // dirty from an edit whose write failed
    const char16_t japanese[] = u"\u65e5\u672c";
    setFileText(wide.get(), kTextArtist, japanese, 2);
    // Must stop the test when null, since the next line builds a string from this pointer.
    ASSERT_NE(keptText(wide.get(), kTextArtist), nullptr);
    // Copies, not pointers: the edits below replace the artist and drop the kept original.
    const std::string kept = keptText(wide.get(), kTextArtist), shown = wide->artist;
    TagEditUndo undo;
    for (TrackRecord* r : {clean.get(), dirty.get(), wide.get(), gone.get()}) undo.save(r, kColumnArtist);
    // One save covers several keystrokes, so the undo must go back past "N" and "Ne" as well.
    for (const char* typed : {"N", "Ne", "New"})
        for (TrackRecord* r : {clean.get(), dirty.get(), wide.get(), gone.get()})
            applyEditText(r, kColumnArtist, typed, undo);
    EXPECT_EQ(keptText(wide.get(), kTextArtist), nullptr);
    struct Alive {
        // Compares addresses only; the undo asks this before touching a record, which in real use
        // may no longer exist.
        static bool check(void* goneRecord, const TrackRecord* r) { return r != goneRecord; }
    };
    undo.restoreAll(Alive::check, gone.get());
    EXPECT_EQ(undo.size(), 0u);
    // The artist was never set, so it must come back as null, not as an empty string.
    EXPECT_EQ(clean->artist, nullptr);
    EXPECT_EQ(clean->tagDirty, 0);
    EXPECT_STREQ(dirty->artist, "Unwritten");
    EXPECT_EQ(dirty->tagDirty, 1);
    EXPECT_EQ(wide->artist, shown);
    EXPECT_EQ(text(keptText(wide.get(), kTextArtist)), kept);
    EXPECT_EQ(wide->tagDirty, 0);
    // Still allocated here, so the test can see that the undo skipped it.
    EXPECT_STREQ(gone->artist, "New");
}

// A record saved a second time before the undo (the editor moved on and came back) goes
// back to what it held the first time.
TEST(TagEdit, SavingTwiceBeforeUndoRestoresTheFirstSavedText) {
    TrackPtr r = newTrack();
    setArtist(r.get(), "First");
    r->tagDirty = 0;
    TagEditUndo undo;
    undo.save(r.get(), kColumnArtist);
    applyEditText(r.get(), kColumnArtist, "Second", undo);
    // The record holds "Second" and is dirty by now; if this save replaced the first or were
    // restored last, the undo would end at "Second".
    undo.save(r.get(), kColumnArtist);
    applyEditText(r.get(), kColumnArtist, "Third", undo);
    struct All {
        static bool check(void*, const TrackRecord*) { return true; }
    };
    undo.restoreAll(All::check, nullptr);
    EXPECT_STREQ(r->artist, "First");
    EXPECT_EQ(r->tagDirty, 0);
}

TEST(TagEdit, UndoOfGenreAndTrackNumber) {
    TrackPtr r = newTrack();
    r->genre = 17;
    setTrackText(r.get(), "5");
    r->tagDirty = 0;
    TagEditUndo genre, track;
    genre.save(r.get(), kColumnGenre);
    applyEditGenre(r.get(), 13);
    genre.restoreAll([](void*, const TrackRecord*) { return true; }, nullptr);
    EXPECT_EQ(r->genre, 17);
    track.save(r.get(), kColumnTrackNum);
    applyEditText(r.get(), kColumnTrackNum, "", track);
    EXPECT_EQ(r->trackNumber, kNoTrackNumber);
    track.restoreAll([](void*, const TrackRecord*) { return true; }, nullptr);
    EXPECT_EQ(r->trackNumber, 5);
    EXPECT_STREQ(r->trackText, "5");
    // Covers both undos: track.save took the flag as the genre undo left it, so a 1 left over from
    // there would come back here.
    EXPECT_EQ(r->tagDirty, 0);
}

}  // namespace
}  // namespace quorbel::test
