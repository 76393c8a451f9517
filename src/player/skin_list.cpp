// The Skin submenu's model and its settings round trip.
// The model, not the menu, is what the settings read and write: they load before the menu exists.
#include "player/skin_list.h"

#include <cstring>

namespace quorbel {

// Brings the setting into 0 to kMaxRememberedSkins, so menu ids derived from it stay within their
// block.
int rememberedSkinLimit(int rememberSkins) {
    return rememberSkins < 0 ? 0 : rememberSkins > kMaxRememberedSkins ? kMaxRememberedSkins : rememberSkins;
}

// The list must hold at least one item: its last entry stays last, and new skins go just before
// it, oldest first. A path already listed, compared case-sensitively, changes nothing and uses up
// no id.
void addSkinToMenu(SkinList& list, SkinSelection& selection, const char* path, int rememberSkins) {
    for (const SkinMenuItem& item : list.items)
        if (item.text == path) return;
    int limit = rememberedSkinLimit(rememberSkins);
    int id = selection.nextSkinMenuId;
    // ">=" rather than "==": a smaller RememberSkins set meanwhile must not let ids run on.
    if (id >= kFirstSkinMenuId + limit || id < kFirstSkinMenuId) id = kFirstSkinMenuId;
    selection.nextSkinMenuId = id + 1;
    std::size_t before = list.items.size();
    list.items.insert(list.items.end() - 1, SkinMenuItem{path, id, false});
    // before still counts the fixed last entry, so the oldest skin goes once the list was full.
    // With a limit of 3, the fourth skin finds 4 items and pushes out the first, whose id it has
    // just taken over by wrapping round.
    if (std::size_t(limit) < before) list.items.erase(list.items.begin());
}

// Checks every item with this text and unchecks the others; a text not in the list leaves nothing
// checked.
void checkSkinMenuItem(SkinList& list, const char* text) {
    for (SkinMenuItem& item : list.items) item.checked = item.text == text;
}

// Keeps the last entry, which addSkinToMenu needs as its insertion point.
void flushSkinMenu(SkinList& list) { list.items.erase(list.items.begin(), list.items.end() - 1); }

const SkinMenuItem* findSkinMenuItem(const SkinList& list, int id) {
    for (const SkinMenuItem& item : list.items)
        if (item.id == id) return &item;
    return nullptr;
}

// Call it with rising n, since each skin is appended behind the earlier ones. A path too long for
// skinPath is still listed but not selected.
void restoreSkinFile(SkinList& list, SkinSelection& selection, int n, const char* path, int lastSkin,
                     int rememberSkins) {
    if (!path || !*path) return;
    addSkinToMenu(list, selection, path, rememberSkins);
    if (n == lastSkin && std::strlen(path) < sizeof selection.skinPath)
        std::strcpy(selection.skinPath, path);
}

// n counts from 1 and excludes the fixed last entry: with 4 items, 1 to 3 are valid. The pointer
// belongs to the list and holds only until the list changes.
const char* savedSkinFile(const SkinList& list, int n) {
    return n >= 1 && std::size_t(n) < list.items.size() ? list.items[std::size_t(n) - 1].text.c_str() : nullptr;
}

// Returns the same 1-based number savedSkinFile takes. With no skin checked, the loaded number is
// passed through.
int savedLastSkin(const SkinList& list, int loadedLastSkin) {
    for (std::size_t i = 0; i + 1 < list.items.size(); ++i)
        if (list.items[i].checked) return int(i + 1);
    return loadedLastSkin;
}

namespace {

// The folder holding the file the path names, or the file's name when it has none.
std::string folderName(const std::string& path) {
    const size_t file = path.find_last_of("\\/");
    if (file == std::string::npos) return path;
    // "C:\Skins\Blue\a.ini" gives "Blue". "C:\a.ini" has nothing between colon and separator, so
    // the file name is used below. The test for 0 keeps file - 1 from wrapping round.
    const size_t folder = file == 0 ? std::string::npos : path.find_last_of("\\/:", file - 1);
    std::string name = path.substr(folder == std::string::npos ? 0 : folder + 1, file - (folder == std::string::npos ? 0 : folder + 1));
    if (name.empty() || name.back() == ':') return path.substr(file + 1);
    return name;
}

bool sameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// Shows the short folder name unless another skin shares it, in which case both show their full
// paths. The item must be an element of this list, not a copy, because it is told apart from the
// others by address.
std::string skinMenuCaption(const SkinList& list, const SkinMenuItem& item) {
    if (item.id == IDM_SKIN_DEFAULT) return item.text;
    const std::string name = folderName(item.text);
    for (const SkinMenuItem& other : list.items)
        if (&other != &item && other.id != IDM_SKIN_DEFAULT && sameNoCase(folderName(other.text), name)) return item.text;
    return name;
}

}  // namespace quorbel
