// The Skin submenu's model: order, ids, the RememberSkins bound and the settings round trip.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "player/skin_list.h"

namespace quorbel {
namespace {

// Collects the stored texts in menu order with "Default" included, so one comparison checks order,
// content and count together.
std::vector<std::string> texts(const SkinList& list) {
    std::vector<std::string> out;
    for (const SkinMenuItem& item : list.items) out.push_back(item.text);
    return out;
}

// Runs parallel to texts(): index i here belongs to the same entry as index i there.
std::vector<int> ids(const SkinList& list) {
    std::vector<int> out;
    for (const SkinMenuItem& item : list.items) out.push_back(item.id);
    return out;
}

TEST(SkinList, SettingsRoundTripKeepsOrderAndTheCheckedEntry) {
    SkinList list;
    SkinSelection selection;
    const char* stored[] = {"C:\\s\\one.ini", "C:\\s\\two.ini", "C:\\s\\three.ini", "C:\\s\\four.ini"};
    const int lastSkin = 3;
    // Keys count from 1 and the array from 0, hence n - 1. The call where n equals lastSkin also
    // sets selection.skinPath, so n = 3 picks stored[2].
    for (int n = 1; n <= 4; ++n) restoreSkinFile(list, selection, n, stored[n - 1], lastSkin, 4);
    EXPECT_EQ(texts(list), (std::vector<std::string>{stored[0], stored[1], stored[2], stored[3], "Default"}));
    EXPECT_EQ(ids(list), (std::vector<int>{5001, 5002, 5003, 5004, IDM_SKIN_DEFAULT}));
    EXPECT_STREQ(selection.skinPath, stored[2]);
    checkSkinMenuItem(list, selection.skinPath);  // what start-up does once the skin has loaded
    for (int n = 1; n <= 4; ++n) EXPECT_STREQ(savedSkinFile(list, n), stored[n - 1]);
    // Number 5 would land on "Default", which is never saved as a file. Numbers outside the
    // remembered paths give nullptr, zero included.
    EXPECT_EQ(savedSkinFile(list, 5), nullptr);
    EXPECT_EQ(savedSkinFile(list, 0), nullptr);
    // The second argument is what comes back when no numbered entry is checked. Passing 0 shows
    // that the 3 is derived from the check mark.
    EXPECT_EQ(savedLastSkin(list, 0), lastSkin);
}

TEST(SkinList, EmptyKeysAreSkippedAndNothingCheckedKeepsTheLoadedNumber) {
    SkinList list;
    SkinSelection selection;
    restoreSkinFile(list, selection, 1, "", 2, 4);
    // lastSkin is matched against the key number, not the menu position: with key 1 empty, this
    // path is first in the menu but still matches 2.
    restoreSkinFile(list, selection, 2, "C:\\a.ini", 2, 4);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"C:\\a.ini", "Default"}));
    EXPECT_STREQ(selection.skinPath, "C:\\a.ini");
    EXPECT_EQ(savedLastSkin(list, 7), 7);
    checkSkinMenuItem(list, "Default");
    EXPECT_EQ(savedLastSkin(list, 7), 7);  // "Default" has no number
}

TEST(SkinList, TheSamePathIsAddedOnce) {
    SkinList list;
    SkinSelection selection;
    addSkinToMenu(list, selection, "C:\\a.ini", 4);
    addSkinToMenu(list, selection, "C:\\a.ini", 4);
    addSkinToMenu(list, selection, "C:\\A.ini", 4);  // a different text: compared exactly
    EXPECT_EQ(texts(list), (std::vector<std::string>{"C:\\a.ini", "C:\\A.ini", "Default"}));
    // Two additions moved the next id from 5001 to 5003. The repeated path used none, so a
    // duplicate leaves both the list and the id counter alone.
    EXPECT_EQ(selection.nextSkinMenuId, 5003);
}

TEST(SkinList, AThirdPathWithRememberTwoDropsTheOldestAndReusesItsId) {
    SkinList list;
    SkinSelection selection;
    // With room for two, a gets 5001 and b gets 5002. Adding c removes a from the front and takes
    // over 5001, so ids stop following menu order once entries are dropped.
    for (const char* path : {"C:\\a.ini", "C:\\b.ini", "C:\\c.ini"}) addSkinToMenu(list, selection, path, 2);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"C:\\b.ini", "C:\\c.ini", "Default"}));
    EXPECT_EQ(ids(list), (std::vector<int>{5002, 5001, IDM_SKIN_DEFAULT}));
    // Written in menu order, oldest first: b then c, even though c holds the lower id.
    EXPECT_STREQ(savedSkinFile(list, 1), "C:\\b.ini");
    EXPECT_STREQ(savedSkinFile(list, 2), "C:\\c.ini");
}

TEST(SkinList, FlushLeavesOnlyDefault) {
    SkinList list;
    SkinSelection selection;
    for (const char* path : {"C:\\a.ini", "C:\\b.ini"}) addSkinToMenu(list, selection, path, 4);
    flushSkinMenu(list);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"Default"}));
    // "Default" survives the flush but has no number, so there is nothing left to save.
    EXPECT_EQ(savedSkinFile(list, 1), nullptr);
}

TEST(SkinList, RememberSkinsIsHeldWithinZeroToFifty) {
    EXPECT_EQ(rememberedSkinLimit(INT_MAX), kMaxRememberedSkins);
    EXPECT_EQ(rememberedSkinLimit(-5), 0);
    EXPECT_EQ(rememberedSkinLimit(4), 4);
    SkinList list;
    SkinSelection selection;
    // A settings loader walks n = 1 ... rememberedSkinLimit: 50 keys, not two billion.
    int limit = rememberedSkinLimit(INT_MAX);
    // Goes ten past the limit while passing INT_MAX as the bound, so addSkinToMenu has to apply
    // the cap itself. Paths 1 to 10 fall out and s11 becomes the oldest.
    for (int n = 1; n <= limit + 10; ++n)
        addSkinToMenu(list, selection, ("C:\\s" + std::to_string(n) + ".ini").c_str(), INT_MAX);
    // Fifty paths plus "Default" make 51 entries.
    EXPECT_EQ(list.items.size(), std::size_t(kMaxRememberedSkins + 1));
    EXPECT_EQ(texts(list).front(), "C:\\s11.ini");
    int written = 0;
    // The comparison adds 1 for each number that has a path, so the sum counts the keys a save
    // would write.
    for (int n = 1; n <= limit; ++n) written += savedSkinFile(list, n) != nullptr;
    EXPECT_EQ(written, kMaxRememberedSkins);
    for (const SkinMenuItem& item : list.items)
        if (item.id != IDM_SKIN_DEFAULT) {
            // Sixty additions still fit in fifty ids because each dropped entry hands its id to
            // the new one.
            EXPECT_TRUE(item.id >= 5001 && item.id <= 5050) << item.id;
        }
    // With no room at all the path is not kept.
    SkinList none;
    addSkinToMenu(none, selection, "C:\\x.ini", 0);
    EXPECT_EQ(texts(none), (std::vector<std::string>{"Default"}));
}

// The submenu shows folder names; a name two skins share shows their full paths instead.
TEST(SkinList, MenuCaptionsAreFolderNames) {
    SkinList list;
    SkinSelection selection;
    // The cases in order: a normal folder, a file in a drive root with no folder to name, two
    // folders that differ only in case and so count as the same name, and a bare file name. The
    // limit of 10 keeps all five.
    for (const char* path : {"Z:\\skins\\Blue\\skin.ini", "C:\\skin.ini", "D:\\a\\Mono\\skin.ini",
                             "D:\\b\\mono\\skin.ini", "plain.ini"})
        addSkinToMenu(list, selection, path, 10);
    std::vector<std::string> captions;
    for (const SkinMenuItem& item : list.items) captions.push_back(skinMenuCaption(list, item));
    const std::vector<std::string> want = {"Blue", "skin.ini", "D:\\a\\Mono\\skin.ini", "D:\\b\\mono\\skin.ini",
                                           "plain.ini", "Default"};
    EXPECT_EQ(captions, want);
    EXPECT_EQ(list.items[0].text, "Z:\\skins\\Blue\\skin.ini");  // the path stays in the model
}

}  // namespace
}  // namespace quorbel
