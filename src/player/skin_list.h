// The Skin submenu's model: remembered skin paths, newest last, then "Default". Start-up
// fills it from the settings before any menu exists; the player mirrors it into its menu.
#pragma once

#include <string>
#include <vector>

#include "player/skin.h"

namespace quorbel {

inline constexpr int IDM_SKIN_DEFAULT = 5000;
inline constexpr int kFirstSkinMenuId = 5001;
inline constexpr int kMaxRememberedSkins = 50;  // also the options dialog's upper bound
inline constexpr char kDefaultSkinItem[] = "Default";

struct SkinMenuItem {
    std::string text;
    int id = 0;
    bool checked = false;
};

struct SkinList {
    std::vector<SkinMenuItem> items{{kDefaultSkinItem, IDM_SKIN_DEFAULT, false}};  // "Default" always last
};

// "RememberSkins" as the list uses it: the file may hold any number.
int rememberedSkinLimit(int rememberSkins);

// Adds path before "Default" unless an item has exactly that text; the oldest path goes
// once more than rememberSkins are held. Ids cycle through 5001 ... 5000 + rememberSkins.
void addSkinToMenu(SkinList& list, SkinSelection& selection, const char* path, int rememberSkins);

// Radio-checks the item whose text is exactly text (and unchecks all others).
void checkSkinMenuItem(SkinList& list, const char* text);

// The options dialog's "Flush": every item but "Default" goes.
void flushSkinMenu(SkinList& list);

// What the Skin submenu shows for an item: a skin's folder name ("Z:\\skins\\Blue\\skin.ini"
// shows "Blue"), the file name for a skin at a root, the full path when another item has
// the same folder name; "Default" as it is. The path itself stays in the item's text.
std::string skinMenuCaption(const SkinList& list, const SkinMenuItem& item);

// The item with this command id, or nullptr.
const SkinMenuItem* findSkinMenuItem(const SkinList& list, int id);

// The settings round trip (app/skin_list.h forwards the settings file's calls here). Keys
// "SkinFile%d" are numbered 1 ... RememberSkins in menu order, oldest first: ids are not
// used for the order, since they wrap. "LastSkin" is the number of the checked entry.
//   load: for n = 1 ... RememberSkins, restoreSkinFile(n, value of "SkinFile<n>", LastSkin)
//   save: for n = 1 ... RememberSkins, savedSkinFile(n) is the value, or nullptr to delete
//         the key; "LastSkin" = savedLastSkin(loaded LastSkin)
void restoreSkinFile(SkinList& list, SkinSelection& selection, int n, const char* path, int lastSkin,
                     int rememberSkins);
const char* savedSkinFile(const SkinList& list, int n);
int savedLastSkin(const SkinList& list, int loadedLastSkin);

// The process's list and selection state (user-interface thread).
SkinList& skinList();
SkinSelection& skinSelection();

}  // namespace quorbel
