// The quick Ogg reader against vorbisfile's full open, kept as the reference: every Ogg
// fixture and a table of made and damaged files give the same fields and length both ways,
// ordinary files take the quick path in one open and two reads, and what the quick path
// cannot be sure of (chained streams, a last granule of -1 or one going back) falls back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "base/settings.h"
#include "ogg_test_util.h"
#include "tags/end_blocks_file.h"
#include "tags/memory_file.h"
#include "tags/ogg_quick.h"
#include "tags/tag_dispatch.h"
#include "tags/track_length.h"

namespace quorbel::test {
namespace {

// Constructing std::string from a null pointer is undefined, so null becomes a marker, and a field
// that was never set stays distinct from one set to an empty text.
std::string text(const char* s) {
    return s ? s : "<none>";
}

// What a reader left in a record, as one comparable line.
std::string fields(const TrackRecord* r) {
    return "title=" + text(r->title) + " artist=" + text(r->artist) + " album=" + text(r->album) +
           " track=" + text(r->trackText) + "/" + std::to_string(r->trackNumber) + " genre=" +
           std::to_string(r->genre) + " length=" + std::to_string(r->trackLength) + " (" + text(columnLength(r)) + ")";
}

// The seconds come from their own calls, not from the records, so a length is checked both as
// stored by the tag readers and as returned by the length functions.
struct Answers {
    std::string quick, full;
    int64_t quickSeconds, fullSeconds;
    bool quickPath;
};

// Each reader fills a fresh record, so neither can pass on fields the other left behind.
// readOggComments gives its answer whichever path it took, so readOggQuick is asked once more just
// to learn whether the quick path applies. Only a return of exactly 1 counts as that.
Answers readBoth(TagFile& file) {
    auto quick = newTrack("q.ogg"), full = newTrack("f.ogg");
    readOggComments(quick.get(), file);
    readOggCommentsFull(full.get(), file);
    OggQuickInfo info;
    bool path = readOggQuick(file, info) == 1;
    return {fields(quick.get()), fields(full.get()), oggSeconds(file), oggSecondsFull(file), path};
}

Answers readBoth(const Bytes& bytes) {
    MemoryTagFile file(bytes);
    return readBoth(file);
}

// The pages of a file that may be damaged: header walk only, no checks.
struct RawPage {
    size_t offset, length;
};
// A page is 27 fixed bytes, a table of n lacing values (n is byte 26) and a body as long as the
// sum of that table. With n = 2 and values 255 and 45 the page takes 27 + 2 + 300 = 329 bytes. The
// walk ends at the first position without "OggS", so bytes before the first page give an empty
// list.
std::vector<RawPage> rawPages(const Bytes& b) {
    std::vector<RawPage> out;
    size_t pos = 0;
    while (pos + 27 <= b.size() && std::memcmp(b.data() + pos, "OggS", 4) == 0) {
        size_t n = b[pos + 26], body = 0;
        // The table must lie inside the file before the loop below reads it. The body is not
        // checked, so the last page returned may reach past the end of the data.
        if (pos + 27 + n > b.size()) break;
        for (size_t i = 0; i < n; ++i) body += b[pos + 27 + i];
        out.push_back({pos, 27 + n + body});
        pos += 27 + n + body;
    }
    return out;
}

// The granule position is eight bytes, low byte first, from byte 6 of the page; -1 is written as
// eight 0xFF bytes. The checksum is made right again so that the readers meet the odd granule and
// not a page they would drop as corrupt.
void setGranule(Bytes& b, const RawPage& p, int64_t granule) {
    for (int i = 0; i < 8; ++i) b[p.offset + 6 + size_t(i)] = uint8_t(uint64_t(granule) >> (8 * i));
    refreshCrc(b, p.offset, p.length);
}

// The index of the first page after the headers whose granule position is set.
size_t firstAudioPage(const Bytes& b) {
    // The search starts at index 2, past the two header pages. A granule of all 0xFF bytes means
    // no packet ends on the page, and zero marks no samples yet, so both are passed over. A result
    // of 0 means none was found, which callers must check.
    auto pages = rawPages(b);
    for (size_t i = 2; i < pages.size(); ++i)
        if (std::memcmp(b.data() + pages[i].offset + 6, "\xff\xff\xff\xff\xff\xff\xff\xff", 8) != 0 &&
            std::memcmp(b.data() + pages[i].offset + 6, "\0\0\0\0\0\0\0\0", 8) != 0)
            return i;
    return 0;
}

TEST(OggQuick, EveryOggFixtureReadsAsVorbisfileReadsIt) {
    // The files vorbisfile must be asked about: no second stream the quick path could skip.
    const std::set<std::string> fallback = {"empty.ogg", "ogg-chained.ogg", "multiplexed.ogg"};
    // Counted so that folders holding no Ogg files cannot let the test pass without a comparison.
    int files = 0;
    // The directory iterator does not descend, so the fixture root (the empty name) and each
    // subfolder are listed in turn.
    for (const char* folder : {"", "ogg", "lengths"}) {
        std::filesystem::path dir = fixturePath(folder, "");
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            if (entry.path().extension() != ".ogg") continue;
            SCOPED_TRACE(std::string(folder) + "/" + name);
            Answers a = readBoth(fixtureBytes(folder, name));
            EXPECT_EQ(a.quick, a.full);
            EXPECT_EQ(a.quickSeconds, a.fullSeconds);
            EXPECT_EQ(a.quickPath, !fallback.count(name));
            ++files;
        }
    }
    EXPECT_GE(files, 19);
}

constexpr uint8_t kBookSync[3] = {'B', 'C', 'V'};

void setSequence(Bytes& b, const RawPage& p, uint32_t sequence) {
    for (int i = 0; i < 4; ++i) b[p.offset + 18 + size_t(i)] = uint8_t(sequence >> (8 * i));
    refreshCrc(b, p.offset, p.length);
}

// Pages i and i + 1 as one page (the second's granule position), the later pages renumbered.
Bytes mergedPages(const Bytes& b, size_t i) {
    auto pages = rawPages(b);
    const RawPage &a = pages[i], &c = pages[i + 1];
    size_t na = b[a.offset + 26], nc = b[c.offset + 26];
    Bytes head(b.begin() + ptrdiff_t(a.offset), b.begin() + ptrdiff_t(a.offset + 26));
    std::copy_n(b.begin() + ptrdiff_t(c.offset + 6), 8, head.begin() + 6);
    Bytes page = head + Bytes{uint8_t(na + nc)} +
                 Bytes(b.begin() + ptrdiff_t(a.offset + 27), b.begin() + ptrdiff_t(a.offset + 27 + na)) +
                 Bytes(b.begin() + ptrdiff_t(c.offset + 27), b.begin() + ptrdiff_t(c.offset + 27 + nc)) +
                 Bytes(b.begin() + ptrdiff_t(a.offset + 27 + na), b.begin() + ptrdiff_t(a.offset + a.length)) +
                 Bytes(b.begin() + ptrdiff_t(c.offset + 27 + nc), b.begin() + ptrdiff_t(c.offset + c.length));
    refreshCrc(page, 0, page.size());
    Bytes out = Bytes(b.begin(), b.begin() + ptrdiff_t(a.offset)) + page +
                Bytes(b.begin() + ptrdiff_t(c.offset + c.length), b.end());
    auto after = rawPages(out);
    for (size_t k = i + 1; k < after.size(); ++k) setSequence(out, after[k], uint32_t(le32At(out, after[k].offset + 18) - 1));
    return out;
}

TEST(OggQuick, MadeAndDamagedFilesReadAsVorbisfileReadsThem) {
    Bytes tagged = fixtureBytes("ogg", "tagged-200s.ogg");
    Bytes plain = fixtureBytes("ogg", "plain.ogg");
    auto pages = rawPages(tagged);
    ASSERT_GT(pages.size(), 10u);
    const RawPage last = pages.back();
    size_t audio = firstAudioPage(tagged);
    ASSERT_GT(audio, 1u);

    Bytes cut = Bytes(tagged.begin(), tagged.end() - 100);
    Bytes badCrc = tagged;
    badCrc[last.offset + last.length - 10] ^= 0x55;
    Bytes segments = tagged;
    segments[last.offset + 26] = 255;
    Bytes huge = tagged, none = tagged, back = tagged, late = tagged, early = tagged;
    setGranule(huge, last, INT64_MAX);
    setGranule(none, last, -1);
    setGranule(back, last, 1);
    int64_t firstGranule = 0;
    std::memcpy(&firstGranule, tagged.data() + pages[audio].offset + 6, 8);
    setGranule(late, pages[audio], firstGranule + 30000);  // samples cut from the start
    setGranule(early, pages[audio], firstGranule / 2);
    Bytes flipped = tagged, noBook = tagged;
    flipped[pages[1].offset + pages[1].length - 40] ^= 0xFF;  // a change both readers take
    refreshCrc(flipped, pages[1].offset, pages[1].length);
    auto sync = std::search(noBook.begin() + ptrdiff_t(pages[1].offset), noBook.end(), kBookSync, kBookSync + 3);
    ASSERT_NE(sync, noBook.end());
    *sync = 'X';
    refreshCrc(noBook, pages[1].offset, pages[1].length);
    Bytes v1 = tagged + bytesOf("TAG") + Bytes(125, ' ');
    // A valid page inside the last page's body: scanning forwards, vorbisfile never sees it.
    Bytes inner(tagged.begin() + ptrdiff_t(last.offset), tagged.end());
    int64_t lastGranule = 0;
    std::memcpy(&lastGranule, inner.data() + 6, 8);
    setGranule(inner, {0, inner.size()}, lastGranule - 44100);
    Bytes outer(tagged.begin() + ptrdiff_t(last.offset), tagged.begin() + ptrdiff_t(last.offset + 26));
    Bytes lacing = lacingFor(inner.size());
    outer = outer + Bytes{uint8_t(lacing.size())} + lacing + inner;
    refreshCrc(outer, 0, outer.size());
    Bytes nested = Bytes(tagged.begin(), tagged.begin() + ptrdiff_t(last.offset)) + outer;
    Bytes junk = Bytes(300, 'j') + tagged;
    // The first audio packets in the setup header's page, as some encoders lay them out.
    Bytes audioInSetup = mergedPages(tagged, audio - 1);
    ASSERT_EQ(rawPages(audioInSetup).size(), pages.size() - 1);
    // An empty end-of-stream page of 27 bytes after the last, with a later granule position.
    int64_t endGranule = 0;
    std::memcpy(&endGranule, tagged.data() + last.offset + 6, 8);
    Bytes emptyEnd(tagged.begin() + ptrdiff_t(last.offset), tagged.begin() + ptrdiff_t(last.offset + 27));
    emptyEnd[5] = 0x04;
    emptyEnd[26] = 0;
    for (int i = 0; i < 4; ++i) emptyEnd[18 + size_t(i)] = uint8_t((le32At(tagged, last.offset + 18) + 1) >> (8 * i));
    RawPage emptyPage{0, 27};
    uint32_t rate = le32At(tagged, 28 + 12);  // in the identification header
    setGranule(emptyEnd, emptyPage, endGranule + 5 * int64_t{rate});
    Bytes withEmptyEnd = tagged;
    withEmptyEnd[last.offset + 5] &= uint8_t(~0x04);
    refreshCrc(withEmptyEnd, last.offset, last.length);
    withEmptyEnd = withEmptyEnd + emptyEnd;
    // blocksize_0 2048 and blocksize_1 256: libvorbis refuses the stream.
    Bytes blocks = tagged;
    blocks[28 + 28] = 0x8B;  // in the identification packet, after the first page's 28 header bytes
    refreshCrc(blocks, 0, pages[0].length);
    // Every page after the first one number further on: a gap vorbisfile reads across.
    Bytes renumbered = tagged;
    for (size_t k = 1; k < pages.size(); ++k) setSequence(renumbered, pages[k], uint32_t(le32At(tagged, pages[k].offset + 18) + 1));

    struct Row {
        const char* what;
        Bytes file;
        bool quickPath;
    } rows[] = {
        {"two streams chained (cat)", fixtureBytes("lengths", "ogg-3.5.ogg") + fixtureBytes("lengths", "ogg-200.7.ogg"),
         false},
        {"the same stream twice, one serial number", plain + plain, true},
        {"cut in its headers", Bytes(tagged.begin(), tagged.begin() + 1000), false},
        {"ends inside its last page", cut, true},
        {"a last page with a wrong checksum", badCrc, true},
        {"a last page claiming more segments than the file holds", segments, true},
        {"a last granule position of 2^63-1", huge, true},
        {"a last granule position of -1", none, false},
        {"a last granule position before the first", back, false},
        {"samples cut from the start (first granule late)", late, true},
        {"a first granule position short of its packets", early, true},
        {"a setup header with a byte changed late in it", flipped, true},
        {"a setup header whose first codebook lost its sync pattern", noBook, false},
        {"an ID3v1 tag behind the last page", v1, true},
        {"a valid page hidden in the last page's body", nested, false},
        {"bytes before the first page", junk, false},
        {"the first audio packets in the setup header's page", audioInSetup, false},
        {"an empty end-of-stream page with a later granule position", withEmptyEnd, true},
        {"pages renumbered by one after the first", renumbered, false},
        {"blocksize_1 smaller than blocksize_0", blocks, false},
        // A fuzz find: a spliced file whose last page starts inside a page read from the start.
        {"a last page inside the pages read from the start", fixtureBytes("damaged", "ogg-quick-vs-vorbisfile.ogg"),
         false},
        {"not an Ogg file", Bytes(5000, 'x'), false},
        {"nothing", Bytes{}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Answers a = readBoth(row.file);
        EXPECT_EQ(a.quick, a.full);
        EXPECT_EQ(a.quickSeconds, a.fullSeconds);
        EXPECT_EQ(a.quickPath, row.quickPath);
    }
    EXPECT_EQ(readBoth(huge).quickSeconds, -1) << "unknown, not a wrapped length";
    EXPECT_LT(readBoth(late).quickSeconds, readBoth(tagged).quickSeconds);
    EXPECT_EQ(readBoth(withEmptyEnd).quickSeconds, readBoth(tagged).quickSeconds + 5) << "the later granule";
}

// The page checksum bit by bit, as the format defines it.
uint32_t checksumByBits(const uint8_t* data, size_t size, uint32_t crc) {
    for (size_t i = 0; i < size; ++i) {
        // Bits enter at the top and nothing is inverted at the end. From 0, the single byte 0x01
        // becomes 0x01000000, reaches 0x80000000 after seven shifts, and the eighth yields
        // 0x04C11DB7.
        crc ^= uint32_t(data[i]) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Every length around the fast paths' steps, from any running value, and in two pieces.
TEST(OggQuick, PageChecksumAsDefined) {
    Bytes data(1000);
    // A fixed seed gives the same bytes on each run, so a failing length can be repeated.
    uint32_t seed = 12345;
    for (uint8_t& b : data) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    // Lengths 0 to 300 are tried one by one, then every 97th up to 979.
    for (size_t n = 0; n <= data.size(); n += (n < 300 ? 1 : 97)) {
        for (uint32_t start : {0u, 0xFFFFFFFFu, 0x80000001u}) {
            ASSERT_EQ(oggCrc(data.data(), n, start), checksumByBits(data.data(), n, start)) << n << " " << start;
            size_t half = n / 3;
            // The result of the first piece is the start value of the second; for n = 10 the
            // pieces are 3 and 7 bytes.
            ASSERT_EQ(oggCrc(data.data() + half, n - half, oggCrc(data.data(), half, start)),
                      checksumByBits(data.data(), n, start))
                << n;
        }
    }
}

// A file of 600 MiB with nothing but a hole between its header pages and its last pages:
// offsets beyond 32 bits of samples, 64-bit file positions.
TEST(OggQuick, ASparse600MiBFile) {
    Bytes tagged = fixtureBytes("ogg", "tagged-200s.ogg");
    auto pages = rawPages(tagged);
    ASSERT_GT(pages.size(), 10u);
    // The first five pages and the last three are kept. More than ten pages in the fixture means
    // the two parts cannot overlap.
    size_t headEnd = pages[5].offset, tailStart = pages[pages.size() - 3].offset;
    std::filesystem::path path = std::filesystem::temp_directory_path() / "quorbel-sparse-600.ogg";
    {
        std::FILE* f = std::fopen(path.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(tagged.data(), 1, headEnd, f);
        // Seeking past the end and writing there leaves the gap unwritten. The target is 600 MiB
        // less the tail, so the file ends at exactly 600 MiB.
        std::fseek(f, 600l * 1024 * 1024 - long(tagged.size() - tailStart), SEEK_SET);
        std::fwrite(tagged.data() + tailStart, 1, tagged.size() - tailStart, f);
        std::fclose(f);
    }
    TagFilePtr file = defaultTagFiles().openRead(path.string().c_str());
    ASSERT_TRUE(file);
    Answers a = readBoth(*file);
    // Closed before the removal, because Windows may refuse to delete a file that is still open.
    file.reset();
    std::filesystem::remove(path);
    EXPECT_TRUE(a.quickPath);
    EXPECT_EQ(a.quick, a.full);
    EXPECT_EQ(a.quickSeconds, 200);
}

// The platform's files, counting opens and reads.
class CountingFiles : public TagFileSystem {
  public:
    // Holds a reference to the counting owner, so a file must not outlive the CountingFiles that
    // opened it.
    class File : public TagFile {
      public:
        File(CountingFiles& fs, Bytes& b) : owner(fs), inner(b) {}
        int64_t size() override { return inner.size(); }
        size_t readAt(int64_t offset, void* buffer, size_t count) override {
            ++owner.reads;
            // Adds the bytes asked for, not those delivered, so an oversized request near the end
            // of a file counts in full.
            owner.bytes += count;
            return inner.readAt(offset, buffer, count);
        }
        size_t writeAt(int64_t, const void*, size_t) override { return 0; }
        bool truncate(int64_t) override { return false; }
        bool flush() override { return false; }
        CountingFiles& owner;
        MemoryTagFile inner;
    };
    TagFilePtr openRead(const char* path) override {
        ++opens;
        // The lookup with count comes first because operator[] would add an empty file for an
        // unknown path.
        return files.count(path) ? std::make_unique<File>(*this, files[path]) : nullptr;
    }
    TagFilePtr openReadWrite(const char*) override { return nullptr; }
    int access(const char*) override { return kAccessNone; }
    TagFilePtr createBeside(const char*) override { return nullptr; }
    bool replaceWith(TagFilePtr, const char*) override { return false; }
    void discard(TagFilePtr) override {}
    bool moveFile(const char*, const char*) override { return false; }
    bool fullPath(const char* path, char* out, size_t outSize) override {
        std::snprintf(out, outSize, "%s", path);
        return true;
    }
    std::map<std::string, Bytes> files;
    int opens = 0, reads = 0;
    size_t bytes = 0;
};

TEST(OggQuick, TagsAndLengthInOneOpenAndTwoReads) {
    struct Row {
        const char* folder;
        const char* name;
        int reads;
    } rows[] = {
        {"ogg", "tagged-200s.ogg", 2},  // ID3v2 and ID3v1 checks included
        {"ogg", "id3-both.ogg", 1},     // small enough for one read
        {"", "bench-60s.ogg", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CountingFiles fs;
        auto r = newTrack("/music/a.ogg");
        fs.files[r->path] = fixtureBytes(row.folder, row.name);
        readTrackTags(r.get(), fs);
        readTrackLength(r.get(), fs);
        EXPECT_EQ(fs.opens, 1);
        EXPECT_EQ(fs.reads, row.reads);
        EXPECT_LE(fs.bytes, kHeadBlock + kTailBlock);
        EXPECT_NE(columnLength(r.get()), nullptr);
    }
}

}  // namespace
}  // namespace quorbel::test
