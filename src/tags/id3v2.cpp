// ID3v2 reader (the text frames of v2.2, v2.3 and v2.4, and the comment frame) and v2.4
// writer. The reader goes frame by frame through the file and reads only the frames it
// uses; the writer keeps every frame it does not write, so pictures, other comments and
// the like survive an edit.
#include "tags/id3v2.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "decoders/id3v2_header.h"
#include "tags/memory_file.h"
#include "base/text_codepage.h"

namespace quorbel {

namespace {

constexpr uint8_t kTagUnsync = 0x80, kTagExtended = 0x40;
// Format flags (second flag byte) of a frame.
constexpr uint8_t kV4Grouping = 0x40, kV4Compressed = 0x08, kV4Encrypted = 0x04, kV4Unsync = 0x02,
                  kV4DataLength = 0x01;
constexpr uint8_t kV3Compressed = 0x80, kV3Encrypted = 0x40, kV3Grouping = 0x20;
constexpr uint32_t kSynchsafeLimit = 1u << 28;
constexpr uint32_t kWholeTagRead = 256 * 1024;
constexpr uint8_t kLatin1 = 0, kUtf8 = 3;

enum Field {
    kTitleField,
    kArtistField,
    kAlbumField,
    kYearField,
    kCommentField,
    kGenreField,
    kTrackField,
    kLengthField,
    kFieldCount
};

// The frames the record maps to, in the order the writer puts them, and their v2.2 names.
constexpr char kFrameIds[kFieldCount][5] = {"TIT2", "TPE1", "TALB", "TYER", "TENC", "TCON", "TRCK", "TLEN"};
constexpr char kV22FrameIds[kFieldCount][4] = {"TT2", "TP1", "TAL", "TYE", "TEN", "TCO", "TRK", "TLE"};
// The comment comes from TENC when that has a text (files this program wrote rely on it),
// else from the first comment frame with an empty description, which other programs show.
constexpr int kCommentFrame = kFieldCount;
constexpr char kCommentId[5] = "COMM";
constexpr char kV22CommentId[4] = "COM";
constexpr uint8_t kTagCompressedV22 = 0x40;  // v2.2 had no extended header: this bit meant compression
// v2.4 keeps the year in TDRC: read it as the year, and drop it when writing TYER so that
// v2.4 readers do not keep showing the old year.
constexpr char kRecordingTime[5] = "TDRC";

uint32_t readBigEndian(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The field a frame id stands for, kCommentFrame for a comment frame, or -1.
int fieldOf(const uint8_t* id, int version = 4) {
    if (version == 2) {
        for (int f = 0; f < kFieldCount; ++f)
            if (std::memcmp(id, kV22FrameIds[f], 3) == 0) return f;
        return std::memcmp(id, kV22CommentId, 3) == 0 ? kCommentFrame : -1;
    }
    for (int f = 0; f < kFieldCount; ++f)
        if (std::memcmp(id, kFrameIds[f], 4) == 0) return f;
    if (std::memcmp(id, kRecordingTime, 4) == 0) return kYearField;
    return std::memcmp(id, kCommentId, 4) == 0 ? kCommentFrame : -1;
}

// Frame headers: v2.2 has a three-character id and a 24-bit size and no flags.
int frameHeaderSize(int version) {
    return version == 2 ? 6 : kId3v2HeaderSize;
}

// Every 0xFF 0x00 pair stands for a single 0xFF.
void resynchronise(std::vector<uint8_t>& b) {
    size_t out = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        b[out++] = b[i];
        if (b[i] == 0xFF && i + 1 < b.size() && b[i + 1] == 0) ++i;
    }
    b.resize(out);
}

uint32_t leadingNumber(const char* text, size_t n, uint64_t limit) {
    uint64_t v = 0;
    for (size_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(text[i] - '0'), limit);
    return static_cast<uint32_t>(v);
}

constexpr int kTextOf[kFieldCount] = {kTextTitle,   kTextArtist, kTextAlbum, kTextYear,
                                      kTextComment, -1,          kTextTrack, -1};

// The first value of a text frame's body as UTF-16, by its encoding byte: ISO-8859-1,
// UTF-16 with a byte order mark (little-endian without one), UTF-16BE, UTF-8. A text
// stops at its terminator, at a cut or invalid unit (complete then false), and always at
// the frame's end.
bool frameText(const uint8_t* body, size_t n, std::u16string& out, bool& complete) {
    complete = true;
    if (n == 0) return false;
    uint8_t encoding = body[0];
    const uint8_t* p = body + 1;
    n -= 1;
    switch (encoding) {
        case 0:
            for (size_t i = 0; i < n && p[i]; ++i) out.push_back(p[i]);
            return true;
        case 1:
        case 2: {
            bool bigEndian = encoding == 2;
            if (encoding == 1 && n >= 2 &&
                ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
                bigEndian = p[0] == 0xFE;
                p += 2;
                n -= 2;
            }
            size_t i = 0;
            for (; i + 1 < n; i += 2) {
                auto u = static_cast<char16_t>(bigEndian ? p[i] << 8 | p[i + 1] : p[i + 1] << 8 | p[i]);
                if (u == 0) break;
                out.push_back(u);
            }
            if (i + 1 == n) complete = false;  // an odd byte at the end
            size_t good = wellFormedUtf16(out.data(), out.size());
            if (good < out.size()) complete = false;
            out.resize(good);
            return true;
        }
        case 3: {
            size_t len = 0;
            while (len < n && p[len]) ++len;
            complete = utf8ToUtf16(reinterpret_cast<const char*>(p), len, out);
            return true;
        }
        default:
            return false;
    }
}

// Text of a field the record keeps as a number: ASCII in every code page.
std::string asciiOf(const std::u16string& text) {
    std::string out;
    for (char16_t u : text) out.push_back(u < 0x80 ? static_cast<char>(u) : '?');
    return out;
}

// Applies one frame's text in ASCII; false when the field takes nothing from it.
bool applyAscii(TrackRecord* r, int field, const std::string_view ascii) {
    if (kTextOf[field] >= 0) {
        setFileAscii(r, kTextOf[field], ascii.data(), ascii.size());
        return true;
    }
    if (field == kGenreField) {
        int g = id3v2Genre(ascii.data(), static_cast<int>(std::min<size_t>(ascii.size(), 0x7FFFFFFF)));
        if (g < 0) return false;
        r->genre = static_cast<uint8_t>(g);
        return true;
    }
    if (field == kLengthField && !ascii.empty() && ascii[0] >= '0' && ascii[0] <= '9') {
        setTrackLength(r, leadingNumber(ascii.data(), ascii.size(), 0xFFFFFFFFull * 1000) / 1000);
        return true;
    }
    return false;
}

// Applies one frame's text; false when the field takes nothing from it.
bool applyText(TrackRecord* r, int field, const std::u16string& text, bool complete) {
    if (kTextOf[field] >= 0) {
        setFileText(r, kTextOf[field], text.data(), text.size(), complete);
        return true;
    }
    return applyAscii(r, field, asciiOf(text));
}

// The first value of an ISO-8859-1 or UTF-8 body when it is all ASCII, as most are: it
// needs no conversion. False otherwise.
bool asciiText(const uint8_t* body, size_t n, std::string_view& out) {
    if (n == 0 || (body[0] != kLatin1 && body[0] != kUtf8)) return false;
    size_t len = 0;
    while (len + 1 < n && body[len + 1]) {
        if (body[len + 1] >= 0x80) return false;
        ++len;
    }
    out = std::string_view(reinterpret_cast<const char*>(body + 1), len);
    return true;
}

// A frame's body (after its header) with its format flags undone; false when it cannot be
// read (compressed or encrypted).
bool plainBody(int version, uint8_t formatFlags, bool tagUnsync, std::vector<uint8_t>& body) {
    size_t skip = 0;
    if (version == 4) {
        if (formatFlags & (kV4Compressed | kV4Encrypted)) return false;
        if (formatFlags & kV4Grouping) skip += 1;
        if (formatFlags & kV4DataLength) skip += 4;
        if (skip > body.size()) return false;
        body.erase(body.begin(), body.begin() + static_cast<ptrdiff_t>(skip));
        if ((formatFlags & kV4Unsync) || tagUnsync) resynchronise(body);
    } else if (version == 3) {
        if (formatFlags & (kV3Compressed | kV3Encrypted)) return false;
        if (formatFlags & kV3Grouping) skip += 1;
        if (skip > body.size()) return false;
        body.erase(body.begin(), body.begin() + static_cast<ptrdiff_t>(skip));
    }
    return true;
}

// A comment frame's body (encoding, language, description, text) becomes the body of a
// text frame holding its text, when its description is empty; false otherwise.
bool commentAsText(std::vector<uint8_t>& body) {
    if (body.size() < 4) return false;
    uint8_t encoding = body[0];
    size_t at = 4;
    if (encoding == 0 || encoding == 3) {
        if (at >= body.size() || body[at] != 0) return false;
        at += 1;
    } else if (encoding == 1 || encoding == 2) {
        // An empty description in UTF-16 may still carry its byte order mark.
        if (encoding == 1 && body.size() - at >= 2 &&
            ((body[at] == 0xFF && body[at + 1] == 0xFE) || (body[at] == 0xFE && body[at + 1] == 0xFF)))
            at += 2;
        if (body.size() - at < 2 || body[at] != 0 || body[at + 1] != 0) return false;
        at += 2;
    } else {
        return false;
    }
    body.erase(body.begin() + 1, body.begin() + static_cast<ptrdiff_t>(at));
    return true;
}

// Whether a text frame's body holds no text.
bool emptyText(const std::vector<uint8_t>& body) {
    std::u16string text;
    bool complete = true;
    return !frameText(body.data(), body.size(), text, complete) || text.empty();
}

// One frame's body (after its header) as the reader sees it; true when it set the field.
bool handleFrame(TrackRecord* r, int field, int version, uint8_t formatFlags, bool tagUnsync,
                 std::vector<uint8_t>& body) {
    if (!plainBody(version, formatFlags, tagUnsync, body)) return false;
    std::string_view ascii;
    if (asciiText(body.data(), body.size(), ascii)) return applyAscii(r, field, ascii);
    std::u16string text;
    bool complete = true;
    if (!frameText(body.data(), body.size(), text, complete)) return false;
    return applyText(r, field, text, complete);
}

bool validFrameId(const uint8_t* id) {
    for (int i = 0; i < 4; ++i)
        if (!((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9'))) return false;
    return true;
}

// Padding is zeros up to the end of the tag; zeros inside a picture are not.
bool zerosToTheEnd(TagFile& src, int64_t pos, uint32_t remaining) {
    uint8_t block[4096];
    while (remaining > 0) {
        size_t n = std::min<size_t>(remaining, sizeof block);
        if (src.readAt(pos, block, n) != n) return false;
        if (!std::all_of(block, block + n, [](uint8_t b) { return b == 0; })) return false;
        pos += static_cast<int64_t>(n);
        remaining -= static_cast<uint32_t>(n);
    }
    return true;
}

// Whether walking the frame list with sizes read one way lands on a frame header or on
// the padding after every frame, up to the end of the tag.
bool framesLandCleanly(TagFile& src, int64_t pos, uint32_t remaining, bool synchsafe) {
    while (remaining > kId3v2HeaderSize) {
        uint8_t h[kId3v2HeaderSize];
        if (src.readAt(pos, h, sizeof h) != sizeof h) return false;
        if (h[0] == 0) return zerosToTheEnd(src, pos, remaining);
        if (!validFrameId(h)) return false;
        if (synchsafe && ((h[4] | h[5] | h[6] | h[7]) & 0x80)) return false;
        uint32_t size = synchsafe ? readSynchsafe(h + 4) : readBigEndian(h + 4);
        if (size > remaining - kId3v2HeaderSize) return false;
        pos += kId3v2HeaderSize + static_cast<int64_t>(size);
        remaining -= kId3v2HeaderSize + size;
    }
    return true;
}

// Some encoders write v2.4 frame sizes as plain integers. Their tags are read that way
// when only that reading fits, for the whole tag, as other readers decide it.
bool plainV4Sizes(TagFile& src, int64_t pos, uint32_t remaining) {
    return !framesLandCleanly(src, pos, remaining, true) && framesLandCleanly(src, pos, remaining, false);
}

// The bytes an extended header takes, its size field included: v2.4 counts that field
// itself and makes it synchsafe, v2.3 does neither. allowed tells whether the size is one
// the version has (v2.3: 6 or 10 bytes after the field; v2.4: 6 to 15 in all).
uint64_t extendedHeaderBytes(const uint8_t b[4], int version, bool& allowed) {
    if (version == 4) {
        uint32_t l = readSynchsafe(b);
        allowed = !((b[0] | b[1] | b[2] | b[3]) & 0x80) && l >= 6 && l <= 15;
        return l;
    }
    uint32_t l = readBigEndian(b);
    allowed = l == 6 || l == 10;
    return uint64_t{l} + 4;
}

// A frame header of the version, with a size that fits in what is left of the tag.
bool frameHeaderAt(TagFile& src, int64_t pos, uint32_t remaining, int version) {
    uint8_t h[kId3v2HeaderSize];
    if (remaining < kId3v2HeaderSize || src.readAt(pos, h, sizeof h) != sizeof h || !validFrameId(h)) return false;
    uint32_t size = version == 4 ? readSynchsafe(h + 4) : readBigEndian(h + 4);
    return size <= remaining - kId3v2HeaderSize;
}

// The frame list of a tag whose bytes after the header start at pos in src.
int readFrames(TagFile& src, int64_t pos, uint32_t remaining, int version, uint8_t tagFlags, TrackRecord* r) {
    bool v4Unsync = version == 4 && (tagFlags & kTagUnsync);
    if (version >= 3 && (tagFlags & kTagExtended)) {
        uint8_t b[4];
        if (src.readAt(pos, b, 4) != 4) return 0;
        bool allowed = false;
        uint64_t l = extendedHeaderBytes(b, version, allowed);
        // One old tagger sets the flag and writes no extended header: with a size no
        // extended header has, and a frame right after the tag header, the frames start there.
        if ((!allowed || l > remaining) && frameHeaderAt(src, pos, remaining, version))
            l = 0;
        else if (l < 4 || l > remaining)
            return 0;
        pos += static_cast<int64_t>(l);
        remaining -= static_cast<uint32_t>(l);
    }
    bool synchsafeSizes = version == 4 && !plainV4Sizes(src, pos, remaining);
    const int headerSize = frameHeaderSize(version);
    // A frame that comes twice counts once, the first time, as other readers have it.
    unsigned taken = 0;
    std::vector<uint8_t> body, comment;
    bool haveComment = false;
    while (remaining > static_cast<uint32_t>(headerSize)) {
        uint8_t h[kId3v2HeaderSize] = {};
        if (src.readAt(pos, h, static_cast<size_t>(headerSize)) != static_cast<size_t>(headerSize)) return 0;
        if (h[0] == 0) break;  // padding
        uint32_t size = version == 2         ? readBigEndian(h + 2) & 0xFFFFFF
                        : synchsafeSizes ? readSynchsafe(h + 4)
                                         : readBigEndian(h + 4);
        if (size > remaining - static_cast<uint32_t>(headerSize)) return 0;
        int field = fieldOf(h, version);
        uint8_t formatFlags = version == 2 ? 0 : h[9];
        if (field >= 0 && !(taken & 1u << field)) {
            body.resize(size);
            if (size && src.readAt(pos + headerSize, body.data(), size) != size) return 0;
            if (field != kCommentFrame) {
                if (handleFrame(r, field, version, formatFlags, v4Unsync, body)) taken |= 1u << field;
            } else if (plainBody(version, formatFlags, v4Unsync, body) && commentAsText(body)) {
                comment.swap(body);
                haveComment = true;
                taken |= 1u << field;
            }
        }
        pos += headerSize + static_cast<int64_t>(size);
        remaining -= static_cast<uint32_t>(headerSize) + size;
    }
    const char* tenc = textField(r, kTextComment);
    bool tencText = (taken & 1u << kCommentField) && ((tenc && *tenc) || keptText(r, kTextComment));
    if (haveComment && !tencText) handleFrame(r, kCommentField, 2, 0, false, comment);  // already plain
    r->tagSource = kTagsFromId3v2;
    return 1;
}

void appendFrameBody(std::vector<uint8_t>& out, const char* id, uint8_t encoding, const std::string& bytes) {
    uint8_t h[kId3v2HeaderSize] = {};
    std::memcpy(h, id, 4);
    writeSynchsafe(h + 4, static_cast<uint32_t>(bytes.size() + 1));
    out.insert(out.end(), h, h + sizeof h);
    out.push_back(encoding);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A record text as ISO-8859-1 when every character has its byte there, else as UTF-8,
// so that other programs read what the user typed.
void appendFrame(std::vector<uint8_t>& out, const char* id, const char* text) {
    std::u16string wide;
    recordCodePage().toUtf16(text, std::strlen(text), wide);
    std::string bytes;
    if (std::all_of(wide.begin(), wide.end(), [](char16_t u) { return u <= 0xFF; })) {
        for (char16_t u : wide) bytes.push_back(static_cast<char>(u));
        appendFrameBody(out, id, kLatin1, bytes);
    } else {
        utf16ToUtf8(wide.data(), wide.size(), bytes);
        appendFrameBody(out, id, kUtf8, bytes);
    }
}

// A frame made by appendFrame or appendFrameBody becomes a comment frame in the language
// given, with an empty description.
void makeComment(std::vector<uint8_t>& frame, const uint8_t language[3]) {
    const uint8_t head[4] = {language[0], language[1], language[2], 0};
    frame.insert(frame.begin() + kId3v2HeaderSize + 1, head, head + sizeof head);
    writeSynchsafe(frame.data() + 4, static_cast<uint32_t>(frame.size() - kId3v2HeaderSize));
}

// The old tag's frame list: the body after the header (and any extended header), checked
// the way carryFrames needs it.
struct OldTag {
    int version = 0;
    std::vector<uint8_t> bytes;
    size_t start = 0;
};

bool loadOldTag(TagFile& file, OldTag& t) {
    uint8_t h[kId3v2HeaderSize];
    if (file.readAt(0, h, sizeof h) != sizeof h) return false;
    t.version = h[3];
    if ((t.version != 3 && t.version != 4) || (h[5] & kTagUnsync)) return false;
    std::vector<uint8_t>& b = t.bytes;
    b.resize(readSynchsafe(h + 6));
    if (!b.empty() && file.readAt(kId3v2HeaderSize, b.data(), b.size()) != b.size()) return false;
    if (h[5] & kTagExtended) {
        if (b.size() < 4) return false;
        uint64_t l = t.version == 4 ? readSynchsafe(b.data()) : uint64_t{readBigEndian(b.data())} + 4;
        if (l < 4 || l > b.size()) return false;
        t.start = static_cast<size_t>(l);
    }
    // A tag whose sizes only read as plain integers is not rewritten: carrying its frames
    // would take sizes that other v2.4 readers take differently.
    MemoryTagFile body(b.data() + t.start, b.size() - t.start);
    return !(t.version == 4 && plainV4Sizes(body, 0, static_cast<uint32_t>(b.size() - t.start)));
}

// Calls each(frame, bodySize) for every frame in order; false when the list is damaged.
template <class Each>
bool eachOldFrame(const OldTag& t, Each each) {
    const std::vector<uint8_t>& b = t.bytes;
    for (size_t pos = t.start; b.size() - pos >= kId3v2HeaderSize && b[pos] != 0;) {
        const uint8_t* f = b.data() + pos;
        if (!validFrameId(f)) return false;
        if (t.version == 4 && ((f[4] | f[5] | f[6] | f[7]) & 0x80)) return false;
        uint32_t size = t.version == 4 ? readSynchsafe(f + 4) : readBigEndian(f + 4);
        if (size > b.size() - pos - kId3v2HeaderSize) return false;
        if (!each(f, size)) return false;
        pos += kId3v2HeaderSize + size;
    }
    return true;
}

// Where the reader took the comment from: the comment frame (at offset in the old tag's
// bytes) when the first TENC has no text and a comment frame has an empty description.
struct CommentPlace {
    const uint8_t* frame = nullptr;  // null: TENC
    uint8_t language[3] = {};
};

CommentPlace commentPlace(const OldTag& t) {
    CommentPlace place;
    bool tencSeen = false, tencText = false;
    const uint8_t* comment = nullptr;
    eachOldFrame(t, [&](const uint8_t* f, uint32_t size) {
        int field = fieldOf(f);
        if ((field == kCommentField && !tencSeen) || (field == kCommentFrame && !comment)) {
            std::vector<uint8_t> body(f + kId3v2HeaderSize, f + kId3v2HeaderSize + size);
            bool plain = plainBody(t.version, f[9], false, body);
            if (field == kCommentField) {
                tencSeen = true;
                tencText = !plain || !emptyText(body);  // an unreadable text counts as one
            } else if (plain && body.size() >= 4) {
                uint8_t language[3];
                std::memcpy(language, &body[1], 3);
                if (commentAsText(body)) {
                    comment = f;
                    std::memcpy(place.language, language, 3);
                }
            }
        }
        return true;
    });
    if (!tencText) place.frame = comment;
    return place;
}

// Appends the old tag's frames that the new tag does not replace; false when they cannot
// be kept exactly as they were. written tells which fields' frames the new tag has (for
// the comment: the frame place names); carried tells which fields had a frame among them.
bool carryFrames(const OldTag& t, const CommentPlace& place, const bool written[kFieldCount],
                 std::vector<uint8_t>& out, bool carried[kFieldCount]) {
    return eachOldFrame(t, [&](const uint8_t* f, uint32_t size) {
        int field = fieldOf(f);
        // With the comment in a comment frame, that frame is the comment's; TENC is then
        // kept as any other frame, and so are the other comment frames.
        if (f == place.frame)
            field = kCommentField;
        else if (field == kCommentFrame || (place.frame && field == kCommentField))
            field = -1;
        if (field >= 0 && written[field]) return true;
        if (field >= 0) carried[field] = true;
        if (t.version == 4) {
            out.insert(out.end(), f, f + kId3v2HeaderSize + size);
            return true;
        }
        if (f[9] & (kV3Compressed | kV3Encrypted | kV3Grouping)) return false;
        uint8_t nh[kId3v2HeaderSize] = {};
        std::memcpy(nh, f, 4);
        writeSynchsafe(nh + 4, size);
        // Status flags move one bit down in v2.4 (tag alter, file alter, read-only).
        nh[8] = static_cast<uint8_t>((f[8] & 0xE0) >> 1);
        out.insert(out.end(), nh, nh + sizeof nh);
        out.insert(out.end(), f + kId3v2HeaderSize, f + kId3v2HeaderSize + size);
        return true;
    });
}

}  // namespace

int id3v2Genre(const char* text, int n) {
    // "(13)", "(80)Folk", "(13)(80)": the first number wins; "(RX)" and "(CR)" (remix,
    // cover) name no entry of the table. "((" starts a text that begins with "(".
    if (n >= 2 && text[0] == '(' && text[1] != '(') {
        int close = 1;
        while (close < n && text[close] >= '0' && text[close] <= '9') ++close;
        if (close > 1 && close < n && text[close] == ')') {
            uint32_t g = leadingNumber(text + 1, static_cast<size_t>(close - 1), 1000);
            return g < kGenreCount - 1 ? static_cast<int>(g) : -1;
        }
        if (close == 1 && n >= 4 && text[3] == ')') return -1;
    }
    if (n > 0 && std::all_of(text, text + n, [](char c) { return c >= '0' && c <= '9'; })) {
        uint32_t g = leadingNumber(text, static_cast<size_t>(n), 1000);
        return g < kGenreCount - 1 ? static_cast<int>(g) : -1;
    }
    if (n >= 2 && text[0] == '(' && text[1] == '(') return findGenre(text + 1, n - 1);
    return findGenre(text, n);
}

uint32_t readSynchsafe(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] & 0x7F) << 21 | static_cast<uint32_t>(p[1] & 0x7F) << 14 |
           static_cast<uint32_t>(p[2] & 0x7F) << 7 | (p[3] & 0x7F);
}

void writeSynchsafe(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 21 & 0x7F);
    p[1] = static_cast<uint8_t>(v >> 14 & 0x7F);
    p[2] = static_cast<uint8_t>(v >> 7 & 0x7F);
    p[3] = static_cast<uint8_t>(v & 0x7F);
}

int readId3v2(TagFile& file, TrackRecord* r) {
    uint8_t h[kId3v2HeaderSize];
    if (file.readAt(0, h, sizeof h) != sizeof h) return 0;
    if (std::memcmp(h, "ID3", 3) != 0 || h[3] < 2 || h[3] > 4) return 0;
    // A compressed v2.2 tag had no agreed compression scheme: it is passed over.
    if (h[3] == 2 && (h[5] & kTagCompressedV22)) return 0;
    uint32_t remaining = readSynchsafe(h + 6);
    int64_t size = file.size();
    if (size < int64_t{remaining} + kId3v2HeaderSize) return 0;
    bool unsync = h[3] != 4 && (h[5] & kTagUnsync);
    // One read for an ordinary tag costs about what opening the file does; a read per frame
    // would cost many times that. Only very large tags (big pictures) are read frame by frame.
    if (remaining > kWholeTagRead && !unsync)
        return readFrames(file, kId3v2HeaderSize, remaining, h[3], h[5], r);
    std::vector<uint8_t> b(remaining);
    if (remaining && file.readAt(kId3v2HeaderSize, b.data(), remaining) != remaining) return 0;
    // v2.2 and v2.3 unsynchronise the whole tag, frame sizes counting the restored bytes.
    if (unsync) resynchronise(b);
    uint32_t bodySize = static_cast<uint32_t>(b.size());
    MemoryTagFile bytes(std::move(b));
    return readFrames(bytes, 0, bodySize, h[3], h[5], r);
}

int64_t id3v2TagSize(TagFile& file) {
    uint8_t h[kId3v2HeaderSize];
    if (file.readAt(0, h, sizeof h) != sizeof h) return 0;
    return leadingId3v2Size(h);
}

int buildId3v2(const TrackRecord* r, TagFile& file, int64_t oldSize, std::vector<uint8_t>& tag) {
    tag.clear();
    char track[8], length[24];
    const char* texts[kFieldCount] = {r->title,   r->artist, r->album, r->year,
                                      r->comment, nullptr,   nullptr,  nullptr};
    if (r->genre < kGenreCount) texts[kGenreField] = GenreTable[r->genre];
    if (r->trackNumber != kNoTrackNumber) {
        std::snprintf(track, sizeof track, "%u", static_cast<unsigned>(r->trackNumber));
        texts[kTrackField] = track;
        // A text such as "3/12" that says the same number keeps its count of tracks.
        if (r->trackText &&
            leadingNumber(r->trackText, std::strlen(r->trackText), 0xFFFFFFFFu) % 256 == r->trackNumber &&
            r->trackText[0] >= '0' && r->trackText[0] <= '9')
            texts[kTrackField] = r->trackText;
    }
    if (r->trackLength) {
        std::snprintf(length, sizeof length, "%llu",
                      static_cast<unsigned long long>(r->trackLength) * 1000ull);
        texts[kLengthField] = length;
    }
    // A field whose file text the record could not hold keeps the old frame, byte for
    // byte; without one (another tag had the text) the kept text is written as UTF-8.
    for (int f = 0; f < kFieldCount; ++f)
        if (kTextOf[f] >= 0 && keptText(r, kTextOf[f])) texts[f] = nullptr;
    OldTag old;
    if (oldSize > 0 && !loadOldTag(file, old)) return 0;
    // A comment read from a comment frame goes back to it, in its language.
    CommentPlace place = oldSize > 0 ? commentPlace(old) : CommentPlace{};
    std::vector<uint8_t> frames;
    bool written[kFieldCount], carried[kFieldCount] = {};
    for (int f = 0; f < kFieldCount; ++f) {
        written[f] = texts[f] != nullptr;
        if (!written[f]) continue;
        if (f == kCommentField && place.frame) {
            std::vector<uint8_t> comment;
            appendFrame(comment, kCommentId, texts[f]);
            makeComment(comment, place.language);
            frames.insert(frames.end(), comment.begin(), comment.end());
        } else {
            appendFrame(frames, kFrameIds[f], texts[f]);
        }
    }
    if (oldSize > 0 && !carryFrames(old, place, written, frames, carried)) return 0;
    for (int f = 0; f < kFieldCount; ++f) {
        const char* kept = kTextOf[f] >= 0 ? keptText(r, kTextOf[f]) : nullptr;
        if (kept && !carried[f]) appendFrameBody(frames, kFrameIds[f], kUtf8, kept);
    }
    uint64_t needed = frames.size();
    uint64_t size = (needed + kId3v2HeaderSize) / kId3v2Block * kId3v2Block + kId3v2Block;
    size = std::max<uint64_t>(size, static_cast<uint64_t>(std::max<int64_t>(oldSize, 0)));
    if (size - kId3v2HeaderSize >= kSynchsafeLimit) return 0;
    tag.assign(size, 0);
    std::memcpy(tag.data(), "ID3\x04\x00\x00", 6);
    writeSynchsafe(tag.data() + 6, static_cast<uint32_t>(size - kId3v2HeaderSize));
    std::copy(frames.begin(), frames.end(), tag.begin() + kId3v2HeaderSize);
    return 1;
}

}  // namespace quorbel
