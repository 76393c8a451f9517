// Folder scans and drops under Wine against a folder made at test time: the order of a
// folder's files and subfolders, the skipped names, the two error boxes and the drop rules.
#include <windows.h>
// shellapi.h and shlobj.h below build on windows.h
#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "playlist/add_files.h"
#include "playlist_fakes.h"

namespace quorbel {
namespace {

struct Box {
    std::string text;
    std::string caption;
};
std::vector<Box> boxes;

void recordBox(const char* text, const char* caption) {
    boxes.push_back({text, caption});
}

void writeFile(const std::string& path, const char* bytes) {
    HANDLE h =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(h, bytes, static_cast<DWORD>(std::strlen(bytes)), &written, nullptr);
    CloseHandle(h);
}

// An HDROP as the shell hands it over: DROPFILES, then the paths, then an empty one.
HDROP makeDrop(const std::vector<std::string>& paths) {
    size_t chars = 1;
    for (const std::string& p : paths) chars += p.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    char* text = reinterpret_cast<char*>(drop + 1);
    for (const std::string& p : paths) {
        std::memcpy(text, p.c_str(), p.size() + 1);
        text += p.size() + 1;
    }
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

class AddFilesTest : public ::testing::Test {
  protected:
    std::string dir;  // without trailing backslash
    test::PlaylistRig rig;
    test::FakeWorker worker;

    void SetUp() override {
        test::quietSettings();
        boxes.clear();
        setFolderErrorBox(recordBox);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        dir = std::string(temp) + "quorbel-add-files-" + std::to_string(GetCurrentProcessId());
        // The folder of the example: its own files, a playlist, a subfolder and dot names.
        CreateDirectoryA(dir.c_str(), nullptr);
        CreateDirectoryA((dir + "\\Sub").c_str(), nullptr);
        CreateDirectoryA((dir + "\\.cache").c_str(), nullptr);
        for (const char* name : {"2.mp3", "1.mp3", "notes.txt", ".hidden.mp3", "Sub\\3.ogg", ".cache\\4.mp3"})
            writeFile(dir + "\\" + name, "");
        writeFile(dir + "\\list.m3u", "#EXTM3U\r\nx.mp3\r\nC:\\elsewhere\\z.wav\r\n");
    }
    void TearDown() override {
        setFolderErrorBox(nullptr);
        SHFILEOPSTRUCTA op{};
        std::string from = dir + std::string(1, '\0');
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NO_UI;
        SHFileOperationA(&op);
    }
    std::vector<std::string> listPaths() const {
        std::vector<std::string> paths;
        for (TrackRecord* r = rig.pl->head; r; r = r->next) paths.push_back(r->path);
        return paths;
    }
    std::vector<std::string> under(std::initializer_list<const char*> names) const {
        std::vector<std::string> paths;
        for (const char* n : names) paths.push_back(n[1] == ':' ? n : dir + "\\" + n);
        return paths;
    }
};

TEST_F(AddFilesTest, FolderGivesItsFilesSortedThenItsPlaylistsEntriesThenSubfolders) {
    for (const char* ending : {"", "\\"}) {
        clearPlaylist(rig.pl);
        addFolder(rig.pl, (dir + ending).c_str());
        EXPECT_EQ(listPaths(), under({"1.mp3", "2.mp3", "x.mp3", "C:\\elsewhere\\z.wav", "Sub\\3.ogg"}))
            << "given as \"" << dir + ending << "\"";
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(rig.view.depth, 0);
    }
}

TEST_F(AddFilesTest, BadFoldersShowTheirBoxAndAddNothing) {
    struct Row {
        std::string path;
        const char* text;
        std::string caption;
    };
    const Row rows[] = {
        {dir + "\\1.mp3", kNotValidDirectoryText, dir + "\\1.mp3"},
        {"", kNotValidDirectoryText, ""},
        {dir + "\\missing", kScanFailedText, dir + "\\missing\\"},
        {dir + "\\missing\\", kScanFailedText, dir + "\\missing\\"},
    };
    for (const Row& row : rows) {
        boxes.clear();
        addFolder(rig.pl, row.path.c_str());
        ASSERT_EQ(boxes.size(), 1u) << row.path;
        EXPECT_EQ(boxes[0].text, row.text) << row.path;
        EXPECT_EQ(boxes[0].caption, row.caption) << row.path;
        EXPECT_EQ(trackCount(rig.pl), 0u);
    }
}

TEST_F(AddFilesTest, DroppedItemsAreSortedIgnoringCaseAndAFolderBecomesTheLastDirectory) {
    struct Row {
        int shuffle;
        int shufflesAsked;
    };
    for (const Row& row : {Row{0, 0}, Row{1, 1}}) {
        clearPlaylist(rig.pl);
        worker.shuffles = 0;
        setPlaylistWorker(rig.pl, &worker.link);
        settings().Shuffle = row.shuffle;
        settings().Directory[0] = 0;
        // A gone file with a playable name is still added; the text file is not.
        addDroppedFiles(rig.pl,
                        makeDrop({dir + "\\Sub", dir + "\\b.mp3", dir + "\\notes.txt", dir + "\\A.mp3"}));
        EXPECT_EQ(listPaths(), under({"A.mp3", "b.mp3", "Sub\\3.ogg"}));
        EXPECT_EQ(std::string(settings().Directory), dir + "\\Sub");
        EXPECT_EQ(rig.view.depth, 0);
        EXPECT_EQ(worker.shuffles, row.shufflesAsked);
        setPlaylistWorker(rig.pl, nullptr);
    }
}

// What counts as playable: a URL needs only a dot somewhere, a local path a known extension.
TEST_F(AddFilesTest, PlayableRules) {
    struct Row {
        const char* path;
        bool added;
    };
    const Row rows[] = {
        {"http://radio.example/stream", true},  // the only dot is in the host name
        {"ftp://files.example/x", true},
        {"http://localhost/stream", false},  // no dot at all
        {"C:\\Music\\noextension", false},
        {"C:\\Music.d\\noextension", false},  // the dot belongs to a folder
        {"C:\\Music\\LOUD.MP3", true},
        {"C:\\Music\\cover.jpg", false},
    };
    for (const Row& row : rows) {
        clearPlaylist(rig.pl);
        addFile(rig.pl, row.path, nullptr);
        EXPECT_EQ(trackCount(rig.pl), row.added ? 1u : 0u) << row.path;
    }
}

}  // namespace
}  // namespace quorbel
