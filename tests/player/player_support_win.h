// What the player window tests share: the real player window over a backdrop, screen
// grabs, and a prediction of every window pixel made from the skin's bitmaps as the
// drawing rules place them.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "player/player_window_win.h"
#include "player/skin.h"
#include "player/skin_bitmap_win.h"
#include "player/skin_loader.h"
#include "engine/mixer_volume.h"
#include "playlist/playlist_win.h"
#include "support/message_pump_win.h"

namespace quorbel::test {

// A colour no skin uses: of role 7 in the provenance skin's code, like its key colour but
// another one, so a missing hole cannot pass for the backdrop.
inline constexpr std::uint32_t kBackdrop = 0xF1A2B3;

// What a pixel of the provenance skin says of itself.
inline const char* const kRoleNames[8] = {"face", "pressed", "lit", "time font", "track font", "text font", "?", "key/backdrop"};
// Splits a colour into a role in bits 21 to 23, x in bits 10 to 20 and y in bits 0 to 9.
// kBackdrop, 0xF1A2B3, reads as key/backdrop(1128,691).
inline std::string provenanceOf(std::uint32_t v) {
    return std::string(kRoleNames[(v >> 21) & 7]) + "(" + std::to_string((v >> 10) & 0x7FF) + "," +
           std::to_string(v & 0x3FF) + ")";
}
inline constexpr int kPlayerX = 120, kPlayerY = 90;

// Pixels are stored row by row from the top as 0x00RRGGBB. Neither at nor set checks its
// coordinates, so callers ask inside first or loop within a known size. Both drop the top byte,
// which keeps comparisons to the colour alone.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px;
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint32_t at(int x, int y) const { return px[std::size_t(y) * width + x] & 0xFFFFFF; }
    void set(int x, int y, std::uint32_t v) { px[std::size_t(y) * width + x] = v & 0xFFFFFF; }
};

// A null or unreadable bitmap gives a 0 by 0 image. Its inside is false everywhere, so copyInto
// takes nothing from it and the prediction keeps what was there.
inline Image pixelsOf(HBITMAP bitmap) {
    Image image;
    DecodedImage decoded;
    if (bitmap && readSkinBitmap(bitmap, decoded)) {
        image.width = decoded.width;
        image.height = decoded.height;
        image.px = decoded.pixels;
    }
    return image;
}

// What the screen shows in r (client coordinates of nothing: screen coordinates).
inline Image grabScreen(const RECT& r) {
    Image image;
    image.width = r.right - r.left;
    image.height = r.bottom - r.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    // A negative height makes the rows run from the top down, as Image stores them; a positive one
    // would turn the picture upside down.
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, image.width, image.height, screen, r.left, r.top, SRCCOPY);
    // GDI may still hold the BitBlt in its batch, and bits is read directly, so the batch must be
    // carried out first.
    GdiFlush();
    // Rows of 32-bit pixels need no padding, so the whole picture is one run. It is copied here
    // because bits is gone once the bitmap is deleted.
    image.px.assign(static_cast<std::uint32_t*>(bits), static_cast<std::uint32_t*>(bits) + image.width * image.height);
    for (auto& p : image.px) p &= 0xFFFFFF;
    // The bitmap has to be out of the device context before it can be deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
    ReleaseDC(nullptr, screen);
    return image;
}

// Raw "P6" pixels as 0x00RRGGBB.
inline Image readPpm(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Image image;
    f >> magic >> image.width >> image.height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Leaving it would shift
    // every colour by one byte, and skipping more could eat pixels whose value looks like
    // whitespace.
    f.get();
    // A missing file ends here too: magic stays empty, and the caller gets an image without
    // pixels.
    if (magic != "P6" || image.width <= 0 || image.height <= 0) return Image{};
    std::vector<unsigned char> bytes(std::size_t(image.width) * image.height * 3);
    f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        image.px.push_back(std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2]);
    return image;
}

// The same area as ImageMagick's import takes it from the X server; empty when it could not
// run. Wine starts the Linux program directly but does not wait for its end, so the shell
// renames the picture once it is whole and the test waits for the name.
inline Image importScreen(const RECT& r) {
    const std::string name = "quorbel-import-" + std::to_string(GetCurrentProcessId()) + ".ppm";
    // Wine maps drive Z: to the Unix root by default, so this is the file the shell knows as /tmp/
    // plus the same name.
    const std::string path = "Z:\\tmp\\" + name;
    // The name is the same for every shot in this process. A leftover picture would end the wait
    // below at once and be taken for the new one.
    DeleteFileA(path.c_str());
    char command[512];
    std::snprintf(command, sizeof command,
                  "/bin/sh -c \"import -window root -crop %ldx%ld+%ld+%ld +repage -depth 8 ppm:/tmp/%s.part && "
                  "mv /tmp/%s.part /tmp/%s\"",
                  r.right - r.left, r.bottom - r.top, r.left, r.top, name.c_str(), name.c_str(), name.c_str());
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return Image{};
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Waits up to 20 seconds in steps of 20 ms. After that readPpm finds no file and returns an
    // empty image, which windowShows reports as a missing screenshot.
    for (int waited = 0; GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && waited < 20000; waited += 20)
        Sleep(20);
    Image image = readPpm(path);
    DeleteFileA(path.c_str());
    return image;
}

// Checks that grab with import instead of the platform's screen copy.
inline bool gImportShots = false;

inline Image shotOf(const RECT& r) { return gImportShots ? importScreen(r) : grabScreen(r); }

// Every message this thread has, handed to its window; then the X server catches up.
inline void settle(HWND window = nullptr) {
    // Handling one message can post others or cause painting, so the queue is emptied three times
    // with a pause after each. The loop takes messages for all windows of the thread; the window
    // argument adds a synchronous WM_NULL and may be null or already destroyed.
    for (int round = 0; round < 3; ++round) {
        if (window && IsWindow(window)) SendMessageA(window, WM_NULL, 0, 0);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        GdiFlush();
        Sleep(20);
    }
}

inline std::string fixtures() {
    const char* f = std::getenv("QUORBEL_FIXTURES");
    // A std::string must not be built from a null pointer, so an unset variable becomes an empty
    // path.
    return f ? f : "";
}

// Binary mode keeps line ends as they are in the file. A file that cannot be opened reads as empty
// text.
inline std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A final newline adds no empty line: "a\nb\n" gives two entries, and empty text gives none.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The skin as the prediction reads it.
struct SkinPixels {
    Image up, down, lit, timeFont, trackFont, textFont;
    SkinElement e[kSkinElementCount];
    std::uint32_t key = 0;
    // Copies the skin as loaded at this moment, so it has to be built after the skin is loaded and
    // built again when another one replaces it.
    SkinPixels() {
        const PlayerSkin& s = playerSkin();
        up = pixelsOf(s.upBitmap.get());
        down = pixelsOf(s.downBitmap.get());
        lit = pixelsOf(s.switchBitmap.get());
        timeFont = pixelsOf(s.timeFont.get());
        trackFont = pixelsOf(s.trackFont.get());
        textFont = pixelsOf(s.textFont.get());
        for (int i = 0; i < kSkinElementCount; ++i) e[i] = s.elements[i];
        key = s.transparentColour & 0xFFFFFF;
    }
};

// What the player should be showing.
struct Expected {
    // In predict, 3, 4 and 2 light the lamps of elements 0, 1 and 2 in that order; other values
    // light none of the three.
    int playState = 4;
    int repeat = 0, shuffle = 0, equaliser = 0;
    int volume = 60;
    int bands[8] = {};
    int position = 0;  // the position slider's value
    std::string title = "Quorbel";
    // The column of the title strip that appears at the left edge of the title box.
    int scrollOffset = 0;
    std::string track;  // three digits, or empty: the face shows
    std::string time;   // eight cells (' ' the face, ':' 10, '-' 11), or empty
    std::string bitrate, frequency;
};

// A plain copy that keeps only what lies inside both images.
inline void copyInto(Image& to, const Image& from, int x, int y, int w, int h, int sx, int sy) {
    // Each pixel is checked against both images, so boxes reaching past an edge are clipped, and a
    // width or height of zero or less copies nothing. Key-coloured pixels are copied like others.
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx)
            if (from.inside(sx + dx, sy + dy) && to.inside(x + dx, y + dy)) to.set(x + dx, y + dy, from.at(sx + dx, sy + dy));
}

// For the time and track fonts, whose cells are the digits and then, in the time font, colon and
// minus. A space would give -16, so predict skips blanks before it asks. The text font is numbered
// by textGlyph instead.
inline int glyphOf(char c) { return c == ':' ? 10 : c == '-' ? 11 : c - '0'; }

// The title strip as its rule builds it.
inline Image predictStrip(const SkinPixels& s, const std::string& title) {
    const SkinElement& t = s.e[kSongtitleText];
    TitleStripPlan plan = planTitleStrip(std::int64_t(title.size()), t.width, t.height, t.param);
    Image strip;
    // An empty strip makes predict leave the face showing in the title box.
    if (!plan.valid) return strip;
    strip.width = plan.layout.width;
    strip.height = plan.layout.height;
    strip.px.assign(std::size_t(strip.width) * strip.height, 0);
    // One glyph more than the visible count, since a scrolled title can show parts of two glyphs
    // at its edges. With 23 visible glyphs of 6 pixels this is 144.
    const int background = ((t.param < 0 ? 0 : t.param) + 1) * t.width;
    for (int x = 0; x < strip.width; x += background) copyInto(strip, s.up, x, 0, background, t.height, t.x, t.y);
    copyInto(strip, s.up, 0, 0, background, t.height, t.x, t.y);
    // The background starts afresh right behind the title, over the tiles laid by the loop: for 7
    // glyphs of 6 pixels that is column 42. The glyphs come after it, or it would cover the second
    // copy of a scrolling title.
    copyInto(strip, s.up, plan.layout.length * t.width, 0, background, t.height, t.x, t.y);
    for (int k = 0; k < plan.layout.length; ++k) {
        // char may be signed, and a negative code would be taken for one below 32 and show the
        // blank. As unsigned, code 233 gives glyph 201.
        const int g = textGlyph((unsigned char)title[k]) * t.width;
        copyInto(strip, s.textFont, k * t.width, 0, t.width, t.height, g, 0);
        // The second copy starts one half further on, so the view at offset scrollWidth equals the
        // one at 0 and the scroll can wrap unseen.
        if (plan.layout.scrollWidth) copyInto(strip, s.textFont, plan.layout.half + k * t.width, 0, t.width, t.height, g, 0);
    }
    return strip;
}

inline void predictSlider(Image& c, const SkinPixels& s, int i, int value) {
    const SkinElement& e = s.e[i];
    // The place comes from the same sliderPixel that the player state tests check against fixed
    // numbers; this function adds which bitmap each part is taken from.
    const int p = sliderPixel(i, e, value);
    if (e.x2 == 0) {
        if (e.param == 1) {
            // Without a thumb the slider is split at p, the up bitmap below it and the down bitmap
            // above. For volume 50 on y 95, height 75, p is 132: 38 rows from 132 on are up and
            // the 37 rows over them are down.
            copyInto(c, s.up, e.x, p, e.width, e.y + e.height - p, e.x, p);
            copyInto(c, s.down, e.x, e.y, e.width, p - e.y, e.x, e.y);
        } else {
            // Horizontally the up bitmap lies left of p. Volume 33 on x 20, width 60 gives p = 39,
            // so 19 columns are up and 41 are down.
            copyInto(c, s.up, e.x, e.y, p - e.x, e.height, e.x, e.y);
            copyInto(c, s.down, p, e.y, e.x + e.width - p, e.height, p, e.y);
        }
    } else if (e.param == 1) {
        copyInto(c, s.up, e.x, e.y, e.width, e.height + e.height2, e.x, e.y);
        copyInto(c, s.down, e.x, p, e.width2, e.height2, e.x2, e.y2);
    } else {
        // The face is restored over the travel plus one thumb, because the thumb's left edge can
        // reach the end of the travel. On x 12, width 233 with a 10-pixel thumb, it ends at 245 +
        // 10 = 255, just as the restored 243 columns do.
        copyInto(c, s.up, e.x, e.y, e.width + e.width2, e.height, e.x, e.y);
        copyInto(c, s.down, p, e.y, e.width2, e.height2, e.x2, e.y2);
    }
}

// Cell size comes from the title element, which shares the text font; this element gives just the
// position. Blanks are drawn as glyph 0, unlike in the time display, where they leave the face as
// it is.
inline void predictCells(Image& c, const SkinPixels& s, int which, const std::string& text) {
    const SkinElement& e = s.e[which];
    const SkinElement& t = s.e[kSongtitleText];
    // An x of 0 means that the skin does not have this display.
    if (e.x == 0) return;
    for (std::size_t k = 0; k < text.size(); ++k)
        copyInto(c, s.textFont, e.x + int(k) * t.width, e.y, t.width, t.height, textGlyph((unsigned char)text[k]) * t.width, 0);
}

// The full repaint: face, sliders, displays, buttons and lamps, in the drawing order.
inline Image predict(const SkinPixels& s, const Expected& x) {
    // Starting from the whole face means that whatever is not drawn below shows the up bitmap. The
    // steps after this keep their order because later ones win where boxes overlap.
    Image c = s.up;
    for (int b = 0; b < 8; ++b) predictSlider(c, s, kEq1 + b, x.bands[b]);
    predictSlider(c, s, kVolumeSlider, x.volume);
    predictSlider(c, s, kPositionSlider, x.position);
    const SkinElement& tr = s.e[kTrackText];
    if (tr.x != 0)
        for (std::size_t k = 0; k < x.track.size(); ++k)
            copyInto(c, s.trackFont, tr.x + int(k) * tr.width, tr.y, tr.width, tr.height, glyphOf(x.track[k]) * tr.width, 0);
    const SkinElement& t = s.e[kSongtitleText];
    Image strip = predictStrip(s, x.title);
    // The same param + 1 glyphs that predictStrip uses for its background.
    const int visibleWidth = ((t.param < 0 ? 0 : t.param) + 1) * t.width;
    if (strip.width) copyInto(c, strip, t.x, t.y, visibleWidth, t.height, x.scrollOffset, 0);
    const SkinElement& tm = s.e[kTimeText];
    if (tm.x != 0)
        for (std::size_t k = 0; k < x.time.size(); ++k)
            if (x.time[k] != ' ')
                copyInto(c, s.timeFont, tm.x + int(k) * tm.width, tm.y, tm.width, tm.height, glyphOf(x.time[k]) * tm.width, 0);
    predictCells(c, s, kBitrateText, x.bitrate);
    predictCells(c, s, kFreqText, x.frequency);
    // Both boxes of each button go back to the face after the sliders and displays, so a button
    // wins where they overlap. The lamps have to follow, as they light the second box that is
    // reset here.
    for (int i = 0; i < kSkinButtonCount; ++i) {
        const SkinElement& e = s.e[i];
        copyInto(c, s.up, e.x, e.y, e.width, e.height, e.x, e.y);
        copyInto(c, s.up, e.x2, e.y2, e.width2, e.height2, e.x2, e.y2);
    }
    // The index is the element number. Element 3 has no lit state, and the kind test below also
    // leaves out elements that are not switches in the skin's table.
    const bool lit[7] = {x.playState == 3, x.playState == 4, x.playState == 2, false,
                         x.repeat != 0,    x.shuffle != 0,   x.equaliser != 0};
    for (int i = 0; i < 7; ++i)
        if (lit[i] && kSkinElements[i].kind == kKindSwitch) {
            const SkinElement& e = s.e[i];
            copyInto(c, s.lit, e.x2, e.y2, e.width2, e.height2, e.x2, e.y2);
        }
    return c;
}

inline void savePpm(const Image& image, const std::string& path) {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << image.width << " " << image.height << "\n255\n";
    // The cast keeps the low byte, so the three shifts write red, green and blue in the order
    // readPpm expects.
    for (std::uint32_t p : image.px) f.put(char(p >> 16)).put(char(p >> 8)).put(char(p));
}

// Compares the window on screen with the prediction: key pixels show the backdrop.
inline ::testing::AssertionResult windowShows(HWND window, const Image& predicted, std::uint32_t key, bool shaped = true,
                                              int* holesSeen = nullptr) {
    RECT r;
    GetWindowRect(window, &r);
    // The loops below index both pictures by the predicted size without checking, so the sizes
    // have to agree first, here for the window and below for the screenshot.
    if (r.right - r.left != predicted.width || r.bottom - r.top != predicted.height)
        return ::testing::AssertionFailure() << "window is " << r.right - r.left << "x" << r.bottom - r.top << ", face is "
                                             << predicted.width << "x" << predicted.height;
    const SkinPixels s;
    Image shot = shotOf(r);
    if (shot.width != predicted.width || shot.height != predicted.height)
        return ::testing::AssertionFailure() << "no screenshot of " << predicted.width << "x" << predicted.height;
    int wrong = 0, holes = 0;
    std::ostringstream first;
    for (int y = 0; y < predicted.height; ++y)
        for (int x = 0; x < predicted.width; ++x) {
            // Holes are decided by the face bitmap and not by the prediction, so key colour drawn
            // by a slider or lamp elsewhere still has to appear as a colour. For an unshaped
            // window there are no holes and the key colour itself is expected.
            const bool hole = shaped && s.up.inside(x, y) && s.up.at(x, y) == key;
            holes += hole;
            const std::uint32_t want = hole ? kBackdrop : predicted.at(x, y);
            // All differences are counted, but the message lists the first five.
            if (shot.at(x, y) != want && ++wrong <= 5)
                first << " (" << x << "," << y << ") shows " << std::hex << shot.at(x, y) << " not " << want << std::dec
                      << " [" << provenanceOf(shot.at(x, y)) << " not " << provenanceOf(want) << "]";
        }
    // Set before the failure return, so a caller can check that the skin had holes at all even
    // when pixels differ.
    if (holesSeen) *holesSeen = holes;
    // The variable names a folder, which receives the screenshot and the prediction for
    // comparison.
    if (wrong && std::getenv("QUORBEL_KEEP_SHOTS")) {
        savePpm(shot, std::string(std::getenv("QUORBEL_KEEP_SHOTS")) + "\\shot.ppm");
        savePpm(predicted, std::string(std::getenv("QUORBEL_KEEP_SHOTS")) + "\\predicted.ppm");
    }
    if (wrong) return ::testing::AssertionFailure() << wrong << " pixels differ:" << first.str();
    return ::testing::AssertionSuccess();
}

// The backdrop: a plain window in kBackdrop behind the player.
class Backdrop {
public:
    Backdrop() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        // A Windows colour holds red in its lowest byte, the reverse of kBackdrop, so the channels
        // are taken apart and passed to RGB.
        wc.hbrBackground = CreateSolidBrush(RGB((kBackdrop >> 16) & 0xFF, (kBackdrop >> 8) & 0xFF, kBackdrop & 0xFF));
        wc.lpszClassName = "QuorbelTestBackdrop";
        // From the second Backdrop in a process on, this fails because the class exists already,
        // and the window below uses the first registration.
        RegisterClassA(&wc);
        // The window covers 80,50 to 480,350 and the player starts at 120,90, so holes show the
        // backdrop for faces up to 360 by 260.
        hwnd = CreateWindowExA(0, "QuorbelTestBackdrop", "backdrop", WS_POPUP | WS_VISIBLE, kPlayerX - 40, kPlayerY - 40,
                               400, 300, nullptr, nullptr, wc.hInstance, nullptr);
        settle(hwnd);
    }
    ~Backdrop() { DestroyWindow(hwnd); }
    HWND hwnd;
};

// The real player window, as start-up makes it, with whatever skin is loaded.
class PlayerUnderTest {
public:
    PlayerUnderTest() {
        // A class can be registered once per process, so the static keeps the first result for all
        // later windows.
        static bool registered = registerPlayerClass(GetModuleHandleA(nullptr)) != 0;
        EXPECT_TRUE(registered);
        hwnd = createPlayerWindow(GetModuleHandleA(nullptr), kPlayerX, kPlayerY);
        EXPECT_NE(hwnd, nullptr);
        EXPECT_EQ(playerWindow().hwnd, hwnd);
        // Drawing and shape are set up while the window is hidden, because showing it brings the
        // first paint. It is shown without activation, so the test run does not take the focus.
        preparePlayerDrawing(hwnd);
        applyPlayerShape(hwnd);
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        UpdateWindow(hwnd);
        createPlayerTooltips(hwnd);
        settle(hwnd);
    }
    ~PlayerUnderTest() {
        // A test may have closed the window itself. The settle after it handles what the
        // destruction left in the queue.
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        settle();
    }
    HWND hwnd;
};

inline void nothing(void*) {}
inline int32_t noRow(void*, TrackRecord*) { return -1; }
inline void noRemove(void*, int32_t) {}
inline void noRemoveRows(void*, const int32_t*, int32_t) {}
inline void noRefill(void*, const Playlist*) {}

// The player's title slots, the list view's do nothing here.
inline const PlaylistView kPlayerView{
    .view = nullptr,
    .beginUpdate = nothing,
    .endUpdate = nothing,
    .appendRow = noRow,
    .removeRow = noRemove,
    .removeRows = noRemoveRows,
    .clearRows = nothing,
    .refill = noRefill,
    .redraw = nothing,
    .titleChanged = playerTitleChanged,
    .playerRedraw = playerRedraw,
};

inline std::string tracePath() {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // GetTempPathA ends its result with a backslash. The process id keeps test runs side by side
    // apart, but tests within one process share the name.
    return std::string(dir) + "quorbel-player-window-" + std::to_string(GetCurrentProcessId()) + ".trace";
}

// Settings, skin and trace come before the window is made.
struct Prepared {
    std::string trace = tracePath();
    Prepared() {
        // Settings, playback and display state are global, so every test starts from defaults here
        // instead of from what the last one left.
        settings() = Settings{};
        settings().Scrolltitle = 0;  // ticks are driven by hand
        settings().Mode = kMixerInternal;
        settings().Outputmode = 0;  // wave-out into the sink
        settings().ReadSelID3tag = 0;
        playback() = PlaybackState{};
        playerDisplay() = PlayerDisplay{};
        loadDefaultSkin();
        // Removes the trace of an earlier test under the same name before tracing starts, so
        // traced returns this test's lines alone.
        DeleteFileA(trace.c_str());
        setTraceFile(trace.c_str());
    }
    ~Prepared() {
        // Tracing ends before the file is deleted, so that nothing writes to it afterwards.
        setTraceFile(nullptr);
        DeleteFileA(trace.c_str());
        settings() = Settings{};
    }
};

class PlayerWindowTest : public ::testing::Test {
public:
    // The members are complete by now, so player.hwnd is a real window when the engine is given
    // it.
    PlayerWindowTest() {
        engine = createEngineWith(player.hwnd, builtInModules());
        playerWindow().engine = engine;
    }
    ~PlayerWindowTest() override {
        // This body runs before the members are destroyed, so the player window still exists. Its
        // pointers are cleared before the engine and the playlist go, or a message arriving in
        // between could use a destroyed object.
        playerWindow().engine = nullptr;
        destroyEngine(engine);
        playerWindow().playlist = nullptr;
        if (playlist) {
            // The engine is already destroyed here, so the playlist is cut off from it before its
            // own destruction.
            connectPlaylistEngine(playlist, nullptr);
            destroyPlaylist(playlist);
        }
    }
    void note(UINT message, WPARAM w, LPARAM l = 0) {
        // SendMessageA returns after the window has handled the message; settle then lets the
        // repaint and any posted messages finish, so the screen can be compared at once.
        SendMessageA(player.hwnd, message, w, l);
        settle(player.hwnd);
    }
    std::vector<std::string> traced() const { return lines(readText(prepared.trace)); }
    // A playlist of the player's fixture tracks, the first one active.
    void withTracks() {
        playlist = createPlaylist();
        connectPlaylistEngine(playlist, engine);  // its decoders decide what is added
        // The view is set before the files are added, so the list callbacks made meanwhile land in
        // the stubs above.
        setPlaylistView(playlist, &kPlayerView);
        for (const char* name : {"one.wav", "two.wav", "three.wav"})
            addFile(playlist, (fixtures() + "\\player\\" + name).c_str(), nullptr);
        playerWindow().playlist = playlist;
        // head is the first track added, so this makes one.wav active. The playlist is given to
        // the window before this, so the window can already reach it when the title changes.
        setActive(playlist, playlist->head);
        InvalidateRect(player.hwnd, nullptr, FALSE);
        settle(player.hwnd);
    }
    // The order of these three matters: settings, skin and trace must exist before the windows,
    // and the player is created after the backdrop to lie over it. Destruction runs the other way
    // round.
    Prepared prepared;
    Backdrop backdrop;
    PlayerUnderTest player;
    EngineHandle* engine = nullptr;
    Playlist* playlist = nullptr;
};

}  // namespace quorbel::test
