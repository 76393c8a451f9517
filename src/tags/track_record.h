// One playlist entry: the path of a track, its tag texts, its length and its place in
// the play order and the list view, plus the ID3v1 genre names. Portable (no windows.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorbel {

inline constexpr int kGenreCount = 149;  // 148 published names, then "Unknown"
inline constexpr uint8_t kNoGenre = 255;
inline constexpr uint8_t kNoTrackNumber = 255;
inline constexpr int32_t kNotInOrder = static_cast<int32_t>(0xEFFFFFFF);
inline constexpr int kTrackTextChars = 15;
inline constexpr int kStackTextChars = 16;

extern const char* const GenreTable[kGenreCount];

enum TagSource : int32_t { kTagsUnread = 0, kTagsFromId3v1 = 2, kTagsFromId3v2 = 3 };

// The record's text fields, by the index the kept texts use.
enum TextField : int {
    kTextTitle,
    kTextArtist,
    kTextAlbum,
    kTextYear,
    kTextComment,
    kTextTrack,
    kTextFieldCount
};

// Texts the file held that the record's code page cannot hold without loss (Japanese under
// Windows-1252, say), as UTF-8. A write keeps the file's own text for such a field until
// a setter replaces it, so reading and writing a file never loses what it had.
struct KeptTexts {
    char* utf8[kTextFieldCount];
};

// Texts are owned or null ("none"); fileName points into path. Owned means either inside
// the record's block (which path starts) or a heap copy of the text's own: every small
// heap block costs at least 48 bytes under Wine, so a listed record keeps its texts in one
// block. Code that assigns a field a heap copy of its own (copyText) may do so; code that
// frees a field goes through replaceTextField, which knows which is which. The small
// fields sit together so that a hundred thousand records waste no padding.
struct TrackRecord {
    char* path;
    const char* fileName;
    int32_t tagDirty;   // 1 while a setter's change has not reached the file
    int32_t tagSource;  // TagSource
    int32_t detached;
    char stackText[kStackTextChars];
    int32_t stackOffset;  // kNotInOrder when not in the play order
    char* artist;
    char* album;
    char* title;
    char* year;
    char* comment;
    char* trackText;
    uint32_t trackLength;  // whole seconds, 0 = not known yet
    int32_t row;           // row in the playlist view, -1 = none
    uint8_t trackNumber;   // kNoTrackNumber = none
    uint8_t genre;         // index into GenreTable, kNoGenre = none
    // 1 once setTrackLength gave a length; its text is made when the column is drawn
    // (columnLength), not kept beside every record.
    uint8_t lengthSet;
    uint8_t playFailure;  // PlayFailure of the last try to play it (0: none or it played)
    // path starts one block of this many bytes, which may hold the texts too (see
    // packTrackTexts); 0 when path is a copy of its own.
    uint32_t blockSize;
    TrackRecord* next;
    TrackRecord* prev;
    KeptTexts* kept;  // null unless some field's text in the file was not held losslessly
};

// The playlist view as the record sees it. The playlist window installs its own; until
// then every slot does nothing. Called on the user-interface thread only.
struct TrackView {
    void* view;
    void (*setRowItem)(void* view, int32_t row, TrackRecord* record);  // the row shows record
    int (*updatesSuspended)(void* view);                               // nonzero: do not redraw
    void (*invalidateRow)(void* view, int32_t row);                    // redraw one row
};
void setTrackView(const TrackView* view);  // null restores the do-nothing view
void refreshTrackRow(TrackRecord* record);

TrackRecord* createTrack(const char* pathOrUrl);
// A renamed file's new full path: fileName follows and the row is redrawn.
void setTrackPath(TrackRecord* record, const char* path);
void destroyTrack(TrackRecord* record);
void clearTags(TrackRecord* record);
// A record of its own with the path and everything the tag readers touch (texts, numbers,
// length, where the tags came from), outside any list: a reader on another thread fills it
// as it would fill the record. swapTrackTags then trades those fields between two records
// whose paths are the same text (the path, and the block it starts, go with them).
TrackRecord* copyTrackTags(const TrackRecord* record);
void swapTrackTags(TrackRecord* a, TrackRecord* b);

// The file's own text of a field that the record holds only with loss (UTF-8), or null.
const char* keptText(const TrackRecord* r, int field);
// Sets (or with null drops) the kept UTF-8 original of a field; an editor's undo uses it.
void setKeptText(TrackRecord* r, int field, const char* utf8);
// A reader's text for a field, from the file's Unicode: converted to the record's code page,
// the original kept when that lost something, or when the file's text was cut short by a
// bad unit (complete false). The track field also sets trackNumber.
void setFileText(TrackRecord* r, int field, const char16_t* text, size_t n, bool complete = true);
// The same for a text all in ASCII, which every code page holds as it is.
void setFileAscii(TrackRecord* r, int field, const char* text, size_t n);
// The field's text as its setter would take it, without marking the record dirty. Assign
// through it only a field that is null; replaceTextField replaces one that is not.
char*& textField(TrackRecord* r, int field);
// The field becomes a copy of text (or none), without marking the record dirty.
void replaceTextField(TrackRecord* r, int field, const char* text);
// Moves the path and every text into one block (the record's texts change nowhere else).
// The playlist does it for each record it lists; 0 when memory ran out and nothing moved.
int packTrackTexts(TrackRecord* r);
const char* textField(const TrackRecord* r, int field);

// Heap copy of text (null stays null); freed with freeText.
char* copyText(const char* text);
char* copyText(const char* text, int length);
void freeText(char*& text);

// Column accessors, in the playlist's column order; each returns a text or null.
const char* columnStack(const TrackRecord* r);
const char* columnTitle(const TrackRecord* r);
const char* columnArtist(const TrackRecord* r);
const char* columnAlbum(const TrackRecord* r);
const char* columnYear(const TrackRecord* r);
const char* columnTrackNum(const TrackRecord* r);
const char* columnComment(const TrackRecord* r);
const char* columnGenre(const TrackRecord* r);
const char* columnPath(const TrackRecord* r);
const char* columnFilename(const TrackRecord* r);
// The length's text, made on each call into a buffer of the calling thread that the next
// call reuses; null when no length was set.
const char* columnLength(const TrackRecord* r);
using TrackColumnText = const char* (*)(const TrackRecord*);
inline constexpr int kTrackColumns = 11;
extern const TrackColumnText trackColumnText[kTrackColumns];

// Setters of the tag editor: copy the text, mark the record dirty, refresh its row.
void setArtist(TrackRecord* r, const char* text);
void setAlbum(TrackRecord* r, const char* text);
void setTitle(TrackRecord* r, const char* text);
void setYear(TrackRecord* r, const char* text);
void setComment(TrackRecord* r, const char* text);
void setTrackNumber(TrackRecord* r, uint8_t value);
void setTrackText(TrackRecord* r, const char* text);

void setTrackLength(TrackRecord* r, uint32_t seconds);

// Index of the GenreTable name equal to text ignoring case, or -1.
int findGenre(const char* text, int length);

}  // namespace quorbel
