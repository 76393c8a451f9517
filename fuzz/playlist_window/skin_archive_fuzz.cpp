// Fuzzes the skin archive reader: open, then read every entry by name. A read that
// succeeds gives exactly the entry's size with the right CRC, and a second read the same.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "playlist_window/skin_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorbel;
    SkinArchive* archive = scanSkinArchive(data, size);
    if (!archive) return 0;
    for (const ArchiveEntry* e = archive->entries; e; e = e->next) {
        unsigned char *first = nullptr, *second = nullptr;
        std::uint32_t firstLength = 0, secondLength = 0;
        int ok = readArchiveEntry(archive, e->name, &first, &firstLength);
        int again = readArchiveEntry(archive, e->name, &second, &secondLength);
        if (ok != again || firstLength != secondLength) std::abort();
        if (ok) {
            // The found entry may be a later one of the same name: check against its own CRC.
            const ArchiveEntry* found = archive->entries;
            while (found && !sameNoCase(found->name, e->name)) found = found->next;
            if (!found || firstLength != found->size || crc32(0, first, firstLength) != found->crc) std::abort();
            if (std::memcmp(first, second, firstLength) != 0) std::abort();
        }
        freeArchiveBuffer(first);
        freeArchiveBuffer(second);
    }
    closeSkinArchive(archive);
    return 0;
}
