// What the player window shows and what it knows of playback, and the portable rules that
// turn that state and the skin's geometry into glyph cells, slider pixels and values.
// No windows.h: the drawing code (player_draw_win.cpp) and the native tests share it.
//
// Threads: user-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/settings.h"
#include "player/skin.h"

namespace quorbel {

inline constexpr int kBandCount = 8;
inline constexpr int kBandMin = -128;
inline constexpr int kBandMax = 127;
// Any 32-bit value in decimal with its sign, and the terminator.
inline constexpr int kNumberTextChars = 12;

// The player's view of playback, kept by handleEngineNotification.
struct PlaybackState {
    int playState = 4;        // 2 paused, 3 playing, 4 stopped
    int shownLength = 0;      // seconds, from the last ENGNOTE_INFO
    int positionSeconds = 0;  // from the last ENGNOTE_POSITION
    int scaledPosition = 0;   // from the last ENGNOTE_POSITION_SCALED, in slider pixels
    char bitrateText[kNumberTextChars] = "";
    char frequencyText[kNumberTextChars] = "";
    int streamBuffering = 0;  // 1 while an HTTP stream reports buffering
    int bufferFill = 0;       // in slider pixels
};

// The window's own display state; the title strip bitmap itself lives with the window.
struct PlayerDisplay {
    int volumeDragging = 0;      // the left button went down on the volume slider
    int titleScrollOffset = 0;   // left edge of the visible part of the strip
    int titleScrollWidth = 0;    // pixels after which scrolling wraps; 0 = the title fits
};

PlaybackState& playback();
PlayerDisplay& playerDisplay();
// The equaliser bands are the settings' own, so they are saved back as they are shown.
inline int* eqBands() { return settings().Eq; }

// --- sliders ------------------------------------------------------------------------------

inline bool isVertical(const SkinElement& e) { return e.param == 1; }
inline int sliderLength(const SkinElement& e) { return isVertical(e) ? e.height : e.width; }

// The pixel of slider element i (kVolumeSlider .. kEq8) at value v, in single precision
// and truncated, as placeSlider draws it.
int sliderPixel(int element, const SkinElement& e, int value);

// What trackSliders does to the state it does not own: the volume (the caller sets
// volumePercent and the mixer), a seek (numerator, denominator), a band, and the redraw.
struct SliderActions {
    void* context;
    void (*setVolume)(void* context, int percent);
    void (*seek)(void* context, int numerator, int denominator);
    void (*setBand)(void* context, int band, int value);  // band 0..7, value clamped
    void (*redraw)(void* context, int element);           // placeSlider at its current value
};

// Applies the point (px, py) to every slider whose box holds it; 0 when one did, else 1.
// A slider of length 0 or less never changes a value.
int trackSliders(const SkinElement* elements, int px, int py, const SliderActions& actions);

// --- text displays ------------------------------------------------------------------------

// The text font's glyph for a character: code c uses glyph c - 32; codes below 32 the blank.
inline int textGlyph(unsigned char c) { return c < 32 ? 0 : c - 32; }

// "%4d": right-aligned in four places, longer values in full, any int.
void formatBitrate(int kbps, char (&out)[kNumberTextChars]);
// kHz by unsigned division, no padding; empty for 0.
void formatFrequency(int sampleRate, char (&out)[kNumberTextChars]);

inline constexpr int kTimeCells = 8;
inline constexpr int kTimeColonGlyph = 10;
inline constexpr int kTimeMinusGlyph = 11;
inline constexpr int kNoGlyph = -1;  // the cell shows the face's background

// The eight cells of the time display: glyph numbers of the time font, or kNoGlyph.
// `shown` is 0 when nothing is drawn (no track and under an hour).
struct TimeCells {
    int shown;
    int glyph[kTimeCells];
};
TimeCells timeCells(int positionSeconds, int shownLength, int remaining, int trackNumber);

// The three digits of the track number (n mod 1000 with leading zeros).
struct TrackDigits {
    int digit[3];
};
TrackDigits trackDigits(int trackNumber);

// --- the title strip ----------------------------------------------------------------------

inline constexpr std::int64_t kMaxTitleStripPixels = 4 * 1024 * 1024;

// The title's characters: each UTF-8 sequence one code point when `utf8`, else each byte its
// own code. A byte that starts no whole sequence stands for itself, as the legacy code
// page's text it then is.
void titleCharacters(const char* title, bool utf8, std::vector<std::uint32_t>& out);

// Whether the text font has a glyph for every character (its glyph codes are Latin-1's).
bool textFontHolds(const std::vector<std::uint32_t>& characters);

// The strip for a title of `length` characters with glyphs w x h and `visible` cells.
// `length` may come back shorter when the full title would make too large a bitmap; the
// strip is always at least as wide as drawTitle copies.
struct TitleStripLayout {
    int length;       // characters drawn
    int scrollWidth;  // titleScrollWidth
    int half;         // where the second copy of the title starts
    int width, height;
    int textWidth;  // pixels the title covers: length x w in the text font
};
// `valid` is 0 when no strip can be made (no glyph size).
struct TitleStripPlan {
    int valid;
    TitleStripLayout layout;
};
TitleStripPlan planTitleStrip(std::int64_t length, int w, int h, int visible);

// The same for a title drawn in a system font, `textWidth` pixels wide: it scrolls, with a
// gap of four glyph widths, when it has more than `visible` characters or is wider than
// their cells; a run too wide for the bound is cut in pixels.
TitleStripPlan planTextTitleStrip(std::int64_t length, std::int64_t textWidth, int w, int h, int visible);

// The colour a skin's text font draws its letters in (0xRRGGBB): the commonest colour of
// the digits' and letters' glyphs where they differ from the blank glyph. `pixels` is the
// strip, top row first; a font without such pixels gives white or black, whichever stands
// out from its blank.
std::uint32_t textFontInk(const std::uint32_t* pixels, int width, int height, int glyphWidth);

// The next scroll offset after a tick.
int advanceTitleScroll(int offset, int scrollWidth);

}  // namespace quorbel
