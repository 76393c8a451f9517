// The settings file through GetPrivateProfileString/WritePrivateProfileString. Numbers
// are read as text and parsed here, so a damaged value falls back to its default.
#include "app/settings_file.h"

#include <windows.h>

#include <climits>
#include <cstdio>

#include <string>

#include "base/settings_values.h"
#include "base/text_codepage.h"
#include "base/win_handle.h"
#include "app/skin_list.h"

namespace quorbel {

namespace {

// The load and save functions share these section names. Renaming one makes every value stored
// under the old name read back as its default.
constexpr char kWindowPos[] = "WindowPos";
constexpr char kLastDirectory[] = "LastDirectory";
constexpr char kMisc[] = "Misc";
constexpr char kSkin[] = "Skin";
constexpr char kEqualizer[] = "Equalizer";
constexpr char kMixer[] = "Mixer";
constexpr int kNumberChars = 32;  // room for any int and some blanks around it
// The longest pattern used, "PlaylistCol%d", needs 11 letters, at most 11 characters for an int
// and the terminator: 23 of the 32.
constexpr int kKeyChars = 32;
constexpr int kEqBands = 8;

// Room for one character and its terminator: only the first counts.
constexpr int kQuickFindChars = 2;

// One key's name built from a pattern and a number ("PlaylistCol%d", "SkinFile%d").
struct NumberedKey {
    // The text lives inside the object, so a temporary NumberedKey passed as an argument keeps its
    // text until that call has returned.
    char text[kKeyChars];
    NumberedKey(const char* pattern, int n) { std::snprintf(text, sizeof text, pattern, n); }
};

// Holds nothing but the path: each read or write is a separate profile call that finds its section
// and key afresh. The path is borrowed and must outlive the object.
class ProfileFile {
public:
    explicit ProfileFile(const char* path) : path_(path) {}

    int readInt(const char* section, const char* key, int fallback) const {
        char text[kNumberChars];
        // The default is the empty string rather than the fallback, so a missing key and an empty
        // value both reach parseSettingInt as empty text and are settled in one place.
        GetPrivateProfileStringA(section, key, "", text, sizeof text, path_);
        return parseSettingInt(text, fallback);
    }

    // A value cut to the buffer ends between characters.
    void readText(const char* section, const char* key, const char* fallback, char* out, int outSize) const {
        // The returned count leaves out the terminator and is at most outSize - 1, so n can index
        // the buffer. A long value is cut by bytes, which in UTF-8 can split a character; the next
        // line ends the text before such a fragment.
        DWORD n = GetPrivateProfileStringA(section, key, fallback, out, static_cast<DWORD>(outSize), path_);
        if (recordIsUtf8() && n > 0) out[utf8WithoutCutEnd(out, n)] = '\0';
    }

    void writeInt(const char* section, const char* key, int value) const {
        char text[kNumberChars];
        std::snprintf(text, sizeof text, "%d", value);
        writeText(section, key, text);
    }

    void writeText(const char* section, const char* key, const char* value) const {
        WritePrivateProfileStringA(section, key, value, path_);
    }

    void deleteKey(const char* section, const char* key) const {
        // A null value is how the profile function is told to remove the key; an empty string
        // would leave the key there with nothing after it.
        WritePrivateProfileStringA(section, key, nullptr, path_);
    }

private:
    const char* path_;
};

// Adds in 64 bits and clamps, because signed int overflow is undefined and the operands can come
// from a hand-edited file. For example, 2147483647 + 10 stays 2147483647.
int saturatingSum(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : static_cast<int>(sum));
}

// Negating INT_MIN does not fit an int, so INT_MAX takes its place. With a = 0 that gives INT_MAX,
// the value at which the true difference would saturate too.
int saturatingDifference(int a, int b) { return saturatingSum(a, b == INT_MIN ? INT_MAX : -b); }

// The Misc keys that are plain numbers, in the order they are written.
struct MiscKey {
    // The spelling, "SuportID3v2" included, is what existing files contain; a corrected one would
    // no longer find the stored value.
    const char* key;
    // A pointer to member lets one table drive both loadMisc and saveMisc, so a new plain number
    // needs only one row here.
    int Settings::*field;
};
constexpr MiscKey kMiscKeys[] = {
    {"Repeat", &Settings::Repeat},
    {"Shuffle", &Settings::Shuffle},
    {"Ontop", &Settings::Ontop},
    {"Autoexit", &Settings::Autoexit},
    {"Rememberpls", &Settings::Rememberpls},
    {"Remaining", &Settings::Remaining},
    {"ReadID3tag", &Settings::ReadID3tag},
    {"SuportID3v2", &Settings::SuportID3v2},
    {"PreferNativeOGGtags", &Settings::PreferNativeOGGtags},
    {"BackgroundReadID3", &Settings::BackgroundReadID3},
    {"WorkOutTrackLengths", &Settings::WorkOutTrackLengths},
    {"AllowMultipleInstances", &Settings::AllowMultipleInstances},
    {"ReadSelID3tag", &Settings::ReadSelID3tag},
    {"DelayTime", &Settings::DelayTime},
    {"Outputmode", &Settings::Outputmode},
    {"Easymove", &Settings::Easymove},
    {"RememberSkins", &Settings::RememberSkins},
    {"Fileonce", &Settings::Fileonce},
    {"Autoplay", &Settings::Autoplay},
    {"TaskBar", &Settings::TaskBar},
    {"ShowPlaylist", &Settings::ShowPlaylist},
    {"RotateIcon", &Settings::RotateIcon},
    {"Scrolltitle", &Settings::Scrolltitle},
};

void loadWindowPos(const ProfileFile& ini, Settings& s) {
    // A freshly built record supplies the fallbacks, so the defaults are kept in Settings alone
    // and not repeated here.
    const Settings defaults;
    for (int i = 0; i < kPlaylistColumns; ++i) {
        s.PlaylistCol[i] = ini.readInt(kWindowPos, NumberedKey("PlaylistCol%d", i).text, defaults.PlaylistCol[i]);
        s.PlaylistSeq[i] = ini.readInt(kWindowPos, NumberedKey("PlaylistSeq%d", i).text, defaults.PlaylistSeq[i]);
        s.PlaylistVis[i] = shownFlag(ini.readInt(kWindowPos, NumberedKey("PlaylistVis%d", i).text, defaults.PlaylistVis[i]));
    }
    s.WindowX = windowCoordinate(ini.readInt(kWindowPos, "WindowX", defaults.WindowX));
    s.WindowY = windowCoordinate(ini.readInt(kWindowPos, "WindowY", defaults.WindowY));
    s.PlaylistLeft = windowCoordinate(ini.readInt(kWindowPos, "PlaylistX", defaults.PlaylistLeft));
    s.PlaylistTop = windowCoordinate(ini.readInt(kWindowPos, "PlaylistY", defaults.PlaylistTop));
    // The file stores width and height while the record holds edges, so the default size is worked
    // out from the default edges.
    int width = ini.readInt(kWindowPos, "PlaylistW", defaults.PlaylistRight - defaults.PlaylistLeft);
    int height = ini.readInt(kWindowPos, "PlaylistH", defaults.PlaylistBottom - defaults.PlaylistTop);
    // Needs PlaylistLeft as read above. With PlaylistX=100 and PlaylistW=300 the right edge
    // becomes 400; a huge width stops at INT_MAX instead of wrapping to a negative edge.
    s.PlaylistRight = saturatingSum(s.PlaylistLeft, width);
    s.PlaylistBottom = saturatingSum(s.PlaylistTop, height);
}

void loadMisc(const ProfileFile& ini, Settings& s) {
    const Settings defaults;
    for (const MiscKey& k : kMiscKeys) s.*k.field = ini.readInt(kMisc, k.key, defaults.*k.field);
    // The skin list is bounded by this number; far outside the dialog's range it would
    // make load and save loop for ever.
    s.RememberSkins = clampRememberSkins(s.RememberSkins);
    ini.readText(kMisc, "RememberLastSong", "", s.RememberLastSong, kPathBytes);
    // This flag has no key of its own. saveMisc writes an empty song when it is off, and an empty
    // song turns it off again here.
    s.rememberLastPlayed = s.RememberLastSong[0] != '\0';
    char field[kQuickFindChars];
    ini.readText(kMisc, "QuickFindSearchTerm", quickFindFieldText(defaults.QuickFindSearchTerm), field, sizeof field);
    s.QuickFindSearchTerm = parseQuickFindField(field);
}

// Runs after loadMisc, since the loop below is bounded by the RememberSkins value that loadMisc
// has read and clamped. Besides filling s, it adds to the remembered skins kept outside the
// record.
void loadSkin(const ProfileFile& ini, Settings& s) {
    const Settings defaults;
    s.LastSkin = static_cast<unsigned short>(ini.readInt(kSkin, "LastSkin", defaults.LastSkin));
    s.UseDefault = ini.readInt(kSkin, "UseDefault", defaults.UseDefault);
    // saveSkin writes this key as "UsePlaylistSkin"; the profile functions ignore case in key
    // names, so both spellings reach the same entry.
    s.Useplaylistskin = ini.readInt(kSkin, "Useplaylistskin", defaults.Useplaylistskin);
    ini.readText(kSkin, "PlaylistSkin", "", s.PlaylistSkin, kPathBytes);
    const int scale = ini.readInt(kSkin, "SkinScale", defaults.SkinScale);
    // A scale outside 0..kMaxSkinScale is replaced by the default, not moved to the nearest limit.
    s.SkinScale = scale >= 0 && scale <= kMaxSkinScale ? scale : defaults.SkinScale;
    for (int n = 1; n <= s.RememberSkins; ++n) {
        char path[kPathBytes];
        ini.readText(kSkin, NumberedKey("SkinFile%d", n).text, "", path, kPathBytes);
        // Gaps in the numbering are skipped without ending the loop, so SkinFile3 is still taken
        // when SkinFile2 is missing.
        if (!path[0]) continue;
        addRememberedSkin(path);
        // LastSkin is compared with the number in the file's key, which starts at 1, so a LastSkin
        // of 0 selects none of these paths.
        if (n == s.LastSkin) setCurrentSkinPath(path);
    }
}

void loadEqualizerAndMixer(const ProfileFile& ini, Settings& s) {
    const Settings defaults;
    s.Active = ini.readInt(kEqualizer, "Active", defaults.Active);
    // Key numbers are one above the array index: Eq[0] is stored as "Eq1" and Eq[7] as "Eq8".
    // saveSettingsTo uses the same shift.
    for (int b = 0; b < kEqBands; ++b) s.Eq[b] = ini.readInt(kEqualizer, NumberedKey("Eq%d", b + 1).text, defaults.Eq[b]);
    char mode[kModeTextChars];
    ini.readText(kMixer, "Mode", mixerModeText(defaults.Mode), mode, sizeof mode);
    s.Mode = parseMixerMode(mode);
    // The volume drives device levels and attenuations that have no meaning outside 0..100.
    s.InternalVolume = clampVolume(ini.readInt(kMixer, "InternalVolume", defaults.InternalVolume));
}

void saveWindowPos(const ProfileFile& ini, const Settings& s) {
    for (int i = 0; i < kPlaylistColumns; ++i) {
        ini.writeInt(kWindowPos, NumberedKey("PlaylistCol%d", i).text, s.PlaylistCol[i]);
        ini.writeInt(kWindowPos, NumberedKey("PlaylistSeq%d", i).text, s.PlaylistSeq[i]);
        ini.writeInt(kWindowPos, NumberedKey("PlaylistVis%d", i).text, shownFlag(s.PlaylistVis[i]));
    }
    ini.writeInt(kWindowPos, "WindowX", s.WindowX);
    ini.writeInt(kWindowPos, "WindowY", s.WindowY);
    ini.writeInt(kWindowPos, "PlaylistX", s.PlaylistLeft);
    ini.writeInt(kWindowPos, "PlaylistY", s.PlaylistTop);
    // The reverse of loadWindowPos: edges 100 and 400 are written as a width of 300, which the
    // next load adds to PlaylistX again.
    ini.writeInt(kWindowPos, "PlaylistW", saturatingDifference(s.PlaylistRight, s.PlaylistLeft));
    ini.writeInt(kWindowPos, "PlaylistH", saturatingDifference(s.PlaylistBottom, s.PlaylistTop));
}

void saveSkin(const ProfileFile& ini, const Settings& s) {
    ini.writeText(kSkin, "PlaylistSkin", s.PlaylistSkin);
    // Clamped again because the record may have changed since the load, and this number bounds the
    // loop.
    const int remembered = clampRememberSkins(s.RememberSkins);
    for (int n = 1; n <= remembered; ++n) {
        NumberedKey key("SkinFile%d", n);
        if (const char* path = rememberedSkin(n))
            ini.writeText(kSkin, key.text, path);
        else
            ini.deleteKey(kSkin, key.text);
    }
    // When no skin is checked this is 0, and the number already in the record is written instead.
    const int checked = checkedSkinNumber();
    ini.writeInt(kSkin, "LastSkin", checked ? checked : s.LastSkin);
    ini.writeInt(kSkin, "UsePlaylistSkin", s.Useplaylistskin);
    ini.writeInt(kSkin, "UseDefault", s.UseDefault);
    ini.writeInt(kSkin, "SkinScale", s.SkinScale);
}

void saveMisc(const ProfileFile& ini, const Settings& s) {
    for (const MiscKey& k : kMiscKeys) ini.writeInt(kMisc, k.key, s.*k.field);
    ini.writeText(kMisc, "RememberLastSong", s.rememberLastPlayed ? s.RememberLastSong : "");
}

// The profile functions read a file without a byte-order mark in the process code page;
// in UTF-8 a legacy byte such as Windows-1252's "\xE9" would come back as U+FFFD. A file
// an earlier version wrote in the legacy code page therefore has each line that is not
// valid UTF-8 rewritten in UTF-8 first (through a new file that replaces it whole).
void upgradeLegacyLines(const char* iniPath) {
    constexpr DWORD kLimit = 4u << 20;
    if (!recordIsUtf8()) return;
    std::string bytes;
    {
        // The inner block closes this handle before the replacement below; it does not share
        // delete access, so while open it would make MoveFileExA fail.
        UniqueFile file(fileOrNull(CreateFileA(iniPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)));
        if (!file) return;
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart > kLimit) return;
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
            got != bytes.size())
            return;
    }
    // A UTF-16 byte-order mark, in either byte order, is not valid UTF-8. Without this test such a
    // file would be taken for legacy text and converted.
    const bool unicode = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                              (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
    // Plain ASCII counts as valid UTF-8, so a file without accented text is not rewritten.
    if (unicode || isValidUtf8(bytes.data(), bytes.size())) return;
    const std::string text = fromOutsideLines(bytes);
    // The new file sits in the same folder, so the move is a rename on one volume and not a copy.
    const std::string fresh = std::string(iniPath) + ".new";
    bool written = false;
    {
        UniqueFile file(fileOrNull(CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)));
        if (!file) return;
        DWORD put = 0;
        // Flushed before the move, so that the old file is given up only once the new contents
        // have been written out. A short write counts as failure.
        written = WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr) &&
                  put == text.size() && FlushFileBuffers(file.get());
    }
    // On failure only the new file is deleted; the settings file keeps its old bytes and is read
    // as it stands.
    if (!written || !MoveFileExA(fresh.c_str(), iniPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        DeleteFileA(fresh.c_str());
}

}  // namespace

// The upgrade must come first, because the profile functions read the file from disk at each call.
// The values gather in a local record and reach the caller's in one assignment at the end.
void loadSettingsFrom(const char* iniPath, Settings* record) {
    upgradeLegacyLines(iniPath);
    Settings s;
    const ProfileFile ini(iniPath);
    loadWindowPos(ini, s);
    ini.readText(kLastDirectory, "Directory", "", s.Directory, kPathBytes);
    loadMisc(ini, s);
    loadSkin(ini, s);
    loadEqualizerAndMixer(ini, s);
    *record = s;
}

void saveSettingsTo(const char* iniPath, const Settings& s) {
    const ProfileFile ini(iniPath);
    saveWindowPos(ini, s);
    ini.writeText(kLastDirectory, "Directory", s.Directory);
    saveSkin(ini, s);
    saveMisc(ini, s);
    ini.writeInt(kEqualizer, "Active", s.Active);
    for (int b = 0; b < kEqBands; ++b) ini.writeInt(kEqualizer, NumberedKey("Eq%d", b + 1).text, s.Eq[b]);
    ini.writeText(kMisc, "QuickFindSearchTerm", quickFindFieldText(s.QuickFindSearchTerm));
    ini.writeText(kMixer, "Mode", mixerModeText(s.Mode));
    ini.writeInt(kMixer, "InternalVolume", s.InternalVolume);
}

int settingsFilePath(char* out, int outSize) {
    char exe[kPathBytes];
    DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    // A path that does not fit is cut and the buffer size returned, so n equal to the size means
    // failure. The output is then made empty, if it has room for a terminator.
    if (n == 0 || n >= sizeof exe) {
        if (out && outSize > 0) out[0] = '\0';
        return 0;
    }
    // A negative size is turned into 0 before the cast, which would otherwise make it an enormous
    // unsigned length.
    return settingsPathBeside(exe, out, outSize > 0 ? static_cast<std::size_t>(outSize) : 0);
}

void loadSettings() {
    char path[kPathBytes + sizeof(kSettingsFileName)];
    // When the path cannot be built nothing is read, and settings() keeps the values it already
    // had.
    if (settingsFilePath(path, sizeof path)) loadSettingsFrom(path, &settings());
}

void saveSettings() {
    char path[kPathBytes + sizeof(kSettingsFileName)];
    if (settingsFilePath(path, sizeof path)) saveSettingsTo(path, settings());
}

}  // namespace quorbel
