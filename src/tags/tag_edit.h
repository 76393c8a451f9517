// What the playlist's in-place tag editor does to the records, apart from its windows:
// which columns it edits and with what limits, the text it opens with, how a typed text
// or a chosen genre goes into a record, and the undo that Escape uses. Portable.
//
// Threads: user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tags/track_record.h"

namespace quorbel {

// The playlist's columns, as trackColumnText orders them.
enum TrackColumn : int {
    kColumnStack = 0,
    kColumnTitle = 1,
    kColumnArtist = 2,
    kColumnAlbum = 3,
    kColumnYear = 4,
    kColumnTrackNum = 5,
    kColumnComment = 6,
    kColumnGenre = 7,
    kColumnPath = 8,
    kColumnFilename = 9,
    kColumnLength = 10,
};

inline constexpr int kTrackDigits = 3;
inline constexpr int kHighestTrackNumber = 254;  // 255 means "no number"

// Columns 1 to 7: a right click opens an editor.
bool isTagColumn(int column);
// The edit box's character limit, 0 for none: the ID3v1 field sizes while ID3v2 is off,
// and three digits for the track number always.
int editTextLimit(int column, bool id3v2);
// Year and track number take digits only.
bool editDigitsOnly(int column);
// The text an edit box opens with (the track number only when it is neither 0 nor 255).
std::string editInitialText(const TrackRecord* record, int column);

// The edited field of records as the editor found them: their texts (and kept
// originals), track number, genre and dirty flag.
class TagEditUndo {
  public:
    void save(TrackRecord* record, int column);
    // Puts one record back as it was saved; false when it was never saved.
    bool restore(TrackRecord* record);
    // Puts every saved record back for which alive(context, record) holds (a record may
    // have left the list while the editor was open), then forgets them.
    void restoreAll(bool (*alive)(void* context, const TrackRecord* record), void* context);
    void clear() {
        saved.clear();
        index.clear();
    }
    size_t size() const { return saved.size(); }

  private:
    struct Saved {
        TrackRecord* record;
        int column;
        bool hasText, hasKept;
        std::string text, kept;
        uint8_t trackNumber, genre;
        int32_t tagDirty;
    };
    void put(const Saved& s);
    std::vector<Saved> saved;
    std::unordered_map<const TrackRecord*, size_t> index;
};

// An edit box's whole text into one record through the column's setter. A track number
// above 254 is not taken (it would be stored modulo 256): the record goes back to what
// undo saved for it.
void applyEditText(TrackRecord* record, int column, const char* text, TagEditUndo& undo);
// A genre chosen from the list: stored, marked dirty, the row redrawn.
void applyEditGenre(TrackRecord* record, int genre);

}  // namespace quorbel
