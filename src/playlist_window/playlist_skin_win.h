// The playlist skin as the list view and the playlist window draw it: fonts, images and
// verbs made from a "Skin.def" description and the archive's bitmaps. Built once at
// start-up from the built-in archive and kept until the program ends.
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/win_handle.h"
#include "playlist_window/interface_window_win.h"
#include "playlist_window/skin_archive.h"
#include "playlist_window/skin_definition.h"

namespace quorbel {

struct VerbButton {
    StateImage image;
    std::uint32_t alignFlags = 0;
    int x = 0, y = 0;
    VerbCommand verb = nullptr;  // none when no verb has the line's name: the button does nothing
};

struct IndicatorDef {
    std::uint32_t alignFlags = 0;
    std::int32_t numbers[4] = {};
    std::string name;
};

struct TiledImage {
    SkinImage image;
    TileRect tiles;
};

// Not the path of a playlist skin (Settings::PlaylistSkin): the loaded look itself.
struct PlaylistSkinRecord {
    std::uint32_t version = 0;
    COLORREF maskColour = 0;
    UniqueFont listFont;  // none: the system font
    std::int32_t listBorders[4] = {};  // left, top, right, bottom
    COLORREF textColour = 0, selectedColour = 0, playingColour = 0, headerTextColour = 0;
    TiledImage tiled[kTiledCount];  // each with its own tiles; up and down images get the same margins
    StateImage scrollButtons[kScrollButtonCount];
    std::vector<VerbButton> verbs;          // last line first
    std::vector<IndicatorDef> indicators;   // last line first
    std::int32_t minWidth = 0, minHeight = 0;
};

// What a verb name binds to; the program installs the verb table's look-up.
using VerbLookup = VerbCommand (*)(const char* name);
void setPlaylistVerbLookup(VerbLookup lookup);

// Builds the record from the text: images from the archive (none for a missing or refused
// bitmap), margins clamped into their image, the font of the last font line.
PlaylistSkinRecord* parseSkinDefinition(const SkinArchive* archive, const char* text, std::size_t length);
void freePlaylistSkin(PlaylistSkinRecord* skin);

// The DPI the skin is built for (its font follows it) and the whole factor its images,
// margins and places are scaled by (the player's: the monitor's or the "SkinScale"
// setting). Until set, the DPI of the monitor at the playlist window's saved place.
void setPlaylistSkinDpi(int dpi);
int playlistSkinDpi();
int playlistSkinScale();

// Start-up: the built-in archive's Skin.def into the program's record (never none: a
// missing or damaged archive gives an empty record, and the program runs on defaults).
PlaylistSkinRecord* loadBuiltInPlaylistSkin();
// The program's record, or none before start-up loaded it.
PlaylistSkinRecord* playlistSkin();
// After the loop: frees the program's record.
void releaseBuiltInPlaylistSkin();

}  // namespace quorbel
