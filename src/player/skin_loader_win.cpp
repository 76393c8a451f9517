// Player skins from files and resources, skin switching, start-up's choice and the Skin
// submenu. Bitmaps are looked for beside the file being loaded, whatever "NextSkin" says.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/text_codepage.h"
#include "player/player_link.h"
#include "player/skin_bitmap_win.h"
#include "player/skin_list.h"
#include "player/skin_loader.h"
#include "player/skin_menu_win.h"

namespace quorbel {
namespace {

void standardMessage(const char* text, const char* caption) {
    MessageBoxA(GetForegroundWindow(), text, caption, MB_OK | MB_ICONERROR);
}

SkinMessageFn gShowMessage = standardMessage;
HMENU gSkinMenu = nullptr;

// A folder of that name counts as missing, since the attribute test rejects directories.
bool fileExists(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool isRemoteRoot(const char* root) { return GetDriveTypeA(root) == DRIVE_REMOTE; }

// The folder is worked out on first use and kept in static storage, so the pointer placed in the
// path hooks stays valid after this returns. While the buffer is still empty, the next call tries
// again.
const char* programDirectory() {
    static char directory[kPathBytes] = "";
    if (!directory[0]) {
        char exe[kPathBytes];
        DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
        // A return equal to the buffer size means the name was cut, so it is not used and the
        // folder stays empty.
        if (n > 0 && n < sizeof exe) directoryPart(exe, directory, sizeof directory);
    }
    return directory;
}

SkinPathHooks pathHooks() {
    return SkinPathHooks{.fileExists = fileExists, .isRemoteRoot = isRemoteRoot, .programDirectory = programDirectory()};
}

// A path without a folder would send the profile functions to the Windows folder.
void makeAbsolute(char (&path)[kPathBytes]) {
    // The result goes to a second buffer of the same size, so the copy back fits. If the call
    // fails or the full path is too long, path keeps its old text.
    char full[kPathBytes];
    DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    if (n > 0 && n < sizeof full) std::strcpy(path, full);
}

// Replaces the first "%s" by plain text search instead of printf, so the argument may have any
// length and may contain percent signs. The format must contain "%s": without it, replace would be
// given npos and throw.
std::string formatted(const char* format, const std::string& argument) {
    std::string text = format;
    std::size_t at = text.find("%s");
    return text.replace(at, 2, argument);
}

int positionSliderLength(const PlayerSkin& skin) {
    const SkinElement& slider = skin.elements[kPositionSlider];
    return slider.param == 1 ? slider.height : slider.width;
}

// Step 1 of every load: what the new skin's position must be rescaled from.
struct PositionBefore {
    int length;
    int value;
};

// Must run before clearSkinDefinition, because the slider length is read from what playerSkin()
// holds at that moment. The link's releaseSkinBitmaps also has to come while the old bitmaps still
// exist, before the load resets them.
PositionBefore beginLoad() {
    PositionBefore before{positionSliderLength(playerSkin()), playerWindowLink().scaledPosition()};
    playerWindowLink().resetTitleScroll();
    playerWindowLink().releaseSkinBitmaps();
    return before;
}

// The same place on the new slider, in single precision as the engine's range is.
void rescalePosition(const PositionBefore& before) {
    // With an old length of 200, a value of 50 and a new length of 100, the ratio is 0.25 and the
    // new value 25. An old length of 0 has no ratio, so the position becomes 0.
    int value = 0;
    if (before.length != 0) {
        float ratio = float(before.value) / float(before.length);
        float scaled = float(positionSliderLength(playerSkin())) * ratio;
        // Converting a float outside int's range is undefined, so such values are clamped first.
        // 2147483520 is the largest single-precision number below 2^31.
        value = scaled >= 2147483520.0f ? 2147483647 : scaled <= -2147483520.0f ? -2147483647 - 1 : int(scaled);
    }
    playerWindowLink().setScaledPosition(value);
}

// Until attachSkinMenu supplies a menu this does nothing, so skins loaded earlier change just the
// model.
void refreshMenu() {
    if (gSkinMenu) mirrorSkinMenu(gSkinMenu, skinList());
}

// Returns 0 so that a load can report, record and leave in one statement. The flag it sets reaches
// the settings when the caller later runs keepInSettings.
int failLoad(const std::string& text, const char* caption) {
    gShowMessage(text.c_str(), caption);
    skinSelection().useDefaultSkin = 1;
    return 0;
}

}  // namespace

void setSkinMessageFunction(SkinMessageFn show) { gShowMessage = show ? show : standardMessage; }

// The new slider's size is known only once the section has been applied, so the position is
// rescaled at the very end, and a failed load leaves it unscaled for the caller's loadDefaultSkin.
int loadPlayerSkin(const char* givenPath) {
    PositionBefore before = beginLoad();
    if (!givenPath || !givenPath[0]) return failLoad(kNoSkinText, kNoSkinCaption);
    // A copy: the path may be skinPath itself, which a "NextSkin" line rewrites.
    char path[kPathBytes];
    std::snprintf(path, sizeof path, "%s", givenPath);
    makeAbsolute(path);
    PlayerSkin& skin = playerSkin();
    clearSkinDefinition(skin);

    static char section[kSkinSectionBytes];
    // A missing file and an empty or absent section both give length 0 and are reported alike,
    // with the path as the caller gave it.
    DWORD length = GetPrivateProfileSectionA(kSkinSection, section, sizeof section, path);
    if (length == 0) return failLoad(formatted(kNotASkinText, givenPath), kSkinErrorCaption);
    // The section arrives as null-terminated lines closed by one more null, which the returned
    // length leaves out; adding 1 hands that closing null over too.
    applySkinSection(skin, skinSelection(), section, std::size_t(length) + 1, pathHooks());

    char directory[kPathBytes];
    directoryPart(path, directory, sizeof directory);
    // Names are collected instead of stopping at the first failure, so one message lists each
    // bitmap that could not be loaded.
    std::string failed;
    for (int role = 0; role < kSkinBitmapRoleCount; ++role) {
        SkinBitmap& bitmap = skinBitmap(skin, role);
        // Emptied first, so that a name refused below leaves no bitmap from the previous skin
        // behind and is caught by the same test as a failed load.
        bitmap.reset();
        std::string file = std::string(directory) + skin.bitmapNames[role];
        if (isSkinLocalName(skin.bitmapNames[role]) && pathChars(file.data(), file.size()) < std::size_t(kPathChars))
            bitmap = loadSkinBitmapFile(file.c_str());
        if (!bitmap) failed += file + "\n";
    }
    if (!failed.empty()) return failLoad(formatted(kBitmapsText, failed), kSkinErrorCaption);

    rescalePosition(before);
    playerWindowLink().rebuildTitleStrip();
    return 1;
}

void loadDefaultSkin() {
    PositionBefore before = beginLoad();
    PlayerSkin& skin = playerSkin();
    clearSkinDefinition(skin);
    for (int i = 0; i < kSkinElementCount; ++i) {
        const SkinElementDefault& d = kSkinElements[i];
        skin.elements[i] = SkinElement{d.x, d.y, d.width, d.height, d.param, d.x2, d.y2, d.width2, d.height2, ""};
    }
    skin.transparentColour = kDefaultTransparentColour;
    // Roles that share a resource share one bitmap; it is freed once, with its last role.
    for (int role = 0; role < kSkinBitmapRoleCount; ++role) skinBitmap(skin, role).reset();
    // This relies on the roles having been emptied above: a bitmap left from the old skin would
    // pass the !bitmap test and stay in use.
    for (int role = 0; role < kSkinBitmapRoleCount; ++role) {
        SkinBitmap& bitmap = skinBitmap(skin, role);
        const int id = kSkinBitmapRoles[role].resourceId;
        // If roles 0 and 3 name the same resource, role 3 takes role 0's bitmap. If role 0's load
        // failed, there is nothing to share and role 3 tries the resource itself.
        for (int earlier = 0; earlier < role && !bitmap; ++earlier)
            if (kSkinBitmapRoles[earlier].resourceId == id) bitmap = skinBitmap(skin, earlier);
        if (!bitmap) bitmap = loadSkinBitmapResource(id);
    }
    rescalePosition(before);
    // The request for the built-in skin is used up here; otherwise the next switchPlayerSkin would
    // come back to it instead of trying skinPath.
    skinSelection().nextSkinIsDefault = 0;
    playerWindowLink().rebuildTitleStrip();
    checkSkinMenuItem(skinList(), kDefaultSkinItem);
    refreshMenu();
}

namespace {

// The settings record carries the choice to "quorbel.ini" at shutdown.
void keepInSettings() {
    // Runs after the load, so that a useDefaultSkin changed by failLoad is the value stored.
    const SkinSelection& selection = skinSelection();
    settings().UseDefault = selection.useDefaultSkin;
    std::snprintf(settings().PlaylistSkin, sizeof settings().PlaylistSkin, "%s", selection.playlistSkinPath);
}

int loadFileSkinAndRemember() {
    SkinSelection& selection = skinSelection();
    // The path is made absolute before it is loaded and remembered, so the menu entry and the
    // later exact-text check use the same string.
    makeAbsolute(selection.skinPath);
    // Loading may rewrite skinPath, so the copy is what names the skin just loaded in the list. A
    // skin that fails to load is not added.
    char copy[kPathBytes];
    std::strcpy(copy, selection.skinPath);
    if (!loadPlayerSkin(copy)) return 0;
    addSkinToMenu(skinList(), selection, copy, settings().RememberSkins);
    checkSkinMenuItem(skinList(), copy);
    refreshMenu();
    return 1;
}

}  // namespace

int switchPlayerSkin() {
    SkinSelection& selection = skinSelection();
    if (selection.nextSkinIsDefault) {
        selection.useDefaultSkin = 1;
        loadDefaultSkin();
        keepInSettings();
        return 0;
    }
    selection.useDefaultSkin = 0;
    int loaded = loadFileSkinAndRemember();
    if (!loaded) loadDefaultSkin();
    keepInSettings();
    return loaded;
}

int startPlayerSkin() {
    SkinSelection& selection = skinSelection();
    selection.useDefaultSkin = settings().UseDefault;
    std::snprintf(selection.playlistSkinPath, sizeof selection.playlistSkinPath, "%s", settings().PlaylistSkin);
    // A file skin is tried only with a path set and useDefaultSkin at 0; a failure falls through
    // to the built-in skin, as an empty path does.
    if (!(selection.skinPath[0] && !selection.useDefaultSkin && loadFileSkinAndRemember())) loadDefaultSkin();
    keepInSettings();
    return playerSkin().upBitmap ? 1 : 0;
}

int chooseSkinMenuItem(int id) {
    SkinSelection& selection = skinSelection();
    if (id == IDM_SKIN_DEFAULT) {
        // nextSkinIsDefault is the flag that steers switchPlayerSkin to the built-in skin;
        // loadDefaultSkin then clears it.
        selection.useDefaultSkin = selection.nextSkinIsDefault = 1;
        switchPlayerSkin();
        return 1;
    }
    const SkinMenuItem* item = findSkinMenuItem(skinList(), id);
    // The size test keeps the strcpy below within skinPath, terminator included.
    if (!item || item->text.size() >= sizeof selection.skinPath) return 0;
    // The text is copied out before switching, because the switch may change the list and leave
    // item dangling.
    std::strcpy(selection.skinPath, item->text.c_str());
    // The check is set ahead of the load; if the load fails, loadDefaultSkin moves it to
    // "Default". Either way the switch refreshes the real menu.
    checkSkinMenuItem(skinList(), selection.skinPath);
    selection.useDefaultSkin = selection.nextSkinIsDefault = 0;
    switchPlayerSkin();
    return 1;
}

void flushSkinMenuItems() {
    flushSkinMenu(skinList());
    refreshMenu();
}

void mirrorSkinMenu(HMENU menu, const SkinList& list) {
    while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
    for (const SkinMenuItem& item : list.items) {
        // The folder name is shown; the item's data points at the model's full path, which
        // lives until the next rebuild of this menu.
        std::string caption = skinMenuCaption(list, item);
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_DATA;
        info.fType = MFT_STRING | MFT_RADIOCHECK;
        info.fState = item.checked ? MFS_CHECKED : MFS_UNCHECKED;
        info.wID = UINT(item.id);
        // This pointer goes stale when the list's strings change, so each change to the list must
        // be followed by a new mirror.
        info.dwItemData = reinterpret_cast<ULONG_PTR>(item.text.c_str());
        info.dwTypeData = caption.data();
        // Inserting by position at the current count appends, which keeps the model's order.
        InsertMenuItemA(menu, UINT(GetMenuItemCount(menu)), TRUE, &info);
    }
}

// Mirrors at once, so that entries remembered before the menu existed appear in it.
void attachSkinMenu(HMENU menu) {
    gSkinMenu = menu;
    refreshMenu();
}

}  // namespace quorbel
