// Reading and spelling of settings values: numbers, the mixer mode, the quick-find field,
// the ranges and the file's place beside the executable.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/settings.h"
#include "base/settings_values.h"

using namespace quorbel;

TEST(SettingsValues, NumbersAreDecimalAndDamageFallsBack) {
    // Reading stops at the first character that is not a digit, so 5abc is 5 and 0x10 is 0.
    // Without a leading number the fallback is returned, here -99, which no row spells out.
    // Numbers too large for an int stop at its nearest limit.
    const struct {
        const char* text;
        int expected;
    } rows[] = {
        {"42", 42},          {"-11", -11},         {"  7", 7},          {"+3", 3},
        {"5abc", 5},         {"abc", -99},         {"", -99},           {"-", -99},
        {"0x10", 0},         {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"00000000000000000000012", 12},
    };
    for (const auto& r : rows) EXPECT_EQ(parseSettingInt(r.text, -99), r.expected) << '"' << r.text << '"';
    EXPECT_EQ(parseSettingInt(nullptr, 8), 8);
}

TEST(SettingsValues, SpecialKeysReadAnySpellingAndWriteOne) {
    const struct {
        const char* text;
        int mode;
        const char* saved;
    } modes[] = {
        {"Master", kMixerMaster, "Master"}, {"wave", kMixerWave, "Wave"},  {"WAVE", kMixerWave, "Wave"},
        {"INTERNAL", kMixerInternal, "Internal"}, {"internals", kMixerMaster, "Master"},
        {"", kMixerMaster, "Master"},       {"speakers", kMixerMaster, "Master"},
    };
    // The mode must match a whole word, in any case. The word internals is one letter too long and
    // falls back to Master.
    for (const auto& r : modes) {
        EXPECT_EQ(parseMixerMode(r.text), r.mode) << r.text;
        EXPECT_STREQ(mixerModeText(parseMixerMode(r.text)), r.saved) << r.text;
    }
    const struct {
        const char* text;
        int field;
        const char* saved;
    } fields[] = {
        {"T", kFindTitles, "T"}, {"M", kFindAlbums, "M"},   {"m", kFindAlbums, "M"}, {"artists", kFindArtists, "A"},
        {"A", kFindArtists, "A"}, {"x", kFindTitles, "T"}, {"", kFindTitles, "T"},
    };
    // The field goes by its first letter alone, so artists is enough for A. An unknown letter or
    // an empty text means titles.
    for (const auto& r : fields) {
        EXPECT_EQ(parseQuickFindField(r.text), r.field) << r.text;
        EXPECT_STREQ(quickFindFieldText(parseQuickFindField(r.text)), r.saved) << r.text;
    }
}

TEST(SettingsValues, PositionsFlagsAndRanges) {
    const struct {
        // One table drives several rules through function pointers. They differ beyond their
        // limits: a coordinate below -10 jumps to 100, while the clamps stop at the nearest bound,
        // such as 250 to 100 or 0 to 1.
        int (*rule)(int);
        int in, out;
    } rows[] = {
        {windowCoordinate, -11, 100}, {windowCoordinate, -10, -10}, {windowCoordinate, 0, 0},
        {windowCoordinate, INT_MIN, 100}, {shownFlag, 5, 1}, {shownFlag, -1, 1}, {shownFlag, 0, 0},
        {clampVolume, 250, 100}, {clampVolume, -5, 0}, {clampVolume, 60, 60},
        {clampRememberSkins, 1000000000, 50}, {clampRememberSkins, 0, 1}, {clampRememberSkins, 4, 4}, {clampDelayTime, 99, 10}, {clampDelayTime, -1, 0}, {clampDelayTime, 3, 3},
    };
    for (const auto& r : rows) EXPECT_EQ(r.rule(r.in), r.out) << r.in;
}

TEST(SettingsValues, FileSitsBesideTheExecutable) {
    const struct {
        const char* exe;
        const char* path;  // nullptr = does not fit
    } rows[] = {
        {"C:\\Program Files\\Quorbel\\quorbel.exe", "C:\\Program Files\\Quorbel\\quorbel.ini"},
        {"Z:\\q.exe", "Z:\\quorbel.ini"},
        {"quorbel.exe", "quorbel.exequorbel.ini"},  // no backslash: nothing is cut
        {"C:\\", "C:\\quorbel.ini"},
    };
    // Everything up to the last backslash is kept and the file name is added. Without a backslash
    // the name is added to the whole text.
    for (const auto& r : rows) {
        char out[kPathChars];
        EXPECT_EQ(settingsPathBeside(r.exe, out, sizeof out), 1) << r.exe;
        EXPECT_STREQ(out, r.path) << r.exe;
    }
    // The folder part is 3 + 250 + 1 = 254 characters. With the 11 of quorbel.ini and the closing
    // zero it needs 266, more than the buffer has.
    const std::string deep = "C:\\" + std::string(250, 'd') + "\\quorbel.exe";
    // The buffer starts with text so that the clearing shows. On failure it must hold an empty
    // string, not a path cut short.
    char out[kPathChars] = "unchanged";
    EXPECT_EQ(settingsPathBeside(deep.c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}
