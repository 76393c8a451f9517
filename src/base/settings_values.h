// How the values of "quorbel.ini" are read and spelled: numbers, the special keys and
// the file's place beside the executable. Portable (no windows.h) so it builds natively.
#pragma once

#include <cstddef>

namespace quorbel {

inline constexpr char kSettingsFileName[] = "quorbel.ini";
inline constexpr int kLowestWindowCoordinate = -10;  // anything further off-screen is reset
inline constexpr int kResetWindowCoordinate = 100;
inline constexpr int kMinRememberSkins = 1;  // the options dialog's range for the list length
inline constexpr int kMaxRememberSkins = 50;
inline constexpr int kMinDelayTime = 0;  // seconds between tracks, the options dialog's range
inline constexpr int kMaxDelayTime = 10;
inline constexpr int kMaxVolume = 100;
inline constexpr int kModeTextChars = 32;  // "Mode" holds up to 31 characters

// A decimal integer with optional leading blanks and sign; text after the digits is
// ignored. No digits at all (missing, empty or damaged value) gives `fallback`; values
// beyond the int range saturate.
int parseSettingInt(const char* text, int fallback);

// Positions below the lowest coordinate are reset so the window is reachable again.
int windowCoordinate(int value);
// Any nonzero column flag means shown.
int shownFlag(int value);
// Values outside the ranges the program can work with are brought back inside.
int clampVolume(int value);
int clampRememberSkins(int value);
int clampDelayTime(int value);

// "wave" → kMixerWave, "internal" → kMixerInternal, anything else → kMixerMaster.
int parseMixerMode(const char* text);
// "Master", "Wave" or "Internal"; unknown modes are spelled as master.
const char* mixerModeText(int mode);

// Only the first character counts: M/m albums, A/a artists, anything else titles.
int parseQuickFindField(const char* text);
// "T", "M" or "A".
const char* quickFindFieldText(int field);

// The executable's path cut after its last backslash, followed by the file name; if the
// path holds no backslash nothing is cut. Returns 0 (and an empty `out`) if it does not fit.
int settingsPathBeside(const char* exePath, char* out, std::size_t outSize);

}  // namespace quorbel
