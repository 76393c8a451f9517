// The remembered player skins as the settings file sees them: the paths of the player's
// Skin submenu. These forward to the submenu's model (player/skin_list.h), so loading and
// saving the settings read and write the very list the menu shows.
#pragma once

namespace quorbel {

// Load: adds a remembered path to the Skin submenu (the player's addSkinToMenu).
void addRememberedSkin(const char* path);
// Load: the remembered path numbered LastSkin becomes the skin to load next (skinPath).
void setCurrentSkinPath(const char* path);
// The skin to load next; empty when none was chosen.
const char* currentSkinPath();
// Save: the path of entry `number` (1-based, submenu order), or nullptr when there is none.
const char* rememberedSkin(int number);
// Save: the number (1-based) of the checked entry, or 0 when none is checked.
int checkedSkinNumber();
// Radio-checks the entry whose text equals `path` exactly (the player's checkSkinMenuItem).
void checkRememberedSkin(const char* path);
// Forgets every path and the current one, without touching a menu: for tests that load
// settings twice in one process. The options dialog's "Flush" is flushSkinMenuItems().
void clearRememberedSkins();

}  // namespace quorbel
