// Fuzzes the playlist skin's whole load as start-up runs it, without GDI: the archive,
// its "Skin.def", and each bitmap the definition names through the checked bitmap reader.
#include <cstdint>
#include <string>
#include <vector>

#include "player/bmp_reader.h"
#include "playlist_window/skin_archive.h"
#include "playlist_window/skin_definition.h"

namespace {

void decodeEntry(const quorbel::SkinArchive* archive, const std::string& name) {
    unsigned char* bytes = nullptr;
    std::uint32_t length = 0;
    if (name.empty() || !quorbel::readArchiveEntry(archive, name.c_str(), &bytes, &length)) return;
    quorbel::DecodedImage image;
    quorbel::decodeBmpFile(bytes, length, image);
    quorbel::freeArchiveBuffer(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorbel;
    SkinArchive* archive = scanSkinArchive(data, size);
    if (!archive) return 0;
    unsigned char* text = nullptr;
    std::uint32_t length = 0;
    if (readArchiveEntry(archive, "Skin.def", &text, &length)) {
        SkinDescription d = parseSkinDescription(reinterpret_cast<const char*>(text), length);
        freeArchiveBuffer(text);
        for (const TiledLine& t : d.tiled) decodeEntry(archive, t.bitmap);
        for (const std::string& b : d.scrollButtons) decodeEntry(archive, b);
        for (const VerbLine& v : d.verbs) decodeEntry(archive, v.bitmap);
    }
    closeSkinArchive(archive);
    return 0;
}
