// The player skin's fixed tables: the 29 elements with their built-in geometry and
// tooltips, and the six bitmap roles with their skin keys and built-in resources.
#pragma once

#include "resources/resource_ids.h"

namespace quorbel {

inline constexpr int kSkinElementCount = 29;
inline constexpr int kSkinBitmapRoleCount = 6;
inline constexpr int kSkinKeyChars = 128;      // a key word keeps 127 characters
inline constexpr int kSkinTooltipChars = 100;  // a tooltip keeps 99 characters
inline constexpr int kSkinNameChars = 260;     // a bitmap name keeps 259 characters
inline constexpr int kSkinSectionBytes = 32767;
inline constexpr char kSkinSection[] = "Quorbel Skin";
inline constexpr unsigned kDefaultTransparentColour = 0x00FF00;  // RRGGBB, pure green
// Element values are held in this range: no skin bitmap is larger, so sums and the
// products the drawing computes from them stay within 32 bits.
inline constexpr int kSkinValueMin = -32768;
inline constexpr int kSkinValueMax = 32767;

enum SkinElementId {
    kPlaySwitch = 0,
    kStopSwitch,
    kPauseSwitch,
    kEjectButton,
    kRepeatSwitch,
    kShuffleSwitch,
    kEqSwitch,
    kNextButton,
    kPrevButton,
    kPlaylistButton,
    kMinimizeButton,
    kNextSkinButton,
    kExitButton,
    kMoveArea,
    kVolumeSlider,
    kPositionSlider,
    kEq1,
    kEq8 = kEq1 + 7,
    kSongtitleText,
    kTrackText,
    kTimeText,
    kBitrateText,
    kFreqText,
};
static_assert(kFreqText + 1 == kSkinElementCount);
inline constexpr int kSkinButtonCount = kExitButton + 1;  // elements 0-12 have tooltips

enum SkinElementKind { kKindButton, kKindSwitch, kKindMoveArea, kKindSlider, kKindText };

struct SkinElementDefault {
    const char* name;  // as written in a skin file
    SkinElementKind kind;
    int x, y, width, height, param;
    int x2, y2, width2, height2;  // switches: where the lit indicator sits
    const char* tooltip;          // built-in tooltip; nullptr for elements without one
};

inline constexpr int kEqBandX0 = 115;
inline constexpr int kEqBandStep = 17;

inline constexpr SkinElementDefault kSkinElements[kSkinElementCount] = {
    {"PlaySwitch", kKindSwitch, 172, 23, 24, 16, 0, 19, 60, 24, 7, "Play"},
    {"StopSwitch", kKindSwitch, 222, 23, 24, 16, 0, 0, 0, 0, 0, "Stop"},
    {"PauseSwitch", kKindSwitch, 197, 23, 24, 16, 0, 197, 23, 25, 17, "Pause"},
    {"EjectButton", kKindButton, 222, 40, 24, 16, 0, 0, 0, 0, 0, "Eject"},
    {"RepeatSwitch", kKindSwitch, 197, 57, 24, 16, 0, 96, 60, 35, 7, "Repeat"},
    {"ShuffleSwitch", kKindSwitch, 158, 57, 38, 16, 0, 50, 60, 39, 7, "Shuffle"},
    {"EqSwitch", kKindSwitch, 97, 93, 17, 28, 0, 97, 93, 18, 29, "Equalizer"},
    {"NextButton", kKindButton, 197, 40, 24, 16, 0, 0, 0, 0, 0, "Next"},
    {"PrevButton", kKindButton, 172, 40, 24, 16, 0, 0, 0, 0, 0, "Previous"},
    {"PlaylistButton", kKindButton, 222, 57, 24, 16, 0, 0, 0, 0, 0, "Playlist"},
    {"MinimizeButton", kKindButton, 230, 5, 7, 8, 0, 0, 0, 0, 0, "Minimize"},
    {"NextSkinButton", kKindButton, 254, 44, 9, 27, 0, 0, 0, 0, 0, "Skinswitch"},
    {"ExitButton", kKindButton, 239, 5, 7, 8, 0, 0, 0, 0, 0, "Exit"},
    {"MoveArea", kKindMoveArea, 0, 0, 229, 12, 0, 0, 0, 0, 0, nullptr},
    {"VolumeSlider", kKindSlider, 84, 95, 9, 75, 1, 0, 0, 0, 0, nullptr},
    {"PositionSlider", kKindSlider, 12, 78, 233, 8, 0, 0, 0, 0, 0, nullptr},
    {"Eq1", kKindSlider, kEqBandX0 + 0 * kEqBandStep, 95, 9, 75, 1, 0, 0, 0, 0, nullptr},
    {"Eq2", kKindSlider, kEqBandX0 + 1 * kEqBandStep, 95, 9, 75, 1, 0, 0, 0, 0, nullptr},
    {"Eq3", kKindSlider, kEqBandX0 + 2 * kEqBandStep, 95, 9, 75, 1, 0, 0, 0, 0, nullptr},
    {"Eq4", kKindSlider, kEqBandX0 + 3 * kEqBandStep, 95, 9, 75, 1, 0, 0, 0, 0, nullptr},
    {"Eq5", kKindSlider, kEqBandX0 + 4 * kEqBandStep, 95, 9, 75, 1, 0, 0, 0, 0, nullptr},
    {"Eq6", kKindSlider, kEqBandX0 + 5 * kEqBandStep, 95, 9, 75, 1, 0, 0, 0, 0, nullptr},
    {"Eq7", kKindSlider, kEqBandX0 + 6 * kEqBandStep, 95, 9, 75, 1, 0, 0, 0, 0, nullptr},
    {"Eq8", kKindSlider, kEqBandX0 + 7 * kEqBandStep, 95, 9, 75, 1, 0, 0, 0, 0, nullptr},
    {"SongtitleText", kKindText, 18, 21, 6, 13, 23, 0, 0, 0, 0, nullptr},
    {"TrackText", kKindText, 18, 44, 13, 14, 0, 0, 0, 0, 0, nullptr},
    {"TimeText", kKindText, 59, 35, 13, 14, 0, 0, 0, 0, 0, nullptr},
    {"BitrateText", kKindText, 78, 48, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {"FreqText", kKindText, 125, 48, 0, 0, 0, 0, 0, 0, 0, nullptr},
};

namespace detail {
constexpr bool sameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}
constexpr bool elementNamesUnique() {
    for (int i = 0; i < kSkinElementCount; ++i)
        for (int j = i + 1; j < kSkinElementCount; ++j)
            if (sameText(kSkinElements[i].name, kSkinElements[j].name)) return false;
    return true;
}
}  // namespace detail
static_assert(detail::elementNamesUnique());

enum SkinBitmapRole { kUpBitmap = 0, kDownBitmap, kSwitchBitmap, kTimeFont, kTrackFont, kTextFont };

struct SkinBitmapRoleInfo {
    const char* key;   // skin key naming the role's file
    int resourceId;    // built-in bitmap resource
};

// Also the order in which a skin's bitmaps are loaded.
inline constexpr SkinBitmapRoleInfo kSkinBitmapRoles[kSkinBitmapRoleCount] = {
    {"BmpQuorbelUp", IDB_SKIN_UP},
    {"BmpQuorbelDown", IDB_SKIN_DOWN},
    {"BmpQuorbelSwitch", IDB_SKIN_DOWN},
    {"BmpTimeFont", IDB_SKIN_TIME_FONT},
    {"BmpTrackFont", IDB_SKIN_TIME_FONT},
    {"BmpTextFont", IDB_SKIN_TEXT_FONT},
};

// The built-in skin's bitmap sizes and glyph strips.
inline constexpr int kFaceWidth = 261;
inline constexpr int kFaceHeight = 181;
inline constexpr int kTimeGlyphWidth = 13;
inline constexpr int kTimeGlyphHeight = 14;
inline constexpr int kTimeGlyphCount = 12;  // 0-9, ":", "-"
inline constexpr int kTimeStripWidth = 153;  // the last glyph, "-", is 10 pixels wide
inline constexpr int kTextGlyphWidth = 6;
inline constexpr int kTextGlyphHeight = 13;
inline constexpr int kTextFirstCode = 32;
inline constexpr int kTextGlyphCount = 224;  // codes 32-255
inline constexpr int kTextStripWidth = kTextGlyphWidth * kTextGlyphCount;

}  // namespace quorbel
