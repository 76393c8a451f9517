// playlist_metrics.exe: what the end-to-end tests place the mouse by, measured as the
// playlist window measures it: the list's row height (the extent of "Xy" in the built-in
// playlist skin's font), the list borders and the minimum size.
#include <windows.h>

#include <cstdio>

#include "base/win_handle.h"
#include "playlist_window/playlist_skin_win.h"

using namespace quorbel;

int main() {
    const PlaylistSkinRecord* skin = loadBuiltInPlaylistSkin();
    if (!skin) return 1;
    HDC screen = GetDC(nullptr);
    SIZE size{};
    {
        SelectGuard font(screen, skin->listFont ? skin->listFont.get() : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
        GetTextExtentPoint32A(screen, "Xy", 2, &size);
    }
    ReleaseDC(nullptr, screen);
    const std::int32_t* b = skin->listBorders;
    std::printf("rowheight=%ld\nborders=%d,%d,%d,%d\nminsize=%d,%d\n", size.cy, b[0], b[1], b[2], b[3], skin->minWidth,
                skin->minHeight);
    std::fflush(stdout);
    releaseBuiltInPlaylistSkin();
    return 0;
}
