// Loses one block of this program's own on purpose, after opening damaged Ogg data
// through vorbisfile: run with the vorbisfile suppressions, LeakSanitizer must report
// exactly that block. Not a fuzz target; a test of the fuzz runs' honesty.
#include <cstdint>
#include <cstring>
#include <string>

#include "tags/memory_file.h"
#include "tags/ogg_comments.h"
#include "tags/track_record.h"

namespace {
char* volatile gLost;
}

int main() {
    // A first page that promises a Vorbis stream, then nothing that completes it.
    uint8_t bytes[4096] = {'O', 'g', 'g', 'S', 0, 2};
    bytes[26] = 1;
    bytes[27] = 30;
    std::memcpy(bytes + 28, "\x01vorbis", 7);
    std::memcpy(bytes + 58, "OggS", 4);
    quorbel::MemoryTagFile file(bytes, sizeof bytes);
    quorbel::oggSeconds(file);
    gLost = quorbel::copyText(std::string(4242, 'x').c_str());  // 4243 bytes, never freed
    gLost = nullptr;
    return 0;
}
