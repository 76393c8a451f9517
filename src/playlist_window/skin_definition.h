// The text of a playlist skin's "Skin.def", read into a plain description of what its
// lines set out: names, numbers and colours only, no fonts or bitmaps. The Win32 step
// (playlist_skin_win) turns a description into the drawing record. Portable and fuzzed.
// Threads: any; a description is a plain value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorbel {

// Alignment bits of verb buttons and indicators.
inline constexpr std::uint32_t ALIGN_LEFT = 1;
inline constexpr std::uint32_t ALIGN_RIGHT = 2;
inline constexpr std::uint32_t ALIGN_TOP = 4;
inline constexpr std::uint32_t ALIGN_BOTTOM = 8;

// Lines are cut to this many characters.
inline constexpr std::size_t kSkinDefLineMax = 511;
// LOGFONT's face name holds 31 characters and a zero.
inline constexpr std::size_t kSkinFontFaceMax = 31;
inline constexpr std::int32_t kDefaultMinWidth = 400;
inline constexpr std::int32_t kDefaultMinHeight = 200;

// The nine-part images, in the order of the record.
enum TiledElement {
    kTiledBackground,
    kTiledListBackground,
    kTiledHeaderUp,
    kTiledHeaderDown,
    kTiledHScrollBackground,
    kTiledHTrackerUp,
    kTiledHTrackerDown,
    kTiledVScrollBackground,
    kTiledVTrackerUp,
    kTiledVTrackerDown,
    kTiledSelection,
    kTiledFocus,
    kTiledCount
};

// The two-state scroll buttons.
enum ScrollButtonElement { kButtonHLeft, kButtonHRight, kButtonVUp, kButtonVDown, kScrollButtonCount };

// The names the definition gives them ("Playlist_Background", "HScrollBar_Left", ...).
extern const char* const kTiledElementNames[kTiledCount];
extern const char* const kScrollButtonNames[kScrollButtonCount];

struct TiledLine {
    bool set = false;
    std::string bitmap;             // entry name in the archive
    std::int32_t margins[4] = {};  // L, T, R, B as written
};

struct VerbLine {
    std::string name;    // looked up in the verb table
    std::string bitmap;  // entry name in the archive
    int states = 2;      // 3 for "3State", else 2
    std::int32_t x = 0, y = 0;
    std::uint32_t alignFlags = 0;
};

struct IndicatorLine {
    std::string name;
    std::int32_t numbers[4] = {};
    std::uint32_t alignFlags = 0;
};

// Colours are in the Windows order 0x00BBGGRR; every field is zero or empty until a line
// sets it, and the last line that sets a field wins.
struct SkinDescription {
    std::uint32_t version = 0;
    std::uint32_t maskColour = 0;
    bool hasFont = false;
    std::string fontFace;  // at most kSkinFontFaceMax bytes, never half a character
    std::int32_t listBorders[4] = {};  // left, top, right, bottom
    std::uint32_t textColour = 0, selectedColour = 0, playingColour = 0, headerTextColour = 0;
    std::int32_t minWidth = 0, minHeight = 0;
    TiledLine tiled[kTiledCount];
    std::string scrollButtons[kScrollButtonCount];  // bitmap names; empty when not set
    std::vector<VerbLine> verbs;            // in file order
    std::vector<IndicatorLine> indicators;  // in file order
};

// Reads length bytes of text (no terminator needed; never read past length).
SkinDescription parseSkinDescription(const char* text, std::size_t length);

// "ALIGN_LEFT | ALIGN_TOP" and the like; unknown names add nothing.
std::uint32_t parseAlignFlags(const char* text);

// A parsed "#RRGGBB" value in the Windows order 0x00BBGGRR.
std::uint32_t windowsColour(std::uint32_t rgb);

}  // namespace quorbel
