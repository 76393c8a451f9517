// Reading and spelling of the settings file's values; no platform calls, so the rules
// are checked natively under the sanitizers.
#include "base/settings_values.h"

#include <climits>
#include <cstring>

#include "base/settings.h"

namespace quorbel {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    // The loop stops at the first end of either text, so this holds only when both ended together:
    // "wave" against "waves" compares the zero byte with 's' and fails.
    return *a == *b;
}

int clampTo(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

int parseSettingInt(const char* text, int fallback) {
    if (!text) return fallback;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    // Takes at most one sign and steps past it; in "--5" the second '-' is no digit, so the
    // fallback is returned.
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    if (*text < '0' || *text > '9') return fallback;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Once past this bound, digits are still skipped but no longer added, so value stays below
        // 2^63 however long the text is. "99999999999" stops at 9999999999 and is then cut to
        // INT_MAX.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*text - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Only the low side is checked: -10 stays, -11 becomes 100, and large positive values pass
// unchanged.
int windowCoordinate(int value) { return value < kLowestWindowCoordinate ? kResetWindowCoordinate : value; }

int shownFlag(int value) { return value != 0 ? 1 : 0; }

int clampVolume(int value) { return clampTo(value, 0, kMaxVolume); }

int clampRememberSkins(int value) { return clampTo(value, kMinRememberSkins, kMaxRememberSkins); }
int clampDelayTime(int value) { return clampTo(value, kMinDelayTime, kMaxDelayTime); }

int parseMixerMode(const char* text) {
    if (text && equalsIgnoringCase(text, "wave")) return kMixerWave;
    if (text && equalsIgnoringCase(text, "internal")) return kMixerInternal;
    return kMixerMaster;
}

const char* mixerModeText(int mode) {
    switch (mode) {
        case kMixerWave: return "Wave";
        case kMixerInternal: return "Internal";
        default: return "Master";
    }
}

int parseQuickFindField(const char* text) {
    // Null and empty text both arrive here as the zero byte and so end in the default, titles.
    switch (text ? lower(text[0]) : '\0') {
        case 'm': return kFindAlbums;
        case 'a': return kFindArtists;
        default: return kFindTitles;
    }
}

const char* quickFindFieldText(int field) {
    switch (field) {
        case kFindAlbums: return "M";
        case kFindArtists: return "A";
        default: return "T";
    }
}

int settingsPathBeside(const char* exePath, char* out, std::size_t outSize) {
    if (!out || outSize == 0) return 0;
    // Cleared before the later checks so that their failure returns leave an empty text. out must
    // not overlap exePath, which this write would damage.
    out[0] = '\0';
    if (!exePath) return 0;
    const char* slash = std::strrchr(exePath, '\\');
    // The +1 keeps the backslash. For "C:\a\b.exe" keep is 5 and the name 11, so with the
    // terminator out needs 17 bytes.
    std::size_t keep = slash ? static_cast<std::size_t>(slash - exePath) + 1 : std::strlen(exePath);
    std::size_t name = sizeof(kSettingsFileName) - 1;
    if (keep + name + 1 > outSize) return 0;
    std::memcpy(out, exePath, keep);
    std::memcpy(out + keep, kSettingsFileName, name + 1);
    return 1;
}

}  // namespace quorbel
