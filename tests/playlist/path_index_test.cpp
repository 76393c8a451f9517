// The only-once rule's index of listed paths through many additions and removals: a path
// is refused exactly while some listed record has it, in any letter case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "playlist_fakes.h"

namespace quorbel {
namespace {

TEST(PathIndexTest, RefusesExactlyThePathsStillListedAfterRemovingAtRandom) {
    test::quietSettings();
    settings().Fileonce = 1;
    test::PlaylistRig rig;
    std::vector<std::string> paths;
    for (int i = 0; i < 3000; ++i) paths.push_back("/idx/" + std::to_string(i * 7919 % 3001) + ".mp3");
    for (const std::string& p : paths) addFile(rig.pl, p.c_str(), nullptr);
    ASSERT_EQ(trackCount(rig.pl), paths.size());
    // Remove about half, scattered, so that runs of the table are cut everywhere.
    std::srand(7);
    std::vector<bool> removed(paths.size());
    std::vector<TrackRecord*> doomed;
    size_t i = 0;
    for (TrackRecord* r = rig.pl->head; r; r = r->next, ++i)
        if (std::rand() % 2) {
            removed[i] = true;
            doomed.push_back(r);
        }
    removeTracks(rig.pl, doomed.data(), static_cast<uint32_t>(doomed.size() / 2));
    for (size_t k = doomed.size() / 2; k < doomed.size(); ++k) removeTrack(rig.pl, doomed[k]);
    // Everything again, in upper case: only what went comes back.
    const uint32_t before = trackCount(rig.pl);
    for (std::string p : paths) {
        for (char& c : p) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        addFile(rig.pl, p.c_str(), nullptr);
    }
    EXPECT_EQ(trackCount(rig.pl) - before, doomed.size());
    EXPECT_EQ(trackCount(rig.pl), paths.size());
    for (std::string p : paths) addFile(rig.pl, p.c_str(), nullptr);
    EXPECT_EQ(trackCount(rig.pl), paths.size()) << "every path is listed once";
}

}  // namespace
}  // namespace quorbel
