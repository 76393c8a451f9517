// Vorbis comment reading (vorbisfile over a TagFile) and the second-page rewrite. The
// writer makes every check before it changes a byte, and hands the new page and the
// removed ID3 tags to rewriteFile as one change, so a refusal or failure leaves the file.
#include "tags/ogg_comments.h"

#define OV_EXCLUDE_STATIC_CALLBACKS  // the library's stdio callbacks are unused here
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUORBEL_CARRYLESS 1
#else
#define QUORBEL_CARRYLESS 0
#endif

#include "base/text.h"
#include "tags/end_blocks_file.h"
#include "tags/file_rewrite.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/ogg_quick.h"
#include "base/text_codepage.h"

namespace quorbel {

namespace {

constexpr uint8_t kContinuedPacket = 0x01;
constexpr int kFirstSearchBlock = 1024, kSearchBlock = 1020, kSearchBlocks = 64;
constexpr size_t kMinHeaderPacket = 8;  // type byte, "vorbis", and something
constexpr uint8_t kCommentHeaderType = 3, kIdentificationType = 1, kSetupType = 5;

// Sixteen tables, so that a checksum takes sixteen bytes a step: every page the readers
// walk is checked, and a byte at a time was most of the quick reader's time.
struct CrcTable {
    uint32_t v[16][256];
    constexpr CrcTable() : v() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            v[0][i] = r;
        }
        for (int t = 1; t < 16; ++t)
            for (uint32_t i = 0; i < 256; ++i) v[t][i] = (v[t - 1][i] << 8) ^ v[0][v[t - 1][i] >> 24];
    }
};
constexpr CrcTable kCrc;
constexpr size_t kCarrylessMin = 64;  // below this the tables are as quick

uint32_t le32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
void putLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}


bool isHeaderPacket(const uint8_t* p, size_t n, uint8_t type) {
    return n >= kMinHeaderPacket && p[0] == type && std::memcmp(p + 1, "vorbis", 6) == 0;
}

// The comments the record maps, in the order the writer sets them; genre has no text field.
struct CommentField {
    const char* name;
    int field;
};
constexpr CommentField kCommentFields[] = {{"TITLE", kTextTitle},
                                           {"ARTIST", kTextArtist},
                                           {"ALBUM", kTextAlbum},
                                           {"TRACKNUMBER", kTextTrack},
                                           {"DATE", kTextYear},
                                           {"GENRE", -1}};
constexpr char kDateComment[] = "DATE";

// A DATE that starts with four digits ("2003", "2003-05-01") gives them as the year;
// any other text is the year as it stands.
size_t yearLength(const char* value, size_t n) {
    if (n < 4) return n;
    for (size_t i = 0; i < 4; ++i)
        if (value[i] < '0' || value[i] > '9') return n;
    return 4;
}

// vorbisfile's view of a TagFile: offsets relative to base (the end of an ID3v2 tag in
// front), and the file stays with its owner.
struct VorbisSource {
    TagFile* file;
    int64_t base;
    int64_t size;
    int64_t pos;
};

size_t sourceRead(void* buffer, size_t size, size_t count, void* data) {
    auto* s = static_cast<VorbisSource*>(data);
    if (size == 0 || count == 0 || s->pos >= s->size) return 0;
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size * count), s->size - s->pos));
    size_t got = s->file->readAt(s->base + s->pos, buffer, want);
    s->pos += static_cast<int64_t>(got);
    return got / size;
}
int sourceSeek(void* data, ogg_int64_t offset, int whence) {
    auto* s = static_cast<VorbisSource*>(data);
    int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? s->pos + offset : s->size + offset;
    if (to < 0) return -1;
    s->pos = to;
    return 0;
}
int sourceClose(void*) {
    return 0;
}
long sourceTell(void* data) {
    return static_cast<long>(static_cast<VorbisSource*>(data)->pos);
}
constexpr ov_callbacks kSourceCallbacks = {
    .read_func = sourceRead, .seek_func = sourceSeek, .close_func = sourceClose, .tell_func = sourceTell};

// An open vorbisfile stream over the file, past a leading ID3v2 tag.
class VorbisStream {
  public:
    explicit VorbisStream(TagFile& file) {
        int64_t size = file.size();
        int64_t base = id3v2TagSize(file);
        if (size < 0 || base > size) return;
        source = {.file = &file, .base = base, .size = size - base, .pos = 0};
        ok = ov_open_callbacks(&source, &vf, nullptr, 0, kSourceCallbacks) == 0;
    }
    ~VorbisStream() {
        if (ok) ov_clear(&vf);
    }
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    // The sum over all logical streams, truncated; -1 when it cannot be told.
    int64_t seconds() {
        double total = ov_time_total(&vf, -1);
        return total >= 0 && total < 4294967295.0 ? static_cast<int64_t>(total) : -1;
    }

    VorbisSource source{};
    OggVorbis_File vf{};
    bool ok = false;
};

// A page header and its lacing values, read and checked for completeness.
struct Page {
    uint8_t header[kOggPageHeaderSize];
    uint8_t lacing[kOggMaxSegments];
    int segments = 0;
    int64_t offset = 0;
    int64_t dataLength = 0;
    int64_t length() const { return kOggPageHeaderSize + segments + dataLength; }
    uint32_t serial() const { return le32(header + 14); }
    uint32_t sequence() const { return le32(header + 18); }
};

bool readPage(TagFile& file, int64_t offset, int64_t fileSize, Page& page) {
    page.offset = offset;
    if (file.readAt(offset, page.header, kOggPageHeaderSize) != kOggPageHeaderSize) return false;
    if (std::memcmp(page.header, "OggS", 4) != 0 || page.header[4] != 0) return false;
    page.segments = page.header[26];
    size_t segments = static_cast<size_t>(page.segments);
    if (file.readAt(offset + kOggPageHeaderSize, page.lacing, segments) != segments) return false;
    page.dataLength = 0;
    for (int i = 0; i < page.segments; ++i) page.dataLength += page.lacing[i];
    return page.offset + page.length() <= fileSize;
}

// Length of the packet whose lacing values start at index *at; false when the packet does
// not end within the page. *at moves past its values.
bool packetLength(const Page& page, int* at, size_t* length) {
    *length = 0;
    while (*at < page.segments) {
        uint8_t v = page.lacing[(*at)++];
        *length += v;
        if (v < 255) return true;
    }
    return false;
}

void lace(std::vector<uint8_t>& out, size_t length) {
    out.insert(out.end(), length / 255, 255);
    out.push_back(static_cast<uint8_t>(length % 255));
}

}  // namespace

namespace {

uint32_t tableCrc(const uint8_t* data, size_t size, uint32_t crc) {
    const auto& t = kCrc.v;
    for (; size >= 16; data += 16, size -= 16) {
        crc ^= static_cast<uint32_t>(data[0]) << 24 | static_cast<uint32_t>(data[1]) << 16 |
               static_cast<uint32_t>(data[2]) << 8 | data[3];
        crc = t[15][crc >> 24] ^ t[14][(crc >> 16) & 0xFF] ^ t[13][(crc >> 8) & 0xFF] ^ t[12][crc & 0xFF] ^
              t[11][data[4]] ^ t[10][data[5]] ^ t[9][data[6]] ^ t[8][data[7]] ^ t[7][data[8]] ^ t[6][data[9]] ^
              t[5][data[10]] ^ t[4][data[11]] ^ t[3][data[12]] ^ t[2][data[13]] ^ t[1][data[14]] ^ t[0][data[15]];
    }
    for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ t[0][((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

#if QUORBEL_CARRYLESS
// x^n mod the Ogg polynomial.
constexpr uint64_t xPowerMod(int n) {
    uint64_t r = 1;
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        if (r & (uint64_t{1} << 32)) r ^= 0x104C11DB7ull;
    }
    return r;
}

// Sixteen bytes a step by carry-less multiplication: the data so far, as a polynomial of
// 128 bits, keeps its remainder when its upper and lower halves are multiplied by x^192 and
// x^128 (mod the polynomial) and the next block is added. The last 128 bits and the bytes
// after them go through the tables, which multiply by x^32 and reduce.
__attribute__((target("pclmul,ssse3"))) uint32_t foldedCrc(const uint8_t* data, size_t size, uint32_t crc) {
    const __m128i swap = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i k = _mm_set_epi64x(static_cast<long long>(xPowerMod(192)), static_cast<long long>(xPowerMod(128)));
    __m128i s = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), swap);
    s = _mm_xor_si128(s, _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
    for (data += 16, size -= 16; size >= 16; data += 16, size -= 16) {
        __m128i next = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), swap);
        s = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(s, k, 0x11), _mm_clmulepi64_si128(s, k, 0x00)), next);
    }
    uint8_t last[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), _mm_shuffle_epi8(s, swap));
    return tableCrc(data, size, tableCrc(last, sizeof last, 0));
}

bool haveCarryless() {
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    }();
    return yes;
}
#endif

}  // namespace

uint32_t oggCrc(const uint8_t* data, size_t size, uint32_t crc) {
#if QUORBEL_CARRYLESS
    if (size >= kCarrylessMin && haveCarryless()) return foldedCrc(data, size, crc);
#endif
    return tableCrc(data, size, crc);
}

int parseCommentPacket(const uint8_t* p, size_t n, VorbisComments& out) {
    if (n < 7 || p[0] != kCommentHeaderType || std::memcmp(p + 1, "vorbis", 6) != 0) return 0;
    size_t at = 7;
    auto take = [&](uint32_t* v) {
        if (n - at < 4) return false;
        *v = le32(p + at);
        at += 4;
        return true;
    };
    uint32_t vendor = 0, count = 0;
    if (!take(&vendor) || vendor > n - at) return 0;
    out.vendor.assign(reinterpret_cast<const char*>(p + at), vendor);
    at += vendor;
    if (!take(&count)) return 0;
    // Every comment takes at least its length field: a larger count runs past the packet.
    if (count > (n - at) / 4) return 0;
    out.comments.clear();
    out.comments.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!take(&length) || length > n - at) return 0;
        out.comments.emplace_back(reinterpret_cast<const char*>(p + at), length);
        at += length;
    }
    return 1;
}

std::vector<uint8_t> buildCommentPacket(const VorbisComments& c) {
    std::vector<uint8_t> out = {kCommentHeaderType, 'v', 'o', 'r', 'b', 'i', 's'};
    putLe32(out, static_cast<uint32_t>(c.vendor.size()));
    out.insert(out.end(), c.vendor.begin(), c.vendor.end());
    putLe32(out, static_cast<uint32_t>(c.comments.size()));
    for (const std::string& s : c.comments) {
        putLe32(out, static_cast<uint32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    out.push_back(0xFF);  // framing bit set
    return out;
}

int findVorbisComment(const std::vector<std::string>& list, const char* name) {
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string& c = list[i];
        size_t start = c.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        size_t end = c.find_first_of("= \t", start);
        if (end == std::string::npos) end = c.size();
        if (sameNoCase(c.data() + start, end - start, name)) return static_cast<int>(i);
    }
    return -1;
}

void setVorbisComment(std::vector<std::string>& list, const char* name, const char* value) {
    std::string comment = std::string(name) + "=" + (value ? value : "");
    int at = findVorbisComment(list, name);
    if (at >= 0)
        list[static_cast<size_t>(at)] = comment;
    else
        list.push_back(comment);
}

unsigned applyVorbisComment(TrackRecord* r, const char* text, size_t length, unsigned taken) {
    const char* eq = static_cast<const char*>(std::memchr(text, '=', length));
    if (!eq || eq == text) return taken;
    size_t nameLength = static_cast<size_t>(eq - text);
    const char* value = eq + 1;
    size_t n = length - nameLength - 1;
    for (const CommentField& f : kCommentFields) {
        if (!sameNoCase(text, nameLength, f.name)) continue;
        if (f.field == kTextYear) n = yearLength(value, n);
        unsigned bit = 1u << (&f - kCommentFields);
        if (taken & bit) return taken;  // the first comment of a name counts, as the writer replaces it
        std::u16string wide;
        // Not UTF-8: code page bytes, as this program's older versions and other old
        // writers stored them, read as such (and written back as UTF-8).
        if (!utf8ToUtf16(value, n, wide)) {
            wide.clear();
            legacyCodePage().toUtf16(value, n, wide);
        }
        if (f.field >= 0) {
            setFileText(r, f.field, wide.data(), wide.size());
            return taken | bit;
        }
        std::string genre;
        recordCodePage().fromUtf16(wide.data(), wide.size(), genre);
        int g = findGenre(genre.data(), static_cast<int>(std::min<size_t>(genre.size(), 0x7FFFFFFF)));
        if (g < 0) return taken;
        r->genre = static_cast<uint8_t>(g);
        return taken | bit;
    }
    return taken;
}

int64_t findOggPage(TagFile& file, int64_t from) {
    std::vector<uint8_t> buffer(kFirstSearchBlock);
    size_t got = file.readAt(from, buffer.data(), buffer.size());
    auto search = [&](size_t n) -> int64_t {
        static const uint8_t kCapture[4] = {'O', 'g', 'g', 'S'};
        auto it = std::search(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(n), kCapture, kCapture + 4);
        return it == buffer.begin() + static_cast<ptrdiff_t>(n) ? -1 : from + (it - buffer.begin());
    };
    int64_t found = search(got);
    if (found >= 0 || got < buffer.size()) return found;
    // The rest of the 64 blocks in one read: the same bytes as block by block with overlap.
    size_t rest = static_cast<size_t>(kSearchBlock) * (kSearchBlocks - 1);
    buffer.resize(got + rest);
    got += file.readAt(from + static_cast<int64_t>(got), buffer.data() + got, rest);
    return search(got);
}

void readOggComments(TrackRecord* r, TagFile& file) {
    std::optional<EndBlocksFile> own;
    EndBlocksFile& blocks = endBlocksOf(file, own);
    OggQuickInfo quick;
    if (!readOggQuick(blocks, quick)) {
        readOggCommentsFull(r, blocks);
        return;
    }
    if (quick.seconds >= 0) setTrackLength(r, static_cast<uint32_t>(quick.seconds));
    unsigned taken = 0;
    for (std::string_view c : quick.comments)
        if (!c.empty()) taken = applyVorbisComment(r, c.data(), c.size(), taken);
}

void readOggCommentsFull(TrackRecord* r, TagFile& file) {
    VorbisStream s(file);
    if (!s.ok) return;
    int64_t seconds = s.seconds();
    if (seconds >= 0) setTrackLength(r, static_cast<uint32_t>(seconds));
    vorbis_comment* vc = ov_comment(&s.vf, -1);
    if (!vc) return;
    unsigned taken = 0;
    for (int i = 0; i < vc->comments; ++i)
        if (vc->user_comments[i] && vc->comment_lengths[i] > 0)
            taken = applyVorbisComment(r, vc->user_comments[i], static_cast<size_t>(vc->comment_lengths[i]),
                                       taken);
}

void readOggComments(TrackRecord* r, TagFileSystem& files) {
    TagFilePtr file = files.openRead(r->path);
    if (file) readOggComments(r, *file);
}

int64_t oggSeconds(TagFile& file) {
    std::optional<EndBlocksFile> own;
    EndBlocksFile& blocks = endBlocksOf(file, own);
    OggQuickInfo quick;
    return readOggQuick(blocks, quick) ? quick.seconds : oggSecondsFull(blocks);
}

int64_t oggSecondsFull(TagFile& file) {
    VorbisStream s(file);
    return s.ok ? s.seconds() : -1;
}

int planOggRewrite(const TrackRecord* r, TagFile& file, OggRewrite& out) {
    int64_t size = file.size();
    if (size < 0) return 0;
    out.id3v2Length = id3v2TagSize(file);
    if (out.id3v2Length > size) return 0;
    int64_t firstAt = findOggPage(file, out.id3v2Length);
    Page first, second;
    if (firstAt < 0 || !readPage(file, firstAt, size, first)) return 0;
    uint8_t id[7];
    if (first.sequence() != 0 || first.dataLength < 7 || file.readAt(firstAt + kOggPageHeaderSize + first.segments, id, 7) != 7 ||
        id[0] != kIdentificationType || std::memcmp(id + 1, "vorbis", 6) != 0)
        return 0;
    int64_t secondAt = findOggPage(file, first.offset + first.length());
    if (secondAt < 0 || !readPage(file, secondAt, size, second)) return 0;
    // Another stream's page, or a damaged one, must not be rewritten as if it were ours.
    if (second.serial() != first.serial() || second.sequence() != 1 || (second.header[5] & kContinuedPacket))
        return 0;
    std::vector<uint8_t> old(static_cast<size_t>(second.length()));
    if (file.readAt(secondAt, old.data(), old.size()) != old.size()) return 0;
    uint32_t storedCrc = le32(old.data() + 22);
    std::memset(old.data() + 22, 0, 4);
    if (oggCrc(old.data(), old.size()) != storedCrc) return 0;
    // Both later header packets must end in this page and be all it carries: the new page
    // holds exactly these two.
    int at = 0;
    size_t commentLength = 0, setupLength = 0;
    if (!packetLength(second, &at, &commentLength) || !packetLength(second, &at, &setupLength) ||
        at != second.segments)
        return 0;
    const uint8_t* data = old.data() + kOggPageHeaderSize + second.segments;
    const uint8_t* setup = data + commentLength;
    if (!isHeaderPacket(data, commentLength, kCommentHeaderType) ||
        !isHeaderPacket(setup, setupLength, kSetupType))
        return 0;
    VorbisComments comments;
    if (!parseCommentPacket(data, commentLength, comments)) return 0;
    std::vector<std::string>& list = comments.comments;
    for (const CommentField& f : kCommentFields) {
        bool present = findVorbisComment(list, f.name) >= 0;
        if (f.field < 0) {
            // No genre of the table: a GENRE comment the record could not name stays.
            if (r->genre < kGenreCount)
                setVorbisComment(
                    list, f.name,
                    codePageToUtf8(GenreTable[r->genre], std::strlen(GenreTable[r->genre])).c_str());
            else if (!present)
                setVorbisComment(list, f.name, nullptr);
            continue;
        }
        // A text the record holds only with loss keeps the file's comment as it is; without
        // one (it came from an ID3 tag that goes now) the kept text itself is written.
        if (const char* kept = keptText(r, f.field)) {
            if (!present) setVorbisComment(list, f.name, kept);
            continue;
        }
        const char* value = textField(r, f.field);
        if (f.field == kTextYear) {
            // A full date whose year is the record's stays whole; no year adds no DATE.
            const int dateAt = findVorbisComment(list, kDateComment);
            const std::string year = value ? value : "";
            if (dateAt >= 0) {
                const std::string& date = list[static_cast<size_t>(dateAt)];
                const size_t equals = date.find('=');
                const std::string stored = equals == std::string::npos ? std::string() : date.substr(equals + 1);
                if (yearLength(stored.data(), stored.size()) == 4 && year.size() == 4 && stored.compare(0, 4, year) == 0) continue;
            } else if (year.empty()) {
                continue;
            }
        }
        setVorbisComment(list, f.name, value ? codePageToUtf8(value, std::strlen(value)).c_str() : nullptr);
    }
    std::vector<uint8_t> packet = buildCommentPacket(comments);
    std::vector<uint8_t> lacing;
    lace(lacing, packet.size());
    lace(lacing, setupLength);
    if (lacing.size() > kOggMaxSegments) return 0;
    std::vector<uint8_t>& page = out.page;
    page.assign(old.begin(), old.begin() + kOggPageHeaderSize);
    page[26] = static_cast<uint8_t>(lacing.size());
    page.insert(page.end(), lacing.begin(), lacing.end());
    page.insert(page.end(), packet.begin(), packet.end());
    page.insert(page.end(), setup, setup + setupLength);
    uint32_t crc = oggCrc(page.data(), page.size());
    for (int i = 0; i < 4; ++i) page[22 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
    out.pageOffset = secondAt;
    out.oldPageLength = second.length();
    out.id3v1Offset = findId3v1(file);
    // A "TAG" inside the Ogg pages themselves is not a tag to cut off.
    if (out.id3v1Offset >= 0 && out.id3v1Offset < secondAt + second.length()) out.id3v1Offset = -1;
    return 1;
}

int writeOggComments(const TrackRecord* r, TagFileSystem& files, const char* path, TagFilePtr& file) {
    OggRewrite plan;
    if (!planOggRewrite(r, *file, plan)) return 0;
    Splice splices[3];
    int count = 0;
    if (plan.id3v2Length > 0)
        splices[count++] = {.offset = 0, .oldLength = plan.id3v2Length, .bytes = nullptr, .length = 0};
    splices[count++] = {.offset = plan.pageOffset, .oldLength = plan.oldPageLength, .bytes = plan.page.data(),
                        .length = plan.page.size()};
    if (plan.id3v1Offset >= 0)
        splices[count++] = {.offset = plan.id3v1Offset, .oldLength = kId3v1Size, .bytes = nullptr, .length = 0};
    // Even a page of the same length goes through a copy: a torn write of the header page
    // would make the whole file unplayable.
    return rewriteFile(files, path, file, splices, count, /*alwaysCopy=*/true);
}

}  // namespace quorbel
