// The playlist's rows: columns, refill, activation, sorting, moving and removing the
// selection, the key table and quick find's search, over the portable list view record.
#include "playlist_window/playlist_rows.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "player/skin_scale.h"
#include "playlist_window/verbs.h"
#include "tags/tag_dispatch.h"

namespace quorbel {

const PlaylistColumnDef kPlaylistColumnDefs[kPlaylistColumnCount] = {
    {"Stack", TEXT_RIGHT, 0},    {"Title", TEXT_LEFT, 200},   {"Artist", TEXT_LEFT, 200},
    {"Album", TEXT_LEFT, 200},   {"Year", TEXT_LEFT, 50},     {"TrackNum", TEXT_RIGHT, 0},
    {"Comment", TEXT_LEFT, 70},  {"Genre", TEXT_LEFT, 100},   {"Path", TEXT_LEFT, 100},
    {"Filename", TEXT_LEFT, 100}, {"Length", TEXT_RIGHT, 0},
};

namespace {

void noTrackDisplay() {}
void noOtherKey(int, int, int, int) {}
constexpr PlaylistRowsLink kNoRowsLink{.trackDisplayChanged = noTrackDisplay, .otherKey = noOtherKey};
PlaylistRowsLink gLink = kNoRowsLink;

TrackRecord* recordOf(void* item) { return static_cast<TrackRecord*>(item); }

template <int C>
const char* cellText(void* item) {
    // The getter receives only the item, so the column number is baked in as a template argument,
    // one instance per column.
    return trackColumnText[C](recordOf(item));
}
// Indexed by the same column number as kPlaylistColumnDefs; addPlaylistColumns reads both with one
// index, so a column inserted in one table must go in at the same place in the other.
constexpr ListGetText kCellText[kPlaylistColumnCount] = {
    cellText<0>, cellText<1>, cellText<2>, cellText<3>, cellText<4>,  cellText<5>,
    cellText<6>, cellText<7>, cellText<8>, cellText<9>, cellText<10>,
};

int stackClassOf(void* item) { return stackColourClass(recordOf(item)); }
int playingClassOf(void* item) { return playingColourClass(recordOf(item)); }

bool validRow(const ListView* lv, int row) { return row >= 0 && row < lv->rowCount; }
// Reads the row without a range check, so the caller must have checked it or taken it from a loop
// over the rows.
bool selected(const ListView* lv, int row) { return (lv->rows[row].state & ROW_SELECTED) != 0; }

// The row shows record, both ways.
void place(ListView* lv, int row, TrackRecord* record) {
    // Only the record changes places. The row's state bits stay where they are, which is why
    // moveSelection sets and clears ROW_SELECTED itself.
    record->row = row;
    lv->rows[row].item = record;
    if (!lv->updatesSuspended) invalidateRow(lv, row);
}

// --- the view table's row slots ------------------------------------------------------------

ListView* viewOf(void* view) { return static_cast<PlaylistRows*>(view)->view; }

void slotBeginUpdate(void* view) {
    if (ListView* lv = viewOf(view)) beginUpdate(lv);
}
void slotEndUpdate(void* view) {
    if (ListView* lv = viewOf(view)) endUpdate(lv);
}
int32_t slotAppendRow(void* view, TrackRecord* record) {
    ListView* lv = viewOf(view);
    return lv ? appendRow(lv, record) : -1;
}
void slotRemoveRow(void* view, int32_t row) {
    if (ListView* lv = viewOf(view)) removeRow(lv, row);
}
void slotRemoveRows(void* view, const int32_t* rows, int32_t count) {
    if (ListView* lv = viewOf(view)) removeRows(lv, rows, count);
}
void slotClearRows(void* view) {
    if (ListView* lv = viewOf(view)) clearRows(lv);
}
void slotRefill(void* view, const Playlist* pl) {
    if (ListView* lv = viewOf(view)) refillRows(lv, pl);
}
// Stack texts changed somewhere: the shown rows repaint (off-screen ones cost nothing).
void slotRedraw(void* view) {
    ListView* lv = viewOf(view);
    if (!lv || lv->updatesSuspended || lv->rowCount == 0) return;
    // Runs one row past topRow + visibleRows - 1, then stops at the last row. With topRow 5 and 10
    // visible rows, a list of 100 repaints rows 5 to 15 and a list of 12 repaints rows 5 to 11.
    int last = std::min(lv->rowCount - 1, lv->topRow + visibleRows(lv));
    for (int r = std::max(0, lv->topRow); r <= last; ++r) invalidateRow(lv, r);
}

void trackSetRowItem(void* view, int32_t row, TrackRecord* record) {
    ListView* lv = viewOf(view);
    // Writes the item only: record->row and the repaint are left to the caller, and a row out of
    // range is ignored.
    if (lv && validRow(lv, row)) lv->rows[row].item = record;
}
int trackUpdatesSuspended(void* view) {
    ListView* lv = viewOf(view);
    // With no view the answer is "suspended", so a caller that asks first skips its repaints.
    return lv ? lv->updatesSuspended : 1;
}
void trackInvalidateRow(void* view, int32_t row) {
    if (ListView* lv = viewOf(view)) invalidateRow(lv, row);
}

}  // namespace

// --- colour classes and columns ------------------------------------------------------------

int stackColourClass(const TrackRecord* r) {
    // Offset 0 gives 1, an offset such as -3 gives 2, and both 4 and kNotInOrder give 0.
    if (r->stackOffset == 0) return 1;
    // kNotInOrder is negative as a number but means "not in the order", not "played".
    if (r->stackOffset < 0 && r->stackOffset != kNotInOrder) return 2;
    return 0;
}

int playingColourClass(const TrackRecord* r) { return r->stackOffset == 0 ? 1 : 0; }

namespace {

// Columns whose default width is worked out in the skin's font from the heading and the
// widest text they usually hold: a four-digit stack label (ahead or behind) or the playing mark, a
// three-digit track, a length of hours. A width of 0 or less (the default, so a settings
// file without the key) asks for it; any other width is the user's and stays.
struct FittedColumn {
    int column;
    const char* samples[3];
    int sampleCount;
};
constexpr FittedColumn kFittedColumns[] = {
    {0, {"9999", ">>>", "-9999"}, 3},
    {5, {"999"}, 1},
    {10, {"99:59:59"}, 1},
};

int columnWidth(ListView* lv, const Settings& s, int c) {
    for (const FittedColumn& f : kFittedColumns)
        if (f.column == c && s.PlaylistCol[c] <= 0)
            return fittingWidth(lv, kPlaylistColumnDefs[c].heading, f.samples, f.sampleCount);  // measured at the list's DPI
    return scaleToDpi(s.PlaylistCol[c], lv->dpi);
}

}  // namespace

void addPlaylistColumns(ListView* lv, Settings& s) {
    for (int c = 0; c < kPlaylistColumnCount; ++c) {
        int flags = c == 0 ? COLUMN_NO_HIDE : (s.PlaylistVis[c] ? 0 : COLUMN_HIDDEN);
        int index = addColumn(lv, kPlaylistColumnDefs[c].heading, columnWidth(lv, s, c), kCellText[c], flags);
        if (index < 0) return;
        lv->columns[index].getColourClass = c == 0 ? stackClassOf : playingClassOf;
        lv->columns[index].align = kPlaylistColumnDefs[c].align;
    }
    unsigned order[kPlaylistColumnCount];
    for (int i = 0; i < kPlaylistColumnCount; ++i) order[i] = static_cast<unsigned>(s.PlaylistSeq[i]);
    setDisplayOrder(lv, order, kPlaylistColumnCount);
    copyColumnState(lv, s);
}

void copyColumnState(const ListView* lv, Settings& s) {
    if (lv->columnCount != static_cast<unsigned>(kPlaylistColumnCount)) return;
    for (int c = 0; c < kPlaylistColumnCount; ++c) {
        s.PlaylistSeq[c] = static_cast<int>(lv->displayOrder[c]);
        // Kept at 96 DPI; a stored width that still shows as this one stays as it was, so
        // rounding at a DPI below 96 does not creep.
        if (scaleToDpi(s.PlaylistCol[c], lv->dpi) != lv->columns[c].width)
            s.PlaylistCol[c] = scaleFromDpi(lv->columns[c].width, lv->dpi);
        s.PlaylistVis[c] = (lv->columns[c].flags & COLUMN_HIDDEN) ? 0 : 1;
    }
}

void applyColumnWidths(ListView* lv, const Settings& s) {
    if (lv->columnCount != static_cast<unsigned>(kPlaylistColumnCount)) return;
    for (int c = 0; c < kPlaylistColumnCount; ++c)
        lv->columns[c].width = std::clamp(scaleToDpi(s.PlaylistCol[c], lv->dpi), kListMinColumnWidth, kListMaxColumnWidth);
    relayout(lv);
}

const PlaylistRowsLink& playlistRowsLink() { return gLink; }
// The link is copied, so the caller's struct need not outlive the call, but both its pointers must
// be set because they are called without a check.
void setPlaylistRowsLink(const PlaylistRowsLink* link) { gLink = link ? *link : kNoRowsLink; }

// --- rows ----------------------------------------------------------------------------------

void refillRows(ListView* lv, const Playlist* pl) {
    beginUpdate(lv);
    clearRows(lv);
    // The old rows must be gone first, or the records would be listed twice. Each record takes the
    // number appendRow returns, which replaces whatever row it had before.
    for (TrackRecord* r = pl->head; r; r = r->next) r->row = appendRow(lv, r);
    if (pl->active) gLink.trackDisplayChanged();
    endUpdate(lv);
}

void activateRow(PlaylistRows* rows, int row) {
    ListView* lv = rows->view;
    if (!lv || !validRow(lv, row) || !rows->playlist) return;
    activateRecord(rows->playlist, recordOf(lv->rows[row].item));
}

void sortByHeading(PlaylistRows* rows, int column) {
    if (!rows->playlist) return;
    int descending = 0;
    // A second click on the same heading sorts descending and forgets the column, so a third sorts
    // ascending again. Three clicks on column 4 pass descending as 0, 1, 0, with lastSortColumn
    // going 4, -1, 4.
    if (column == rows->lastSortColumn) {
        rows->lastSortColumn = -1;
        descending = 1;
    } else {
        rows->lastSortColumn = column;
    }
    sortPlaylist(rows->playlist, column, descending);
}

// Shifts the selected rows by offset as a block, in the view and in the playlist together. All
// refusals come before the first change, so a return of 0 leaves rows, focus and playlist as they
// were.
int moveSelection(PlaylistRows* rows, int offset) {
    ListView* lv = rows->view;
    if (!lv || offset == 0 || lv->rowCount == 0) return 0;
    const int n = lv->rowCount;
    // Nothing selected: nothing moves, and the focus stays where it is.
    if (nextSelected(lv, -1) < 0) return 0;
    const int reach = offset > 0 ? offset : -offset;
    // A selected row within reach of the edge would be pushed off the list, so the whole move is
    // refused. With 10 rows and offset 2, rows 9 and 8 must be unselected. An offset beyond the
    // row count checks all rows and is refused, since at least one is selected.
    for (int k = 0; k < reach && k < n; ++k)
        if (selected(lv, offset > 0 ? n - 1 - k : k)) return 0;
    if (lv->focusRow != -1) {
        invalidateRow(lv, lv->focusRow);
        // The focus may sit on an unselected row at the edge: it stays within the rows.
        lv->focusRow = std::clamp(lv->focusRow + offset, 0, n - 1);
        invalidateRow(lv, lv->focusRow);
        ensureVisible(lv, lv->focusRow);
    }
    const int step = offset > 0 ? -1 : 1;
    // Starts at the edge the rows move towards, so source row f is read before the loop reaches it
    // and changes its mark. For A B* C* D E and offset 2, row 4 takes C (A B D E C), then row 3
    // takes B (A D E B C), and rows 2 to 0 lose their marks.
    for (int c = offset > 0 ? n - 1 : 0; c >= 0 && c < n; c += step) {
        const int f = c - offset;
        if (validRow(lv, f) && selected(lv, f)) {
            // Both records are fetched before the shifting loops, whose first step overwrites row
            // f. target stays the neighbour that moved is linked next to in the playlist.
            TrackRecord* target = recordOf(lv->rows[c].item);
            TrackRecord* moved = recordOf(lv->rows[f].item);
            if (offset < 0) {
                // The records at c..f-1 move down one row each; moved goes to c.
                for (int i = f; i > c; --i) place(lv, i, recordOf(lv->rows[i - 1].item));
                moveBefore(rows->playlist, target, moved);
            } else {
                for (int i = f; i < c; ++i) place(lv, i, recordOf(lv->rows[i + 1].item));
                moveAfter(rows->playlist, target, moved);
            }
            place(lv, c, moved);
            lv->rows[c].state |= ROW_SELECTED;
            notifySelected(lv, c);
        } else {
            // No selected row lands here, either because row f is unselected or because f lies
            // outside the rows, so an old mark must go.
            lv->rows[c].state &= ~ROW_SELECTED;
            if (!lv->updatesSuspended) invalidateRow(lv, c);
        }
    }
    return 1;
}

void dragRowsTo(PlaylistRows* rows, int y) {
    ListView* lv = rows->view;
    if (!lv || lv->rowCount == 0) return;
    const int r = std::clamp(rowAt(lv, y), 0, lv->rowCount - 1);
    // dragRow advances only when the move succeeds, so the next offset is measured from where the
    // block really is. From dragRow 4, a refused move to row 7 leaves 4, and going back to row 6
    // then asks for offset 2.
    if (r != rows->dragRow && moveSelection(rows, r - rows->dragRow)) rows->dragRow = r;
}

void removeSelectedTracks(PlaylistRows* rows) {
    ListView* lv = rows->view;
    if (!lv || !rows->playlist) return;
    beginUpdate(lv);
    std::vector<TrackRecord*> doomed;
    // Collects records and not row numbers, because a number stops naming the same record once
    // rows before it are removed.
    for (int r = nextSelected(lv, -1); r >= 0; r = nextSelected(lv, r)) doomed.push_back(recordOf(lv->rows[r].item));
    removeTracks(rows->playlist, doomed.data(), static_cast<uint32_t>(doomed.size()));
    // The row now at the focus becomes selected, so pressing Delete again removes the next track.
    // An emptied list or a focus of -1 fails the check. With nothing selected beforehand, no track
    // goes but the focus row still gets selected.
    if (validRow(lv, lv->focusRow)) {
        lv->rows[lv->focusRow].state |= ROW_SELECTED;
        notifySelected(lv, lv->focusRow);
        invalidateRow(lv, lv->focusRow);
    }
    endUpdate(lv);
}

// A return means the playlist used the key; a break hands it on to gLink.otherKey. Find and save
// ignore the modifiers, while the arrows and the keypad keys are taken only with Alt. Alt with an
// arrow counts as used even when moveSelection refuses.
void playlistKey(PlaylistRows* rows, int key, int alt, int ctrl, int shift) {
    switch (key) {
        case kKeyFind: runVerb("ToggleFindDialog", nullptr); return;
        case kKeySave: runVerb("SavePlaylist", nullptr); return;
        case kKeyBack:
        case kKeyDelete:
            // Never the player's Delete, which deletes the playing file from the disk.
            if (ctrl) {
                if (rows->playlist) clearPlaylist(rows->playlist);
            } else {
                removeSelectedTracks(rows);
            }
            return;
        case kKeyUp:
        case kKeyDown:
            if (alt) {
                moveSelection(rows, key == kKeyUp ? -1 : 1);
                return;
            }
            break;
        case kKeyPadAdd:
            if (alt) {
                runVerb("PlaylistMaximise", nullptr);
                return;
            }
            break;
        case kKeyPadSubtract:
            if (alt) {
                runVerb("PlaylistMinimise", nullptr);
                return;
            }
            break;
        default: break;
    }
    gLink.otherKey(key, alt, ctrl, shift);
}

void fillPlaylistViewSlots(PlaylistView* table, PlaylistRows* rows) {
    // The table keeps this pointer, so rows must outlive it. The view inside may come and go, as
    // the slots read it afresh.
    table->view = rows;
    table->beginUpdate = slotBeginUpdate;
    table->endUpdate = slotEndUpdate;
    table->appendRow = slotAppendRow;
    table->removeRow = slotRemoveRow;
    table->removeRows = slotRemoveRows;
    table->clearRows = slotClearRows;
    table->refill = slotRefill;
    table->redraw = slotRedraw;
}

TrackView playlistTrackView(PlaylistRows* rows) {
    return TrackView{.view = rows,
                     .setRowItem = trackSetRowItem,
                     .updatesSuspended = trackUpdatesSuspended,
                     .invalidateRow = trackInvalidateRow};
}

// --- quick find ----------------------------------------------------------------------------

namespace {

// One character of a UTF-8 text as matching without case sees it, and its length in bytes:
// a letter folded; a byte that starts no character stands for itself and matches only itself.
char32_t foldedCharacter(const char* p, std::size_t& length) {
    const auto b = static_cast<unsigned char>(*p);
    if (b < 0x80) {
        length = 1;
        return b >= 'A' && b <= 'Z' ? char32_t(b - 'A' + 'a') : char32_t(b);
    }
    std::size_t n = 1;
    while (n < 4 && p[n]) ++n;
    char32_t c = 0;
    length = decodeUtf8(p, n, c);
    if (!length) {
        length = 1;
        return char32_t(0x110000u + b);
    }
    return foldCase(c);
}

std::u32string foldedText(const char* text) {
    std::u32string out;
    for (std::size_t length = 0; text && *text; text += length) out.push_back(foldedCharacter(text, length));
    return out;
}

bool containsFolded(const char* field, const std::u32string& text) {
    if (!field || text.empty()) return false;
    for (std::size_t length = 0; *field; field += length) {
        if (foldedCharacter(field, length) != text[0]) continue;
        const char* q = field + length;
        std::size_t i = 1;
        for (std::size_t l = 0; i < text.size() && *q && foldedCharacter(q, l) == text[i]; q += l) ++i;
        if (i == text.size()) return true;
        if (!*q) return false;  // the rest of the field is shorter than the text
    }
    return false;
}

}  // namespace

int quickFindMatches(const char* field, const char* text) {
    return field && text && *text && containsFolded(field, foldedText(text)) ? 1 : 0;
}

const char* quickFindField(const TrackRecord* r, int lookIn) {
    switch (lookIn) {
        case kFindArtists: return r->artist;
        case kFindAlbums: return r->album;
        default: return r->title;
    }
}

void runQuickFindOver(ListView* lv, const Playlist* pl, const char* text, int lookIn) {
    if (!lv || !pl) return;
    bool first = true;
    const std::u32string folded = foldedText(text);  // once, not for every record
    for (const TrackRecord* r = pl->head; r; r = r->next) {
        const int row = r->row;
        if (!validRow(lv, row)) continue;
        const bool match = containsFolded(quickFindField(r, lookIn), folded);
        if (match && first) {
            first = false;
            setFocusRow(lv, row);
            ensureVisible(lv, row);
        }
        const int before = lv->rows[row].state;
        const int after = match ? (before | ROW_SELECTED) : (before & ~ROW_SELECTED);
        if (before == after) continue;
        lv->rows[row].state = after;
        // A row that stays selected was told when it became so: telling it again would
        // re-read the tags of every selected row on each keystroke.
        if (match) notifySelected(lv, row);
        if (!lv->updatesSuspended) invalidateRow(lv, row);
    }
}

}  // namespace quorbel
