// Renaming after tags: the name builder as a table of pattern and fields against the
// name or a refusal (lengths at and over every limit included), then the move through
// the in-memory files: targets that exist, case changes, open and read-only files.
#include "tags/rename.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/text_codepage.h"
#include "fake_files.h"
#include "tag_test_util.h"

namespace quorbel::test {
namespace {

// A null text stands for a missing field, which is not the same as an empty one: the table below
// expects a null title to be refused but an empty title to give ".mp3".
struct Fields {
    const char* artist;
    const char* album;
    int track;  // 255: none
    const char* title;
};
constexpr Fields kBand = {"Band", "Disc", 3, "Song"};

// The record starts under a throwaway name and setTrackPath then gives it the real path. The track
// number is narrowed to a byte, so the table can use 0 to 255, with 255 kept for none.
TrackPtr record(const char* path, const Fields& f) {
    TrackPtr r = newTrack("x.mp3");
    setTrackPath(r.get(), path);
    r->artist = copyText(f.artist);
    r->album = copyText(f.album);
    r->title = copyText(f.title);
    r->trackNumber = static_cast<uint8_t>(f.track);
    return r;
}

// The new path, or "" for a refusal.
std::string built(const char* path, int pattern, const Fields& f) {
    TrackPtr r = record(path, f);
    char out[kFullPathBytes];
    return renamedPath(r.get(), pattern, out, sizeof out) ? std::string(out) : std::string();
}

TEST(RenamedPath, PatternsFieldsAndRefusals) {
    // These strings are named variables because the rows store their c_str() pointers, which must
    // stay valid while the table is in use. Even t300 alone is longer than a file name may be.
    const std::string t300(300, 't'), t5000(5000, 'x');
    // Folder "C:" and a name of 255 characters: 258 in all, inside the buffer.
    const std::string name255 = std::string(251, 'n'), name256 = std::string(252, 'n');
    // "C:\Music\" is 9 characters: a title of 246 gives a joined path of 259 with ".mp3".
    const std::string fits(246, 'f'), over(247, 'f');
    struct Row {
        const char* path;
        // Patterns run from 1 to 6; 0 and 7 are in the table as the nearest values outside that
        // range.
        int pattern;
        Fields fields;
        std::string expected;  // "" = refused
    };
    // The track number is padded to two digits and never cut: 3 gives "03", 123 stays "123".
    // Slashes, backslashes, colons and double quotes in a field become "_", while "?", "*", "|"
    // and control characters refuse the whole name. Device names such as CON are refused with or
    // without an extension, but only as the whole part before the dot, so CONSOLE passes. A
    // trailing dot or space matters only where no extension follows it.
    const Row rows[] = {
        // The worked examples.
        {"C:\\Music\\x.mp3", 1, kBand, "C:\\Music\\Band - Disc - 03 - Song.mp3"},
        {"C:\\Music\\x.mp3", 2, kBand, "C:\\Music\\Band - 03 - Song.mp3"},
        {"C:\\Music\\x.mp3", 3, kBand, "C:\\Music\\Disc - 03 - Song.mp3"},
        {"C:\\Music\\x.mp3", 4, kBand, "C:\\Music\\Disc - 03.mp3"},
        {"C:\\Music\\x.mp3", 5, kBand, "C:\\Music\\03 - Song.mp3"},
        {"C:\\Music\\x.mp3", 6, kBand, "C:\\Music\\Song.mp3"},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, "AC/DC: Live"}, "C:\\Music\\AC_DC_ Live.mp3"},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, "Say \"Hi\" \\ back"}, "C:\\Music\\Say _Hi_ _ back.mp3"},
        {"C:\\Music\\x.mp3", 5, {"a", "b", 255, "Song"}, "C:\\Music\\255 - Song.mp3"},
        {"C:\\Music\\x.mp3", 5, {"a", "b", 0, "Song"}, "C:\\Music\\00 - Song.mp3"},
        {"C:\\Music\\x.mp3", 5, {"a", "b", 123, "Song"}, "C:\\Music\\123 - Song.mp3"},
        {"C:\\Music\\noext", 6, kBand, "C:\\Music\\Song"},
        {"C:\\Music\\x.OGG", 6, kBand, "C:\\Music\\Song.OGG"},
        {"C:\\My.Dir\\noext", 6, kBand, "C:\\My.Dir\\Song"},  // a dot in the folder is no extension
        {"C:/Music/x.mp3", 6, kBand, "C:/Music/Song.mp3"},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, "Caf\xe9 \x80uro"}, "C:\\Music\\Caf\xe9 \x80uro.mp3"},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, "CONSOLE"}, "C:\\Music\\CONSOLE.mp3"},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, ".hidden"}, "C:\\Music\\.hidden.mp3"},
        // Missing fields print their placeholders, whose "<" and ">" no file name holds.
        {"C:\\Music\\x.mp3", 2, {nullptr, "Disc", 3, "Song"}, ""},
        {"C:\\Music\\x.mp3", 4, {"Band", nullptr, 3, "Song"}, ""},
        {"C:\\Music\\x.mp3", 6, {"Band", "Disc", 3, nullptr}, ""},
        {"C:\\Music\\x.mp3", 5, {nullptr, nullptr, 3, "Song"}, "C:\\Music\\03 - Song.mp3"},
        // Characters and names the platform refuses or would change.
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, "Why?"}, ""},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, "a*b"}, ""},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, "a|b"}, ""},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, "a\tb"}, ""},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, "a\x1f"}, ""},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, "CON"}, ""},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, "com1"}, ""},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, "Lpt9 "}, ""},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, "nul.tar"}, ""},
        {"C:\\Music\\noext", 6, {"a", "b", 1, "Nul"}, ""},
        {"C:\\Music\\noext", 6, {"a", "b", 1, ".."}, ""},
        {"C:\\Music\\noext", 6, {"a", "b", 1, "."}, ""},
        {"C:\\Music\\noext", 6, {"a", "b", 1, "Song."}, ""},
        {"C:\\Music\\noext", 6, {"a", "b", 1, "Song "}, ""},
        {"C:\\Music\\noext", 6, {"a", "b", 1, ""}, ""},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, ""}, "C:\\Music\\.mp3"},
        // No folder, a URL, no such pattern.
        {"x.mp3", 6, kBand, ""},
        {"http://radio.example/a\\b.mp3", 6, kBand, ""},
        {"C:\\Music\\x.mp3", 0, kBand, ""},
        {"C:\\Music\\x.mp3", 7, kBand, ""},
        // Lengths: the joined path at the buffer and one over it, a name of 255 and 256.
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, fits.c_str()}, "C:\\Music\\" + fits + ".mp3"},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, over.c_str()}, ""},
        {"C:\\x.mp3", 6, {"a", "b", 1, name255.c_str()}, "C:\\" + name255 + ".mp3"},
        {"C:\\x.mp3", 6, {"a", "b", 1, name256.c_str()}, ""},
        {"C:\\Music\\x.mp3", 1, {t300.c_str(), "b", 1, "c"}, ""},
        {"C:\\Music\\x.mp3", 6, {"a", "b", 1, t5000.c_str()}, ""},
        {"C:\\Music\\x.mp3", 4, {"a", t5000.c_str(), 1, "c"}, ""},
    };
    for (const Row& row : rows) {
        // text() copes with the rows whose title is null, and the cut to 40 characters keeps the
        // 5000-character title out of the failure message.
        SCOPED_TRACE(std::string(row.path) + " pattern " + std::to_string(row.pattern) + " title " +
                     text(row.fields.title).substr(0, 40));
        EXPECT_EQ(built(row.path, row.pattern, row.fields), row.expected);
    }
}

// A UTF-8 record: the limits count characters (UTF-16 units, as the platform's path limit
// does), so names in any script are as long as ASCII ones may be.
TEST(RenamedPath, Utf8NamesCountCharacters) {
    setRecordCodePage(&kUtf8CodePage);
    auto repeat = [](const char* s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // "C:\Фильмы\" is 10 characters: a title of 245 gives a joined path of 259 with ".mp3".
    const std::string nihon = repeat("\xe6\x97\xa5", 245), over = repeat("\xe6\x97\xa5", 246);
    const std::string emoji = repeat("\xf0\x9f\x8e\xb5", 122) + "x";  // 245 units
    const std::string greek = "\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1";
    const std::string folder = "C:\\\xd0\xa4\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbc\xd1\x8b";  // C:\Фильмы
    EXPECT_EQ(built((folder + "\\x.mp3").c_str(), 6, {"a", "b", 1, nihon.c_str()}), folder + "\\" + nihon + ".mp3");
    EXPECT_EQ(built((folder + "\\x.mp3").c_str(), 6, {"a", "b", 1, over.c_str()}), "");
    EXPECT_EQ(built((folder + "\\x.mp3").c_str(), 6, {"a", "b", 1, emoji.c_str()}), folder + "\\" + emoji + ".mp3");
    EXPECT_EQ(built((folder + "\\x.mp3").c_str(), 6, {"a", "b", 1, (emoji + "\xf0\x9f\x8e\xb5").c_str()}), "");
    EXPECT_EQ(built("C:\\M\\x.ogg", 2, {greek.c_str(), "b", 7, "e\xcc\x81t\xc3\xa9"}),
              "C:\\M\\" + greek + " - 07 - e\xcc\x81t\xc3\xa9.ogg");
    setRecordCodePage(nullptr);
}

TEST(RenamedPath, LongFolderLeavesNoRoomAndSmallBufferIsRefused) {
    std::string folder = "C:\\" + std::string(247, 'd');  // 250: room for "\\Song.mp3" exactly
    EXPECT_EQ(built((folder + "\\x.mp3").c_str(), 6, {"a", "b", 1, "Song"}), folder + "\\Song.mp3");
    EXPECT_EQ(built((folder + "\\x.mp3").c_str(), 6, {"a", "b", 1, "Songs"}), "");
    // A path longer than the buffer is never cut to find its folder.
    std::string tooLong = "C:\\" + std::string(300, 'd') + "\\x.mp3";
    EXPECT_EQ(built(tooLong.c_str(), 6, kBand), "");
    TrackPtr r = record("C:\\Music\\x.mp3", kBand);
    char small[kFullPathBytes - 1];
    EXPECT_EQ(renamedPath(r.get(), 6, small, sizeof small), 0);
}

TEST(RenamedPath, MenuTextsInPatternOrder) {
    // The array counts from 0 and the patterns from 1, so entry 0 belongs to pattern 1, entry 3 to
    // pattern 4 and entry 5 to pattern 6. A change to the order of either must be made in both.
    EXPECT_STREQ(kRenameMenuTexts[0], "Rename to <artist> - <album> - <tracknum> - <title>");
    EXPECT_STREQ(kRenameMenuTexts[3], "Rename to <album> - <tracknum>");
    EXPECT_STREQ(kRenameMenuTexts[5], "Rename to <title>");
}

// The move, on in-memory files. Each case starts from x.mp3 ("Song", track 3) and
// other.mp3 in C:\Music.
TEST(RenameByTags, MovesOnlyWhenTheTargetIsFreeAndTheFileWritable) {
    // Each value changes one thing about the plain case: the start path, the files present, the
    // state of the file or the record's fields.
    enum Setup {
        kPlain,
        kTargetExists,
        kTargetOtherCase,
        kCaseOnly,
        kUnchanged,
        kReadOnly,
        kDeleted,
        kOpen,
        kRefusedName
    };
    struct Row {
        const char* what;
        Setup setup;
        int pattern;
        int result;
        const char* pathAfter;  // the record's path afterwards
        // Moves the file system is expected to carry out. It tells a rename that had nothing to do
        // (result 1, no move) from one that really moved the file (result 1, one move).
        int moves;
    };
    const Row rows[] = {
        {"plain", kPlain, 6, 1, "C:\\Music\\Song.mp3", 1},
        {"target exists", kTargetExists, 6, 0, "C:\\Music\\x.mp3", 0},
        {"target exists in other case", kTargetOtherCase, 6, 0, "C:\\Music\\x.mp3", 0},
        {"case only", kCaseOnly, 6, 1, "C:\\Music\\Song.mp3", 1},
        {"unchanged", kUnchanged, 6, 1, "C:\\Music\\Song.mp3", 0},
        {"read-only", kReadOnly, 6, 0, "C:\\Music\\x.mp3", 0},
        {"deleted behind our back", kDeleted, 6, 0, "C:\\Music\\x.mp3", 0},
        {"open (playing)", kOpen, 6, 0, "C:\\Music\\x.mp3", 0},
        {"refused name", kRefusedName, 2, 0, "C:\\Music\\x.mp3", 0},
    };
    // The two contents differ in length, so a file overwritten by the other one shows up in the
    // comparisons below.
    const Bytes mine = audio(300), theirs = audio(200);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeFiles fs;
        // In the case-only row the start and the target differ just in letter case. The target
        // then names the file itself, which must not be mistaken for another file in the way.
        const char* start = row.setup == kCaseOnly    ? "C:\\Music\\SONG.mp3"
                            : row.setup == kUnchanged ? "C:\\Music\\Song.mp3"
                                                      : "C:\\Music\\x.mp3";
        // Pattern 2 prints the artist, so a null artist brings in a placeholder with "<" and ">",
        // and the name is refused before any move.
        TrackPtr r = record(start, {row.setup == kRefusedName ? nullptr : "Band", "Disc", 3, "Song"});
        // The deleted case leaves the file out altogether while the record still carries its path.
        if (row.setup != kDeleted) fs.files[start].bytes = mine;
        fs.files["C:\\Music\\other.mp3"].bytes = theirs;
        if (row.setup == kTargetExists) fs.files["C:\\Music\\Song.mp3"].bytes = theirs;
        if (row.setup == kTargetOtherCase) fs.files["C:\\Music\\song.MP3"].bytes = theirs;
        if (row.setup == kReadOnly) fs.files[start].readOnly = true;
        // The handle lives until the end of this pass of the loop, so the file is still open while
        // renameByTags runs.
        TagFilePtr held = row.setup == kOpen ? fs.openRead(start) : nullptr;

        // A refusal must leave the record on the path it started with; a success must put it on
        // the path from the table.
        const std::string pathAfter = row.setup == kCaseOnly || row.setup == kUnchanged
                                          ? std::string(row.pathAfter)
                                          : std::string(row.result ? row.pathAfter : start);
        EXPECT_EQ(renameByTags(r.get(), row.pattern, fs), row.result);
        EXPECT_EQ(fs.moves, row.moves);
        EXPECT_EQ(r->path, pathAfter);
        // Skips the nine characters of the folder. The file name has to follow the path, or the
        // record would go on showing the old name after a move.
        EXPECT_STREQ(r->fileName, pathAfter.c_str() + std::string("C:\\Music\\").size());
        // Whatever happened, no bytes were lost: our file is under exactly one name.
        if (row.setup != kDeleted) {
            // at() throws when the name is absent, so a file that vanished or went elsewhere fails
            // here and is not taken for an empty one.
            EXPECT_EQ(fs.files.at(pathAfter).bytes, mine);
        }
        EXPECT_EQ(fs.files.at("C:\\Music\\other.mp3").bytes, theirs);
        if (row.setup == kTargetExists) {
            EXPECT_EQ(fs.files.at("C:\\Music\\Song.mp3").bytes, theirs);
        }
        // Our file and other.mp3 make two, a deleted file takes one away and an existing target
        // adds one. Together with the content checks this rules out a copy left behind under the
        // old name.
        size_t expectedFiles = (row.setup == kDeleted ? 1u : 2u) +
                               (row.setup == kTargetExists || row.setup == kTargetOtherCase ? 1u : 0u);
        EXPECT_EQ(fs.files.size(), expectedFiles);
    }
}

// Both records build Song.mp3 with pattern 6. The target is free for the first call and taken by
// its result for the second, so the check has to look at the files as they are at each call.
TEST(RenameByTags, TwoRecordsGivingOneNameRenameOnlyTheFirst) {
    FakeFiles fs;
    fs.files["C:\\Music\\a.mp3"].bytes = audio(10);
    fs.files["C:\\Music\\b.mp3"].bytes = audio(20);
    TrackPtr a = record("C:\\Music\\a.mp3", kBand), b = record("C:\\Music\\b.mp3", kBand);
    EXPECT_EQ(renameByTags(a.get(), 6, fs), 1);
    EXPECT_EQ(renameByTags(b.get(), 6, fs), 0);
    EXPECT_STREQ(a->path, "C:\\Music\\Song.mp3");
    EXPECT_STREQ(b->path, "C:\\Music\\b.mp3");
    // The lengths 10 and 20 show which file ended up under which name.
    EXPECT_EQ(fs.files.at("C:\\Music\\Song.mp3").bytes, audio(10));
    EXPECT_EQ(fs.files.at("C:\\Music\\b.mp3").bytes, audio(20));
}

// The platform's own move (POSIX natively, Win32 under Wine): an existing target keeps
// its bytes and the file stays where it was.
TEST(PlatformMove, NeverReplacesAnExistingFile) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() /
                   ("quorbel-move-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // A run that stopped early may have left a folder of the same name, and an old c.mp3 in it
    // would make the successful move below fail.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // out and no handle is open when the move starts.
    auto write = [&](const char* name, const char* bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    };
    // A file that is missing reads as an empty string, so the comparisons below also fail when a
    // file is gone.
    auto read = [&](const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    write("a.mp3", "mine");
    write("b.mp3", "theirs");
    TagFileSystem& files = defaultTagFiles();
    // POSIX rename silently replaces an existing target, so the return value is not enough: the
    // contents of both files are compared afterwards.
    EXPECT_FALSE(files.moveFile((dir / "a.mp3").string().c_str(), (dir / "b.mp3").string().c_str()));
    EXPECT_EQ(read("a.mp3"), "mine");
    EXPECT_EQ(read("b.mp3"), "theirs");
    // The move to a free name has to succeed, otherwise a moveFile that always refused would pass
    // the check above.
    EXPECT_TRUE(files.moveFile((dir / "a.mp3").string().c_str(), (dir / "c.mp3").string().c_str()));
    EXPECT_FALSE(fs::exists(dir / "a.mp3"));
    EXPECT_EQ(read("c.mp3"), "mine");
    // A missing source must be reported as a failure too, even though the target name is free.
    EXPECT_FALSE(files.moveFile((dir / "gone.mp3").string().c_str(), (dir / "d.mp3").string().c_str()));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quorbel::test
