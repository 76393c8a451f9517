// "quorbel.ini" through the real profile functions: every key's default and round trip,
// the file's order, the special rules, and damaged files that must load as defaults.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "app/settings_file.h"
#include "base/settings_values.h"
#include "app/skin_list.h"

using namespace quorbel;

namespace {

// One key of the file: where it lives, a value to write that differs from the default,
// and how the record shows it in the file's own spelling.
struct KeyRow {
    std::string section;
    std::string key;
    std::string defaultText;
    std::string sample;
    // Turns the loaded state into the text the file would hold, so one string comparison serves
    // numbers, paths and words alike. The SkinFile rows ignore the record passed in and read the
    // global skin list.
    std::function<std::string(const Settings&)> shown;
};

std::string num(int v) { return std::to_string(v); }

// The shared table behind the default, read, write and reread checks. A new key needs a row here
// as well as its line in SavedFileHoldsEveryKeyInItsOrder, which fixes the file's order; the order
// of the rows here has no meaning.
std::vector<KeyRow> everyKey() {
    std::vector<KeyRow> rows;
    const Settings d;
    for (int i = 0; i < kPlaylistColumns; ++i) {
        const std::string n = num(i);
        // The sample depends on the column, 300 for column 0 and 301 for column 1, so values
        // stored under the wrong index show up.
        rows.push_back({"WindowPos", "PlaylistCol" + n, num(d.PlaylistCol[i]), num(300 + i),
                        [i](const Settings& s) { return num(s.PlaylistCol[i]); }});
        // The default sequence is the column's own number. The samples run the other way, 10 for
        // column 0 and 9 for column 1.
        rows.push_back({"WindowPos", "PlaylistSeq" + n, num(i), num(10 - i),
                        [i](const Settings& s) { return num(s.PlaylistSeq[i]); }});
        rows.push_back({"WindowPos", "PlaylistVis" + n, num(d.PlaylistVis[i]), num(1 - d.PlaylistVis[i]),
                        [i](const Settings& s) { return num(s.PlaylistVis[i]); }});
    }
    auto add = [&rows](const char* section, const char* key, const char* def, const char* sample,
                       std::function<std::string(const Settings&)> shown) {
        rows.push_back({section, key, def, sample, std::move(shown)});
    };
    // -10 is the lowest position that is kept; SpecialRulesOnLoadAndSave shows -11 going back to
    // 100.
    add("WindowPos", "WindowX", "100", "-10", [](const Settings& s) { return num(s.WindowX); });
    add("WindowPos", "WindowY", "100", "731", [](const Settings& s) { return num(s.WindowY); });
    add("WindowPos", "PlaylistX", "100", "12", [](const Settings& s) { return num(s.PlaylistLeft); });
    add("WindowPos", "PlaylistY", "100", "34", [](const Settings& s) { return num(s.PlaylistTop); });
    // The file stores a width and a height while the record stores edges, so these two rows
    // subtract. With PlaylistX=12 and PlaylistW=456 the right edge is 468, and 468 - 12 gives 456
    // again.
    add("WindowPos", "PlaylistW", "300", "456", [](const Settings& s) { return num(s.PlaylistRight - s.PlaylistLeft); });
    add("WindowPos", "PlaylistH", "400", "567", [](const Settings& s) { return num(s.PlaylistBottom - s.PlaylistTop); });
    add("LastDirectory", "Directory", "", "C:\\Music\\Some Folder", [](const Settings& s) { return std::string(s.Directory); });
    // For these keys the default is read from a fresh Settings, so the table carries only the
    // name, the field and the sample.
    const struct {
        const char* key;
        int Settings::*field;
        const char* sample;
    } misc[] = {
        {"Repeat", &Settings::Repeat, "1"},
        {"Shuffle", &Settings::Shuffle, "1"},
        {"Ontop", &Settings::Ontop, "1"},
        {"Autoexit", &Settings::Autoexit, "1"},
        {"Rememberpls", &Settings::Rememberpls, "0"},
        {"Remaining", &Settings::Remaining, "1"},
        {"ReadID3tag", &Settings::ReadID3tag, "0"},
        {"SuportID3v2", &Settings::SuportID3v2, "0"},
        {"PreferNativeOGGtags", &Settings::PreferNativeOGGtags, "0"},
        {"BackgroundReadID3", &Settings::BackgroundReadID3, "0"},
        {"WorkOutTrackLengths", &Settings::WorkOutTrackLengths, "0"},
        {"AllowMultipleInstances", &Settings::AllowMultipleInstances, "1"},
        {"ReadSelID3tag", &Settings::ReadSelID3tag, "0"},
        {"DelayTime", &Settings::DelayTime, "3"},
        {"Outputmode", &Settings::Outputmode, "2"},
        {"Easymove", &Settings::Easymove, "0"},
        {"RememberSkins", &Settings::RememberSkins, "3"},
        {"Fileonce", &Settings::Fileonce, "0"},
        {"Autoplay", &Settings::Autoplay, "1"},
        {"TaskBar", &Settings::TaskBar, "1"},
        {"ShowPlaylist", &Settings::ShowPlaylist, "1"},
        {"RotateIcon", &Settings::RotateIcon, "0"},
        {"Scrolltitle", &Settings::Scrolltitle, "0"},
    };
    for (const auto& m : misc) {
        // Copied into a local so that the lambda below captures the member pointer by value. The
        // misc table is gone once this function returns, and a reference into it would dangle.
        auto field = m.field;
        rows.push_back({"Misc", m.key, num(d.*field), m.sample, [field](const Settings& s) { return num(s.*field); }});
    }
    // The flag rememberLastPlayed has no key of its own: a non-empty path in the file means it is
    // on. Showing an empty text while the flag is off mirrors what the save writes.
    add("Misc", "RememberLastSong", "", "C:\\Music\\last song.mp3", [](const Settings& s) {
        return std::string(s.rememberLastPlayed ? s.RememberLastSong : "");
    });
    add("Misc", "QuickFindSearchTerm", "T", "M", [](const Settings& s) { return std::string(quickFindFieldText(s.QuickFindSearchTerm)); });
    // The sample must be the number of a SkinFile row below, since the load uses it to pick the
    // current skin.
    add("Skin", "LastSkin", "0", "2", [](const Settings& s) { return num(s.LastSkin); });
    add("Skin", "UseDefault", "1", "0", [](const Settings& s) { return num(s.UseDefault); });
    add("Skin", "SkinScale", "0", "2", [](const Settings& s) { return num(s.SkinScale); });
    // The save spells this key "UsePlaylistSkin". The profile functions ignore case in key names,
    // so both spellings reach the same value.
    add("Skin", "Useplaylistskin", "0", "1", [](const Settings& s) { return num(s.Useplaylistskin); });
    add("Skin", "PlaylistSkin", "", "C:\\Skins\\list.zip", [](const Settings& s) { return std::string(s.PlaylistSkin); });
    // Entries above RememberSkins are not loaded, so a row for a fourth skin would fail the read
    // check unless that sample grows with it.
    for (int n = 1; n <= 3; ++n) {  // the sample RememberSkins
        rows.push_back({"Skin", "SkinFile" + num(n), "", "C:\\Skins\\skin" + num(n) + ".ini", [n](const Settings&) {
                            // The list gives null past its end, which is shown as empty text to
                            // match the default of an absent key.
                            const char* p = rememberedSkin(n);
                            return std::string(p ? p : "");
                        }});
    }
    add("Equalizer", "Active", "0", "1", [](const Settings& s) { return num(s.Active); });
    // Bands count from 0 in the record and from 1 in the file. The samples run from -40 for Eq1 to
    // 30 for Eq8, so both signs are covered and no two bands share a value.
    for (int b = 0; b < 8; ++b)
        rows.push_back({"Equalizer", "Eq" + num(b + 1), "0", num(b * 10 - 40), [b](const Settings& s) { return num(s.Eq[b]); }});
    add("Mixer", "Mode", "Master", "Internal", [](const Settings& s) { return std::string(mixerModeText(s.Mode)); });
    add("Mixer", "InternalVolume", "60", "85", [](const Settings& s) { return num(s.InternalVolume); });
    return rows;
}

// Passed to the profile functions as the fallback text, so a missing key can be told from a key
// with an empty value.
constexpr char kAbsent[] = "<absent>";

// Works on two files in the temporary folder: path is mostly the input and second the output of a
// save. The remembered skins are global and not part of Settings, so they are cleared around each
// test as well.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        // The process id keeps test programs running at the same time from sharing files.
        const std::string base = std::string(dir) + "quorbel-settings-" + num(static_cast<int>(GetCurrentProcessId()));
        path = base + ".ini";
        second = base + "-2.ini";
        // A process id can come round again, so files left by an aborted run are removed first.
        DeleteFileA(path.c_str());
        DeleteFileA(second.c_str());
        clearRememberedSkins();
    }
    void TearDown() override {
        DeleteFileA(path.c_str());
        DeleteFileA(second.c_str());
        clearRememberedSkins();
    }
    // Opened in binary mode so that line ends, NULs and high bytes reach the disk as given. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    void writeFile(const std::string& bytes) const {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // An absent file reads as empty text, the same as an empty one.
    static std::string readFile(const std::string& p) {
        std::string text;
        if (FILE* f = std::fopen(p.c_str(), "rb")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
            std::fclose(f);
        }
        return text;
    }
    // Reads the key through the system's profile function and not through the loader, so a mistake
    // made by both the loader and the saver cannot hide itself. Values are cut to 1023 bytes.
    static std::string keyText(const std::string& p, const std::string& section, const std::string& key) {
        char value[1024];
        GetPrivateProfileStringA(section.c_str(), key.c_str(), kAbsent, value, sizeof value, p.c_str());
        return value;
    }
    // Besides returning the record, a load fills the global skin list and sets the current skin
    // path, which the tests query separately.
    Settings load() const {
        Settings s;
        s.WindowX = 12345;  // proves the load replaces what the record held
        loadSettingsFrom(path.c_str(), &s);
        return s;
    }
    // The last three checks cover what has no row of its own: the derived flag, an empty skin list
    // and no current skin.
    static void expectDefaults(const Settings& s) {
        for (const KeyRow& row : everyKey()) EXPECT_EQ(row.shown(s), row.defaultText) << row.key;
        EXPECT_EQ(s.rememberLastPlayed, 0);
        EXPECT_EQ(rememberedSkin(1), nullptr);
        EXPECT_STREQ(currentSkinPath(), "");
    }
    std::string path, second;
};

TEST_F(SettingsFileTest, AbsentFileGivesEveryDefaultAndCreatesNothing) {
    expectDefaults(load());
    // Reading the settings must not leave a file behind; the attributes query fails because
    // nothing is there.
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Goes round in steps so that a failure points to one side: the system writes the samples, the
// loader reads them, the saver writes a second file, the system reads that one, and the loader
// reads it again.
TEST_F(SettingsFileTest, EveryKeyIsReadAndWrittenBack) {
    const std::vector<KeyRow> rows = everyKey();
    for (const KeyRow& row : rows)
        WritePrivateProfileStringA(row.section.c_str(), row.key.c_str(), row.sample.c_str(), path.c_str());
    const Settings s = load();
    for (const KeyRow& row : rows) EXPECT_EQ(row.shown(s), row.sample) << "read " << row.key;
    // Follows from the sample song path being non-empty, as no key states it.
    EXPECT_EQ(s.rememberLastPlayed, 1);
    EXPECT_STREQ(currentSkinPath(), "C:\\Skins\\skin2.ini");  // the one numbered LastSkin

    saveSettingsTo(second.c_str(), s);
    for (const KeyRow& row : rows) EXPECT_EQ(keyText(second, row.section, row.key), row.sample) << "written " << row.key;
    // The skin rows look at the global list, so without this they could pass on entries left from
    // the first load.
    clearRememberedSkins();
    Settings again;
    loadSettingsFrom(second.c_str(), &again);
    for (const KeyRow& row : rows) EXPECT_EQ(row.shown(again), row.sample) << "reread " << row.key;
}

// Blank lines between sections are the profile writer's business; keys and order are ours.
std::vector<std::string> nonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        // Dropping the carriage return lets the expected lines be written without line ends.
        if (c == '\r') continue;
        if (c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Keeps a last line that has no newline after it.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST_F(SettingsFileTest, SavedFileHoldsEveryKeyInItsOrder) {
    addRememberedSkin("C:\\Skins\\a.ini");
    addRememberedSkin("C:\\Skins\\b.ini");
    // Makes b.ini the current skin; as the second in the list it gives LastSkin=2 in the expected
    // text.
    checkRememberedSkin("C:\\Skins\\b.ini");
    Settings s;
    s.Useplaylistskin = 1;
    saveSettingsTo(path.c_str(), s);

    std::vector<std::string> expected = {"[WindowPos]"};
    for (int i = 0; i < kPlaylistColumns; ++i) {
        expected.push_back("PlaylistCol" + num(i) + "=" + num(s.PlaylistCol[i]));
        // A fresh record saves each column at its own position, so the sequence value equals the
        // index.
        expected.push_back("PlaylistSeq" + num(i) + "=" + num(i));
        expected.push_back("PlaylistVis" + num(i) + "=" + num(s.PlaylistVis[i]));
    }
    // RememberSkins is 4 but two skins are known, so only SkinFile1 and SkinFile2 are written,
    // with no empty lines for the rest. PlaylistW and PlaylistH are worked out from the edges: 400
    // - 100 = 300 and 500 - 100 = 400.
    const char* rest[] = {
        "WindowX=100", "WindowY=100", "PlaylistX=100", "PlaylistY=100", "PlaylistW=300", "PlaylistH=400",
        "[LastDirectory]", "Directory=",
        "[Skin]", "PlaylistSkin=", "SkinFile1=C:\\Skins\\a.ini", "SkinFile2=C:\\Skins\\b.ini", "LastSkin=2",
        "UsePlaylistSkin=1", "UseDefault=1", "SkinScale=0",
        "[Misc]", "Repeat=0", "Shuffle=0", "Ontop=0", "Autoexit=0", "Rememberpls=1", "Remaining=0", "ReadID3tag=1",
        "SuportID3v2=1", "PreferNativeOGGtags=1", "BackgroundReadID3=1", "WorkOutTrackLengths=1",
        "AllowMultipleInstances=0", "ReadSelID3tag=1", "DelayTime=0", "Outputmode=1", "Easymove=1", "RememberSkins=4",
        "Fileonce=1", "Autoplay=0", "TaskBar=0", "ShowPlaylist=0", "RotateIcon=1", "Scrolltitle=1", "RememberLastSong=",
        "QuickFindSearchTerm=T",
        "[Equalizer]", "Active=0", "Eq1=0", "Eq2=0", "Eq3=0", "Eq4=0", "Eq5=0", "Eq6=0", "Eq7=0", "Eq8=0",
        "[Mixer]", "Mode=Master", "InternalVolume=60",
    };
    expected.insert(expected.end(), std::begin(rest), std::end(rest));
    // Compares the vectors whole, so an extra, missing or moved line fails, not just a wrong
    // value.
    EXPECT_EQ(nonEmptyLines(readFile(path)), expected);
}

TEST_F(SettingsFileTest, SpecialRulesOnLoadAndSave) {
    // Some saved values are derived. PlaylistX=10 with the largest int as width would overflow, so
    // the right edge stops at 2147483647 and the width goes out as 2147483647 - 10 = 2147483637.
    // LastSkin=65537 is 0x10001, whose low 16 bits are 1.
    const struct {
        const char* name;
        const char* file;
        // Runs between load and save, so it sees the corrected record, and the saved text then
        // shows that the correction reaches the file.
        std::function<void(Settings&)> check;  // may change the record before it is saved
        const char* section;
        const char* key;
        const char* saved;  // the key's text after the save
    } rows[] = {
        {"far off-screen resets, -10 stays",
         "[WindowPos]\nWindowX=-11\nWindowY=-10\nPlaylistX=-11\nPlaylistY=-10\n",
         [](Settings& s) {
             // The defaults replace each coordinate by itself, and the size is applied afterwards:
             // 100 + 300 = 400 for the right edge, -10 + 400 = 390 for the bottom.
             EXPECT_EQ(s.WindowX, 100);
             EXPECT_EQ(s.WindowY, -10);
             EXPECT_EQ(s.PlaylistLeft, 100);
             EXPECT_EQ(s.PlaylistTop, -10);
             EXPECT_EQ(s.PlaylistRight, 400);
             EXPECT_EQ(s.PlaylistBottom, 390);
         },
         "WindowPos", "WindowX", "100"},
        {"any nonzero column flag is shown", "[WindowPos]\nPlaylistVis6=5\n",
         [](Settings& s) { EXPECT_EQ(s.PlaylistVis[6], 1); }, "WindowPos", "PlaylistVis6", "1"},
        {"mode in capitals", "[Mixer]\nMode=INTERNAL\n",
         [](Settings& s) { EXPECT_EQ(s.Mode, kMixerInternal); }, "Mixer", "Mode", "Internal"},
        {"mode wave in any case", "[Mixer]\nMode=wAVE\n",
         [](Settings& s) { EXPECT_EQ(s.Mode, kMixerWave); }, "Mixer", "Mode", "Wave"},
        {"unknown mode is master", "[Mixer]\nMode=Speakers\n",
         [](Settings& s) { EXPECT_EQ(s.Mode, kMixerMaster); }, "Mixer", "Mode", "Master"},
        {"quick find by its first letter", "[Misc]\nQuickFindSearchTerm=artists\n",
         [](Settings& s) { EXPECT_EQ(s.QuickFindSearchTerm, kFindArtists); }, "Misc", "QuickFindSearchTerm", "A"},
        {"quick find m is albums", "[Misc]\nQuickFindSearchTerm=m\n",
         [](Settings& s) { EXPECT_EQ(s.QuickFindSearchTerm, kFindAlbums); }, "Misc", "QuickFindSearchTerm", "M"},
        {"quick find empty is titles", "[Misc]\nQuickFindSearchTerm=\n",
         [](Settings& s) { EXPECT_EQ(s.QuickFindSearchTerm, kFindTitles); }, "Misc", "QuickFindSearchTerm", "T"},
        {"remember last played unticked", "[Misc]\nRememberLastSong=C:\\a.mp3\n",
         [](Settings& s) {
             EXPECT_EQ(s.rememberLastPlayed, 1);
             EXPECT_STREQ(s.RememberLastSong, "C:\\a.mp3");
             // Only the flag is cleared; the path stays in the record, so the empty saved value
             // shows that the saver goes by the flag.
             s.rememberLastPlayed = 0;
         },
         "Misc", "RememberLastSong", ""},
        {"volume beyond its range", "[Mixer]\nInternalVolume=250\n",
         [](Settings& s) { EXPECT_EQ(s.InternalVolume, 100); }, "Mixer", "InternalVolume", "100"},
        {"skin list length beyond any use", "[Misc]\nRememberSkins=2000000000\n",
         [](Settings& s) { EXPECT_EQ(s.RememberSkins, kMaxRememberSkins); }, "Misc", "RememberSkins", "50"},
        {"damaged numbers take their defaults", "[Misc]\nRepeat=yes\n[WindowPos]\nWindowX=left\n",
         [](Settings& s) {
             EXPECT_EQ(s.Repeat, 0);
             EXPECT_EQ(s.WindowX, 100);
         },
         "Misc", "Repeat", "0"},
        {"a huge playlist width does not wrap", "[WindowPos]\nPlaylistX=10\nPlaylistW=2147483647\n",
         [](Settings& s) { EXPECT_EQ(s.PlaylistRight, 2147483647); }, "WindowPos", "PlaylistW", "2147483637"},
        {"LastSkin is 16 bits", "[Skin]\nLastSkin=65537\n",
         [](Settings& s) { EXPECT_EQ(s.LastSkin, 1); }, "Skin", "LastSkin", "1"},
        {"a skin scale the menu does not offer follows the monitor", "[Skin]\nSkinScale=4\n",
         [](Settings& s) { EXPECT_EQ(s.SkinScale, 0); }, "Skin", "SkinScale", "0"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        writeFile(r.file);
        Settings s = load();
        r.check(s);
        // The profile functions change a file in place, so without this a key could still show
        // what an earlier row saved.
        DeleteFileA(second.c_str());
        saveSettingsTo(second.c_str(), s);
        EXPECT_EQ(keyText(second, r.section, r.key), r.saved);
        clearRememberedSkins();
    }
    // The unticked song is written as an empty value, not left out.
    writeFile("[Misc]\nRememberLastSong=C:\\a.mp3\n");
    Settings s = load();
    s.rememberLastPlayed = 0;
    DeleteFileA(second.c_str());
    saveSettingsTo(second.c_str(), s);
    // Looks at the raw bytes: the key must be there with nothing between the equals sign and the
    // line end.
    EXPECT_NE(readFile(second).find("RememberLastSong=\r\n"), std::string::npos);
}

TEST_F(SettingsFileTest, RememberedSkinsFollowTheListLength) {
    // Load: only SkinFile1..RememberSkins count; empty ones are skipped; LastSkin picks by number.
    writeFile("[Misc]\nRememberSkins=3\n[Skin]\nLastSkin=3\nSkinFile1=C:\\a.ini\nSkinFile2=\n"
              "SkinFile3=C:\\c.ini\nSkinFile4=C:\\d.ini\n");
    // SkinFile2 is empty, so c.ini moves up to place 2 in the list. LastSkin=3 still means the
    // number in the file, so it selects c.ini and not the empty third place.
    Settings s = load();
    EXPECT_STREQ(rememberedSkin(1), "C:\\a.ini");
    EXPECT_STREQ(rememberedSkin(2), "C:\\c.ini");
    EXPECT_EQ(rememberedSkin(3), nullptr);
    EXPECT_STREQ(currentSkinPath(), "C:\\c.ini");

    // Save with RememberSkins 2 and three skins in the menu: only the first two are written.
    addRememberedSkin("C:\\e.ini");
    s.RememberSkins = 2;
    saveSettingsTo(second.c_str(), s);
    // The saved numbers are places in the list, so c.ini, loaded from SkinFile3, goes out as
    // SkinFile2.
    EXPECT_EQ(keyText(second, "Skin", "SkinFile1"), "C:\\a.ini");
    EXPECT_EQ(keyText(second, "Skin", "SkinFile2"), "C:\\c.ini");
    EXPECT_EQ(keyText(second, "Skin", "SkinFile3"), kAbsent);
    EXPECT_EQ(keyText(second, "Skin", "LastSkin"), "3");  // nothing checked: the loaded number

    // Entries that no longer exist delete their keys.
    clearRememberedSkins();
    addRememberedSkin("C:\\only.ini");
    // Raised to 4 so that the save reaches all four numbers. The file at path still holds
    // SkinFile1 to SkinFile4 from the start of the test, so the absent keys checked below were
    // really deleted and not just left unwritten.
    s.RememberSkins = 4;
    saveSettingsTo(path.c_str(), s);
    EXPECT_EQ(keyText(path, "Skin", "SkinFile1"), "C:\\only.ini");
    EXPECT_EQ(keyText(path, "Skin", "SkinFile2"), kAbsent);
    EXPECT_EQ(keyText(path, "Skin", "SkinFile3"), kAbsent);
    EXPECT_EQ(keyText(path, "Skin", "SkinFile4"), kAbsent);
}

TEST_F(SettingsFileTest, DamagedFilesLoadAsDefaults) {
    std::string garbage;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    uint32_t x = 0x1234567u;
    for (int i = 0; i < 65536; ++i) {
        x = x * 1664525u + 1013904223u;
        // Takes the top byte, because the low bits of such a generator repeat after a short
        // period.
        garbage += static_cast<char>(x >> 24);
    }
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"binary garbage", garbage},
        {"an overlong line", "[Misc]\r\n" + std::string(200000, 'q') + "\r\n"},
        {"keys without any section", "Repeat=1\r\nWindowX=5\r\nMode=Internal\r\nSkinFile1=C:\\x.ini\r\n"},
        {"an unclosed section header", "[Misc\r\nRepeat=1\r\n"},
        {"nothing but NULs", std::string(4096, '\0')},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        writeFile(r.bytes);
        // In these rows even well-formed lines such as "Repeat=1" must have no effect, because
        // they stand under no valid section header.
        expectDefaults(load());
        clearRememberedSkins();
    }
    // An overlong value is cut to the path buffer, keeping its start.
    writeFile("[LastDirectory]\r\nDirectory=C:\\" + std::string(100000, 'd') + "\r\n[Misc]\r\nRepeat=1\r\n");
    Settings s = load();
    // The three characters of "C:\" and kPathBytes - 4 letters make kPathBytes - 1, which leaves
    // one byte for the terminator.
    EXPECT_EQ(std::string(s.Directory), "C:\\" + std::string(kPathBytes - 4, 'd'));
    // The overlong value must not swallow the lines after it.
    EXPECT_EQ(s.Repeat, 1);
}

}  // namespace

namespace {

// Under the manifest the profile functions read and write UTF-8. A file an earlier version
// wrote holds Windows-1252 bytes ("\xE9"): each such line is taken in that code page, every
// other key of the file (one this program does not know included) kept as it was.
TEST_F(SettingsFileTest, Utf8ValuesAndAnEarlierVersionsWindows1252Bytes) {
    // The code page comes from the program's manifest. Without UTF-8 here the expectations below
    // have no meaning, so the test stops at once.
    ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
    // The UTF-8 form of what the file below holds in Windows-1252: there the accented letter is
    // the single byte E9 and the euro sign is 80; here they take two and three bytes.
    const std::string cafe = "C:\\Musique\\Caf\xc3\xa9 \xe2\x82\xac";
    // Mixes three-byte Japanese with two-byte Greek and Cyrillic letters. Windows-1252 has none of
    // them, so a detour through that code page would lose them.
    const std::string japanese = "C:\\\xe6\x97\xa5\xe6\x9c\xac\\\xce\x95\xce\xbb\\\xd0\xa4";
    // One file holds both encodings, so the choice has to be made line by line. Taking the whole
    // file as Windows-1252 would garble the PlaylistSkin line, which is valid UTF-8 already.
    writeFile("[LastDirectory]\r\nDirectory=C:\\Musique\\Caf\xe9 \x80\r\n[Skin]\r\nPlaylistSkin=" + japanese +
              "\\p.zip\r\n[Other]\r\nTheirs=na\xefve\r\n");
    Settings s = load();
    EXPECT_EQ(std::string(s.Directory), cafe);
    EXPECT_EQ(std::string(s.PlaylistSkin), japanese + "\\p.zip");
    // This reads the file after the load, not the record, so it shows that loading rewrote the old
    // bytes on disk, even in a section the program has no use for.
    EXPECT_EQ(keyText(path, "Other", "Theirs"), "na\xc3\xafve");
    // Saved in UTF-8, the names come back whole.
    std::snprintf(s.Directory, sizeof s.Directory, "%s", japanese.c_str());
    saveSettingsTo(path.c_str(), s);
    const std::string bytes = readFile(path);
    // Checks the bytes themselves, since reading back through the same functions could hide a
    // wrong encoding that is undone on the way in.
    EXPECT_NE(bytes.find("Directory=" + japanese + "\r\n"), std::string::npos);
    EXPECT_EQ(std::string(load().Directory), japanese);
    // 259 characters of three bytes each fit the path buffer whole.
    std::string deep = "C:\\";
    while (deep.size() < 3 + 256 * 3) deep += "\xe6\x97\xa5";
    // The value is "C:\" and 256 characters of three bytes, 3 + 768 = 771 bytes, so the path
    // buffer needs room for at least 772 with the terminator. A buffer sized in characters would
    // cut it.
    writeFile("[LastDirectory]\r\nDirectory=" + deep + "\r\n");
    EXPECT_EQ(std::string(load().Directory), deep);
}

}  // namespace
