// Stand-in for the player's Skin submenu: the remembered paths in a list, each at most
// once, the checked one by number. User-interface thread only.
#include "app/skin_list.h"

#include <string>
#include <vector>

namespace quorbel {

namespace {

struct SkinList {
    std::vector<std::string> paths;
    std::string current;
    int checked = 0;  // 1-based, 0 = none
};

SkinList& skinList() {
    static SkinList list;
    return list;
}

}  // namespace

void addRememberedSkin(const char* path) {
    if (!path || !*path) return;
    for (const std::string& p : skinList().paths)
        if (p == path) return;  // exact text, as the submenu compares
    skinList().paths.emplace_back(path);
}

void setCurrentSkinPath(const char* path) { skinList().current = path ? path : ""; }

const char* currentSkinPath() { return skinList().current.c_str(); }

const char* rememberedSkin(int number) {
    const std::vector<std::string>& paths = skinList().paths;
    if (number < 1 || number > static_cast<int>(paths.size())) return nullptr;
    return paths[static_cast<size_t>(number - 1)].c_str();
}

int checkedSkinNumber() { return skinList().checked; }

void checkRememberedSkin(const char* path) {
    skinList().checked = 0;
    const std::vector<std::string>& paths = skinList().paths;
    for (size_t i = 0; path && i < paths.size(); ++i)
        if (paths[i] == path) skinList().checked = static_cast<int>(i) + 1;
}

void clearRememberedSkins() { skinList() = SkinList{}; }

}  // namespace quorbel
