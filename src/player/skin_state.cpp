// The process's skin, its selection state and Skin submenu model, and the player-window
// link. All of it belongs to the user-interface thread.
#include "player/player_link.h"
#include "player/skin.h"
#include "player/skin_list.h"

namespace quorbel {
namespace {

int gScaledPosition = 0;
int keptPosition() { return gScaledPosition; }
void keepPosition(int value) { gScaledPosition = value; }
void nothing() {}

constexpr PlayerWindowLink kStandaloneLink{
    .scaledPosition = keptPosition,
    .setScaledPosition = keepPosition,
    .resetTitleScroll = nothing,
    .rebuildTitleStrip = nothing,
    .releaseSkinBitmaps = nothing,
};

PlayerWindowLink gLink = kStandaloneLink;

}  // namespace

const PlayerWindowLink& playerWindowLink() { return gLink; }
void setPlayerWindowLink(const PlayerWindowLink& link) { gLink = link; }

PlayerSkin& playerSkin() {
    static PlayerSkin skin;
    return skin;
}

SkinSelection& skinSelection() {
    static SkinSelection selection;
    return selection;
}

SkinList& skinList() {
    static SkinList list;
    return list;
}

}  // namespace quorbel
