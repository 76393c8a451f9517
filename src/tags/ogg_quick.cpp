// The quick Ogg Vorbis reader. It repeats only the parts of vorbisfile's open that decide
// its answers, and is never more lenient than vorbisfile: every header check that library
// makes is made here as strictly or more so, so a file it accepts vorbisfile accepts too,
// with the same comments and length. Anything stricter here only costs the full open.
#include "tags/ogg_quick.h"

#include <bit>
#include <cstring>
#include <optional>

#include "tags/end_blocks_file.h"
#include "tags/id3v2.h"
#include "tags/ogg_comments.h"

namespace quorbel {

namespace {

constexpr uint8_t kContinued = 0x01, kFirstPage = 0x02, kLastPage = 0x04;
constexpr int64_t kNoGranule = -1;
// Header pages beyond this (cover art in the comments) are left to the full open, as is a
// last page not found within the file's final stretch of this size.
constexpr size_t kMaxHeadBytes = 64u << 20, kMaxTailSearch = 256u << 10;
constexpr size_t kMaxCandidates = 64;
// vorbisfile's offsets pass through a long, which is 32 bits on Windows.
constexpr int64_t kMaxStreamBytes = 0x7FFFFFFF;

uint32_t le32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
int64_t le64(const uint8_t* p) {
    return static_cast<int64_t>(le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32);
}

int ilog(uint32_t v) {
    int n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

// Bits least significant first, as libogg's packer reads them: past the end every read,
// and every one after it, gives -1.
class Bits {
  public:
    Bits(const uint8_t* data, size_t size) : p(data), bits(uint64_t{size} * 8), bytes(size) {}
    int64_t read(int n) {
        if (over || pos + static_cast<uint64_t>(n) > bits) {
            over = true;
            return -1;
        }
        if (n == 0) return 0;
        size_t at = static_cast<size_t>(pos >> 3);
        int shift = static_cast<int>(pos & 7);
        uint64_t w = 0;
        if (bytes - at >= 8) {
            // Eight bytes at once: a setup header is thousands of small fields.
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(&w, p + at, 8);
            } else {
                for (int i = 7; i >= 0; --i) w = w << 8 | p[at + static_cast<size_t>(i)];
            }
        } else {
            for (size_t i = 0, need = static_cast<size_t>((shift + n + 7) / 8); i < need; ++i)
                w |= static_cast<uint64_t>(p[at + i]) << (8 * i);
        }
        pos += static_cast<uint64_t>(n);
        return static_cast<int64_t>((w >> shift) & ((uint64_t{1} << n) - 1));
    }
    // Whole bytes left after the current one is counted as used (libogg's storage - bytes).
    int64_t bytesLeft() const {
        return over ? -1 : static_cast<int64_t>(bytes) - static_cast<int64_t>((pos + 7) / 8);
    }
    bool skip(uint64_t n) {
        if (over || pos + n > bits) {
            over = true;
            return false;
        }
        pos += n;
        return true;
    }

  private:
    const uint8_t* p;
    uint64_t bits, pos = 0;
    size_t bytes;
    bool over = false;
};

// One header packet, inside the bytes collected from its pages.
struct Packet {
    const uint8_t* p;
    size_t size;
    uint8_t operator[](size_t i) const { return p[i]; }
    const uint8_t* data() const { return p; }
};

bool isHeader(const Packet& p, uint8_t type) {
    return p.size >= 7 && p[0] == type && std::memcmp(p.data() + 1, "vorbis", 6) == 0;
}

struct Identification {
    int channels = 0;
    int64_t rate = 0;
    int blocksizes[2] = {0, 0};
};

bool parseIdentification(const Packet& p, Identification& id) {
    if (!isHeader(p, 1) || p.size < 30 || le32(p.data() + 7) != 0) return false;
    id.channels = p[11];
    id.rate = le32(p.data() + 12);
    id.blocksizes[0] = 1 << (p[28] & 15);
    id.blocksizes[1] = 1 << (p[28] >> 4);
    return id.channels >= 1 && id.rate >= 1 && id.rate <= 0x7FFFFFFF && id.blocksizes[0] >= 64 &&
           id.blocksizes[1] >= id.blocksizes[0] && id.blocksizes[1] <= 8192 && (p[29] & 1);
}

// Vendor, comment count, comments, and a set framing bit, every length inside the packet.
bool parseComments(const Packet& p, std::vector<std::string_view>& out) {
    if (!isHeader(p, 3)) return false;
    size_t n = p.size, at = 7;
    auto take = [&](uint32_t* v) {
        if (n - at < 4) return false;
        *v = le32(p.data() + at);
        at += 4;
        return true;
    };
    uint32_t vendor = 0, count = 0;
    if (!take(&vendor) || vendor > n - at) return false;
    at += vendor;
    if (!take(&count) || count > (n - at) / 4) return false;
    out.clear();
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!take(&length) || length > n - at) return false;
        out.emplace_back(reinterpret_cast<const char*>(p.data() + at), length);
        at += length;
    }
    return at < n && (p[at] & 1);
}

struct Book {
    int64_t dim, entries, maptype;
};
// The codebooks read so far: at most 256, as their count is 8 bits.
struct Books {
    Book v[256];
    size_t n = 0;
    size_t size() const { return n; }
    const Book& operator[](size_t i) const { return v[i]; }
};

// The largest v with v^dim <= entries (libvorbis's count of values of a lattice book).
int64_t latticeValues(int64_t entries, int64_t dim) {
    if (entries < 1) return 0;
    auto fits = [&](int64_t v) {
        int64_t acc = 1;
        for (int64_t i = 0; i < dim; ++i) {
            if (entries / v < acc) return false;
            acc *= v;
        }
        return acc <= entries;
    };
    // Binary search: fits(1) holds, fits(entries + 1) does not.
    int64_t lo = 1, hi = entries + 1;
    while (hi - lo > 1) {
        int64_t mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

bool readBook(Bits& b, Book& book) {
    if (b.read(24) != 0x564342) return false;
    book.dim = b.read(16);
    book.entries = b.read(24);
    if (book.entries < 0 || book.dim < 0) return false;
    if (ilog(static_cast<uint32_t>(book.dim)) + ilog(static_cast<uint32_t>(book.entries)) > 24) return false;
    switch (b.read(1)) {
    case 0: {
        int64_t sparse = b.read(1);
        if (sparse < 0 || (book.entries * (sparse ? 1 : 5) + 7) >> 3 > b.bytesLeft()) return false;
        // Five bits a length: the bound just checked keeps every one of them inside.
        if (!sparse) {
            b.skip(static_cast<uint64_t>(book.entries) * 5);
            break;
        }
        for (int64_t i = 0; i < book.entries; ++i) {
            int64_t used = b.read(1);
            if (used < 0) return false;
            if (used && b.read(5) < 0) return false;
        }
        break;
    }
    case 1: {
        int64_t length = b.read(5) + 1;
        if (length == 0) return false;
        for (int64_t i = 0; i < book.entries;) {
            int64_t num = b.read(ilog(static_cast<uint32_t>(book.entries - i)));
            if (num < 0 || length > 32 || num > book.entries - i || (num > 0 && ((num - 1) >> (length - 1)) > 1))
                return false;
            i += num;
            ++length;
        }
        break;
    }
    default:
        return false;
    }
    book.maptype = b.read(4);
    if (book.maptype == 0) return true;
    if (book.maptype != 1 && book.maptype != 2) return false;
    b.read(32);
    b.read(32);
    int64_t quant = b.read(4) + 1;
    if (b.read(1) < 0 || quant <= 0) return false;
    int64_t values = book.maptype == 1 ? (book.dim == 0 ? 0 : latticeValues(book.entries, book.dim))
                                       : book.entries * book.dim;
    if ((values * quant + 7) >> 3 > b.bytesLeft()) return false;
    return b.skip(static_cast<uint64_t>(values * quant));
}

bool readFloor0(Bits& b, const Books& books) {
    int64_t order = b.read(8), rate = b.read(16), barkmap = b.read(16);
    b.read(6);
    b.read(8);
    int64_t count = b.read(4) + 1;
    if (order < 1 || rate < 1 || barkmap < 1 || count < 1) return false;
    for (int64_t j = 0; j < count; ++j) {
        int64_t k = b.read(8);
        if (k < 0 || k >= static_cast<int64_t>(books.size())) return false;
        if (books[static_cast<size_t>(k)].maptype == 0 || books[static_cast<size_t>(k)].dim < 1) return false;
    }
    return true;
}

bool readFloor1(Bits& b, const Books& books) {
    constexpr int kMaxPosts = 63;
    int64_t partitions = b.read(5), maxClass = -1;
    if (partitions < 0) return false;
    int64_t partitionClass[32];
    for (int64_t j = 0; j < partitions; ++j) {
        partitionClass[j] = b.read(4);
        if (partitionClass[j] < 0) return false;
        maxClass = std::max(maxClass, partitionClass[j]);
    }
    int64_t classDim[16];
    int64_t bookCount = static_cast<int64_t>(books.size());
    for (int64_t j = 0; j <= maxClass; ++j) {
        classDim[j] = b.read(3) + 1;
        int64_t subs = b.read(2);
        if (subs < 0) return false;
        if (subs) {
            int64_t master = b.read(8);
            if (master < 0 || master >= bookCount) return false;
        }
        for (int64_t k = 0; k < (int64_t{1} << subs); ++k) {
            int64_t sub = b.read(8) - 1;
            if (sub < -1 || sub >= bookCount) return false;
        }
    }
    b.read(2);
    int64_t rangeBits = b.read(4);
    if (rangeBits < 0) return false;
    int64_t posts[kMaxPosts + 2] = {0, int64_t{1} << rangeBits};
    int count = 0;
    for (int64_t j = 0; j < partitions; ++j) {
        int64_t end = count + classDim[partitionClass[j]];
        if (end > kMaxPosts) return false;
        for (; count < end; ++count) {
            int64_t t = b.read(static_cast<int>(rangeBits));
            if (t < 0 || t >= (int64_t{1} << rangeBits)) return false;
            posts[count + 2] = t;
        }
    }
    // Repeated x values would make segments of no length: libvorbis refuses them.
    std::sort(posts, posts + count + 2);
    return std::adjacent_find(posts, posts + count + 2) == posts + count + 2;
}

bool readResidue(Bits& b, const Books& books) {
    b.read(24);
    b.read(24);
    b.read(24);
    int64_t partitions = b.read(6) + 1;
    int64_t groupBook = b.read(8);
    if (groupBook < 0) return false;
    int stages = 0;
    for (int64_t j = 0; j < partitions; ++j) {
        int64_t cascade = b.read(3);
        int64_t high = b.read(1);
        if (high < 0) return false;
        if (high) {
            int64_t c = b.read(5);
            if (c < 0) return false;
            cascade |= c << 3;
        }
        for (int64_t v = cascade; v; v >>= 1) stages += static_cast<int>(v & 1);
    }
    int64_t bookCount = static_cast<int64_t>(books.size());
    for (int j = 0; j < stages; ++j) {
        int64_t k = b.read(8);
        if (k < 0 || k >= bookCount || books[static_cast<size_t>(k)].maptype == 0) return false;
    }
    if (groupBook >= bookCount) return false;
    const Book& g = books[static_cast<size_t>(groupBook)];
    if (g.dim < 1) return false;
    int64_t values = 1;
    for (int64_t d = 0; d < g.dim; ++d) {
        values *= partitions;
        if (values > g.entries) return false;
    }
    return true;
}

bool readMapping(Bits& b, int channels, int64_t floors, int64_t residues) {
    int64_t submaps = 1;
    int64_t flag = b.read(1);
    if (flag < 0) return false;
    if (flag) submaps = b.read(4) + 1;
    if (submaps <= 0) return false;
    flag = b.read(1);
    if (flag < 0) return false;
    if (flag) {
        int64_t steps = b.read(8) + 1;
        if (steps <= 0) return false;
        int width = ilog(static_cast<uint32_t>(channels - 1));
        for (int64_t i = 0; i < steps; ++i) {
            int64_t magnitude = b.read(width), angle = b.read(width);
            if (magnitude < 0 || angle < 0 || magnitude == angle || magnitude >= channels || angle >= channels)
                return false;
        }
    }
    if (b.read(2) != 0) return false;
    if (submaps > 1)
        for (int i = 0; i < channels; ++i) {
            int64_t mux = b.read(4);
            if (mux < 0 || mux >= submaps) return false;
        }
    for (int64_t i = 0; i < submaps; ++i) {
        b.read(8);
        int64_t floor = b.read(8), residue = b.read(8);
        if (floor < 0 || floor >= floors || residue < 0 || residue >= residues) return false;
    }
    return true;
}

// The setup header, walked field by field without building anything: what it yields is
// each mode's block flag, which the start offset needs.
// Each mode's block flag: at most 64 modes, as their count is 6 bits.
struct Modes {
    uint8_t blockFlag[64];
    size_t n = 0;
};

bool parseSetup(const Packet& p, int channels, Books& books, Modes& modes) {
    if (!isHeader(p, 5)) return false;
    Bits b(p.data() + 7, p.size - 7);
    int64_t count = b.read(8) + 1;
    if (count <= 0) return false;
    for (books.n = 0; books.n < static_cast<size_t>(count); ++books.n)
        if (!readBook(b, books.v[books.n])) return false;
    count = b.read(6) + 1;
    if (count <= 0) return false;
    for (int64_t i = 0; i < count; ++i)
        if (b.read(16) != 0) return false;
    int64_t floors = b.read(6) + 1;
    if (floors <= 0) return false;
    for (int64_t i = 0; i < floors; ++i) {
        int64_t type = b.read(16);
        if (type == 0 ? !readFloor0(b, books) : type == 1 ? !readFloor1(b, books) : true) return false;
    }
    int64_t residues = b.read(6) + 1;
    if (residues <= 0) return false;
    for (int64_t i = 0; i < residues; ++i) {
        int64_t type = b.read(16);
        if (type < 0 || type > 2 || !readResidue(b, books)) return false;
    }
    int64_t maps = b.read(6) + 1;
    if (maps <= 0) return false;
    for (int64_t i = 0; i < maps; ++i)
        if (b.read(16) != 0 || !readMapping(b, channels, floors, residues)) return false;
    count = b.read(6) + 1;
    if (count <= 0) return false;
    for (modes.n = 0; modes.n < static_cast<size_t>(count); ++modes.n) {
        int64_t flag = b.read(1), window = b.read(16), transform = b.read(16), mapping = b.read(8);
        if (flag < 0 || window != 0 || transform != 0 || mapping < 0 || mapping >= maps) return false;
        modes.blockFlag[modes.n] = static_cast<uint8_t>(flag);
    }
    return b.read(1) == 1;
}

// One page of the file, checked whole (capture pattern, version, length, checksum); its
// bytes stay valid until the next page is read.
struct Page {
    int64_t offset = 0, length = 0, granule = 0;
    uint32_t serial = 0, sequence = 0;
    uint8_t flags = 0, version = 0;
    int segments = 0;
    const uint8_t* lacing = nullptr;
    const uint8_t* body = nullptr;
};

// What libogg's page sync takes for a page: the capture pattern, the whole page within the
// bytes, a right checksum. The version is the caller's to check: a page of another version
// still counts as the file's last one.
bool checkPage(const uint8_t* p, size_t available, int64_t offset, Page& page) {
    if (available < kOggPageHeaderSize || std::memcmp(p, "OggS", 4) != 0) return false;
    size_t segments = p[26];
    if (available < kOggPageHeaderSize + segments) return false;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += p[kOggPageHeaderSize + i];
    size_t length = kOggPageHeaderSize + segments + body;
    if (available < length) return false;
    static const uint8_t kZeros[4] = {};
    uint32_t crc = oggCrc(p, 22);
    crc = oggCrc(kZeros, 4, crc);
    crc = oggCrc(p + 26, length - 26, crc);
    if (crc != le32(p + 22)) return false;
    page.offset = offset;
    page.version = p[4];
    page.length = static_cast<int64_t>(length);
    page.flags = p[5];
    page.granule = le64(p + 6);
    page.serial = le32(p + 14);
    page.sequence = le32(p + 18);
    page.segments = static_cast<int>(segments);
    page.lacing = p + kOggPageHeaderSize;
    page.body = p + kOggPageHeaderSize + segments;
    return true;
}

// The page that starts exactly at offset, from the first block (grown as needed).
bool pageAt(EndBlocksFile& file, int64_t offset, Page& page) {
    if (offset < 0 || static_cast<uint64_t>(offset) > kMaxHeadBytes) return false;
    size_t at = static_cast<size_t>(offset), got = 0;
    const uint8_t* h = file.head(at + kOggPageHeaderSize, &got);
    if (got < at + kOggPageHeaderSize) return false;
    size_t length = kOggPageHeaderSize + h[at + 26];
    h = file.head(at + length, &got);
    if (got < at + length) return false;
    for (int i = 0; i < h[at + 26]; ++i) length += h[at + kOggPageHeaderSize + static_cast<size_t>(i)];
    h = file.head(at + length, &got);
    return got >= at + length && checkPage(h + at, got - at, offset, page) && page.version == 0;
}

// A walk over the pages of one stream that must follow each other without a gap: the same
// serial number, sequence numbers one apart, a continued packet exactly where one was left open.
struct StreamWalk {
    EndBlocksFile& file;
    int64_t next;
    uint32_t serial = 0, sequence = 0;
    bool started = false, open = false;

    bool nextPage(Page& page) {
        if (!pageAt(file, next, page)) return false;
        if (started && (page.serial != serial || page.sequence != sequence + 1 || (page.flags & kFirstPage)))
            return false;
        if (((page.flags & kContinued) != 0) != open) return false;
        serial = page.serial;
        sequence = page.sequence;
        started = true;
        next = page.offset + page.length;
        return true;
    }
};

// The last "OggS" starting in [start, *at), eight bytes a step while none of them is an
// "O"; *at becomes its offset. The C library's memrchr is not everywhere, and not fast everywhere.
bool findBack(const uint8_t* t, size_t start, size_t* at) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull, kOs = kOnes * 'O';
    size_t i = *at;
    while (i > start) {
        if (i - start >= 8) {
            uint64_t w = 0;
            std::memcpy(&w, t + i - 8, 8);  // byte order does not matter: any "O" in it counts
            w ^= kOs;
            if (((w - kOnes) & ~w & kHigh) == 0) {
                i -= 8;
                continue;
            }
        }
        --i;
        if (t[i] == 'O' && std::memcmp(t + i, "OggS", 4) == 0) {
            *at = i;
            return true;
        }
    }
    return false;
}

// The last whole page within the file's final bytes, searched from the end; widened up to
// kMaxTailSearch, never before `first`.
bool lastPage(EndBlocksFile& file, int64_t first, Page& page) {
    int64_t size = file.size();
    size_t candidates = 0;
    int64_t searchedFrom = size;
    for (size_t want = kTailBlock;; want = std::min(want * 4, kMaxTailSearch)) {
        int64_t from = 0;
        size_t got = 0;
        const uint8_t* t = file.tail(want, &from, &got);
        if (from + static_cast<int64_t>(got) != size) return false;
        size_t start = first > from ? static_cast<size_t>(first - from) : 0;
        // A wider block is searched only where the last one did not reach.
        size_t end = std::min(got - std::min<size_t>(got, kOggPageHeaderSize - 1),
                              static_cast<size_t>(searchedFrom - from));
        searchedFrom = from;
        for (size_t at = end; findBack(t, start, &at);) {
            // Each candidate costs a checksum: a block full of false ones is left to the full open.
            if (++candidates > kMaxCandidates) return false;
            if (!checkPage(t + at, got - at, from + static_cast<int64_t>(at), page)) continue;
            // vorbisfile scans forwards: a valid page found earlier that reaches over this one
            // would hide it. Such pages within the block make the answer the full open's.
            for (size_t q = at; findBack(t, start, &q);) {
                if (got - q < kOggPageHeaderSize + size_t{t[q + 26]}) continue;
                size_t length = kOggPageHeaderSize + t[q + 26];
                for (size_t i = 0; i < t[q + 26]; ++i) length += t[q + kOggPageHeaderSize + i];
                if (q + length <= at) continue;  // ends before this page: the usual case
                Page outer;
                if (++candidates > kMaxCandidates) return false;
                if (checkPage(t + q, got - q, from + static_cast<int64_t>(q), outer)) return false;
            }
            return true;
        }
        if (from <= first || want >= kMaxTailSearch) return false;
    }
}

}  // namespace

int readOggQuick(TagFile& source, OggQuickInfo& out) {
    std::optional<EndBlocksFile> own;
    EndBlocksFile& file = endBlocksOf(source, own);
    int64_t size = file.size();
    int64_t base = id3v2TagSize(file);
    if (size < 0 || base > size || size - base > kMaxStreamBytes) return 0;

    // The three header packets, from pages of one stream that begin right at the start.
    StreamWalk walk{.file = file, .next = base};
    std::vector<uint8_t>& bytes = out.headerBytes;
    bytes.clear();
    bytes.reserve(kHeadBlock);
    size_t ends[3], done = 0;
    Page page;
    while (done < 3) {
        bool first = !walk.started;
        if (!walk.nextPage(page) || (page.flags & kLastPage) || (first && !(page.flags & kFirstPage))) return 0;
        const uint8_t* data = page.body;
        for (int i = 0; i < page.segments; ++i) {
            bytes.insert(bytes.end(), data, data + page.lacing[i]);
            data += page.lacing[i];
            walk.open = page.lacing[i] == 255;
            if (!walk.open) {
                ends[done++] = bytes.size();
                // The setup header ends its page: audio starting in it is left to the full open.
                if (done == 3) {
                    if (i != page.segments - 1) return 0;
                    break;
                }
            }
        }
        // vorbisfile looks for the identification header in the first page alone.
        if (first && done == 0) return 0;
    }
    Packet headers[3] = {{bytes.data(), ends[0]},
                         {bytes.data() + ends[0], ends[1] - ends[0]},
                         {bytes.data() + ends[1], ends[2] - ends[1]}};
    Identification id;
    Books books;
    Modes modes;
    if (!parseIdentification(headers[0], id) || !parseComments(headers[1], out.comments) ||
        !parseSetup(headers[2], id.channels, books, modes))
        return 0;
    int modeBits = ilog(static_cast<uint32_t>(modes.n - 1));

    // The start offset, as vorbisfile takes it: the first granule position less the
    // samples of the packets that end up to it.
    int64_t summed = 0, lastBlock = -1, firstGranule = kNoGranule;
    size_t pending = 0;
    uint8_t pendingFirst = 0;
    while (firstGranule == kNoGranule) {
        if (!walk.nextPage(page)) return 0;
        const uint8_t* data = page.body;
        for (int i = 0; i < page.segments; ++i) {
            if (!walk.open) {
                pending = 0;
                pendingFirst = page.lacing[i] ? *data : 0;
            }
            pending += page.lacing[i];
            data += page.lacing[i];
            walk.open = page.lacing[i] == 255;
            if (walk.open) continue;
            // An empty packet, one that is not audio, or one of no mode: libvorbis versions
            // count such packets differently, so the full open decides.
            size_t mode = static_cast<size_t>((pendingFirst >> 1) & ((1 << modeBits) - 1));
            if (pending == 0 || (pendingFirst & 1) || mode >= modes.n) return 0;
            int64_t block = id.blocksizes[modes.blockFlag[mode]];
            if (lastBlock != -1) summed += (lastBlock + block) >> 2;
            lastBlock = block;
        }
        if (page.granule != kNoGranule) {
            if (page.granule < 0) return 0;
            firstGranule = page.granule;
        }
    }
    int64_t startOffset = std::max<int64_t>(0, firstGranule - summed);

    // The end: the last page of the file, which must be this stream's and not go back.
    Page last;
    if (!lastPage(file, base, last)) return 0;
    if (last.version != 0 || last.serial != walk.serial || last.granule < firstGranule) return 0;
    // vorbisfile syncs forwards through the pages this walk read: a last page that starts
    // inside them (a spliced or damaged file) is one vorbisfile never sees.
    if (last.offset < walk.next && last.offset != page.offset) return 0;
    double total = 0.0 + static_cast<double>(last.granule - startOffset) / static_cast<double>(id.rate);
    out.seconds = total >= 0 && total < 4294967295.0 ? static_cast<int64_t>(total) : -1;
    return 1;
}

}  // namespace quorbel
