// The playlist's rows in the list view: the eleven columns and their layout in the
// settings, the refill, activation, sorting by heading, moving and removing the selection,
// the playlist's key table and quick find's search. Portable: it changes the list view's
// record and the playlist model, so every rule here runs natively under the sanitizers;
// playlist_window_win.cpp puts it into the window.
//
// Threads: user-interface thread only.
#pragma once

#include <cstdint>

#include "base/settings.h"
#include "playlist/playlist.h"
#include "playlist_window/list_view.h"

namespace quorbel {

inline constexpr int kPlaylistColumnCount = kPlaylistColumns;
static_assert(kPlaylistColumnCount == kTrackColumns);

struct PlaylistColumnDef {
    const char* heading;
    int align;
    int defaultWidth;
};
extern const PlaylistColumnDef kPlaylistColumnDefs[kPlaylistColumnCount];

// Colour classes of a record (the list view draws 1 white and 2 black).
int stackColourClass(const TrackRecord* record);
int playingColourClass(const TrackRecord* record);

// The eleven columns with the settings' widths and shown flags, then the settings' order
// (not a permutation: 0..10), and the state in use copied back, so that a damaged file is
// saved sane.
void addPlaylistColumns(ListView* lv, Settings& s);
// What the header changed, into the settings arrays.
// Widths are kept at 96 DPI in the settings and shown at the list's DPI.
void copyColumnState(const ListView* lv, Settings& s);
// The settings' widths at the list's DPI again (it changed).
void applyColumnWidths(ListView* lv, const Settings& s);

// The rows the playlist window keeps, and what it needs of the rest of the program.
struct PlaylistRowsLink {
    void (*trackDisplayChanged)();  // the player redraws its track number
    // A key the playlist does not use: the player's key map, with no window.
    void (*otherKey)(int key, int alt, int ctrl, int shift);
};
const PlaylistRowsLink& playlistRowsLink();
void setPlaylistRowsLink(const PlaylistRowsLink* link);  // null restores the do-nothing one

struct PlaylistRows {
    ListView* view;  // none after the window is gone
    Playlist* playlist;
    int lastSortColumn = -1;
    int dragRow = -1;
};

void refillRows(ListView* lv, const Playlist* pl);
void activateRow(PlaylistRows* rows, int row);
void sortByHeading(PlaylistRows* rows, int column);
// 1 moved, 0 refused (nothing changed).
int moveSelection(PlaylistRows* rows, int offset);
void removeSelectedTracks(PlaylistRows* rows);
// A drag step to the row under y (list view coordinates).
void dragRowsTo(PlaylistRows* rows, int y);

// Keys reaching the playlist window (virtual key codes).
inline constexpr int kKeyBack = 0x08;
inline constexpr int kKeyDelete = 0x2E;
inline constexpr int kKeyUp = 0x26;
inline constexpr int kKeyDown = 0x28;
inline constexpr int kKeyPadAdd = 0x6B;
inline constexpr int kKeyPadSubtract = 0x6D;
inline constexpr int kKeyFind = 'F';
inline constexpr int kKeySave = 'V';
void playlistKey(PlaylistRows* rows, int key, int alt, int ctrl, int shift);

// The list view's row slots of the playlist's view table and the record's track view,
// for the view in rows.
void fillPlaylistViewSlots(PlaylistView* table, PlaylistRows* rows);
TrackView playlistTrackView(PlaylistRows* rows);

// Quick find: 1 when text is not empty and occurs in field, character by character, each
// letter equal to its other case (the platform-neutral folding of base/text.h); a byte
// that is no UTF-8 equals only itself. A record without the field never matches.
int quickFindMatches(const char* field, const char* text);
// lookIn as QuickFindSearchTerm holds it (kFindTitles, kFindAlbums, kFindArtists).
const char* quickFindField(const TrackRecord* record, int lookIn);
// Selects exactly the matching rows, focuses and shows the first; onRowSelected runs for
// the rows that became selected.
void runQuickFindOver(ListView* lv, const Playlist* pl, const char* text, int lookIn);

}  // namespace quorbel
