// ID3v1 and ID3v1.1: fixed fields of Latin-1 bytes, space or zero padded; v1.1 keeps a
// track number in the last two bytes of the comment.
#include "tags/id3v1.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/text_codepage.h"

namespace quorbel {

namespace {

constexpr int kTitle = 3, kArtist = 33, kAlbum = 63, kYear = 93, kComment = 97;
constexpr int kTextWidth = 30, kYearWidth = 4, kShortComment = 28;
constexpr int kMarker = 125, kTrack = 126, kGenre = 127;

// A field up to its first zero byte, trailing spaces removed; always a text, never none.
// The bytes are Latin-1; a legacy code page takes them as its own, as it always has.
char* fieldText(const uint8_t* field, int width) {
    int n = 0;
    while (n < width && field[n]) ++n;
    while (n > 0 && field[n - 1] == ' ') --n;
    const char* bytes = reinterpret_cast<const char*>(field);
    if (!recordIsUtf8()) return copyText(bytes, n);
    std::string utf8 = latin1ToUtf8(bytes, static_cast<size_t>(n));
    return copyText(utf8.c_str(), static_cast<int>(utf8.size()));
}

// A record text as the tag's Latin-1 bytes: a character without one becomes '?', so each
// character is one byte and a cut field ends between characters.
std::string latin1Of(const char* text) {
    if (!text || !recordIsUtf8()) return text ? text : "";
    std::string out;
    utf8ToLatin1(text, std::strlen(text), out);
    return out;
}

void putField(uint8_t* field, int width, const char* text) {
    if (!text) return;
    std::string bytes = latin1Of(text);
    size_t n = std::min(bytes.size(), static_cast<size_t>(width));
    std::memcpy(field, bytes.data(), n);
    if (n < static_cast<size_t>(width)) field[n] = 0;
}

}  // namespace

int parseId3v1(const uint8_t tag[kId3v1Size], TrackRecord* r) {
    if (std::memcmp(tag, "TAG", 3) != 0) return 0;
    clearTags(r);
    r->title = fieldText(tag + kTitle, kTextWidth);
    r->artist = fieldText(tag + kArtist, kTextWidth);
    r->album = fieldText(tag + kAlbum, kTextWidth);
    r->year = fieldText(tag + kYear, kYearWidth);
    // v1.1 only with a zero and then a track byte: two zeros are a v1.0 comment's padding.
    if (tag[kMarker] == 0 && tag[kTrack] != 0) {
        r->comment = fieldText(tag + kComment, kShortComment);
        r->trackNumber = tag[kTrack];
        if (r->trackNumber != kNoTrackNumber) {
            char text[4];
            int v = r->trackNumber, n = 0;
            if (v >= 100) text[n++] = static_cast<char>('0' + v / 100);
            if (v >= 10) text[n++] = static_cast<char>('0' + v / 10 % 10);
            text[n++] = static_cast<char>('0' + v % 10);
            r->trackText = copyText(text, n);
        }
    } else {
        r->comment = fieldText(tag + kComment, kTextWidth);
        r->trackNumber = kNoTrackNumber;
    }
    if (tag[kGenre] < kGenreCount) r->genre = tag[kGenre];
    r->tagSource = kTagsFromId3v1;
    return 1;
}

int readId3v1(TagFile& file, TrackRecord* r) {
    int64_t size = file.size();
    if (size < kId3v1Size) return 0;
    uint8_t tag[kId3v1Size];
    if (file.readAt(size - kId3v1Size, tag, sizeof tag) != sizeof tag) return 0;
    return parseId3v1(tag, r);
}

void buildId3v1(const TrackRecord* r, uint8_t tag[kId3v1Size], const uint8_t* oldTag) {
    std::memset(tag, ' ', kId3v1Size);
    std::memcpy(tag, "TAG", 3);
    putField(tag + kTitle, kTextWidth, r->title);
    putField(tag + kArtist, kTextWidth, r->artist);
    putField(tag + kAlbum, kTextWidth, r->album);
    putField(tag + kYear, kYearWidth, r->year);
    // A text the record holds only with loss keeps the old tag's field as it was.
    struct Kept {
        int field, offset, width;
    } const kept[] = {{kTextTitle, kTitle, kTextWidth},
                      {kTextArtist, kArtist, kTextWidth},
                      {kTextAlbum, kAlbum, kTextWidth},
                      {kTextYear, kYear, kYearWidth}};
    if (oldTag)
        for (const Kept& k : kept)
            if (keptText(r, k.field))
                std::memcpy(tag + k.offset, oldTag + k.offset, static_cast<size_t>(k.width));
    // Without a comment the track number still needs the v1.1 layout, or it would be lost.
    const char* comment = r->comment ? r->comment : (r->trackNumber != kNoTrackNumber ? "" : nullptr);
    if (comment) {
        size_t length = latin1Of(comment).size();
        if (length <= kShortComment) {
            putField(tag + kComment, kShortComment, comment);
            tag[kMarker] = 0;
            // Without a track the comment ends in two zeros, which every reader takes as v1.0.
            tag[kTrack] = r->trackNumber == kNoTrackNumber ? 0 : r->trackNumber;
        } else {
            putField(tag + kComment, kTextWidth, comment);
            // A zero after a 29-character comment would sit in the track byte and make
            // the tag read back as v1.1 with track 0; a space ends it as well.
            if (length == kShortComment + 1) tag[kTrack] = ' ';
        }
    }
    tag[kGenre] = r->genre;
}

int64_t findId3v1(TagFile& file) {
    int64_t size = file.size();
    uint8_t magic[3];
    if (size < kId3v1Size || file.readAt(size - kId3v1Size, magic, 3) != 3) return -1;
    return std::memcmp(magic, "TAG", 3) == 0 ? size - kId3v1Size : -1;
}

}  // namespace quorbel
