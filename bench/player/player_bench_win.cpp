// The player window's costs with the built-in skin, each beside its floor measured in the
// same run: a full repaint beside one copy of the whole window, a title-scroll tick beside
// one copy of the title area, and the window shape from the face; at 1x and again at 2x
// (the skin drawn from its scaled copies), with a skin load at each. Medians over many runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "player/player_window_win.h"
#include "player/skin.h"
#include "player/skin_bitmap_win.h"
#include "player/skin_loader.h"
#include "player/skin_scale.h"
#include "player/window_shape_win.h"

using namespace quorbel;

namespace {

constexpr int kRuns = 301;   // medians over these
constexpr int kBatch = 20;   // operations timed together, so the clock's cost stays out

double now() {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return double(t.QuadPart) / double(f.QuadPart);
}

// Median microseconds per call.
double median(const std::function<void()>& op, int batch = kBatch) {
    std::vector<double> runs;
    for (int r = 0; r < kRuns; ++r) {
        const double start = now();
        for (int i = 0; i < batch; ++i) op();
        GdiFlush();
        runs.push_back((now() - start) * 1e6 / batch);
    }
    std::nth_element(runs.begin(), runs.begin() + kRuns / 2, runs.end());
    return runs[kRuns / 2];
}

void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

}  // namespace

constexpr char kLatinTitle[] = "A title that is long enough to scroll";
constexpr char kJapaneseTitle[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\xAD\x8C\xE3\x81\xA8\xE3\x80\x81"
                                  "\xE9\x95\xB7\xE3\x81\x84\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\x88\xE3\x83\xAB";

int main() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    settings().Scrolltitle = 0;  // the ticks are driven here
    loadDefaultSkin();
    registerPlayerClass(instance);
    HWND window = createPlayerWindow(instance, 50, 50);
    preparePlayerDrawing(window);
    applyPlayerShape(window);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    pump();

    PlayerWindow& pw = playerWindow();
    // A title long enough to scroll, as a track would give it.
    Playlist* playlist = createPlaylist();
    TrackRecord* record = createTrack("Z:\\a.wav");
    record->title = copyText(kLatinTitle);
    playlist->active = record;
    pw.playlist = playlist;

    for (int scale : {1, 2}) {
        settings().SkinScale = scale;
        rescalePlayer(window, pw.dpi, 50, 50);
        pump();
        const int n = pw.scale;
        const PlayerSkin& skin = playerSkin();
        const SkinElement& title = skin.elements[kSongtitleText];
        RECT client;
        GetClientRect(window, &client);
        HBITMAP face = skin.upBitmap.get();
        // The floors copy from a twin of the face at the factor in use: the face itself
        // (or its scaled copy) stays selected where the drawing keeps it.
        DecodedImage pixels, scaled;
        readSkinBitmap(face, pixels);
        scaleImage(pixels, n, scaled);
        SkinBitmap twin = makeSkinBitmap(scaled);
        HGDIOBJ old = SelectObject(pw.memoryDc.get(), twin.get());
        const double wholeCopy = median([&] {
            BitBlt(pw.dc, 0, 0, client.right, client.bottom, pw.memoryDc.get(), 0, 0, SRCCOPY);
        });
        const int titleWidth = (title.param + 1) * title.width * n, titleHeight = title.height * n;
        const double titleCopy = median([&] {
            BitBlt(pw.dc, title.x * n, title.y * n, titleWidth, titleHeight, pw.memoryDc.get(), title.x * n,
                   title.y * n, SRCCOPY);
        });
        SelectObject(pw.memoryDc.get(), old);

        const double repaint = median([&] { paintPlayer(client); });
        buildTitleStrip();
        drawTitle();  // the strip's scaled copy is made once, at its first draw
        const double tick = median([] { tickTitle(); }, 100);
        const double rebuild = median([] { buildTitleStrip(); }, 1);
        // The same in Japanese: the strip is drawn in a system font once, a tick copies it the same way.
        replaceTextField(record, kTextTitle, kJapaneseTitle);
        buildTitleStrip();
        drawTitle();
        const double tickJapanese = median([] { tickTitle(); }, 100);
        const double rebuildJapanese = median([] { buildTitleStrip(); }, 1);
        replaceTextField(record, kTextTitle, kLatinTitle);
        buildTitleStrip();
        const double region = median(
            [&] {
                UniqueRegion shape = regionFromColourKey(n > 1 ? scaledFace() : face, skin.transparentColour);
            },
            1);
        // A load with what follows it in the window: the scaled copies and the title strip.
        const double load = median(
            [&] {
                loadDefaultSkin();
                choosePlayerScale();
            },
            1);

        std::printf("at %dx (%ld x %ld):\n", n, client.right, client.bottom);
        std::printf("  full repaint (paintPlayer, whole client area): %.1f us\n", repaint);
        std::printf("    floor, one BitBlt of the whole window: %.1f us (repaint = %.1f x floor)\n", wholeCopy,
                    repaint / wholeCopy);
        std::printf("  title-scroll tick (drawTitle + advance): %.2f us\n", tick);
        std::printf("    floor, one BitBlt of the title rectangle (%d x %d): %.2f us (tick = %.2f x floor)\n",
                    titleWidth, titleHeight, titleCopy, tick / titleCopy);
        std::printf("  the same tick with a Japanese title (system font): %.2f us (tick = %.2f x floor)\n", tickJapanese,
                    tickJapanese / titleCopy);
        std::printf("  title strip rebuild (a track change): %.1f us; Japanese, in the system font: %.1f us\n", rebuild,
                    rebuildJapanese);
        std::printf("  regionFromColourKey on the face: %.0f us\n", region);
        std::printf("  skin load (built-in skin, scaled copies, title strip): %.0f us\n", load);
    }

    pw.playlist = nullptr;
    playlist->active = nullptr;
    destroyTrack(record);
    destroyPlaylist(playlist);
    DestroyWindow(window);
    return 0;
}
