// The real Skin submenu, kept as a mirror of the SkinList model.
#pragma once

#include <windows.h>

#include "player/skin_list.h"

namespace quorbel {

// Rebuilds menu from the model: radio-check string items, "Default" last.
void mirrorSkinMenu(HMENU menu, const SkinList& list);

// The submenu the player's context menu holds; kept mirrored after every change.
void attachSkinMenu(HMENU menu);

}  // namespace quorbel
