// The rooms under src/ and the one direction their includes may run: a file may include
// its own room and the rooms below it, never one above. A cycle is an upward include too.
// Native only: it reads the source tree, which the test build names at compile time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

// Lowest first. Rooms on one line of the design share nothing sideways: each is above the
// ones listed before it.
const char* const kRooms[] = {
    "base", "resources", "engine", "input", "output", "decoders", "tags", "playlist", "player", "playlist_window", "app",
};

int roomRank(const std::string& room) {
    for (int i = 0; i < int(std::size(kRooms)); ++i)
        if (room == kRooms[i]) return i;
    return -1;
}

struct Include {
    std::string file;  // relative to src/, e.g. "tags/id3v2.cpp"
    int line;
    std::string target;  // as written, e.g. "playlist/playlist.h"
};

// One message per include that runs upward or names a room the order does not know.
std::vector<std::string> layeringFaults(const std::vector<Include>& includes) {
    std::vector<std::string> faults;
    for (const Include& inc : includes) {
        std::string from = inc.file.substr(0, inc.file.find('/'));
        std::string::size_type slash = inc.target.find('/');
        if (slash == std::string::npos) continue;  // a file beside it in the same folder
        std::string to = inc.target.substr(0, slash);
        int fromRank = roomRank(from), toRank = roomRank(to);
        std::string where = inc.file + ":" + std::to_string(inc.line) + ": ";
        if (fromRank < 0)
            faults.push_back(where + "room \"" + from + "\" is not in the order of rooms");
        else if (toRank < 0)
            faults.push_back(where + "includes \"" + inc.target + "\" from a room not in the order");
        else if (toRank > fromRank)
            faults.push_back(where + "includes \"" + inc.target + "\", from room " + to + " above " + from);
    }
    return faults;
}

std::vector<Include> scanIncludes(const std::filesystem::path& src) {
    static const std::regex includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Include> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp" && ext != ".rc" && ext != ".in") continue;
        std::ifstream in(entry.path());
        std::string text, rel = std::filesystem::relative(entry.path(), src).generic_string();
        std::smatch m;
        for (int line = 1; std::getline(in, text); ++line)
            if (std::regex_search(text, m, includeLine)) out.push_back({rel, line, m[1]});
    }
    return out;
}

TEST(Layering, RulesAsATable) {
    struct Row {
        Include include;
        bool fault;
    };
    const Row rows[] = {
        {{"tags/id3v2.cpp", 3, "tags/id3v2.h"}, false},
        {{"tags/id3v2.cpp", 4, "base/text.h"}, false},
        {{"app/main.cpp", 5, "playlist_window/verbs.h"}, false},
        {{"resources/quorbel.rc", 3, "resource_ids.h"}, false},
        {{"tags/tag_dispatch.cpp", 8, "playlist/playlist.h"}, true},
        {{"base/settings.h", 2, "app/settings_file.h"}, true},
        {{"player/skin.h", 9, "playlist_window/verbs.h"}, true},
        {{"engine/engine.h", 1, "nowhere/thing.h"}, true},
        {{"gadgets/thing.cpp", 1, "base/text.h"}, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(!layeringFaults({row.include}).empty(), row.fault) << row.include.file << " -> " << row.include.target;
}

TEST(Layering, SourceTreeIncludesOnlyDownward) {
    const std::filesystem::path src = QUORBEL_SOURCE_DIR;
    ASSERT_TRUE(std::filesystem::is_directory(src)) << src;
    std::vector<Include> includes = scanIncludes(src);
    ASSERT_GT(includes.size(), 100u);  // the scan found the tree
    std::vector<std::string> faults = layeringFaults(includes);
    for (const std::string& f : faults) ADD_FAILURE() << f;
    // Every folder under src/ is a room of the order, even one with no includes yet.
    for (const auto& entry : std::filesystem::directory_iterator(src))
        if (entry.is_directory())
            EXPECT_GE(roomRank(entry.path().filename().string()), 0) << entry.path().filename() << " is not a room";
}

}  // namespace
