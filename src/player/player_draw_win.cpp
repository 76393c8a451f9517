// Every display of the player window, drawn straight to the window's own DC from the
// skin's bitmaps. Each copy is clipped to its source bitmap: skins (the built-in one too)
// have rectangles that reach past their bitmaps, and what lies outside stays as it was.
#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/gdi_text_win.h"
#include "base/text_codepage.h"
#include "engine/mixer_volume.h"
#include "player/player_window_win.h"
#include "player/skin.h"
#include "player/skin_bitmap_win.h"
#include "player/skin_scale.h"

namespace quorbel {
namespace {

// Turns playback state, settings and skin geometry into pixels. At the bottom, copyClipped trims a
// rectangle to its bitmap and blits it from a memory DC that sourceDc keeps for that bitmap;
// drawImage aims it at the window, and restore and drawGlyph build on drawImage. The displays put
// back the up bitmap's pixels where needed and lay glyphs or pieces of the other bitmaps over
// them, so a notification can redraw one display without a full paint. buildTitleStrip prepares
// the title off screen and drawTitle copies a stretch of it. Cached bitmaps must be let go through
// releaseSource or releaseDrawingSources before they are deleted.
TrayTipFn gTrayTip = [](const char*) {};

const SkinElement& element(int i) { return playerSkin().elements[i]; }

// Restores the previous selection when the strip is built.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    // A failed selection left the DC as it was, so there is nothing to put back. The DC must still
    // exist here, so a Selected is declared after the DC's owner.
    ~Selected() {
        if (old_) SelectObject(dc_, old_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;
    explicit operator bool() const { return old_ != nullptr; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// Copy sources: each bitmap selected once into a memory DC of its own (the skin's six roles
// share at most six bitmaps, plus the title strip; at a factor above 1 their scaled
// copies too, while the strip is still built from the originals).
struct SourceDc {
    // Null marks a free slot. sourceDc sets it last, once the DC exists and the selection has
    // worked.
    HBITMAP bitmap = nullptr;
    UniqueDc dc;
    HGDIOBJ previous = nullptr;
};
constexpr int kScaledCopies = kSkinBitmapRoleCount + 1;
constexpr int kSourceDcs = 2 * kScaledCopies;
SourceDc gSources[kSourceDcs];
// The slot that gives way when none is free; it moves on by one each time, so the slots are
// replaced in turn.
int gNextEvicted = 0;

// The n x n copies the window is drawn from at a factor above 1: made once per skin load,
// change of factor and title strip, never per paint.
struct ScaledCopy {
    HBITMAP original = nullptr;
    int n = 0;
    SkinBitmap copy;
};
ScaledCopy gScaled[kScaledCopies];
int gNextScaledEvicted = 0;

// The bitmap leaves the DC before the DC goes, which is what allows its owner to delete it
// afterwards. A slot that is already free passes through unharmed.
void release(SourceDc& s) {
    if (s.dc && s.previous) SelectObject(s.dc.get(), s.previous);
    s.dc.reset();
    s.previous = nullptr;
    s.bitmap = nullptr;
}

void releaseSourceDc(HBITMAP bitmap) {
    for (SourceDc& s : gSources)
        if (bitmap && s.bitmap == bitmap) release(s);
}

void dropScaled(ScaledCopy& c) {
    releaseSourceDc(c.copy.get());  // a selected bitmap cannot be deleted
    c = ScaledCopy{};
}

// The bitmap is about to go: neither it nor a scaled copy of it may stay selected or kept.
void releaseSource(HBITMAP bitmap) {
    releaseSourceDc(bitmap);
    for (ScaledCopy& c : gScaled)
        if (bitmap && c.original == bitmap) dropScaled(c);
}

// The copy of `original` at factor n, made on first use; nullptr when it cannot be made.
HBITMAP scaledSource(HBITMAP original, int n) {
    if (!original) return nullptr;
    ScaledCopy* slot = nullptr;
    for (ScaledCopy& c : gScaled) {
        if (c.original == original && c.n == n) return c.copy.get();
        if (!slot && !c.original) slot = &c;
    }
    if (!slot) {
        slot = &gScaled[gNextScaledEvicted];
        gNextScaledEvicted = (gNextScaledEvicted + 1) % kScaledCopies;
        dropScaled(*slot);
    }
    DecodedImage pixels, scaled;
    if (!readBitmapPixels(original, pixels) || !scaleImage(pixels, n, scaled)) return nullptr;
    slot->copy = makeSkinBitmap(scaled);
    if (!slot->copy) return nullptr;
    slot->original = original;
    slot->n = n;
    return slot->copy.get();
}

// Returns the DC that holds the bitmap, filling a free or evicted slot on first use; null when no
// DC could be made or the selection failed.
HDC sourceDc(HBITMAP bitmap) {
    SourceDc* slot = nullptr;
    for (SourceDc& s : gSources) {
        // A null bitmap would match a free slot and return its null DC, but copyClipped has
        // already turned null away through bitmapSize.
        if (s.bitmap == bitmap) return s.dc.get();
        if (!slot && !s.bitmap) slot = &s;
    }
    if (!slot) {
        slot = &gSources[gNextEvicted];
        gNextEvicted = (gNextEvicted + 1) % kSourceDcs;
        release(*slot);
    }
    slot->dc = UniqueDc(CreateCompatibleDC(playerWindow().dc));
    if (!slot->dc) return nullptr;
    slot->previous = SelectObject(slot->dc.get(), bitmap);
    // GDI allows a bitmap in only one DC at a time, so this fails while another DC holds it. The
    // slot stays free because its bitmap field is not set yet.
    if (!slot->previous) {
        slot->dc.reset();
        return nullptr;
    }
    slot->bitmap = bitmap;
    return slot->dc.get();
}

bool bitmapSize(HBITMAP bitmap, int& width, int& height) {
    BITMAP info;
    // GetObject reports the bytes it wrote; anything but a full BITMAP counts as failure, and
    // width and height then stay untouched.
    if (!bitmap || GetObjectA(bitmap, sizeof info, &info) != sizeof info) return false;
    width = info.bmWidth;
    height = info.bmHeight;
    return true;
}

// The copy behind every display: w x h at (sx, sy) of `source` to (x, y) of `target`,
// cut to the part whose source lies inside the bitmap. Everything is in skin pixels; at
// factor n the target gets the scaled copy, n times the size at n times the place.
void copyClipped(HDC target, HBITMAP source, int x, int y, int w, int h, int sx, int sy, int n = 1) {
    PlayerWindow& pw = playerWindow();
    int bw = 0, bh = 0;
    if (!target || !pw.dc || w <= 0 || h <= 0 || !bitmapSize(source, bw, bh)) return;
    long long left = sx, top = sy, right = (long long)sx + w, bottom = (long long)sy + h;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > bw) right = bw;
    if (bottom > bh) bottom = bh;
    if (left >= right || top >= bottom) return;
    HBITMAP drawn = n > 1 ? scaledSource(source, n) : source;
    HDC from = drawn ? sourceDc(drawn) : nullptr;
    if (!from) return;
    const long long k = n > 1 ? n : 1;
    BitBlt(target, int((x + (left - sx)) * k), int((y + (top - sy)) * k), int((right - left) * k),
           int((bottom - top) * k), from, int(left * k), int(top * k), SRCCOPY);
}

HBITMAP up() { return playerSkin().upBitmap.get(); }

// The face's own look of a rectangle.
void restore(int x, int y, int w, int h) { drawImage(up(), x, y, w, h, x, y); }

// Glyph g of a strip whose cells are w x h.
void drawGlyph(HBITMAP font, int g, int x, int y, int w, int h) {
    // Character 'A' is glyph 33, so with cells 5 wide its picture starts at 165. A product beyond
    // int is held at the largest int, where copyClipped finds no source left and draws nothing.
    drawImage(font, x, y, w, h, (int)((long long)g * w > 0x7FFFFFFF ? 0x7FFFFFFF : (long long)g * w), 0);
}

// One character per cell in the text font with the title's glyph size; cells the last
// text covered and this one does not get the face back.
void drawCells(int which, const char* text, int& cellsBefore) {
    const SkinElement& e = element(which);
    // An x of 0 switches the display off, as it does in drawTime and drawTrackNumber.
    if (e.x == 0) return;
    const SkinElement& t = element(kSongtitleText);
    const int length = int(std::strlen(text));
    for (int k = 0; k < length; ++k)
        drawGlyph(playerSkin().textFont.get(), textGlyph((unsigned char)text[k]), e.x + k * t.width, e.y, t.width,
                  t.height);
    // When a text of two characters follows one of four, cells 2 and 3 are restored. An empty text
    // therefore wipes the whole display.
    for (int k = length; k < cellsBefore; ++k) restore(e.x + k * t.width, e.y, t.width, t.height);
    cellsBefore = length;
}

// The ink of the skin's text font; read at each rebuild that needs it, which is rare.
COLORREF textFontColour() {
    HBITMAP font = playerSkin().textFont.get();
    int width = 0, height = 0;
    const COLORREF white = RGB(255, 255, 255);
    if (!bitmapSize(font, width, height) || width <= 0 || height <= 0) return white;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    if (GetDIBits(playerWindow().dc, font, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS) != height) return white;
    const std::uint32_t rgb = textFontInk(pixels.data(), width, height, element(kSongtitleText).width);
    return RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
}

// The title in the system font at x = 0, and again at `second` unless that is negative.
void drawTitleText(HDC dc, HFONT font, const char* title, int top, int second) {
    Selected selected(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textFontColour());
    SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
    const int bytes = int(std::strlen(title));
    textOutAnsi(dc, 0, top, title, bytes);
    if (second >= 0) textOutAnsi(dc, second, top, title, bytes);
}

// Play, stop and pause all read the one playState, so at most one of them is lit. Elements without
// a case here stay dark.
bool isLit(int i) {
    switch (i) {
    case kPlaySwitch: return playback().playState == 3;
    case kStopSwitch: return playback().playState == 4;
    case kPauseSwitch: return playback().playState == 2;
    case kRepeatSwitch: return settings().Repeat != 0;
    case kShuffleSwitch: return settings().Shuffle != 0;
    case kEqSwitch: return settings().Active != 0;
    default: return false;
    }
}

// --- trackSliders' effects ------------------------------------------------------------

void sliderVolume(void*, int percent) { setPlayerVolume(percent); }
// The target is a fraction of the slider's length, not a time: pixel 30 of 120 goes out as 30 and
// 120.
void sliderSeek(void*, int numerator, int denominator) { postToEngine(ENGCMD_SEEK, numerator, denominator); }
// The band is stored in the settings' own array first, because sendEqualiser reads all the bands
// from there and sends them together.
void sliderBand(void*, int band, int value) {
    eqBands()[band] = value;
    sendEqualiser();
}
// Takes the value from where it is stored, so the slider shows what was really kept after
// clamping. Any index other than volume and position is taken as a band, so it must lie in kEq1 to
// kEq8.
void sliderRedraw(void*, int i) {
    if (i == kVolumeSlider) placeSlider(i, volumePercent());
    else if (i == kPositionSlider) placePositionSlider();
    else placeSlider(i, eqBands()[i - kEq1]);
}

}  // namespace

void releaseDrawingSources() {
    for (SourceDc& s : gSources) release(s);
    for (ScaledCopy& c : gScaled) c = ScaledCopy{};
}

void choosePlayerScale() {
    PlayerWindow& pw = playerWindow();
    const int n = playerScale(settings().SkinScale, pw.dpi);
    if (n != pw.scale) releaseDrawingSources();
    pw.scale = n;
    if (n <= 1) return;
    for (int role = 0; role < kSkinBitmapRoleCount; ++role) {
        HBITMAP bitmap = skinBitmap(playerSkin(), role).get();
        if (bitmap && !scaledSource(bitmap, n)) {
            // Better a small player than one with holes in it.
            releaseDrawingSources();
            pw.scale = 1;
            return;
        }
    }
}

HBITMAP scaledFace() {
    const int n = playerWindow().scale;
    return n > 1 ? scaledSource(up(), n) : nullptr;
}

POINT toSkinPoint(LPARAM clientPoint) {
    const int n = playerWindow().scale;
    return POINT{toSkinPixels(GET_X_LPARAM(clientPoint), n), toSkinPixels(GET_Y_LPARAM(clientPoint), n)};
}

// Null brings back the function that does nothing, so gTrayTip can be called without a test.
void setTrayTipHook(TrayTipFn hook) { gTrayTip = hook ? hook : [](const char*) {}; }

void drawImage(HBITMAP bitmap, int x, int y, int w, int h, int srcX, int srcY) {
    copyClipped(playerWindow().dc, bitmap, x, y, w, h, srcX, srcY, playerWindow().scale);
}

// All rectangles are restored before any switch is lit: where rectangles overlap, restoring one
// after lighting another would wipe part of the lit picture. A lit picture sits in the switch
// bitmap at the same coordinates as on the face.
void drawButtons() {
    for (int i = 0; i < kSkinButtonCount; ++i) {
        const SkinElement& e = element(i);
        restore(e.x, e.y, e.width, e.height);
        restore(e.x2, e.y2, e.width2, e.height2);
    }
    for (int i = 0; i < kSkinButtonCount; ++i) {
        const SkinElement& e = element(i);
        if (kSkinElements[i].kind == kKindSwitch && isLit(i))
            drawImage(playerSkin().switchBitmap.get(), e.x2, e.y2, e.width2, e.height2, e.x2, e.y2);
    }
}

// p is a window coordinate from sliderPixel, not a value: an x for a horizontal slider, a y for a
// vertical one.
void drawSlider(int i, int p) {
    const SkinElement& e = element(i);
    HBITMAP down = playerSkin().downBitmap.get();
    const bool vertical = isVertical(e);
    // An x2 of 0 means a bar without a knob: the reached part shows the face and the rest the down
    // bitmap. For a vertical bar at y 20, height 100 and p 70, rows 70 to 119 come from the face
    // and rows 20 to 69 from the down bitmap.
    if (e.x2 == 0) {
        if (vertical) {
            restore(e.x, p, e.width, e.y + e.height - p);
            drawImage(down, e.x, e.y, e.width, p - e.y, e.x, e.y);
        } else {
            restore(e.x, e.y, p - e.x, e.height);
            drawImage(down, p, e.y, e.x + e.width - p, e.height, p, e.y);
        }
        return;
    }
    // The knob starts at p, so at the far end it lies wholly beyond the track; the restored area
    // is longer by one knob to cover that. With x 10, width 100 and a knob of 8, p reaches 110 and
    // the restore runs to 117.
    if (vertical) {
        restore(e.x, e.y, e.width, e.height + e.height2);
        drawImage(down, e.x, p, e.width2, e.height2, e.x2, e.y2);
    } else {
        restore(e.x, e.y, e.width + e.width2, e.height);
        drawImage(down, p, e.y, e.width2, e.height2, e.x2, e.y2);
    }
}

// The unit of value depends on the slider: percent for volume, pixels for position, -128 to 127
// for a band.
void placeSlider(int i, int value) { drawSlider(i, sliderPixel(i, element(i), value)); }

// While a stream is buffering, the slider shows how full the buffer is instead of the position.
void placePositionSlider() {
    const PlaybackState& s = playback();
    placeSlider(kPositionSlider, s.streamBuffering ? s.bufferFill : s.scaledPosition);
}

int trackSliders(int px, int py) {
    const SliderActions actions{
        .context = nullptr,
        .setVolume = sliderVolume,
        .seek = sliderSeek,
        .setBand = sliderBand,
        .redraw = sliderRedraw,
    };
    return trackSliders(playerSkin().elements, px, py, actions);
}

// Counts back along the prev links to the head of the list, so the third track gives 3. 0 means no
// active track, which timeCells and drawTrackNumber treat as a case of its own.
int currentTrackNumber() {
    const Playlist* pl = playerWindow().playlist;
    const TrackRecord* r = pl ? pl->active : nullptr;
    if (!r) return 0;
    // A detached record counts as track 1 without its links being followed.
    if (r->detached) return 1;
    int n = 0;
    for (; r; r = r->prev) ++n;
    return n;
}

// The pointer can be the record's own string, so callers use it at once and do not keep it. A
// track without a title gives an empty text, not the text for no track.
const char* currentTitle() {
    const Playlist* pl = playerWindow().playlist;
    if (!pl || !pl->active) return kNoTrackTitle;
    return pl->active->title ? pl->active->title : "";
}

UniqueFont titleSystemFont(int height) {
    // An em one pixel below the glyph height: the linked fonts of other scripts (Windows
    // links them to Tahoma) then keep their glyphs whole inside the title area.
    return UniqueFont(CreateFontA(-(height > 2 ? height - 1 : height), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, "Tahoma"));
}

void buildTitleStrip() {
    PlayerWindow& pw = playerWindow();
    PlayerDisplay& display = playerDisplay();
    // Start-up loads the skin before the window exists; the window builds it later.
    if (!pw.hwnd || !pw.dc || !pw.memoryDc) return;
    releaseSource(pw.titleStrip.get());
    pw.titleStrip.reset();
    display.titleScrollOffset = 0;
    display.titleScrollWidth = 0;
    const char* title = currentTitle();
    const SkinElement& e = element(kSongtitleText);
    // Kept between rebuilds: a track change then allocates nothing for a title of its size.
    static std::vector<std::uint32_t> characters;
    titleCharacters(title, GetACP() == CP_UTF8, characters);
    UniqueDc stripDc(CreateCompatibleDC(pw.dc));
    // A character the skin's font lacks: the whole title in a system font instead.
    UniqueFont systemFont;
    int textTop = 0;
    TitleStripPlan plan{};
    if (textFontHolds(characters)) {
        plan = planTitleStrip(std::int64_t(characters.size()), e.width, e.height, e.param);
    } else if (stripDc && e.height > 0) {
        systemFont = titleSystemFont(e.height);
        SIZE extent{};
        if (systemFont) {
            Selected selected(stripDc.get(), systemFont.get());
            textExtentAnsi(stripDc.get(), title, -1, &extent);
        }
        textTop = (e.height - extent.cy) / 2;
        plan = planTextTitleStrip(std::int64_t(characters.size()), extent.cx, e.width, e.height, e.param);
    }
    if (plan.valid && stripDc) {
        const TitleStripLayout& l = plan.layout;
        display.titleScrollWidth = l.scrollWidth;
        pw.titleStrip = UniqueBitmap(CreateCompatibleBitmap(pw.dc, l.width, l.height));
    }
    if (pw.titleStrip) {
        const TitleStripLayout& l = plan.layout;
        Selected strip(stripDc.get(), pw.titleStrip.get());
        HPALETTE oldPalette = pw.palette ? SelectPalette(stripDc.get(), pw.palette.get(), FALSE) : nullptr;
        const int vis = e.param < 0 ? 0 : e.param;
        const int background = (vis + 1) * e.width;
        // The whole strip gets the face's background first, so no cell of it is ever
        // left undrawn; then the two background copies and the glyphs.
        for (int x = 0; x < l.width; x += background) copyClipped(stripDc.get(), up(), x, 0, background, l.height, e.x, e.y);
        copyClipped(stripDc.get(), up(), 0, 0, background, l.height, e.x, e.y);
        copyClipped(stripDc.get(), up(), l.textWidth, 0, background, l.height, e.x, e.y);
        HBITMAP font = playerSkin().textFont.get();
        const bool scrolls = l.scrollWidth != 0;
        if (systemFont) {
            drawTitleText(stripDc.get(), systemFont.get(), title, textTop, scrolls ? l.half : -1);
        } else {
            for (int k = 0; k < l.length; ++k) {
                const int g = textGlyph((unsigned char)characters[k]) * e.width;
                copyClipped(stripDc.get(), font, k * e.width, 0, e.width, l.height, g, 0);
                if (scrolls) copyClipped(stripDc.get(), font, l.half + k * e.width, 0, e.width, l.height, g, 0);
            }
        }
        if (oldPalette) SelectPalette(stripDc.get(), oldPalette, FALSE);
    }
    const Playlist* pl = pw.playlist;
    if (pl && pl->active) {
        // Cut to the tip's 127 characters, never inside one.
        const TrackRecord* r = pl->active;
        std::string tip = r->title && r->artist ? std::string(r->artist) + " - " + r->title : std::string(title);
        tip.resize(textCharsPrefix(tip.data(), tip.size(), kTrayTipChars - 1));
        gTrayTip(tip.c_str());
    }
}

void drawTitle() {
    const PlayerWindow& pw = playerWindow();
    const SkinElement& e = element(kSongtitleText);
    const int width = ((e.param < 0 ? 0 : e.param) + 1) * e.width;
    if (!pw.titleStrip) {
        restore(e.x, e.y, width, e.height);  // no strip could be made: the face shows
        return;
    }
    copyClipped(pw.dc, pw.titleStrip.get(), e.x, e.y, width, e.height, playerDisplay().titleScrollOffset, 0, pw.scale);
}

// Draws before it advances, so a newly built strip is first seen from offset 0.
void tickTitle() {
    drawTitle();
    PlayerDisplay& d = playerDisplay();
    d.titleScrollOffset = advanceTitleScroll(d.titleScrollOffset, d.titleScrollWidth);
}

void drawTime() {
    const SkinElement& e = element(kTimeText);
    if (e.x == 0) return;
    const PlaybackState& s = playback();
    const TimeCells cells = timeCells(s.positionSeconds, s.shownLength, settings().Remaining, currentTrackNumber());
    HBITMAP font = playerSkin().timeFont.get();
    for (int k = 0; k < kTimeCells; ++k) {
        const int x = e.x + k * e.width;
        // Cells without a glyph get the face back, which removes what an earlier call drew there,
        // such as the minus sign.
        if (!cells.shown || cells.glyph[k] == kNoGlyph) restore(x, e.y, e.width, e.height);
        else drawGlyph(font, cells.glyph[k], x, e.y, e.width, e.height);
    }
}

void drawTrackNumber() {
    const SkinElement& e = element(kTrackText);
    if (e.x == 0) return;
    const int n = currentTrackNumber();
    const TrackDigits digits = trackDigits(n);
    for (int k = 0; k < 3; ++k) {
        const int x = e.x + k * e.width;
        // No track clears the three cells; track 7 is drawn as 007.
        if (n == 0) restore(x, e.y, e.width, e.height);
        else drawGlyph(playerSkin().trackFont.get(), digits.digit[k], x, e.y, e.width, e.height);
    }
}

void drawBitrate() { drawCells(kBitrateText, playback().bitrateText, playerWindow().bitrateCells); }
void drawFrequency() { drawCells(kFreqText, playback().frequencyText, playerWindow().frequencyCells); }

void paintPlayer(const RECT& invalid) {
    const SkinRect r = toSkinRect(invalid.left, invalid.top, invalid.right, invalid.bottom, playerWindow().scale);
    restore(r.left, r.top, r.right - r.left, r.bottom - r.top);
    for (int band = 0; band < kBandCount; ++band) placeSlider(kEq1 + band, eqBands()[band]);
    placeSlider(kVolumeSlider, volumePercent());
    placePositionSlider();
    drawTrackNumber();
    drawTitle();
    drawTime();
    drawBitrate();
    drawFrequency();
    drawButtons();
}

void updateTooltips(int update) {
    const PlayerWindow& pw = playerWindow();
    if (!pw.tooltip || !pw.hwnd) return;
    for (int i = 0; i < kSkinButtonCount; ++i) {
        const SkinElement& e = element(i);
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = pw.hwnd;
        tool.uId = UINT_PTR(i);
        const int n = pw.scale;  // the tooltip sees the mouse in device pixels
        tool.rect = RECT{e.x * n, e.y * n, (e.x + e.width) * n, (e.y + e.height) * n};
        tool.lpszText = const_cast<char*>(e.tip[0] ? e.tip : kSkinElements[i].tooltip);
        if (update) {
            SendMessageA(pw.tooltip, TTM_NEWTOOLRECTA, 0, LPARAM(&tool));
            SendMessageA(pw.tooltip, TTM_UPDATETIPTEXTA, 0, LPARAM(&tool));
        } else {
            SendMessageA(pw.tooltip, TTM_ADDTOOLA, 0, LPARAM(&tool));
        }
    }
}

void sendEqualiser() {
    EqualiserSettings eq{};
    eq.active = settings().Active;
    // Keeps the low byte as a signed value: -3 becomes 253 under the mask and -3 again as int8_t.
    for (int band = 0; band < kBandCount; ++band) eq.bands[band] = static_cast<int8_t>(eqBands()[band] & 0xFF);
    if (playerWindow().engine) postEngineEqualiser(playerWindow().engine, eq);
}

void outlineElements() {
    const PlayerWindow& pw = playerWindow();
    if (!pw.dc) return;
    for (int i = 0; i < kSkinElementCount; ++i) {
        const SkinElement& e = element(i);
        // Green, blue, red: each the negated low byte of one draw.
        const BYTE g = BYTE(-std::rand()), b = BYTE(-std::rand()), r = BYTE(-std::rand());
        UniqueBrush brush(CreateSolidBrush(RGB(r, g, b)));
        const int n = pw.scale;
        const RECT box{e.x * n, e.y * n, (e.x + e.width + 2) * n, (e.y + e.height + 2) * n};
        if (brush) FillRect(pw.dc, &box, brush.get());
    }
}

}  // namespace quorbel
