// Fuzzes the skin-file reader: the native section reader, then every line applied.
// Contract: element values stay within 16 bits and every text stays terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/skin.h"

namespace {
bool exists(const char* path) { return std::strlen(path) % 2 == 0; }
bool remote(const char* root) { return root[2] == 'r'; }
const quorbel::SkinPathHooks kHooks{.fileExists = exists, .isRemoteRoot = remote, .programDirectory = "C:\\prog\\"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorbel;
    static std::vector<char> list(kSkinSectionBytes);
    PlayerSkin skin;
    SkinSelection selection;
    std::strcpy(selection.skinPath, "C:\\skins\\a.ini");
    std::size_t n = readProfileSection(data, size, kSkinSection, list.data(), list.size());
    if (n > list.size() - 1 || list[n] != '\0') std::abort();
    applySkinSection(skin, selection, list.data(), n + 1, kHooks);
    // The same bytes as one raw line, as a profile function might hand back.
    applySkinLine(skin, selection, reinterpret_cast<const char*>(data), size, kHooks);
    for (const SkinElement& e : skin.elements) {
        const int values[] = {e.x, e.y, e.width, e.height, e.param, e.x2, e.y2, e.width2, e.height2};
        for (int v : values)
            if (v < kSkinValueMin || v > kSkinValueMax) std::abort();
        if (std::memchr(e.tip, 0, sizeof e.tip) == nullptr) std::abort();
    }
    for (const auto& name : skin.bitmapNames)
        if (std::memchr(name, 0, sizeof name) == nullptr) std::abort();
    if (std::memchr(selection.skinPath, 0, sizeof selection.skinPath) == nullptr ||
        std::memchr(selection.playlistSkinPath, 0, sizeof selection.playlistSkinPath) == nullptr)
        std::abort();
    for (const auto& name : skin.bitmapNames) (void)isSkinLocalName(name);
    return 0;
}
