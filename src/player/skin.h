// The loaded player skin, the skin selection state, and the portable reading of a
// skin file's lines (no windows.h: it builds natively for the sanitizers and fuzzers).
#pragma once

#include <cstddef>
#include <memory>

#include "base/settings.h"
#include "player/skin_defs.h"

struct HBITMAP__;  // the Windows build's HBITMAP is HBITMAP__*

namespace quorbel {

struct SkinElement {
    int x = 0, y = 0, width = 0, height = 0, param = 0;
    int x2 = 0, y2 = 0, width2 = 0, height2 = 0;
    char tip[kSkinTooltipChars] = "";
};

// Roles may share one bitmap (the built-in skin does): shared ownership frees it once.
using SkinBitmap = std::shared_ptr<HBITMAP__>;

struct PlayerSkin {
    SkinElement elements[kSkinElementCount];
    unsigned transparentColour = 0;  // as read from "transparentcolor": RRGGBB
    char bitmapNames[kSkinBitmapRoleCount][kSkinNameChars] = {};
    SkinBitmap upBitmap;      // the window as it normally looks; its size is the window's
    SkinBitmap downBitmap;    // every button pressed; empty sliders and thumb images
    SkinBitmap switchBitmap;  // the lit look of switch indicators
    SkinBitmap timeFont;      // digits 0-9, ":" and "-"
    SkinBitmap trackFont;     // digits 0-9
    SkinBitmap textFont;      // character codes 32-255
};

// The roles in the order of kSkinBitmapRoles, for code that walks all six.
inline constexpr SkinBitmap PlayerSkin::*kSkinBitmapMembers[kSkinBitmapRoleCount] = {
    &PlayerSkin::upBitmap, &PlayerSkin::downBitmap, &PlayerSkin::switchBitmap,
    &PlayerSkin::timeFont, &PlayerSkin::trackFont,  &PlayerSkin::textFont};
inline SkinBitmap& skinBitmap(PlayerSkin& skin, int role) { return skin.*kSkinBitmapMembers[role]; }
inline const SkinBitmap& skinBitmap(const PlayerSkin& skin, int role) { return skin.*kSkinBitmapMembers[role]; }

// Which skin is in use and which comes next. User-interface thread only.
struct SkinSelection {
    char skinPath[kPathBytes] = "";
    int useDefaultSkin = 1;
    int nextSkinIsDefault = 0;
    char playlistSkinPath[kPathBytes] = "";
    int playlistSkinPinned = 0;
    int nextSkinMenuId = 5001;
};

// The file-system questions the path rules ask; the tests answer them themselves.
struct SkinPathHooks {
    bool (*fileExists)(const char* path);
    bool (*isRemoteRoot)(const char* root);  // root such as "\\server\share\"
    const char* programDirectory;            // with its trailing backslash
};

// The player's skin (user-interface thread).
PlayerSkin& playerSkin();

// Clears what a skin file sets: the elements, the colour and the bitmap names.
void clearSkinDefinition(PlayerSkin& skin);

// Applies one "key=value" line of the "Quorbel Skin" section.
void applySkinLine(PlayerSkin& skin, SkinSelection& selection, const char* line, std::size_t length,
                   const SkinPathHooks& hooks);

// Applies every line of a profile-style section list (texts ended by NUL, the list by a
// second NUL, within size bytes); returns the number of lines.
int applySkinSection(PlayerSkin& skin, SkinSelection& selection, const char* list, std::size_t size,
                     const SkinPathHooks& hooks);

// The directory part of a path, with its trailing separator, copied into out; returns
// its length (0 when the path has none).
std::size_t directoryPart(const char* path, char* out, std::size_t capacity);

// Whether name may be looked up inside a skin's folder: not absolute, no drive, no ".."
// step above the folder. Names in subfolders are fine.
bool isSkinLocalName(const char* name);

// Reads one section of an initialisation file's bytes the way the platform's profile
// function returns it (comment and blank lines dropped, blanks around "=" trimmed,
// UTF-8 and UTF-16 files with a byte-order mark turned into Windows-1252, the list cut
// mid-line when it does not fit). Writes NUL-ended lines and a final NUL into out and
// returns the length before the final NUL, as the profile function does.
std::size_t readProfileSection(const unsigned char* data, std::size_t size, const char* section, char* out,
                               std::size_t capacity);

}  // namespace quorbel
