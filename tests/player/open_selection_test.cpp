// The add-files dialog's result taken apart: one path, a folder with names, a drive root,
// joins beyond the path limit, and buffers that end without their final NUL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/open_selection.h"

namespace quorbel {
namespace {

struct SelectionCase {
    const char* what;
    std::string buffer;  // as the dialog fills it, NULs included
    std::size_t offset;
    std::vector<std::string> paths;
    std::string lastDirectory;
};

std::string block(std::initializer_list<std::string> texts) {
    std::string out;
    for (const std::string& t : texts) out += t + '\0';
    return out + '\0';
}

const std::string kLongFolder = "C:\\" + std::string(250, 'f');

const SelectionCase kCases[] = {
    {"one file", block({"C:\\music\\a.mp3"}), 9, {"C:\\music\\a.mp3"}, "C:\\music\\"},
    {"several files", block({"C:\\music", "a.mp3", "b.ogg"}), 9, {"C:\\music\\a.mp3", "C:\\music\\b.ogg"}, "C:\\music\\"},
    {"several at a drive root", block({"C:\\", "a.mp3", "b.mp3"}), 4, {"C:\\a.mp3", "C:\\b.mp3"}, "C:\\"},
    {"a join past the path limit is skipped", block({kLongFolder, "a.mp3", "long-name.mp3"}), kLongFolder.size() + 1,
     {kLongFolder + "\\a.mp3"}, kLongFolder + "\\"},
    {"a last name without its NUL is left", std::string("C:\\m\0a.mp3\0b.m", 14), 5, {"C:\\m\\a.mp3"}, "C:\\m\\"},
    {"nothing chosen", std::string(2, '\0'), 0, {}, ""},
    {"no NUL at all", std::string("C:\\music\\a.mp3"), 9, {}, ""},
};

TEST(OpenSelection, PathsAsTheDialogReturnsThem) {
    for (const SelectionCase& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> got;
        char last[kPathBytes] = "";
        int n = forEachChosenFile(
            c.buffer.data(), c.buffer.size(), c.offset,
            [](void* context, const char* path) { static_cast<std::vector<std::string>*>(context)->push_back(path); },
            &got, last);
        EXPECT_EQ(got, c.paths);
        EXPECT_EQ(n, static_cast<int>(c.paths.size()));
        EXPECT_EQ(std::string(last), c.lastDirectory);
    }
}

}  // namespace
}  // namespace quorbel
