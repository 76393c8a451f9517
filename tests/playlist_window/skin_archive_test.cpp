// The skin archive reader against archives that Python's zipfile and Info-ZIP wrote, their
// damaged copies and crafted headers. Every read is compared with what zipfile read.
#include "playlist_window/skin_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"

namespace quorbel {
namespace {

using Bytes = std::vector<unsigned char>;

// QUORBEL_FIXTURES overrides the location. The fallback is relative, so it only works when the
// tests run from the directory that holds build. The result ends in a slash, so callers append a
// bare file name.
std::string fixtures() {
    const char* dir = std::getenv("QUORBEL_FIXTURES");
    return std::string(dir ? dir : "build/fixtures") + "/archives/";
}

// A file that can't be opened gives an empty vector and no error, so a test that depends on the
// content has to check for that itself.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Keeps its own copy of the bytes: the archive reads them in place.
struct ArchivePtr {
    // Must stay declared before a: members initialise in declaration order, and the scan takes a
    // pointer into this vector. On destruction the archive is closed first, while the bytes still
    // exist.
    Bytes bytes;
    // Null when the scan refused the bytes, so tests check it before walking entries.
    SkinArchive* a;
    explicit ArchivePtr(Bytes b) : bytes(std::move(b)), a(scanSkinArchive(bytes.data(), bytes.size())) {}
    ~ArchivePtr() { closeSkinArchive(a); }
};

// 1 and the bytes, or 0.
int read(const SkinArchive* a, const char* name, Bytes* out) {
    unsigned char* bytes = nullptr;
    // Starts at a value no failure should leave behind, so the check below proves that a failed
    // read sets the length to 0 itself.
    std::uint32_t length = 99;
    int ok = readArchiveEntry(a, name, &bytes, &length);
    if (!ok) {
        EXPECT_EQ(bytes, nullptr);
        EXPECT_EQ(length, 0u);
        return 0;
    }
    // Copied out before the buffer is freed, since the caller of readArchiveEntry owns it. A
    // length of 0 clears out, while a failed read returns earlier and leaves out as it was.
    out->assign(bytes, bytes + length);
    freeArchiveBuffer(bytes);
    return 1;
}

// Needs a non-null archive. Entries that repeat a name are counted separately, because the list
// keeps them all and only the lookup prefers the later one.
int entryCount(const SkinArchive* a) {
    int n = 0;
    for (const ArchiveEntry* e = a->entries; e; e = e->next) ++n;
    return n;
}

std::string lower(std::string s) {
    for (char& c : s) c = lowerAscii(c);
    return s;
}

// Each row is two words split at white space, so an archive name here can't contain a space. A
// missing manifest gives no rows.
std::vector<std::pair<std::string, std::string>> manifest() {
    std::ifstream in(fixtures() + "manifest.txt");
    std::vector<std::pair<std::string, std::string>> rows;
    std::string kind, name;
    while (in >> kind >> name) rows.push_back({kind, name});
    return rows;
}

TEST(SkinArchive, ReadsWhatZipfileReadsAndRefusesWhatItMust) {
    auto rows = manifest();
    // Without this, a missing fixture directory would leave the loop with nothing to do and the
    // test would pass.
    ASSERT_GE(rows.size(), 20u) << "no fixtures in " << fixtures();
    for (const auto& [kind, name] : rows) {
        SCOPED_TRACE(name);
        Bytes file = readFile(fixtures() + name);
        ASSERT_FALSE(file.empty());
        ArchivePtr archive(file);
        if (kind == "refuse") {
            EXPECT_EQ(archive.a, nullptr);
            continue;
        }
        ASSERT_NE(archive.a, nullptr);
        // The later of two names that compare equal ignoring case wins.
        std::map<std::string, std::string> winner;  // lower-case name -> entry index
        std::ifstream list(fixtures() + name + ".list");
        std::string index, entry;
        int entries = 0;
        // The first word is the index and the rest of the line the name, so names may contain
        // spaces: "3 my file.txt" gives "3" and "my file.txt".
        while (list >> index && std::getline(list >> std::ws, entry)) {
            winner[lower(entry)] = index;
            ++entries;
        }
        // Compared with the number of listed lines, not with winner.size(), which is smaller when
        // names repeat.
        EXPECT_EQ(entryCount(archive.a), entries);
        for (const auto& [key, idx] : winner) {
            Bytes expected = readFile(fixtures() + name + ".entries/" + idx), got;
            ASSERT_EQ(read(archive.a, key.c_str(), &got), 1) << key;
            EXPECT_EQ(got, expected) << key;
        }
    }
}

TEST(SkinArchive, NamesIgnoreCaseAndLaterEntriesWin) {
    ArchivePtr builtin(readFile(fixtures() + "builtin.zip"));
    Bytes a, b;
    ASSERT_EQ(read(builtin.a, "skin.def", &a), 1);
    ASSERT_EQ(read(builtin.a, "SKIN.DEF", &b), 1);
    EXPECT_EQ(a, b);
    // A name that is only the beginning of an entry's name must not match.
    EXPECT_EQ(read(builtin.a, "Skin.de", &a), 0);
    EXPECT_EQ(read(builtin.a, "", &a), 0);
    EXPECT_EQ(read(nullptr, "Skin.def", &a), 0);

    ArchivePtr repeat(readFile(fixtures() + "repeat.zip"));
    ASSERT_EQ(read(repeat.a, "dup.txt", &a), 1);
    EXPECT_EQ(std::string(a.begin(), a.end()), "second");
    ArchivePtr cased(readFile(fixtures() + "case.zip"));
    ASSERT_EQ(read(cased.a, "NAME.TXT", &a), 1);
    EXPECT_EQ(std::string(a.begin(), a.end()), "lower");

    ArchivePtr empty(readFile(fixtures() + "onlyempty.zip"));
    // An entry of no bytes is a success, unlike a missing one. The vector still holds "lower" from
    // the read above, so the next check also shows it was replaced.
    ASSERT_EQ(read(empty.a, "zero.txt", &a), 1);
    EXPECT_TRUE(a.empty());
}

TEST(SkinArchive, AFlippedByteSpoilsOnlyItsEntry) {
    for (const char* name : {"deflated6.zip", "stored.zip", "builtin.zip"}) {
        SCOPED_TRACE(name);
        Bytes file = readFile(fixtures() + name);
        ArchivePtr clean(file);
        ASSERT_NE(clean.a, nullptr);
        for (const ArchiveEntry* spoilt = clean.a->entries; spoilt; spoilt = spoilt->next) {
            // An entry without data has no byte to flip.
            if (spoilt->compressedSize == 0) continue;
            Bytes copy = file;
            // Flips bits in the middle of the data: offset 40 and size 9 change byte 44. The mask
            // isn't zero, so the byte is sure to differ.
            copy[spoilt->dataOffset + spoilt->compressedSize / 2] ^= 0x5A;
            ArchivePtr damaged(copy);
            // The headers are untouched, so the scan must still succeed; the damage may only show
            // when the entry is read.
            ASSERT_NE(damaged.a, nullptr);
            for (const ArchiveEntry* e = damaged.a->entries; e; e = e->next) {
                Bytes got;
                bool same = std::strcmp(e->name, spoilt->name) == 0;
                EXPECT_EQ(read(damaged.a, e->name, &got), same ? 0 : 1) << spoilt->name << " spoilt, read " << e->name;
            }
        }
    }
}

TEST(SkinArchive, EveryCutIsRefusedOrHoldsItsCompleteEntries) {
    for (const char* name : {"deflated6.zip", "builtin.zip"}) {
        SCOPED_TRACE(name);
        Bytes file = readFile(fixtures() + name);
        ArchivePtr whole(file);
        ASSERT_NE(whole.a, nullptr);
        std::map<std::string, Bytes> content;
        for (const ArchiveEntry* e = whole.a->entries; e; e = e->next) ASSERT_EQ(read(whole.a, e->name, &content[e->name]), 1);
        // Runs from no bytes up to and including the whole file, so the last round must find every
        // entry.
        for (std::size_t cut = 0; cut <= file.size(); ++cut) {
            Bytes part(file.begin(), file.begin() + std::ptrdiff_t(cut));
            ArchivePtr a(part);
            if (!a.a) continue;
            int complete = 0;
            // An entry counts once its last data byte is inside the cut: with data at 35 and size
            // 5, a cut of 39 leaves it out and 40 includes it. The sum is 64-bit so that it can't
            // wrap.
            for (const ArchiveEntry* e = whole.a->entries; e; e = e->next)
                if (std::uint64_t(e->dataOffset) + e->compressedSize <= cut) ++complete;
            ASSERT_EQ(entryCount(a.a), complete) << "cut at " << cut;
            for (const ArchiveEntry* e = a.a->entries; e; e = e->next) {
                Bytes got;
                ASSERT_EQ(read(a.a, e->name, &got), 1) << "cut at " << cut;
                EXPECT_EQ(got, content[e->name]);
            }
        }
    }
}

// A local header of our own making, followed by its name, extra field and data.
Bytes localHeader(std::uint16_t flags, std::uint16_t method, std::uint32_t crc, std::uint32_t compressed,
                  std::uint32_t size, const std::string& name, const Bytes& extra, const Bytes& data) {
    Bytes h;
    // Low byte first, as zip requires; put32 builds on it, so 0x04034B50 comes out as 50 4B 03 04.
    auto put16 = [&](std::uint32_t v) { h.push_back(v & 0xFF), h.push_back(v >> 8 & 0xFF); };
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    put32(0x04034B50);
    put16(20);
    put16(flags);
    put16(method);
    put16(0), put16(0);
    put32(crc), put32(compressed), put32(size);
    // These two lengths are taken from the real name and extra field, while the CRC and sizes are
    // whatever the caller passes. A row that needs a name or extra field running past the end
    // therefore has to cut the result.
    put16(std::uint16_t(name.size())), put16(std::uint16_t(extra.size()));
    h.insert(h.end(), name.begin(), name.end());
    h.insert(h.end(), extra.begin(), extra.end());
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

std::uint32_t crcOf(const Bytes& b) {
    return std::uint32_t(crc32(0, b.data(), uInt(b.size())));
}

TEST(SkinArchive, CraftedHeaders) {
    const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
    const Bytes central = {0x50, 0x4B, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Id 1, length 16, then two 64-bit sizes of 5. They agree with the header's own sizes, so only
    // the field's presence can cause the refusal.
    const Bytes zip64Extra = {0x01, 0x00, 0x10, 0x00, 5, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    struct Row {
        const char* what;
        Bytes archive;
        bool opens;
        int reads;  // -1: not read; else readArchiveEntry("a.txt")
    };
    const Bytes good = localHeader(0, 0, crcOf(hello), 5, 5, "a.txt", {}, hello);
    // Both helpers take the first vector by value, so good and central stay unchanged for the
    // other rows.
    auto with = [](Bytes a, const Bytes& b) { return a.insert(a.end(), b.begin(), b.end()), a; };
    auto cut = [](Bytes a, std::size_t n) { return a.resize(n), a; };
    // The wrapping size is 2^32 - 35: added to the data offset of 30 + 5 it gives exactly 0 in 32
    // bits, which would look in range. The name row is 30 + 40 = 70 bytes cut to 50, and the extra
    // field row 30 + 5 + 60 = 95 cut to 60.
    const Row rows[] = {
        {"a plain stored entry", with(good, central), true, 1},
        {"30 bytes or fewer are an empty archive", Bytes(30, 0xEE), true, 0},
        {"a central directory header first", with(central, good), true, 0},
        {"an unknown signature", with(Bytes(4, 0x11), Bytes(40, 0)), false, -1},
        {"sizes 0xFFFFFFFF", localHeader(0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, "a.txt", {}, hello), false, -1},
        {"a compressed size that would wrap back", localHeader(0, 8, 0, 0xFFFFFFFFu - 30 - 5 + 1, 5, "a.txt", {}, hello),
         false, -1},
        {"a zip64 extra field", localHeader(0, 0, crcOf(hello), 5, 5, "a.txt", zip64Extra, hello), false, -1},
        {"a stored entry whose sizes differ", localHeader(0, 0, crcOf(hello), 5, 4, "a.txt", {}, hello), true, 0},
        // Reading the 4 bytes the size gives would find its CRC right.
        {"a stored entry whose size says 4, with the CRC of those 4",
         localHeader(0, 0, crcOf(Bytes(hello.begin(), hello.begin() + 4)), 5, 4, "a.txt", {}, hello), true, 0},
        {"a zip64 extra field of only its 4-byte header",
         localHeader(0, 0, crcOf(hello), 5, 5, "a.txt", Bytes{0x01, 0x00, 0x00, 0x00}, hello), false, -1},
        {"4 GiB declared for 10 bytes", localHeader(0, 8, 0, 10, 0xFFFFFFF0, "a.txt", {}, Bytes(10, 0)), true, 0},
        {"more than the entry limit declared", localHeader(0, 0, 0, 5, kMaxArchiveEntryBytes + 1, "a.txt", {}, hello),
         true, 0},
        {"a name past the end", cut(localHeader(0, 0, 0, 0, 0, std::string(40, 'n'), {}, {}), 50), false, -1},
        {"an extra field past the end", cut(localHeader(0, 0, 0, 0, 0, "a.txt", Bytes(60, 0), {}), 60), false, -1},
        {"data past the end", localHeader(0, 0, crcOf(hello), 6, 5, "a.txt", {}, hello), false, -1},
        {"encrypted", localHeader(1, 0, crcOf(hello), 5, 5, "a.txt", {}, hello), false, -1},
        {"a data descriptor", localHeader(8, 0, crcOf(hello), 5, 5, "a.txt", {}, hello), false, -1},
        {"method 12", localHeader(0, 12, crcOf(hello), 5, 5, "a.txt", {}, hello), false, -1},
        {"a wrong CRC", localHeader(0, 0, crcOf(hello) ^ 1, 5, 5, "a.txt", {}, hello), true, 0},
        {"an empty entry with CRC 0", localHeader(0, 0, 0, 0, 0, "a.txt", {}, {}), true, 1},
        {"deflate data that is not deflate", localHeader(0, 8, crcOf(hello), 5, 5, "a.txt", {}, hello), true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ArchivePtr a(r.archive);
        EXPECT_EQ(a.a != nullptr, r.opens);
        // The check above doesn't stop the test, so an archive that wrongly failed to open must be
        // skipped here. Asking for "A.TXT" makes each read depend on ignoring case too.
        if (a.a && r.reads >= 0) {
            Bytes got;
            EXPECT_EQ(read(a.a, "A.TXT", &got), r.reads);
        }
    }
}

}  // namespace
}  // namespace quorbel
