// Loading player skins from their files or the built-in resources, switching between
// them, and the Skin submenu's commands. Windows build only (skin_loader_win.cpp).
#pragma once

namespace quorbel {

inline constexpr char kNoSkinText[] = "No Skin file selected!";
inline constexpr char kNoSkinCaption[] = "Error";
inline constexpr char kNotASkinText[] = "Not a valid Quorbel Skin file: %s";
inline constexpr char kBitmapsText[] = "Can't load bitmaps!\n%s";
inline constexpr char kSkinErrorCaption[] = "error";

// How a skin error reaches the user; the tests replace it. The standard one is a modal
// message box with the error icon, owned by the foreground window.
using SkinMessageFn = void (*)(const char* text, const char* caption);
void setSkinMessageFunction(SkinMessageFn show);  // nullptr restores the standard one

// Loads the skin file at path into playerSkin(); 1 on success. On 0 the skin is
// incomplete and the caller installs the built-in one.
int loadPlayerSkin(const char* path);

// Installs the built-in skin from the executable's bitmap resources.
void loadDefaultSkin();

// The skin half of the next-skin command: the built-in skin if the current skin asked
// for it, else skinPath. Returns 1 when a file skin was loaded. Afterwards the settings
// record's "UseDefault" and "PlaylistSkin" follow the selection state.
int switchPlayerSkin();

// Start-up's choice, before the player window exists, from skinPath (set by the settings
// and the command line) and the settings' "UseDefault" and "PlaylistSkin". Returns 0
// when not even the built-in face could be loaded, and the program must end.
int startPlayerSkin();

// A Skin submenu command: a remembered path or "Default". Returns 0 for other ids.
int chooseSkinMenuItem(int id);

// The options dialog's "Flush".
void flushSkinMenuItems();

// The number of skin bitmaps alive now (each distinct bitmap counts once).
int liveSkinBitmaps();

}  // namespace quorbel
