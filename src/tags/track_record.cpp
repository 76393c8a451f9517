// The track record: construction, texts owned on the heap, the column accessors and the
// setters, which refresh the record's row through whatever view the playlist installed.
#include "tags/track_record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "base/text.h"
#include "base/url.h"
#include "tags/tag_file.h"
#include "base/text_codepage.h"

namespace quorbel {

// Builds, edits, copies and frees track records, whose texts are C strings lying either in one
// block that starts with the path or in heap copies of their own. Tag readers store text through
// setFileText and setFileAscii, which also keep a UTF-8 original when the record holds less than
// the file did. The editor's setters drop that original, mark the record dirty and redraw its row
// through the installed view. Freeing a field depends on path and blockSize still describing the
// current block, so the path goes last. The column accessors read the fields back for the list,
// and an ID3v1 genre number is an index into this table, so its order is fixed.
const char* const GenreTable[kGenreCount] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "AlternRock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk-Rock",
    "National Folk",
    "Swing",
    "Fast Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A capella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Afro-Punk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "JPop",
    "Synthpop",
    "Unknown",
};
static_assert(sizeof(GenreTable) / sizeof(GenreTable[0]) == kGenreCount);

namespace {

void noRowItem(void*, int32_t, TrackRecord*) {}
int notSuspended(void*) {
    return 0;
}
void noInvalidate(void*, int32_t) {}

constexpr TrackView kNoView = {
    .view = nullptr,
    .setRowItem = noRowItem,
    .updatesSuspended = notSuspended,
    .invalidateRow = noInvalidate,
};
// A plain pointer with no lock: it is set and followed on the user-interface thread.
const TrackView* gView = &kNoView;

// Frees one field's original, and the whole KeptTexts once its last slot is empty, so a record
// without kept texts carries only a null pointer. The field must be a valid index; setKeptText
// checks it for outside callers.
void dropKeptText(TrackRecord* r, int field) {
    if (!r->kept) return;
    freeText(r->kept->utf8[field]);
    for (char* t : r->kept->utf8)
        if (t) return;
    std::free(r->kept);
    r->kept = nullptr;
}

void keepText(TrackRecord* r, int field, const std::string& utf8) {
    // Allocated on the first kept text. The zero fill matters: dropKeptText reads all the slots
    // and takes null to mean empty.
    if (!r->kept) r->kept = static_cast<KeptTexts*>(std::calloc(1, sizeof(KeptTexts)));
    if (!r->kept) return;
    char* copy = copyText(utf8.c_str(), static_cast<int>(utf8.size()));
    freeText(r->kept->utf8[field]);
    r->kept->utf8[field] = copy;
}

// A text that does not start with a digit ("-", "x/y") names no track, not track 0.
uint8_t leadingTrackNumber(const char* text, size_t n) {
    if (n == 0 || text[0] < '0' || text[0] > '9') return kNoTrackNumber;
    // Reads the leading digits only, so "7/12" gives 7. The cap on each step keeps a long run of
    // digits from overflowing the 64-bit value.
    uint64_t v = 0;
    for (size_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(text[i] - '0'), 0xFFFFFFFFu);
    return static_cast<uint8_t>(v);
}

// Tells whether p lies in the record's block and so must not be freed by itself. With a blockSize
// of 12, offsets 0 to 11 from path count as inside. A blockSize of 0 means that path is a copy of
// its own and no text can be inside.
bool inBlock(const TrackRecord* r, const char* p) {
    return p && r->blockSize && p >= r->path && p < r->path + r->blockSize;
}

// A text in the block stays there, unused, until the next packTrackTexts.
void dropField(TrackRecord* r, char*& p) {
    if (!inBlock(r, p)) std::free(p);
    p = nullptr;
}

// Takes ownership of copy, which must be a heap text of its own or null. Callers make the copy
// before this runs, so the new text may be read from the very field being replaced.
void putField(TrackRecord* r, char*& value, char* copy) {
    dropField(r, value);
    value = copy;
}

// One block with `path` first and then every text; the old block and loose copies go.
int repack(TrackRecord* r, const char* path) {
    // Sizes are counted with their closing zeros: a path of 8 characters and a title "Hi" need 9 +
    // 3 = 12 bytes, and the title lands at offset 9.
    size_t total = std::strlen(path) + 1;
    for (int f = 0; f < kTextFieldCount; ++f)
        if (const char* t = textField(r, f)) total += std::strlen(t) + 1;
    char* block = static_cast<char*>(std::malloc(total));
    // Nothing has been changed yet, so a failed allocation leaves the record as it was.
    if (!block) return 0;
    char* at = block;
    const auto put = [&at](const char* text) {
        const size_t n = std::strlen(text) + 1;
        std::memcpy(at, text, n);
        char* placed = at;
        at += n;
        return placed;
    };
    // The path passed in may be r->path itself, as packTrackTexts does, so it is copied before the
    // old block is freed below.
    put(path);
    // The new places wait here because the fields must keep their old pointers until dropField has
    // judged them against the old block.
    char* moved[kTextFieldCount] = {};
    for (int f = 0; f < kTextFieldCount; ++f)
        if (const char* t = textField(r, f)) moved[f] = put(t);
    // Must come before path and blockSize change: dropField uses both to tell loose copies, which
    // it frees, from texts inside the old block, which go with it.
    for (int f = 0; f < kTextFieldCount; ++f) dropField(r, textField(r, f));
    std::free(r->path);
    r->path = block;
    r->blockSize = static_cast<uint32_t>(total);
    // fileName pointed into the block just freed, so it is found again in the new one.
    r->fileName = afterLastSeparator(r->path);
    for (int f = 0; f < kTextFieldCount; ++f) textField(r, f) = moved[f];
    return 1;
}

// An edit replaces the file's text: the kept original no longer counts.
void setTextField(TrackRecord* r, int field, const char* text) {
    // The copy is made before the old text is dropped. Null text, or a copy that fails for want of
    // memory, leaves the field null.
    putField(r, textField(r, field), copyText(text));
    dropKeptText(r, field);
    r->tagDirty = 1;
    refreshTrackRow(r);
}

}  // namespace

// The view is held by pointer, not copied, so it must outlive its use here or be replaced first.
void setTrackView(const TrackView* view) {
    gView = view ? view : &kNoView;
}

void refreshTrackRow(TrackRecord* record) {
    // A record outside the list has no row to update.
    if (record->row == -1) return;
    gView->setRowItem(gView->view, record->row, record);
    // The row's item is set even while updates are suspended; only the redraw is held back.
    if (!gView->updatesSuspended(gView->view)) gView->invalidateRow(gView->view, record->row);
}

// Copies exactly length bytes, zeros among them included, and adds the closing zero. The length
// must not be negative. A length of 0 gives an empty string, which is a text, unlike null.
char* copyText(const char* text, int length) {
    if (!text) return nullptr;
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    return copy;
}

char* copyText(const char* text) {
    return text ? copyText(text, static_cast<int>(std::strlen(text))) : nullptr;
}

void freeText(char*& text) {
    std::free(text);
    text = nullptr;
}

TrackRecord* createTrack(const char* pathOrUrl) {
    // The zero fill already means no texts, no kept originals, no length and tags unread. Only the
    // fields whose "none" is not zero are set below.
    auto* r = static_cast<TrackRecord*>(std::calloc(1, sizeof(TrackRecord)));
    if (!r) return nullptr;
    char full[kFullPathBytes];
    const char* path = pathOrUrl;
    // URLs are taken as given, and so is a file path that cannot be resolved.
    if (!isUrl(pathOrUrl) && defaultTagFiles().fullPath(pathOrUrl, full, sizeof full)) path = full;
    r->path = copyText(path);
    if (!r->path) {
        std::free(r);
        return nullptr;
    }
    // The block starts out holding just the path, so texts assigned before packTrackTexts count as
    // loose copies and are freed one by one.
    r->blockSize = static_cast<uint32_t>(std::strlen(r->path) + 1);
    r->fileName = afterLastSeparator(r->path);
    r->stackOffset = kNotInOrder;
    r->trackNumber = kNoTrackNumber;
    r->genre = kNoGenre;
    r->row = -1;
    return r;
}

// The path is already whole (a folder of an absolute path and a checked name), so it is
// taken as it is rather than resolved again.
void setTrackPath(TrackRecord* r, const char* path) {
    if (!repack(r, path)) return;
    refreshTrackRow(r);
}

int packTrackTexts(TrackRecord* r) { return repack(r, r->path); }

// Leaves the kept original and trackNumber as they are; a caller that needs them to match the new
// text sets them itself. An index out of range is ignored.
void replaceTextField(TrackRecord* r, int field, const char* text) {
    if (field >= 0 && field < kTextFieldCount) putField(r, textField(r, field), copyText(text));
}

char*& textField(TrackRecord* r, int field) {
    switch (field) {
        case kTextTitle:
            return r->title;
        case kTextArtist:
            return r->artist;
        case kTextAlbum:
            return r->album;
        case kTextYear:
            return r->year;
        case kTextComment:
            return r->comment;
        // Any index not listed above lands on the track text, which is why functions taking an
        // index from outside check its range first.
        default:
            return r->trackText;
    }
}

const char* textField(const TrackRecord* r, int field) {
    return textField(const_cast<TrackRecord*>(r), field);  // reads only: one table of fields
}

void setKeptText(TrackRecord* r, int field, const char* utf8) {
    if (field < 0 || field >= kTextFieldCount) return;
    // The text becomes a std::string before keepText frees the old original, so passing the
    // pointer keptText returned is fine.
    if (utf8)
        keepText(r, field, utf8);
    else
        dropKeptText(r, field);
}

const char* keptText(const TrackRecord* r, int field) {
    return r->kept && field >= 0 && field < kTextFieldCount ? r->kept->utf8[field] : nullptr;
}

namespace {

// Stores a reader's text (already in the code page); returns false when the record holds
// only part of it (a long track text), which the caller then keeps.
bool storeFileText(TrackRecord* r, int field, const char* text, size_t n) {
    bool whole = true;
    if (field == kTextTrack) {
        // The number comes from the whole text, before any cut. A text of 16 characters is then
        // stored as its first 15, and the function returns false.
        r->trackNumber = leadingTrackNumber(text, n);
        if (textChars(text, n) > static_cast<size_t>(kTrackTextChars)) {
            n = textCharsPrefix(text, n, kTrackTextChars);  // characters, never half of one
            whole = false;
        }
    }
    putField(r, textField(r, field), copyText(text, static_cast<int>(n)));
    return whole;
}

}  // namespace

void setFileText(TrackRecord* r, int field, const char16_t* text, size_t n, bool complete) {
    std::string converted;
    bool lossless = recordCodePage().fromUtf16(text, n, converted) && complete;
    // storeFileText stands on the left of && so that it runs even when the conversion lost
    // something; the other way round, a lossy text would not be stored at all.
    lossless = storeFileText(r, field, converted.data(), converted.size()) && lossless;
    if (lossless) {
        dropKeptText(r, field);
    } else {
        std::string utf8;
        utf16ToUtf8(text, n, utf8);
        keepText(r, field, utf8);
    }
}

void setFileAscii(TrackRecord* r, int field, const char* text, size_t n) {
    if (storeFileText(r, field, text, n))
        dropKeptText(r, field);
    else
        keepText(r, field, std::string(text, n));
}

// Returns the tag fields to the unread state. The path, row, list links, play order and
// playFailure stay. Texts inside the block are only forgotten; their bytes go with the block.
void clearTags(TrackRecord* r) {
    for (int f = 0; f < kTextFieldCount; ++f) dropKeptText(r, f);
    for (int f = 0; f < kTextFieldCount; ++f) dropField(r, textField(r, f));
    r->lengthSet = 0;
    r->genre = kNoGenre;
    r->trackNumber = kNoTrackNumber;
    r->trackLength = 0;
    r->tagSource = kTagsUnread;
    r->tagDirty = 0;
}

void destroyTrack(TrackRecord* r) {
    if (!r) return;
    // Must run before path is freed, since dropField compares each text with the block. The list
    // links are not touched, so a listed record has to be unlinked first.
    clearTags(r);
    std::free(r->path);  // the block, or a path of its own
    std::free(r);
}

const char* columnStack(const TrackRecord* r) {
    return r->stackText;
}
const char* columnTitle(const TrackRecord* r) {
    return r->title;
}
const char* columnArtist(const TrackRecord* r) {
    return r->artist;
}
const char* columnAlbum(const TrackRecord* r) {
    return r->album;
}
const char* columnYear(const TrackRecord* r) {
    return r->year;
}
const char* columnTrackNum(const TrackRecord* r) {
    return r->trackText;
}
const char* columnComment(const TrackRecord* r) {
    return r->comment;
}
const char* columnGenre(const TrackRecord* r) {
    // The range test covers kNoGenre (255) as well as any other number beyond the table.
    return r->genre < kGenreCount ? GenreTable[r->genre] : nullptr;
}
const char* columnPath(const TrackRecord* r) {
    return r->path;
}
const char* columnFilename(const TrackRecord* r) {
    return r->fileName;
}
const char* columnLength(const TrackRecord* r) {
    // A track that could not be played is marked for as long as the list holds it, with a
    // hyphen: every code page has it, and the list draws its cells through the ANSI calls,
    // which under Wine take the font's code page even when the process's is UTF-8.
    if (r->playFailure) return "-";
    // lengthSet, not the value, says whether there is a length: a set length of 0 shows as
    // "00:00".
    if (!r->lengthSet) return nullptr;
    static thread_local char text[24];  // up to ten hour digits for the largest length
    const uint32_t seconds = r->trackLength;
    // 3725 seconds gives 1 hour, 125 / 60 = 2 minutes and 5 seconds, shown as "01:02:05"; 59
    // seconds shows as "00:59".
    unsigned h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
    if (h == 0)
        std::snprintf(text, sizeof text, "%02u:%02u", m, s);
    else
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", h, m, s);
    return text;
}

// Indexed by playlist column, so the order here must match the order of the columns.
const TrackColumnText trackColumnText[kTrackColumns] = {
    columnStack,   columnTitle, columnArtist, columnAlbum,    columnYear,   columnTrackNum,
    columnComment, columnGenre, columnPath,   columnFilename, columnLength,
};

void setArtist(TrackRecord* r, const char* text) {
    setTextField(r, kTextArtist, text);
}
void setAlbum(TrackRecord* r, const char* text) {
    setTextField(r, kTextAlbum, text);
}
void setTitle(TrackRecord* r, const char* text) {
    setTextField(r, kTextTitle, text);
}
void setYear(TrackRecord* r, const char* text) {
    setTextField(r, kTextYear, text);
}
void setComment(TrackRecord* r, const char* text) {
    setTextField(r, kTextComment, text);
}

void setTrackNumber(TrackRecord* r, uint8_t value) {
    r->trackNumber = value;
    // The text is rebuilt from the number, so 7 becomes "7" with no total after it; kNoTrackNumber
    // leaves no text at all.
    dropField(r, r->trackText);
    dropKeptText(r, kTextTrack);
    if (value != kNoTrackNumber) {
        char text[8];
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
        r->trackText = copyText(text);
    }
    r->tagDirty = 1;
    refreshTrackRow(r);
}

void setTrackText(TrackRecord* r, const char* text) {
    if (!text) text = "";
    unsigned value = 0;
    // The 16-bit mask keeps a long run of digits from overflowing and does not alter the low byte,
    // the part stored below.
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
        value = (value * 10 + static_cast<unsigned>(*p - '0')) & 0xFFFFu;
    r->trackNumber = *text ? static_cast<uint8_t>(value) : kNoTrackNumber;
    // The cut counts characters of the code page, not bytes, so a multi-byte character is not
    // split.
    putField(r, r->trackText, copyText(text, static_cast<int>(textCharsPrefix(text, std::strlen(text), kTrackTextChars))));
    dropKeptText(r, kTextTrack);
    r->tagDirty = 1;
    refreshTrackRow(r);
}

// Neither marks the record dirty nor redraws its row: the length is not a tag edit, and a reader
// may be filling a copy outside the list.
void setTrackLength(TrackRecord* r, uint32_t seconds) {
    r->trackLength = seconds;
    r->lengthSet = 1;
}

int findGenre(const char* text, int length) {
    for (int i = 0; i < kGenreCount; ++i) {
        const char* g = GenreTable[i];
        int k = 0;
        for (; k < length && g[k]; ++k) {
            if (lowerAscii(text[k]) != lowerAscii(g[k])) break;
        }
        // Both texts must end together. "jazz" with length 4 matches "Jazz" at index 8, while
        // against "Jazz+Funk" it stops before the '+' and fails. An empty text matches nothing, as
        // no name is empty.
        if (k == length && g[k] == 0) return i;
    }
    return -1;
}

TrackRecord* copyTrackTags(const TrackRecord* r) {
    auto* c = static_cast<TrackRecord*>(std::calloc(1, sizeof(TrackRecord)));
    if (!c) return nullptr;
    c->path = copyText(r->path);
    if (!c->path) {
        std::free(c);
        return nullptr;
    }
    // Only the path is in the copy's block; the texts below are loose heap copies, assigned
    // directly because the new record's fields are still null.
    c->blockSize = static_cast<uint32_t>(std::strlen(c->path) + 1);
    c->fileName = afterLastSeparator(c->path);
    c->stackOffset = kNotInOrder;
    c->row = -1;
    for (int f = 0; f < kTextFieldCount; ++f) {
        textField(c, f) = copyText(textField(r, f));
        if (const char* kept = keptText(r, f)) setKeptText(c, f, kept);
    }
    c->trackNumber = r->trackNumber;
    c->genre = r->genre;
    c->lengthSet = r->lengthSet;
    c->trackLength = r->trackLength;
    c->tagSource = r->tagSource;
    return c;
}

// Trades pointers and numbers without allocating, so it cannot fail. Row, list links, play order,
// tagDirty and playFailure stay with each record, which keeps its place in the list while its tags
// change.
void swapTrackTags(TrackRecord* a, TrackRecord* b) {
    // Texts in a block go only with the block, and the block begins with the path.
    std::swap(a->path, b->path);
    // fileName and blockSize must move with path: the first points into it, and the second decides
    // which texts are freed by themselves.
    std::swap(a->fileName, b->fileName);
    std::swap(a->blockSize, b->blockSize);
    for (int f = 0; f < kTextFieldCount; ++f) std::swap(textField(a, f), textField(b, f));
    std::swap(a->kept, b->kept);
    std::swap(a->trackNumber, b->trackNumber);
    std::swap(a->genre, b->genre);
    std::swap(a->lengthSet, b->lengthSet);
    std::swap(a->trackLength, b->trackLength);
    std::swap(a->tagSource, b->tagSource);
}

}  // namespace quorbel
