// The playlist's side of renaming and of the tag commands: a renamed record is found
// under its new path by the only-once rule and the remembered last song follows it; the
// editor's commit writes dirty records in list order and names the first that failed;
// numbering and working out lengths write what they changed.
#include "playlist/tag_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "playlist_fakes.h"
#include "tags/fake_files.h"
#include "tags/id3v2.h"
#include "tags/ogg_test_util.h"
#include "tags/tag_dispatch.h"
#include "tags/tag_test_util.h"

namespace quorbel::test {
namespace {

// The folder addFile resolved the rig's files into ("C:\..." under Wine, the working
// folder natively), with its separator.
std::string folderOf(const TrackRecord* r) {
    return std::string(r->path, static_cast<size_t>(r->fileName - r->path));
}

struct Names {
    std::vector<std::string> seen;
    static void note(void* c, TrackRecord* r) { static_cast<Names*>(c)->seen.push_back(r->fileName); }
};

TEST(RenameTrack, TheIndexAndTheLastSongFollowTheNewPath) {
    quietSettings();
    settings().Fileonce = 1;
    struct Row {
        const char* what;
        bool renameActive;
        bool rememberedFollows;
    };
    for (const Row& row : {Row{"the active track", true, true}, Row{"another track", false, false}}) {
        SCOPED_TRACE(row.what);
        PlaylistRig rig;
        FakeFiles fs;
        addFile(rig.pl, "a.mp3", nullptr);
        addFile(rig.pl, "b.mp3", nullptr);
        TrackRecord* a = rig.pl->head;
        TrackRecord* b = a->next;
        for (TrackRecord* r : {a, b}) fs.files[r->path].bytes = audio(50);
        setActive(rig.pl, a);
        const std::string oldA = a->path, folder = folderOf(a);
        TrackRecord* renamed = row.renameActive ? a : b;
        const std::string oldPath = renamed->path;
        setTitle(renamed, "New Name");
        EXPECT_EQ(renameTrack(rig.pl, renamed, 6, fs), 1);
        EXPECT_EQ(renamed->path, folder + "New Name.mp3");
        EXPECT_STREQ(renamed->fileName, "New Name.mp3");
        EXPECT_EQ(settings().RememberLastSong, row.rememberedFollows ? folder + "New Name.mp3" : oldA);
        // Only once: the new path is taken, the old one free again.
        addFile(rig.pl, (folder + "New Name.MP3").c_str(), nullptr);
        EXPECT_EQ(trackCount(rig.pl), 2u);
        addFile(rig.pl, oldPath.c_str(), nullptr);
        EXPECT_EQ(trackCount(rig.pl), 3u);
        EXPECT_EQ(rig.view.rows.size(), 3u);
    }
}

TEST(RenameTrack, AFailedRenameChangesNothing) {
    quietSettings();
    settings().Fileonce = 1;
    PlaylistRig rig;
    FakeFiles fs;
    addFile(rig.pl, "a.mp3", nullptr);
    TrackRecord* a = rig.pl->head;
    const std::string old = a->path;
    fs.files[old].bytes = audio(50);
    fs.files[folderOf(a) + "Taken.mp3"].bytes = audio(60);
    setTitle(a, "Taken");
    setActive(rig.pl, a);
    EXPECT_EQ(renameTrack(rig.pl, a, 6, fs), 0);
    EXPECT_EQ(a->path, old);
    EXPECT_EQ(settings().RememberLastSong, old);
    addFile(rig.pl, old.c_str(), nullptr);
    EXPECT_EQ(trackCount(rig.pl), 1u);
}

TEST(WriteDirtyTracks, ListOrderOnlyDirtyAndTheFirstRealFailure) {
    quietSettings();
    struct Row {
        const char* name;
        bool dirty;
        bool readOnly;
        bool written;  // the file got the tag
    };
    const Row rows[] = {
        {"clean.mp3", false, false, false},   {"first.mp3", true, false, true},
        {"never.wav", true, false, false},    {"locked.mp3", true, true, false},
        {"locked2.mp3", true, true, false},   {"last.mp3", true, false, true},
        {"comments.ogg", true, false, false},  // PreferNativeOGGtags off: never written
    };
    settings().PreferNativeOGGtags = 0;
    PlaylistRig rig;
    FakeFiles fs;
    for (const Row& row : rows) {
        addFile(rig.pl, row.name, nullptr);
        TrackRecord* r = rig.pl->tail;
        fs.files[r->path].bytes = audio(400);
        fs.files[r->path].readOnly = row.readOnly;
        if (row.dirty) setArtist(r, "Written");
    }
    Names names;
    TrackRecord* failed = writeDirtyTracks(rig.pl, Names::note, &names, fs);
    ASSERT_NE(failed, nullptr);
    EXPECT_STREQ(failed->fileName, "locked.mp3");
    EXPECT_EQ(names.seen, (std::vector<std::string>{"first.mp3", "never.wav", "locked.mp3", "locked2.mp3",
                                                    "last.mp3", "comments.ogg"}));
    int i = 0;
    for (TrackRecord* r = rig.pl->head; r; r = r->next, ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(fs.files[r->path].bytes != audio(400), rows[i].written);
        EXPECT_EQ(r->tagDirty != 0, rows[i].dirty && !rows[i].written);
    }
    // Once the file can be written, the next commit writes it and reports nothing; the
    // types never written do not count as failures.
    for (auto& [path, entry] : fs.files) entry.readOnly = false;
    EXPECT_EQ(writeDirtyTracks(rig.pl, Names::note, &names, fs), nullptr);
}

TEST(NumberTracks, OneTwoThreeAndTheEightBitWrap) {
    quietSettings();
    FakeFiles fs;
    std::vector<TrackPtr> owned;
    std::vector<TrackRecord*> records;
    for (int i = 0; i < 258; ++i) {
        owned.push_back(newTrack(("t" + std::to_string(i) + ".mp3").c_str()));
        records.push_back(owned.back().get());
        fs.files[records.back()->path].bytes = audio(100);
    }
    Names names;
    numberTracks(records.data(), static_cast<int>(records.size()), Names::note, &names, fs);
    EXPECT_EQ(names.seen.size(), 258u);
    EXPECT_EQ(records[0]->trackNumber, 1);
    EXPECT_EQ(records[4]->trackNumber, 5);
    EXPECT_EQ(records[253]->trackNumber, 254);
    EXPECT_EQ(records[254]->trackNumber, kNoTrackNumber);
    EXPECT_EQ(records[255]->trackNumber, 0);
    EXPECT_EQ(records[256]->trackNumber, 1);
    for (TrackRecord* r : records) EXPECT_EQ(r->tagDirty, 0) << r->fileName;
    // What was written reads back.
    TrackPtr back = newTrack("t4.mp3");
    readTrackTags(back.get(), fs);
    EXPECT_EQ(back->trackNumber, 5);
}

// An edit not yet written (an Ogg file with PreferNativeOGGtags off stays dirty, and so
// does a failed write) survives the read of the record when it becomes active again.
TEST(SetActive, ADirtyRecordIsNotReadOverItsEdits) {
    quietSettings();
    settings().ReadSelID3tag = 1;
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() /
                   ("quorbel-dirty-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir);
    Bytes ogg = fixtureBytes("ogg", "oggenc-c.ogg");
    ASSERT_FALSE(ogg.empty());
    std::ofstream(dir / "song.ogg", std::ios::binary)
        .write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
    PlaylistRig rig;
    addFile(rig.pl, (dir / "song.ogg").string().c_str(), nullptr);
    addFile(rig.pl, (dir / "other.mp3").string().c_str(), nullptr);
    TrackRecord* song = rig.pl->head;
    setActive(rig.pl, song);
    ASSERT_STREQ(song->title, "Song");
    setTitle(song, "Edited");
    setActive(rig.pl, song->next);
    setActive(rig.pl, song);
    EXPECT_STREQ(song->title, "Edited");
    EXPECT_EQ(song->tagDirty, 1);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quorbel::test
