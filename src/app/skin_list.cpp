// The remembered skins as the settings file sees them, kept in the player's Skin submenu
// model (player/skin_list.h). User-interface thread only.
#include "app/skin_list.h"

#include <cstdio>

#include "player/skin_list.h"

namespace quorbel {

// Loading walks SkinFile1..RememberSkins before the record holding that number is in
// place, so the bound here is the list's own; the loader's loop already keeps to it.
void addRememberedSkin(const char* path) {
    if (path && *path) addSkinToMenu(skinList(), skinSelection(), path, kMaxRememberedSkins);
}

void setCurrentSkinPath(const char* path) {
    std::snprintf(skinSelection().skinPath, sizeof skinSelection().skinPath, "%s", path ? path : "");
}

const char* currentSkinPath() { return skinSelection().skinPath; }

const char* rememberedSkin(int number) { return savedSkinFile(skinList(), number); }

int checkedSkinNumber() { return savedLastSkin(skinList(), 0); }

void checkRememberedSkin(const char* path) { checkSkinMenuItem(skinList(), path ? path : ""); }

void clearRememberedSkins() {
    skinList() = SkinList{};
    skinSelection().skinPath[0] = '\0';
    skinSelection().nextSkinMenuId = kFirstSkinMenuId;
}

}  // namespace quorbel
