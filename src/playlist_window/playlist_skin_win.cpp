// From a Skin.def description to GDI objects. Tiles come from margins written L, T, R, B:
// with an image they are clamped into it, so no draw can copy from outside the bitmap.
#include "playlist_window/playlist_skin_win.h"

#include <algorithm>

#include "base/dpi_win.h"
#include "base/settings.h"
#include "player/skin_scale.h"

namespace quorbel {

namespace {

// Turns the skin text and its bitmaps into one record that owns its images and font, and keeps the
// program's copy in gSkin. Loading releases the old record, reads the archive entry, parses it and
// then hands the header image, font and colour to the indicators. The DPI, the scale factor and
// the verb look-up are read while parsing, so a change to them shows only after another load.
// Parts that point into the record must be removed before a load or release.
VerbCommand noVerbs(const char*) {
    return nullptr;
}
VerbLookup gVerbLookup = noVerbs;
PlaylistSkinRecord* gSkin = nullptr;
int gSkinDpi = 0;  // none yet: the playlist window's monitor decides at the first load

constexpr int kFontHeight = -12;  // at 96 DPI; the font follows the DPI, 9 points stays 9

// Turns margins into dividing lines: a 30 x 20 image with margins 4, 3, 5, 2 gives 4, 3, 25, 18. A
// right margin of 50 is cut to 30, which puts that line at 0.
TileRect tilesFor(const SkinImage& image, const std::int32_t m[4]) {
    if (!image) return {m[0], m[1], m[2], m[3]};  // stored as written
    int L = std::clamp<std::int32_t>(m[0], 0, image.width), T = std::clamp<std::int32_t>(m[1], 0, image.height);
    int R = std::clamp<std::int32_t>(m[2], 0, image.width), B = std::clamp<std::int32_t>(m[3], 0, image.height);
    return {L, T, image.width - R, image.height - B};
}

// A negative height asks GDI for character height without internal leading; at 144 DPI, -12
// becomes -18.
UniqueFont makeListFont(const std::string& face, int dpi) {
    return UniqueFont(CreateFontA(scaleToDpi(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, FF_SWISS, face.c_str()));
}

}  // namespace

void setPlaylistVerbLookup(VerbLookup lookup) {
    // Null puts the default back, so parsing can call the look-up unchecked.
    gVerbLookup = lookup ? lookup : noVerbs;
}

PlaylistSkinRecord* parseSkinDefinition(const SkinArchive* archive, const char* text, std::size_t length) {
    auto skin = std::make_unique<PlaylistSkinRecord>();
    // Null text still gives a record with default values, which the loader dereferences without a
    // test.
    if (!text) return skin.release();
    ScreenDcScope screen;
    SkinDescription d = parseSkinDescription(text, length);
    // Every image, margin and place at the skin's factor, so each skin pixel is an n x n
    // block and the drawing and hit tests need not know.
    const int dpi = playlistSkinDpi();
    const int n = playlistSkinScale();
    // Multiplies in 64 bits before clamping: 2000000000 at factor 2 saturates at 2147483647
    // instead of overflowing.
    auto scaled = [n](std::int32_t v) { return std::int32_t(std::clamp<long long>((long long)v * n, INT32_MIN, INT32_MAX)); };
    skin->version = d.version;
    skin->maskColour = d.maskColour;
    if (d.hasFont) skin->listFont = makeListFont(d.fontFace, dpi);
    for (int k = 0; k < 4; ++k) skin->listBorders[k] = scaled(d.listBorders[k]);
    skin->textColour = d.textColour;
    skin->selectedColour = d.selectedColour;
    skin->playingColour = d.playingColour;
    skin->headerTextColour = d.headerTextColour;
    skin->minWidth = scaled(d.minWidth);
    skin->minHeight = scaled(d.minHeight);
    for (int i = 0; i < kTiledCount; ++i) {
        if (!d.tiled[i].set) continue;
        TiledImage& t = skin->tiled[i];
        t.image = loadSkinImage(archive, d.tiled[i].bitmap.c_str(), n);
        std::int32_t margins[4];
        for (int k = 0; k < 4; ++k) margins[k] = scaled(d.tiled[i].margins[k]);
        // Both sides are in scaled pixels here, so the clamp compares like with like.
        t.tiles = tilesFor(t.image, margins);
    }
    for (int i = 0; i < kScrollButtonCount; ++i)
        if (!d.scrollButtons[i].empty())
            skin->scrollButtons[i] = makeStateImage(loadSkinImage(archive, d.scrollButtons[i].c_str(), n), 2);
    for (auto v = d.verbs.rbegin(); v != d.verbs.rend(); ++v) {
        // The reference lasts only until the next emplace_back, which may move the buttons. The
        // window later keeps addresses of these images, so the vector must not grow after that.
        VerbButton& b = skin->verbs.emplace_back();
        b.image = makeStateImage(loadSkinImage(archive, v->bitmap.c_str(), n), v->states);
        b.alignFlags = v->alignFlags;
        b.x = scaled(v->x);
        b.y = scaled(v->y);
        b.verb = gVerbLookup(v->name.c_str());
    }
    for (auto i = d.indicators.rbegin(); i != d.indicators.rend(); ++i) {
        IndicatorDef& def = skin->indicators.emplace_back();
        def.alignFlags = i->alignFlags;
        for (int k = 0; k < 4; ++k) def.numbers[k] = scaled(i->numbers[k]);
        def.name = i->name;
    }
    // The caller owns the record and gives it back through freePlaylistSkin.
    return skin.release();
}

void freePlaylistSkin(PlaylistSkinRecord* skin) {
    delete skin;
}

void setPlaylistSkinDpi(int dpi) { gSkinDpi = dpi; }

int playlistSkinDpi() {
    // The answer is kept, so later moves of the saved corner change nothing until a DPI is set.
    if (gSkinDpi <= 0) gSkinDpi = dpiForPoint(POINT{settings().PlaylistLeft, settings().PlaylistTop});
    return gSkinDpi;
}

int playlistSkinScale() { return playerScale(settings().SkinScale, playlistSkinDpi()); }

PlaylistSkinRecord* loadBuiltInPlaylistSkin() {
    releaseBuiltInPlaylistSkin();
    SkinArchive* archive = openSkinArchive();
    unsigned char* text = nullptr;
    std::uint32_t length = 0;
    readArchiveEntry(archive, "Skin.def", &text, &length);
    gSkin = parseSkinDefinition(archive, reinterpret_cast<const char*>(text), length);
    freeArchiveBuffer(text);
    // Closed only after parsing, which still loads bitmaps from the archive.
    closeSkinArchive(archive);
    setSkinMaskColour(gSkin->maskColour);
    const TiledImage& header = gSkin->tiled[kTiledHeaderDown];
    setIndicatorLook({&header.image, header.tiles, gSkin->listFont.get(), gSkin->headerTextColour});
    return gSkin;
}

PlaylistSkinRecord* playlistSkin() {
    return gSkin;
}

void releaseBuiltInPlaylistSkin() {
    if (!gSkin) return;
    // The indicator look holds a pointer to the header image and the raw font handle, so it is
    // cleared before the record that owns them goes.
    setIndicatorLook({});
    freePlaylistSkin(gSkin);
    gSkin = nullptr;
}

}  // namespace quorbel
