// The chunk walk is bounded (in chunks and in the INFO chunk's size), so a damaged or
// hostile file costs a few reads at most.
#include "tags/wav_tags.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "decoders/id3v2_header.h"
#include "tags/id3v2.h"
#include "base/text_codepage.h"

namespace quorbel {

namespace {

constexpr int kChunkHeader = 8;
constexpr int kMaxChunks = 4096;
constexpr uint32_t kMaxInfoBytes = 64 * 1024;

uint32_t le32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The bytes of one chunk, seen as a file of their own: the ID3v2 reader reads its tag from 0.
class ChunkFile : public TagFile {
  public:
    ChunkFile(TagFile& file, int64_t start, int64_t size) : file_(file), start_(start), size_(size) {}
    int64_t size() override { return size_; }
    size_t readAt(int64_t offset, void* buffer, size_t count) override {
        if (offset < 0 || offset >= size_) return 0;
        count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - offset));
        return file_.readAt(start_ + offset, buffer, count);
    }
    size_t writeAt(int64_t, const void*, size_t) override { return 0; }
    bool truncate(int64_t) override { return false; }
    bool flush() override { return false; }

  private:
    TagFile& file_;
    int64_t start_, size_;
};

struct InfoField {
    char id[5];
    int field;  // a TextField, or -1 for the genre
};
constexpr InfoField kInfoFields[] = {{"INAM", kTextTitle},   {"IART", kTextArtist}, {"IPRD", kTextAlbum},
                                     {"ICRD", kTextYear},    {"ICMT", kTextComment}, {"IPRT", kTextTrack},
                                     {"ITRK", kTextTrack},   {"IGNR", -1}};

bool fieldEmpty(TrackRecord* r, int field) {
    if (field < 0) return r->genre == kNoGenre;
    const char* t = textField(r, field);
    return !t || !*t;
}

// One INFO text (up to its terminator) into a field the record does not have yet.
void applyInfo(TrackRecord* r, const InfoField& f, const uint8_t* data, size_t n) {
    if (!fieldEmpty(r, f.field)) return;
    const char* text = reinterpret_cast<const char*>(data);
    n = static_cast<size_t>(std::find(text, text + n, '\0') - text);
    if (n == 0) return;
    std::u16string wide;
    // Not UTF-8: code page bytes, as the older writers stored them.
    if (!utf8ToUtf16(text, n, wide)) {
        wide.clear();
        legacyCodePage().toUtf16(text, n, wide);
    }
    if (f.field >= 0) {
        setFileText(r, f.field, wide.data(), wide.size());
        return;
    }
    std::string genre;
    recordCodePage().fromUtf16(wide.data(), wide.size(), genre);
    int g = id3v2Genre(genre.data(), static_cast<int>(std::min<size_t>(genre.size(), 0x7FFFFFFF)));
    if (g >= 0) r->genre = static_cast<uint8_t>(g);
}

void readInfo(const std::vector<uint8_t>& b, TrackRecord* r) {
    // After the list type "INFO": subchunks of an id, a size and a text, each padded to even.
    for (size_t at = 4; b.size() - at >= kChunkHeader;) {
        uint32_t size = le32(&b[at + 4]);
        size_t body = at + kChunkHeader;
        size_t n = std::min<size_t>(size, b.size() - body);
        for (const InfoField& f : kInfoFields)
            if (std::memcmp(&b[at], f.id, 4) == 0) applyInfo(r, f, &b[body], n);
        if (size > b.size() - body) break;
        at = body + size;
        // The pad byte after an odd size, when the writer put one in (an id never starts with 0).
        if ((size & 1) && at < b.size() && b[at] == 0) at += 1;
    }
}

}  // namespace

void readWavTags(TagFile& file, TrackRecord* r, bool withId3v2) {
    int64_t size = file.size();
    uint8_t head[12];
    if (size < 0 || file.readAt(0, head, kId3v2HeaderBytes) != static_cast<size_t>(kId3v2HeaderBytes)) return;
    int64_t at = leadingId3v2Size(head);
    if (file.readAt(at, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return;
    at += 12;
    std::vector<uint8_t> info;
    bool id3Read = false;
    for (int chunks = 0; chunks < kMaxChunks && at + kChunkHeader <= size; ++chunks) {
        uint8_t h[kChunkHeader];
        if (file.readAt(at, h, kChunkHeader) != kChunkHeader) break;
        int64_t body = at + kChunkHeader;
        int64_t n = std::min<int64_t>(le32(h + 4), size - body);
        if (withId3v2 && !id3Read && (std::memcmp(h, "id3 ", 4) == 0 || std::memcmp(h, "ID3 ", 4) == 0)) {
            ChunkFile chunk(file, body, n);
            id3Read = readId3v2(chunk, r) == 1;
        } else if (info.empty() && std::memcmp(h, "LIST", 4) == 0 && n >= 4 && n <= kMaxInfoBytes) {
            info.resize(static_cast<size_t>(n));
            if (file.readAt(body, info.data(), info.size()) != info.size() || std::memcmp(info.data(), "INFO", 4) != 0)
                info.clear();
        }
        // RIFF pads an odd chunk with a zero byte, which some writers leave out.
        at = body + le32(h + 4);
        uint8_t pad = 1;
        if ((le32(h + 4) & 1) && file.readAt(at, &pad, 1) == 1 && pad == 0) at += 1;
    }
    // The ID3v2 tag first; INFO fills in what it did not have.
    if (!info.empty()) readInfo(info, r);
}

}  // namespace quorbel
