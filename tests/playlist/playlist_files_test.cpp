// M3U and PLS: the relative-path arithmetic, saving and reading back, line endings and
// comment lines, PLS titles, the size limit on real files, and playlists written by
// ffmpeg and in the forms desktop players save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "base/text_codepage.h"
#include "playlist/playlist_files.h"
#include "playlist_fakes.h"

namespace quorbel::test {
namespace {

// Checks playlist files in three stages: the path functions alone against tables, then whole
// playlists read from and written to a map in memory, then files on disk under QUORBEL_FIXTURES.
// The read() helper of each fixture empties the fake engine's list of offered paths, reads one
// playlist and returns what was offered, which includes entries refused afterwards. The file
// functions and the record code page outlive a test, so whoever sets them puts null back at the
// end.
TEST(PlaylistPaths, TypeRootAndDirectory) {
    struct Row {
        const char* path;
        int type;
        // A length in characters, the closing separator included: 3 for a drive, 15 for
        // \\server\share\. For a URL it is one more than the scheme with its slashes, so 8 for
        // http.
        int root;
        int dir;
    };
    const Row rows[] = {
        {"C:\\Music\\list.m3u", kPlaylistM3u, 3, 9},
        {"c:\\LIST.PLS", kPlaylistPls, 3, 3},
        {"D:", kNotPlaylist, 3, 0},
        {"\\\\server\\share\\lists\\x.m3u", kPlaylistM3u, 15, 21},
        {"\\\\server\\share", kNotPlaylist, 0, 9},
        {"\\\\server", kNotPlaylist, 0, 2},
        {"http://host/lists/x.m3u", kPlaylistM3u, 8, 18},
        {"HTTPS://host/x.pls", kPlaylistPls, 9, 13},
        {"ftp://host", kNotPlaylist, 7, 0},
        {"relative\\name.m3u8", kPlaylistM3u, 0, 9},
        {"relative\\name.M3U8", kPlaylistM3u, 0, 9},
        {"relative\\name.m3u9", kNotPlaylist, 0, 9},
        {"folder.m3u\\track", kNotPlaylist, 0, 11},
        {"noext", kNotPlaylist, 0, 0},
        {"/home/user/list.m3u", kPlaylistM3u, 0, 11},
    };
    for (const Row& row : rows) {
        // The last part of the path alone decides the type: folder.m3u\track is no playlist,
        // although a folder in it is named like one.
        EXPECT_EQ(playlistType(row.path), row.type) << row.path;
        EXPECT_EQ(pathRootLength(row.path), row.root) << row.path;
        EXPECT_EQ(directoryLength(row.path), row.dir) << row.path;
    }
}

TEST(PlaylistPaths, JoinAgainstTheBase) {
    struct Row {
        const char* entry;
        const char* base;
        const char* joined;  // nullptr: skipped
    };
    const std::string longName(250, 'n');
    const std::string tooLong = longName + ".mp3";  // 254 + the base's 9 > 259
    const std::string fits = std::string(246, 'n') + ".mp3";  // 9 + 250 = 259
    const std::string oneOver = std::string(247, 'n') + ".mp3";  // 9 + 251 = 260: no room for the zero
    const Row rows[] = {
        {"a.mp3", "C:\\Music\\list.m3u", "C:\\Music\\a.mp3"},
        {"Sub\\b.mp3", "C:\\Music\\list.m3u", "C:\\Music\\Sub\\b.mp3"},
        {"..\\Other\\c.mp3", "C:\\Music\\list.m3u", "C:\\Music\\..\\Other\\c.mp3"},
        {"D:\\d.mp3", "C:\\Music\\list.m3u", "D:\\d.mp3"},
        {"\\x.mp3", "C:\\Music\\list.m3u", "C:\\x.mp3"},
        {"\\x.mp3", "\\\\srv\\share\\dir\\l.m3u", "\\\\srv\\share\\x.mp3"},
        {"\\\\srv\\other\\y.ogg", "C:\\Music\\list.m3u", "\\\\srv\\other\\y.ogg"},
        {"song.mp3", "http://host/lists/x.m3u", "http://host/lists/song.mp3"},
        {"http://radio:8000/live", "C:\\Music\\list.m3u", "http://radio:8000/live"},
        {"a.mp3", "list.m3u", "a.mp3"},
        {"a.mp3", "C:\\list.m3u", "C:\\a.mp3"},  // a list in the drive root
        {"b.mp3", "\\\\srv\\share\\l.m3u", "\\\\srv\\share\\b.mp3"},
        {tooLong.c_str(), "C:\\Music\\list.m3u", nullptr},
        {fits.c_str(), "C:\\Music\\list.m3u", nullptr},
        {oneOver.c_str(), "C:\\Music\\list.m3u", nullptr},
    };
    for (const Row& row : rows) {
        const char* base = row.base;
        char out[kJoinedChars];
        // The base is passed with both of its lengths. For C:\Music\list.m3u a plain entry follows
        // the first 9 characters, and one that starts with a backslash follows the first 3. A ".."
        // is kept as written, not resolved.
        int ok = joinPlaylistPath(row.entry, base, pathRootLength(base), directoryLength(base), out);
        // Compares pointers, which works because the row holds this very one. Its table entry says
        // nullptr although the join succeeds, so it is checked here and skips the general check
        // below.
        if (row.entry == fits.c_str()) {
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(std::strlen(out), 259u);
            continue;
        }
        // A refused join must also leave an empty string behind, not a cut-off path.
        EXPECT_EQ(ok, row.joined ? 1 : 0) << row.entry;
        EXPECT_STREQ(out, row.joined ? row.joined : "") << row.entry;
    }
}

// In-memory files keyed by path; URLs come from the same map.
struct MemoryFiles {
    // Static because the function table carries no object to find them by; SetUp() empties them
    // for each test.
    static inline std::map<std::string, std::string> files;
    static inline std::vector<std::string> errors;
    // Refuses a file whose size equals the limit as well as a larger one, and does not hand over a
    // part of it.
    static int read(const char* path, size_t limit, std::string* out) {
        auto it = files.find(path);
        if (it == files.end() || it->second.size() >= limit) return 0;
        *out = it->second;
        return 1;
    }
    // Unlike read(), cuts a long answer at the limit instead of refusing it, and treats an empty
    // one as a failure.
    static int readUrl(const char* url, size_t limit, std::string* out) {
        auto it = files.find(url);
        if (it == files.end() || it->second.empty()) return 0;
        *out = it->second.substr(0, limit);
        return 1;
    }
    static int write(const char* path, const char* bytes, size_t size) {
        // A test provokes a write failure by putting "missing" in the path.
        if (std::string(path).find("missing") != std::string::npos) return 0;
        files[path].assign(bytes, size);
        return 1;
    }
    static void error(const char* text, const char* caption) { errors.push_back(std::string(text) + "/" + caption); }
    static constexpr PlaylistFiles link = {.readFile = read, .readUrl = readUrl, .writeFile = write, .showError = error};
};

class PlaylistFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        quietSettings();
        MemoryFiles::files.clear();
        MemoryFiles::errors.clear();
        setPlaylistFiles(&MemoryFiles::link);
    }
    // RealPlaylistFiles installs no functions of its own before reading from disk, so these must
    // not stay in place.
    void TearDown() override { setPlaylistFiles(nullptr); }

    // A record whose path is exactly this text, whatever the platform makes of it.
    static void addExact(Playlist* pl, const char* path) {
        // Goes round addFile(), so the engine is not asked about the extension. The path is set
        // again after createTrack(), and fileName then points at its start. The current generation
        // is passed so that the record counts as part of the present list.
        TrackRecord* r = createTrack(path);
        setTrackPath(r, path);
        r->fileName = r->path;
        appendTrack(pl, r, pl->generation);
    }
    // Paths offered to addFile while reading, in order.
    std::vector<std::string> read(const char* path) {
        rig.engine.offered.clear();
        readPlaylistFile(rig.pl, path);
        // Whatever the playlist held, the view's updates must have been closed again.
        EXPECT_EQ(rig.view.depth, 0);
        return rig.engine.offered;
    }
    PlaylistRig rig;
};

// Seen from C:\Music these lie in the folder itself, below it, beside it and on another drive, one
// for each way an entry is written.
const char* const kExample[] = {"C:\\Music\\a.mp3", "C:\\Music\\Sub\\b.mp3", "C:\\Other\\c.mp3", "D:\\d.mp3"};

TEST_F(PlaylistFilesTest, SavesTheExampleRelativeAndReadsItBack) {
    for (const char* p : kExample) addExact(rig.pl, p);
    writePlaylistFile(rig.pl, "C:\\Music\\list.m3u");
    // The folder matches in other letter case too, so the entries come out as relative as in the
    // M3U.
    writePlaylistFile(rig.pl, "c:\\music\\LIST.PLS");
    writePlaylistFile(rig.pl, "C:\\Music\\list.txt");  // not a playlist type: nothing written
    EXPECT_EQ(MemoryFiles::files["C:\\Music\\list.m3u"], "a.mp3\r\nSub\\b.mp3\r\n..\\Other\\c.mp3\r\nD:\\d.mp3\r\n");
    EXPECT_EQ(MemoryFiles::files["c:\\music\\LIST.PLS"],
              "[PlayList]\r\nNumberOfEntries=4\r\nFile1=a.mp3\r\nFile2=Sub\\b.mp3\r\nFile3=..\\Other\\c.mp3\r\n"
              "File4=D:\\d.mp3\r\n");
    EXPECT_EQ(MemoryFiles::files.count("C:\\Music\\list.txt"), 0u);

    const std::vector<std::string> joined = {"C:\\Music\\a.mp3", "C:\\Music\\Sub\\b.mp3",
                                             "C:\\Music\\..\\Other\\c.mp3", "D:\\d.mp3"};
    // The four saved records would otherwise still be listed and spoil the count after reading.
    clearPlaylist(rig.pl);
    EXPECT_EQ(read("C:\\Music\\list.m3u"), joined);
    EXPECT_EQ(trackCount(rig.pl), 4u);
    clearPlaylist(rig.pl);
    // The folder in front comes from the name the list was opened by, hence the small letters; the
    // entry on D: has its own root and keeps it.
    EXPECT_EQ(read("c:\\music\\LIST.PLS"), (std::vector<std::string>{"c:\\music\\a.mp3", "c:\\music\\Sub\\b.mp3",
                                                                     "c:\\music\\..\\Other\\c.mp3", "D:\\d.mp3"}));
}

TEST_F(PlaylistFilesTest, RelativeEntriesAcrossFoldersAndShares) {
    struct Row {
        const char* playlist;
        const char* entry;
        const char* written;
    };
    const Row rows[] = {
        {"C:\\Music\\Rock\\list.m3u", "C:\\Music\\Jazz\\x.mp3", "..\\Jazz\\x.mp3"},
        {"C:\\Music\\Rock\\list.m3u", "C:\\Other\\y.mp3", "..\\..\\Other\\y.mp3"},
        {"C:\\Music\\list.m3u", "c:\\MUSIC\\z.mp3", "z.mp3"},
        {"C:\\Music\\list.m3u", "C:\\Musicals\\m.mp3", "..\\Musicals\\m.mp3"},
        {"C:\\list.m3u", "C:\\deep\\er\\w.mp3", "deep\\er\\w.mp3"},
        {"\\\\srv\\share\\l\\p.m3u", "\\\\srv\\share\\t.mp3", "..\\t.mp3"},
        {"\\\\srv\\share\\l\\p.m3u", "\\\\srv\\other\\t.mp3", "\\\\srv\\other\\t.mp3"},
        {"C:\\Music\\list.m3u", "http://radio/live.mp3", "http://radio/live.mp3"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(relativeEntry(row.entry, row.playlist, pathRootLength(row.playlist), directoryLength(row.playlist)),
                  row.written)
            << row.entry;
    }
}

TEST_F(PlaylistFilesTest, LineEndingsCommentsAndWhiteSpace) {
    // One expectation for all the texts: line ends of any kind, a missing last one, comments,
    // blank lines, leading white space and a byte-order mark must make no difference. The third
    // entry starts with a backslash and so lands in the drive's root, not in C:\L.
    const std::vector<std::string> expected = {"C:\\L\\one.mp3", "C:\\L\\two.ogg", "C:\\three.wav"};
    const char* const texts[] = {
        "one.mp3\r\ntwo.ogg\r\n\\three.wav\r\n",
        "one.mp3\ntwo.ogg\n\\three.wav",
        "one.mp3\rtwo.ogg\r\\three.wav\r",
        "#EXTM3U\r\n#EXTINF:123,Artist - One\r\none.mp3\r\n\r\n  \t two.ogg\n#EXTINF:-1,x\n\\three.wav\n",
        "\xEF\xBB\xBFone.mp3\ntwo.ogg\n\\three.wav\n",
    };
    for (const char* text : texts) {
        clearPlaylist(rig.pl);
        MemoryFiles::files["C:\\L\\x.m3u"] = text;
        EXPECT_EQ(read("C:\\L\\x.m3u"), expected) << text;
    }
}

TEST_F(PlaylistFilesTest, EntriesBeyondThePathLimitAreSkipped) {
    // This entry has 304 characters and the URL below 616, both over the 259 that a joined path
    // may have.
    std::string tooLong = std::string(300, 'n') + ".mp3";
    std::string longUrl = "http://host/" + std::string(600, 'u') + ".mp3";
    MemoryFiles::files["C:\\L\\x.m3u"] = "one.mp3\n" + tooLong + "\n" + longUrl + "\ntwo.mp3\n";
    // The long lines are dropped before addFile() and swallowed whole, so no remainder turns up as
    // an entry and two.mp3 is still read.
    EXPECT_EQ(read("C:\\L\\x.m3u"), (std::vector<std::string>{"C:\\L\\one.mp3", "C:\\L\\two.mp3"}));
    EXPECT_EQ(trackCount(rig.pl), 2u);
}

// Playlists in UTF-8 (with or without a byte-order mark) and in the legacy code page an
// earlier version wrote, read into a record of either code page; names counted by character.
TEST_F(PlaylistFilesTest, EitherEncodingInEitherCodePage) {
    const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac\xe3\x81\xae\xe6\xad\x8c.mp3";  // 日本の歌.mp3
    struct Row {
        const char* what;
        std::string bytes;
        std::vector<std::string> inUtf8, in1252;
    };
    const Row rows[] = {
        {"UTF-8", "caf\xc3\xa9.mp3\r\n" + japanese + "\r\n", {"C:\\L\\caf\xc3\xa9.mp3", "C:\\L\\" + japanese},
         {"C:\\L\\caf\xe9.mp3", "C:\\L\\????.mp3"}},
        {"UTF-8 with a byte-order mark", "\xef\xbb\xbf" + japanese + "\n", {"C:\\L\\" + japanese}, {"C:\\L\\????.mp3"}},
        {"Windows-1252 of an earlier version", "caf\xe9 \x80.mp3\r\nplain.mp3\r\n",
         {"C:\\L\\caf\xc3\xa9 \xe2\x82\xac.mp3", "C:\\L\\plain.mp3"}, {"C:\\L\\caf\xe9 \x80.mp3", "C:\\L\\plain.mp3"}},
    };
    for (const CodePage* cp : {&kUtf8CodePage, &kWindows1252}) {
        setRecordCodePage(cp);
        for (const Row& row : rows) {
            // The same bytes under both names must read alike, so the contents decide the
            // encoding, not the extension.
            for (const char* name : {"C:\\L\\x.m3u", "C:\\L\\x.m3u8"}) {
                clearPlaylist(rig.pl);
                MemoryFiles::files[name] = row.bytes;
                EXPECT_EQ(read(name), cp->utf8 ? row.inUtf8 : row.in1252) << row.what << " " << name;
            }
            clearPlaylist(rig.pl);
            std::string pls = "[playlist]\r\nNumberOfEntries=9\r\n";
            // Turns each line into a numbered entry. Every row ends in a line feed, so find()
            // succeeds each time; a carriage return before it stays in the entry's line, which
            // covers both line ends here too.
            for (size_t i = 0, at = 0; at < row.bytes.size(); ++i) {
                size_t end = row.bytes.find('\n', at);
                pls += "File" + std::to_string(i + 1) + "=" + row.bytes.substr(at, end - at) + "\n";
                at = end + 1;
            }
            MemoryFiles::files["C:\\L\\x.pls"] = pls;
            std::vector<std::string> got = read("C:\\L\\x.pls");
            if (row.bytes.compare(0, 3, "\xef\xbb\xbf") != 0) {  // the mark leads the file, not an entry
                EXPECT_EQ(got, cp->utf8 ? row.inUtf8 : row.in1252) << row.what << " PLS";
            }
        }
    }
    // 200 Japanese characters are 600 bytes, within the path limit; 300 are not.
    setRecordCodePage(&kUtf8CodePage);
    std::string fits, tooLong;
    for (int i = 0; i < 200; ++i) fits += "\xe6\x97\xa5";
    for (int i = 0; i < 300; ++i) tooLong += "\xe6\x97\xa5";
    fits += ".mp3";
    tooLong += ".mp3";
    clearPlaylist(rig.pl);
    MemoryFiles::files["C:\\L\\x.m3u8"] = fits + "\n" + tooLong + "\n";
    EXPECT_EQ(read("C:\\L\\x.m3u8"), std::vector<std::string>{"C:\\L\\" + fits});
    // Back to the default, since the code page would otherwise carry over into later tests.
    setRecordCodePage(nullptr);
}

TEST_F(PlaylistFilesTest, WrittenInUtf8FromEitherCodePage) {
    struct Row {
        const CodePage* codePage;
        const char* path;
        const char* written;
    };
    const Row rows[] = {
        {&kUtf8CodePage, "C:\\\xc3\x89t\xc3\xa9\\\xd0\xa4\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbc.wav", "\xd0\xa4\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbc.wav\r\n"},
        {&kUtf8CodePage, "c:\\\xc3\xa9T\xc3\x89\\sub\\a.mp3", "sub\\a.mp3\r\n"},  // the folder in other letter case
        {&kWindows1252, "C:\\\xc9t\xe9\\caf\xe9 \x80.mp3", "caf\xc3\xa9 \xe2\x82\xac.mp3\r\n"},
    };
    for (const Row& row : rows) {
        setRecordCodePage(row.codePage);
        clearPlaylist(rig.pl);
        addExact(rig.pl, row.path);
        // The list has to be named in the bytes of the record code page, or its folder would not
        // match the records' folder and the entries would come out whole.
        const char* list = row.codePage->utf8 ? "C:\\\xc3\x89t\xc3\xa9\\list.m3u8" : "C:\\\xc9t\xe9\\list.m3u";
        writePlaylistFile(rig.pl, list);
        // An exact comparison, so it also shows that no byte-order mark is written, not even for
        // the .m3u8 name.
        EXPECT_EQ(MemoryFiles::files[list], row.written) << row.path;
    }
    setRecordCodePage(nullptr);
}

TEST_F(PlaylistFilesTest, PlsTitlesAndSkippedEntries) {
    // File1 under [other] does not count. The section and the keys match in any letter case and
    // with spaces around the equals sign. file2 is empty, File6 lies beyond the 5 entries
    // announced, and File01 is not taken for File1.
    MemoryFiles::files["C:\\P\\t.pls"] =
        "; a comment\r\n[other]\r\nFile1=wrong.mp3\r\n[PLAYLIST]\r\nnumberofentries = 5\r\n"
        "File1=one.mp3\r\nTitle1=\r\nfile2=\r\nFILE3 = three.mp3\r\nTitle3=  The Third  \r\n"
        "File4=\"four.ogg\"\r\nFile5=five.txt\r\nFile6=six.mp3\r\nFile01=zero.mp3\r\n";
    EXPECT_EQ(read("C:\\P\\t.pls"), (std::vector<std::string>{"C:\\P\\one.mp3", "C:\\P\\three.mp3", "C:\\P\\four.ogg",
                                                              "C:\\P\\five.txt"}));
    // One fewer than was offered: five.txt reached the extension test and was refused there.
    ASSERT_EQ(trackCount(rig.pl), 3u);
    // An empty Title1 counts as no title, so the file name is used.
    EXPECT_STREQ(rig.pl->head->title, "one");
    EXPECT_STREQ(rig.pl->head->next->title, "The Third");
    EXPECT_STREQ(rig.pl->tail->title, "four");
}

TEST_F(PlaylistFilesTest, HugeEntryCountCostsNothing) {
    // Both numbers lie within the announced count, so both entries are found, however many numbers
    // between them are absent.
    MemoryFiles::files["x.pls"] = "[playlist]\nNumberOfEntries=2147483647\nFile1=a.mp3\nFile2000000000=b.mp3\n";
    EXPECT_EQ(read("x.pls").size(), 2u);
    // A negative count means no entries, even though File1 is there.
    MemoryFiles::files["y.pls"] = "[playlist]\nNumberOfEntries=-4\nFile1=a.mp3\n";
    EXPECT_EQ(read("y.pls").size(), 0u);
}

TEST_F(PlaylistFilesTest, M3uFromAUrlJoinsAgainstIt) {
    MemoryFiles::files["http://host:8080/lists/x.m3u"] = "#EXTM3U\nsong.mp3\nsub/two.ogg\nhttp://elsewhere.example/three\n";
    read("http://host:8080/lists/x.m3u");
    // Compares the listed records instead of the offered paths. "three" has no extension and is
    // still added, because it is a URL.
    std::vector<std::string> paths;
    for (TrackRecord* r = rig.pl->head; r; r = r->next) paths.push_back(r->path);
    EXPECT_EQ(paths, (std::vector<std::string>{"http://host:8080/lists/song.mp3", "http://host:8080/lists/sub/two.ogg",
                                               "http://elsewhere.example/three"}));
    // The map has nothing under this address, so reading fails and no entry is offered.
    EXPECT_EQ(read("http://host/empty.m3u").size(), 0u);
}

TEST_F(PlaylistFilesTest, NonPlaylistPathsGoToAddFile) {
    read("C:\\Music\\track.mp3");
    read("C:\\Music\\noextension");
    // This one has a playlist's extension, so it is read rather than added, and reading fails;
    // noextension goes to addFile() and is refused there. That leaves track.mp3.
    read("C:\\Music\\missing.m3u");
    EXPECT_EQ(trackCount(rig.pl), 1u);
    EXPECT_EQ(baseName(rig.pl->head->path), "track.mp3");
}

TEST_F(PlaylistFilesTest, ShuffleAfterALoad) {
    settings().Shuffle = 1;
    MemoryFiles::files["x.m3u"] = "a.mp3\nb.mp3\nc.mp3\nd.mp3\n";
    rig.pl->readNextInForeground = 1;
    read("x.m3u");
    ASSERT_EQ(rig.pl->orderCount, 4u);
    EXPECT_EQ(rig.pl->current, 0u);  // reshuffled now, there being no worker
    FakeWorker worker;
    setPlaylistWorker(rig.pl, &worker.link);
    // The four paths are listed already, yet the load still asks for a shuffle, and this time it
    // goes to the worker instead of being done at once.
    read("x.m3u");
    EXPECT_EQ(worker.shuffles, 1);
    // The worker is a local and ends before the rig does, so the playlist must let go of it first.
    setPlaylistWorker(rig.pl, nullptr);
}

TEST_F(PlaylistFilesTest, WriteFailureShowsTheMessage) {
    addExact(rig.pl, "C:\\a.mp3");
    writePlaylistFile(rig.pl, "C:\\missing\\list.m3u");
    EXPECT_EQ(MemoryFiles::errors, (std::vector<std::string>{"Could not open file/Error"}));
}

// --- real files ---------------------------------------------------------------------

std::string fixtureDir() {
    const char* root = std::getenv("QUORBEL_FIXTURES");
    std::string dir = root ? root : "";
    // Follows the style of the variable's own path, so that expected paths compare equal to joined
    // ones on either platform.
    char sep = dir.find('\\') != std::string::npos ? '\\' : '/';
    return dir + sep + "playlists" + sep;
}

class RealPlaylistFiles : public ::testing::Test {
protected:
    void SetUp() override {
        quietSettings();
        // Skipping here keeps the test bodies from running, which is why they can use the variable
        // without testing it for null.
        if (!std::getenv("QUORBEL_FIXTURES")) GTEST_SKIP() << "QUORBEL_FIXTURES not set";
    }
    std::vector<std::string> read(const std::string& name) {
        rig.engine.offered.clear();
        // Unlike the in-memory fixture this empties the list first, so a count taken afterwards
        // belongs to this one file.
        clearPlaylist(rig.pl);
        readPlaylistFile(rig.pl, (fixtureDir() + name).c_str());
        return rig.engine.offered;
    }
    PlaylistRig rig;
};

TEST_F(RealPlaylistFiles, FfmpegSegmentListLoadsEverySegment) {
    std::ifstream expectedFile(std::getenv("QUORBEL_FIXTURES") + std::string("/playlists/ffmpeg-list.expected"));
    std::vector<std::string> expected;
    for (std::string name; std::getline(expectedFile, name);) expected.push_back(fixtureDir() + name);
    // Without this an absent or empty list of names would agree with a playlist that loaded
    // nothing.
    ASSERT_GE(expected.size(), 3u);
    EXPECT_EQ(read("ffmpeg-list.m3u"), expected);
    EXPECT_EQ(trackCount(rig.pl), expected.size());
}

TEST_F(RealPlaylistFiles, ExtendedM3uAndPlsVersion2AsPlayersSaveThem) {
    const std::vector<std::string> expected = {fixtureDir() + "seg000.mp3", fixtureDir() + "sub\\inner.wav",
                                               fixtureDir() + "seg001.mp3"};
    EXPECT_EQ(read("extended.m3u"), expected);
    std::vector<std::string> titles;
    for (TrackRecord* r = rig.pl->head; r; r = r->next) titles.push_back(r->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"seg000", "inner", "seg001"}));  // #EXTINF titles are not used

    EXPECT_EQ(read("version2.pls"), expected);
    titles.clear();
    for (TrackRecord* r = rig.pl->head; r; r = r->next) titles.push_back(r->title);
    // "inner" is the file name without its extension; the other two titles differ from seg000 and
    // seg001, so they come from the playlist.
    EXPECT_EQ(titles, (std::vector<std::string>{"Quorbel Tones - First", "inner", "Third Title"}));
}

TEST_F(RealPlaylistFiles, M3uSizeLimit) {
    EXPECT_EQ(read("big-300000.m3u").size(), 0u);
    EXPECT_EQ(trackCount(rig.pl), 0u);
    // A file of exactly the limit's size is already too large; the next one, just below it, is
    // read.
    EXPECT_EQ(read("at-limit.m3u").size(), 0u);
    EXPECT_EQ(read("just-under-limit.m3u"), (std::vector<std::string>{fixtureDir() + "seg002.mp3"}));
    EXPECT_EQ(read("absent.m3u").size(), 0u);
}

TEST_F(RealPlaylistFiles, SavedListReadsBackFromDisk) {
    if (fixtureDir().find('\\') == std::string::npos) GTEST_SKIP() << "POSIX paths have no drive to be relative to";
    std::string list = fixtureDir() + "written-by-test.m3u";
    for (const char* name : {"seg000.mp3", "seg001.mp3"}) addFile(rig.pl, (fixtureDir() + name).c_str(), nullptr);
    ASSERT_EQ(trackCount(rig.pl), 2u);
    // Taken before writing, because read() empties the list and destroys these records.
    std::vector<std::string> paths;
    for (TrackRecord* r = rig.pl->head; r; r = r->next) paths.push_back(r->path);
    writePlaylistFile(rig.pl, list.c_str());
    EXPECT_EQ(read("written-by-test.m3u"), paths);
    std::remove(list.c_str());
}

// Outside the test because showError is a plain function pointer, so its lambda cannot capture a
// local.
std::vector<std::string> gShown;

TEST_F(RealPlaylistFiles, AFileThatCannotBeCreatedIsReported) {
    // A copy of the real functions with the message replaced, so creating the file truly fails on
    // disk and no message box waits for an answer.
    PlaylistFiles recording = defaultPlaylistFiles();
    recording.showError = [](const char* text, const char* caption) { gShown.push_back(std::string(caption) + ": " + text); };
    setPlaylistFiles(&recording);
    addFile(rig.pl, (fixtureDir() + "seg000.mp3").c_str(), nullptr);
    std::string dir = fixtureDir();
    // fixtureDir() ends in a separator, so dir.back() supplies the one that fits the platform.
    writePlaylistFile(rig.pl, (dir + "no-such-folder" + dir.back() + "x.m3u").c_str());
    writePlaylistFile(rig.pl, (dir + "no-such-folder" + dir.back() + "x.pls").c_str());
    // The table is a local of this test, so its address must not stay installed.
    setPlaylistFiles(nullptr);
    EXPECT_EQ(gShown, (std::vector<std::string>{"Error: Could not open file", "Error: Could not open file"}));
}

}  // namespace
}  // namespace quorbel::test
