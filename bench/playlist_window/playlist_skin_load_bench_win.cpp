// The playlist skin's load at start-up, warm: from opening the built-in archive to a
// complete record with every bitmap in GDI, then its release. Median of many runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "playlist_window/playlist_skin_win.h"

using namespace quorbel;

int main() {
    constexpr int kRuns = 101;
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    std::vector<double> load, release;
    for (int r = 0; r < kRuns; ++r) {
        LARGE_INTEGER a, b, c;
        QueryPerformanceCounter(&a);
        PlaylistSkinRecord* skin = loadBuiltInPlaylistSkin();
        GdiFlush();
        QueryPerformanceCounter(&b);
        if (!skin || !skin->tiled[kTiledBackground].image) return 1;
        releaseBuiltInPlaylistSkin();
        QueryPerformanceCounter(&c);
        load.push_back(double(b.QuadPart - a.QuadPart) * 1e3 / double(f.QuadPart));
        release.push_back(double(c.QuadPart - b.QuadPart) * 1e3 / double(f.QuadPart));
    }
    std::sort(load.begin(), load.end());
    std::sort(release.begin(), release.end());
    std::printf("playlist skin load (archive, Skin.def, 26 bitmaps into GDI): median %.3f ms, worst %.3f ms\n",
                load[kRuns / 2], load.back());
    std::printf("its release: median %.3f ms\n", release[kRuns / 2]);
    return 0;
}
