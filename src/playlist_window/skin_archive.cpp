// ZIP local headers walked once; every offset is worked out in 64 bits and checked
// against the block, so no header can send a read past the end or keep the walk in place.
#include "playlist_window/skin_archive.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/text.h"

namespace quorbel {

namespace {

// Turns a ZIP image in memory into a linked list of entries and unpacks single entries on request.
// scanSkinArchive checks each local header and records where its data lies; readArchiveEntry later
// relies on those checked offsets and does not test them against the block again. The entries
// point into the caller's block by offset, so that block must outlive the archive. Buffers handed
// out are independent of the archive and are released separately.
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint64_t kLocalHeaderBytes = 30;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

// Assembled byte by byte, low byte first, so neither alignment nor the machine's byte order
// matters: 50 4B 03 04 reads as 0x04034B50 in read32.
std::uint16_t read16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t read32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A zip64 extra field anywhere in the header's extra block.
bool hasZip64Extra(const unsigned char* extra, std::uint32_t length) {
    // Each field is a 2-byte id, a 2-byte size and that many bytes: a field of size 5 at 0 puts
    // the next one at 9. Fewer than 4 bytes left cannot hold another field and end the search.
    std::uint32_t at = 0;
    while (at + 4 <= length) {
        std::uint16_t id = read16(extra + at), size = read16(extra + at + 2);
        if (id == kZip64ExtraId) return true;
        at += 4 + size;
    }
    return false;
}

void freeEntries(ArchiveEntry* e) {
    while (e) {
        ArchiveEntry* next = e->next;
        delete[] e->name;
        delete e;
        e = next;
    }
}

bool inflateInto(const unsigned char* in, std::uint32_t inSize, unsigned char* out, std::uint32_t outSize) {
    z_stream stream{};
    // Negative window bits select raw deflate data, since ZIP entries carry no zlib header or
    // trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = inSize;
    stream.next_out = out;
    stream.avail_out = outSize;
    int result = inflate(&stream, Z_FINISH);
    // Both tests are needed: a stream that would produce more than outSize bytes never reaches its
    // end, and one that produces fewer ends with a smaller total.
    bool complete = result == Z_STREAM_END && stream.total_out == outSize;
    inflateEnd(&stream);
    return complete;
}

}  // namespace

SkinArchive* scanSkinArchive(const void* data, std::size_t size) {
    // Offsets and sizes are kept in 32 bits, so a larger block could not be described.
    if (!data || size > 0xFFFFFFFFu) return nullptr;
    auto* archive = new (std::nothrow) SkinArchive{static_cast<const unsigned char*>(data), std::uint32_t(size), nullptr};
    if (!archive) return nullptr;
    const unsigned char* base = archive->base;
    std::uint64_t offset = 0;
    while (offset + kLocalHeaderBytes < size) {
        const unsigned char* h = base + offset;
        std::uint32_t signature = read32(h);
        if (signature == kCentralSignature) break;
        std::uint16_t flags = read16(h + 6), method = read16(h + 8);
        std::uint32_t compressed = read32(h + 18), plain = read32(h + 22);
        std::uint16_t nameLength = read16(h + 26), extraLength = read16(h + 28);
        std::uint64_t nameAt = offset + kLocalHeaderBytes, extraAt = nameAt + nameLength;
        std::uint64_t dataAt = extraAt + extraLength, end = dataAt + compressed;
        // The order of the tests matters: hasZip64Extra reads the extra block, and only after end
        // > size has failed is that block known to lie inside the data.
        bool refused = signature != kLocalSignature || (flags & (kFlagEncrypted | kFlagDataDescriptor)) ||
                       (method != kMethodStored && method != kMethodDeflated) || end > size ||
                       compressed == kZip64Marker || plain == kZip64Marker ||
                       hasZip64Extra(base + extraAt, extraLength);
        ArchiveEntry* entry = refused ? nullptr : new (std::nothrow) ArchiveEntry{};
        char* name = entry ? new (std::nothrow) char[nameLength + 1u] : nullptr;
        // One exit for a refused header and for either failed allocation. The new entry is not
        // linked yet, so it is deleted here, while closeSkinArchive frees those already in the
        // list.
        if (!name) {
            delete entry;
            closeSkinArchive(archive);
            return nullptr;
        }
        std::memcpy(name, base + nameAt, nameLength);
        name[nameLength] = '\0';
        *entry = {name, read32(h + 14), std::uint32_t(dataAt), compressed, plain, method, archive->entries};
        archive->entries = entry;
        // With a header at 0, a name of 8 bytes, no extra field and 100 bytes of data, the data
        // starts at 38 and the next header at 138.
        offset = end;  // at least 30 bytes on: the walk always moves forward
    }
    return archive;
}

int readArchiveEntry(const SkinArchive* archive, const char* name, unsigned char** bytes, std::uint32_t* length) {
    *bytes = nullptr;
    *length = 0;
    if (!archive || !name) return 0;
    const ArchiveEntry* e = archive->entries;
    while (e && !sameNoCase(e->name, name)) e = e->next;
    // The declared size is checked before it is used for the allocation.
    if (!e || e->size > kMaxArchiveEntryBytes) return 0;
    // The scan proved only compressedSize bytes to be inside the block, while the stored copy
    // below takes size bytes; the two must be equal.
    if (e->method == kMethodStored && e->compressedSize != e->size) return 0;
    // One spare byte, so an empty entry still has a buffer of its own.
    auto* out = static_cast<unsigned char*>(std::malloc(std::size_t(e->size) + 1));
    if (!out) return 0;
    const unsigned char* in = archive->base + e->dataOffset;
    bool read = e->method == kMethodStored ? (std::memcpy(out, in, e->size), true)
                                           : inflateInto(in, e->compressedSize, out, e->size);
    if (!read || crc32(0, out, e->size) != e->crc) {
        std::free(out);
        return 0;
    }
    *bytes = out;
    *length = e->size;
    return 1;
}

// The buffer comes from malloc, so it must be released here and not with delete.
void freeArchiveBuffer(unsigned char* bytes) {
    std::free(bytes);
}

void closeSkinArchive(SkinArchive* archive) {
    if (!archive) return;
    freeEntries(archive->entries);
    delete archive;
}

}  // namespace quorbel
