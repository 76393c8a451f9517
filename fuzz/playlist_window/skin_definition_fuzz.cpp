// Fuzzes the Skin.def reader: the text is copied into a buffer of exactly its length, so
// any read past it is caught, and the same text must always give the same description.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "playlist_window/skin_definition.h"

namespace {

bool same(const quorbel::SkinDescription& a, const quorbel::SkinDescription& b) {
    if (a.version != b.version || a.maskColour != b.maskColour || a.fontFace != b.fontFace ||
        a.minWidth != b.minWidth || a.minHeight != b.minHeight || a.verbs.size() != b.verbs.size() ||
        a.indicators.size() != b.indicators.size())
        return false;
    for (int i = 0; i < 4; ++i)
        if (a.listBorders[i] != b.listBorders[i]) return false;
    for (int i = 0; i < quorbel::kTiledCount; ++i)
        if (a.tiled[i].bitmap != b.tiled[i].bitmap) return false;
    for (std::size_t i = 0; i < a.verbs.size(); ++i)
        if (a.verbs[i].name != b.verbs[i].name || a.verbs[i].x != b.verbs[i].x || a.verbs[i].alignFlags != b.verbs[i].alignFlags)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char> text(data, data + size);
    quorbel::SkinDescription a = quorbel::parseSkinDescription(text.data(), text.size());
    quorbel::SkinDescription b = quorbel::parseSkinDescription(text.data(), text.size());
    if (!same(a, b)) std::abort();
    if (a.fontFace.size() > quorbel::kSkinFontFaceMax) std::abort();
    return 0;
}
