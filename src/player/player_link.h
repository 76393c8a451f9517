// What skin loading touches in the player window, reached through a small table so the
// skin works before (and without) the window: the scaled position and the title strip.
#pragma once

namespace quorbel {

struct PlayerWindowLink {
    int (*scaledPosition)();           // the position slider's value in pixels
    void (*setScaledPosition)(int);
    void (*resetTitleScroll)();        // title scroll offset and width back to 0
    void (*rebuildTitleStrip)();       // redraws the scrolling title for the new font
    // The skin is about to release its bitmaps: the window lets go of every one it holds
    // selected as a copy source (a selected bitmap cannot be deleted).
    void (*releaseSkinBitmaps)();
};

// The table in use; until the player window installs its own, the position is kept here
// and the title calls do nothing.
const PlayerWindowLink& playerWindowLink();
void setPlayerWindowLink(const PlayerWindowLink& link);

}  // namespace quorbel
