// The tag editor's effect on records. A setter runs at every keystroke for every
// selected record, so undo must put back exactly what was there, kept originals included.
#include "tags/tag_edit.h"

#include <cstdio>

namespace quorbel {

namespace {

constexpr int kId3v1TextChars = 30;
constexpr int kId3v1YearChars = 4;
constexpr int kId3v11CommentChars = 28;  // two bytes of the comment hold the track number

// The record's text field a column edits, or -1 (the genre).
int fieldOf(int column) {
    // Columns without a text field of their own, the genre among them, give -1, which callers test
    // before they touch any text.
    switch (column) {
        case kColumnTitle:
            return kTextTitle;
        case kColumnArtist:
            return kTextArtist;
        case kColumnAlbum:
            return kTextAlbum;
        case kColumnYear:
            return kTextYear;
        case kColumnTrackNum:
            return kTextTrack;
        case kColumnComment:
            return kTextComment;
        default:
            return -1;
    }
}

// The number an all-digit text stands for, capped well above any track number.
unsigned typedNumber(const char* text) {
    unsigned value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        // Stopping here keeps the multiplication from overflowing on long input: "1234567" ends at
        // 123456, already far too high to be accepted as a track number.
        if (value > 100000) break;
    }
    return value;
}

}  // namespace

bool isTagColumn(int column) {
    // Relies on the enum's order: title to genre are consecutive, with the stack column just below
    // and the path column just above.
    return column >= kColumnTitle && column <= kColumnGenre;
}

int editTextLimit(int column, bool id3v2) {
    if (column == kColumnTrackNum) return kTrackDigits;
    if (id3v2) return 0;
    switch (column) {
        case kColumnTitle:
        case kColumnArtist:
        case kColumnAlbum:
            return kId3v1TextChars;
        case kColumnYear:
            return kId3v1YearChars;
        case kColumnComment:
            return kId3v11CommentChars;
        default:
            return 0;
    }
}

bool editDigitsOnly(int column) {
    return column == kColumnYear || column == kColumnTrackNum;
}

std::string editInitialText(const TrackRecord* r, int column) {
    if (column == kColumnTrackNum) {
        if (r->trackNumber == 0 || r->trackNumber == kNoTrackNumber) return {};
        char text[8];
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(r->trackNumber));
        return text;
    }
    int field = fieldOf(column);
    // The genre has no text field and a field may be unset; both open as an empty box.
    const char* text = field >= 0 ? textField(r, field) : nullptr;
    return text ? text : "";
}

void TagEditUndo::save(TrackRecord* r, int column) {
    // The index takes the position that the push_back at the end will fill, so nothing may be
    // added to saved in between. The key is the record alone: until clear, a second save is
    // ignored even for another column.
    if (!index.emplace(r, saved.size()).second) return;  // the first state is the one to go back to
    Saved s{.record = r,
            .column = column,
            .hasText = false,
            .hasKept = false,
            .text = {},
            .kept = {},
            .trackNumber = r->trackNumber,
            .genre = r->genre,
            .tagDirty = r->tagDirty};
    int field = fieldOf(column);
    if (field >= 0) {
        // The flag tells an absent text from an empty one, so undo can put back null rather than
        // "".
        if (const char* t = textField(r, field)) s.hasText = true, s.text = t;
        if (const char* k = keptText(r, field)) s.hasKept = true, s.kept = k;
    }
    saved.push_back(std::move(s));
}

void TagEditUndo::put(const Saved& s) {
    TrackRecord* r = s.record;
    int field = fieldOf(s.column);
    if (field >= 0) {
        replaceTextField(r, field, s.hasText ? s.text.c_str() : nullptr);
        setKeptText(r, field, s.hasKept ? s.kept.c_str() : nullptr);
    }
    if (s.column == kColumnTrackNum) r->trackNumber = s.trackNumber;
    if (s.column == kColumnGenre) r->genre = s.genre;
    // A record that was clean before the edit becomes clean again, while one with earlier unsaved
    // changes stays dirty.
    r->tagDirty = s.tagDirty;
    refreshTrackRow(r);
}

bool TagEditUndo::restore(TrackRecord* r) {
    auto it = index.find(r);
    if (it == index.end()) return false;
    // The entry stays in place, so the same record can be restored again at a later keystroke.
    put(saved[it->second]);
    return true;
}

void TagEditUndo::restoreAll(bool (*alive)(void*, const TrackRecord*), void* context) {
    for (const Saved& s : saved)
        if (alive(context, s.record)) put(s);
    // Skipped records are forgotten too; a leftover entry would make the next save of that record
    // keep the old state.
    clear();
}

void applyEditText(TrackRecord* r, int column, const char* text, TagEditUndo& undo) {
    if (!text) text = "";
    switch (column) {
        case kColumnTitle:
            setTitle(r, text);
            break;
        case kColumnArtist:
            setArtist(r, text);
            break;
        case kColumnAlbum:
            setAlbum(r, text);
            break;
        case kColumnYear:
            setYear(r, text);
            break;
        case kColumnComment:
            setComment(r, text);
            break;
        case kColumnTrackNum:
            // Typing 2, 25, 255 stores 2, then 25, and at 255 returns to the saved number, not to
            // 25. Empty text goes to the setter. If the record was never saved, restore changes
            // nothing.
            if (*text && typedNumber(text) > kHighestTrackNumber)
                undo.restore(r);
            else
                setTrackText(r, text);
            break;
        default:
            break;
    }
}

void applyEditGenre(TrackRecord* r, int genre) {
    // Checked before the narrowing cast; an invalid choice leaves the genre and the dirty flag
    // untouched.
    if (genre < 0 || genre >= kGenreCount) return;
    r->genre = static_cast<uint8_t>(genre);
    r->tagDirty = 1;
    refreshTrackRow(r);
}

}  // namespace quorbel
