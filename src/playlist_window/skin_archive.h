// The playlist skin's ZIP archive, read from one block of memory: a single walk over the
// local file headers at open, then entries by name, inflated with zlib and CRC-checked on
// every read. Portable; only openSkinArchive (skin_archive_win.cpp) finds the resource.
// Threads: any, one archive per thread at a time (it is read once, at start-up).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorbel {

// The largest uncompressed entry read: a header that declares more reads as missing, so a
// ten-byte entry cannot ask for gigabytes. The largest built-in bitmap is under 64 KiB.
inline constexpr std::uint32_t kMaxArchiveEntryBytes = 32u * 1024 * 1024;

struct ArchiveEntry {
    char* name;  // owned, zero-terminated
    std::uint32_t crc;
    std::uint32_t dataOffset;  // from the archive's base
    std::uint32_t compressedSize;
    std::uint32_t size;
    std::uint16_t method;  // 0 stored, 8 deflated
    ArchiveEntry* next;
};

struct SkinArchive {
    const unsigned char* base;  // not owned: the resource lives as long as the program
    std::uint32_t size;
    ArchiveEntry* entries;  // the file's last entry first
};

// Walks the local headers of data. None when the archive is refused: a header, its name,
// its extra field or its data reaches past the end; a signature other than a local or
// central-directory header; encryption, data descriptors, zip64 or a method other than
// stored and deflated.
SkinArchive* scanSkinArchive(const void* data, std::size_t size);

// The program's own archive, resource "SKIN" 192; none when it is missing or refused.
SkinArchive* openSkinArchive();

// 1 with a new buffer of the entry's bytes (free it with freeArchiveBuffer) and its
// length; 0, no buffer and length 0 when there is no archive, no such entry (names
// compare ignoring case; the later of two equal names wins), or the entry is damaged.
int readArchiveEntry(const SkinArchive* archive, const char* name, unsigned char** bytes, std::uint32_t* length);
void freeArchiveBuffer(unsigned char* bytes);

// Frees the entry list and the record; the bytes it was read from stay.
void closeSkinArchive(SkinArchive* archive);

}  // namespace quorbel
