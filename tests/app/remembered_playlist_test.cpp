// "default.m3u": read whole however long, never overwritten when it could not be read, and
// replaced in one step so that a write failing anywhere leaves the old list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/remembered_playlist.h"
#include "playlist/playlist_fakes.h"
#include "tags/fake_files.h"

namespace quorbel {
namespace {

// Paths as the platform's file layer makes them full (natively they gain the current folder).
std::string full(const std::string& path) {
    // A path the file layer cannot make full comes back unchanged. The buffer is twice
    // kFullPathChars, so a path that gains the current folder has room to grow.
    char out[kFullPathChars * 2];
    return defaultTagFiles().fullPath(path.c_str(), out, sizeof out) ? std::string(out) : path;
}
// This string must stay above kList, which points into it. Both are built in the order they stand
// here, and the string is never changed afterwards, so the pointer holds for the whole run.
const std::string kListPath = full("C:\\Music\\default.m3u");
const char* const kList = kListPath.c_str();

// A file system where some files exist but cannot be opened (held without sharing).
struct Files : test::FakeFiles {
    std::vector<std::string> locked;
    TagFilePtr openRead(const char* path) override {
        // A locked path fails to open while exists() still reports it. That pair of answers is how
        // a load can tell a list it may not touch from one that is simply missing.
        for (const std::string& l : locked)
            if (l == path) return nullptr;
        return FakeFiles::openRead(path);
    }
};
// exists() receives only a path, so it reaches the current test's files through this pointer.
// SetUp must set it before a load is run.
Files* gFiles = nullptr;
bool exists(const char* path) {
    for (const std::string& l : gFiles->locked)
        if (l == path) return true;
    return gFiles->files.count(path) != 0;
}

class RememberedPlaylist : public ::testing::Test {
  protected:
    Files files;
    void SetUp() override {
        test::quietSettings();
        // The outcome of a load is kept outside the fixture and can block later saves, so each
        // test starts by forgetting it.
        resetRememberedPlaylist();
        gFiles = &files;
    }
    void put(const std::string& text) { files.files[kList].bytes.assign(text.begin(), text.end()); }
    std::string text() {
        auto& b = files.files[kList].bytes;
        return std::string(b.begin(), b.end());
    }
    static std::vector<std::string> paths(const Playlist* pl) {
        std::vector<std::string> out;
        for (const TrackRecord* r = pl->head; r; r = r->next) out.emplace_back(r->path);
        return out;
    }
};

TEST_F(RememberedPlaylist, SavesRelativeAndReadsBack) {
    test::PlaylistRig rig;
    // (Other roots and URLs are the playlist writer's own tests: natively every path
    // shares the root of the current folder.)
    const std::vector<std::string> tracks{full("C:\\Music\\a.mp3"), full("C:\\Music\\Sub\\b.ogg")};
    for (const std::string& t : tracks) addFile(rig.pl, t.c_str(), nullptr);
    // The playlist must hold the paths exactly as given, or the comparison after the reload would
    // prove nothing.
    ASSERT_EQ(paths(rig.pl), tracks);
    ASSERT_EQ(saveRememberedPlaylist(rig.pl, kList, files), 1);
    // Entries lose the folder of the list itself: C:\Music\Sub\b.ogg beside C:\Music\default.m3u
    // is written as Sub\b.ogg.
    EXPECT_EQ(text(), "a.mp3\r\nSub\\b.ogg\r\n");
    EXPECT_EQ(files.files.size(), 1u);  // no file left beside it

    test::PlaylistRig back;
    EXPECT_EQ(loadRememberedPlaylist(back.pl, kList, files, exists), kRememberedLoaded);
    EXPECT_EQ(paths(back.pl), tracks);
    EXPECT_EQ(back.view.depth, 0);
}

TEST_F(RememberedPlaylist, ALongListComesBackWhole) {
    test::PlaylistRig rig;
    // A line takes up to 59 bytes with its line break, so 5000 of them come to about 293,000, past
    // the 262,144 checked below.
    for (int i = 0; i < 5000; ++i) {
        std::string path = "C:\\Music\\A rather long folder name\\Artist " + std::to_string(i % 50) +
                           "\\Track number " + std::to_string(i) + ".mp3";
        addFile(rig.pl, path.c_str(), nullptr);
    }
    ASSERT_EQ(saveRememberedPlaylist(rig.pl, kList, files), 1);
    ASSERT_GT(text().size(), 0x40000u);  // beyond what other playlists may be
    test::PlaylistRig back;
    EXPECT_EQ(loadRememberedPlaylist(back.pl, kList, files, exists), kRememberedLoaded);
    EXPECT_EQ(paths(back.pl), paths(rig.pl));
}

TEST_F(RememberedPlaylist, MissingGivesAnEmptyListAndIsWritten) {
    test::PlaylistRig rig;
    EXPECT_EQ(loadRememberedPlaylist(rig.pl, kList, files, exists), kRememberedMissing);
    EXPECT_EQ(trackCount(rig.pl), 0u);
    addFile(rig.pl, "C:\\Music\\a.mp3", nullptr);
    // A missing list does not block the save, unlike an unreadable one.
    EXPECT_EQ(saveRememberedPlaylist(rig.pl, kList, files), 1);
    EXPECT_EQ(text(), "a.mp3\r\n");
}

TEST_F(RememberedPlaylist, UnreadableIsLeftAlone) {
    struct Row {
        const char* what;
        bool lock;
        size_t limit;
    } rows[] = {{"held open", true, kRememberedListLimitBytes}, {"too large", false, 8}};
    // The text is 14 bytes, so a limit of 8 refuses it although it opens. Both rows must end
    // alike: nothing loaded, nothing saved.
    for (const Row& row : rows) {
        resetRememberedPlaylist();
        files.locked.clear();
        put("a.mp3\r\nb.mp3\r\n");
        if (row.lock) files.locked.push_back(kList);
        test::PlaylistRig rig;
        EXPECT_EQ(loadRememberedPlaylist(rig.pl, kList, files, exists, row.limit), kRememberedUnreadable) << row.what;
        EXPECT_EQ(trackCount(rig.pl), 0u);
        addFile(rig.pl, "C:\\Music\\new.mp3", nullptr);
        // In the "too large" row nothing in the file system hinders this write. Only the
        // remembered outcome of the load makes the save return 0.
        EXPECT_EQ(saveRememberedPlaylist(rig.pl, kList, files), 0) << row.what;
        EXPECT_EQ(text(), "a.mp3\r\nb.mp3\r\n") << row.what;
    }
}

TEST_F(RememberedPlaylist, AFailedWriteKeepsTheOldList) {
    const std::string old = "old1.mp3\r\nold2.mp3\r\n";
    test::PlaylistRig rig;
    addFile(rig.pl, "C:\\Music\\a.mp3", nullptr);
    addFile(rig.pl, "C:\\Music\\b.mp3", nullptr);
    const size_t whole = std::string("a.mp3\r\nb.mp3\r\n").size();
    // The new list is 14 bytes. Stops 0 to 13 each break the write, for example 7 just after the
    // first line, and stop 14 lets it all through, so only the last round may save.
    for (long stop = 0; stop <= static_cast<long>(whole); ++stop) {
        put(old);
        files.failAtByte = stop;
        // The count runs on from one save to the next, so it is reset for the stop to be measured
        // from the first byte of this save.
        files.bytesWritten = 0;
        int saved = saveRememberedPlaylist(rig.pl, kList, files);
        EXPECT_EQ(text(), saved ? "a.mp3\r\nb.mp3\r\n" : old) << stop;
        EXPECT_EQ(saved, stop == static_cast<long>(whole)) << stop;
        EXPECT_EQ(files.files.size(), 1u) << stop;
    }
    files.failAtByte = -1;
    put(old);
    // Here the new text is written in full and only the final step fails, which must also leave
    // the old list.
    files.failReplace = true;
    EXPECT_EQ(saveRememberedPlaylist(rig.pl, kList, files), 0);
    EXPECT_EQ(text(), old);
}

TEST_F(RememberedPlaylist, DamagedListsLoadWhatParses) {
    // The explicit length keeps the zero bytes. Built from the bare literal, the string would end
    // after the first 7 bytes.
    std::string nuls("a.mp3\r\n\0\0\0b.mp3\r\n", 18);
    std::string longLine = std::string(10000, 'x') + ".mp3\r\nc.mp3\r\n";
    std::string noBreak = "a.mp3\r\nd.mp3";
    std::string noise;
    // A fixed formula gives the same noise in every run. The multiplier is odd, so each run of 256
    // bytes holds every byte value once.
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919 + 13) & 0xFF);
    struct Row {
        std::string bytes;
        std::vector<std::string> want;  // a subset that must be there, in order
    } rows[] = {
        {nuls, {full("C:\\Music\\a.mp3")}},
        {longLine, {full("C:\\Music\\c.mp3")}},
        {noBreak, {full("C:\\Music\\a.mp3"), full("C:\\Music\\d.mp3")}},
        {noise, {}},
    };
    for (const Row& row : rows) {
        resetRememberedPlaylist();
        put(row.bytes);
        test::PlaylistRig rig;
        // Damage inside the text still counts as loaded. Only a list that could not be read whole
        // is reported as unreadable.
        EXPECT_EQ(loadRememberedPlaylist(rig.pl, kList, files, exists), kRememberedLoaded);
        std::vector<std::string> got = paths(rig.pl);
        size_t at = 0;
        // Extra entries are stepped over. With a and d wanted and a, x, d loaded, the index goes
        // 1, 1, 2 and reaches the end. A missing or misplaced entry leaves it short.
        for (const std::string& p : got)
            if (at < row.want.size() && p == row.want[at]) ++at;
        EXPECT_EQ(at, row.want.size()) << row.bytes.substr(0, 20);
    }
}

}  // namespace
}  // namespace quorbel
