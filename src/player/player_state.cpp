// The player's display rules that need no window: slider pixels and values, glyph cells,
// the title strip's size. Single precision where the drawing has always used it.
#include "player/player_state.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>

#include "base/text.h"

namespace quorbel {

// The state is built on the first call and the same object is handed out ever after, so a write
// through the reference is seen by all callers. trackSliders reads streamBuffering from it and
// stores scaledPosition in it.
PlaybackState& playback() {
    static PlaybackState state;
    return state;
}

PlayerDisplay& playerDisplay() {
    static PlayerDisplay display;
    return display;
}

namespace {

bool isBand(int element) { return element >= kEq1 && element <= kEq8; }

// Truncation toward zero of a float that the skin's ±32767 values keep well inside int.
int truncated(float value) { return static_cast<int>(value); }

int clampTo(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

// The inverse of the mapping in trackSliders. A position is already in pixels and is only held
// inside the slider, while volume and bands first become a share of its length. Vertical sliders
// grow upwards, so their offset is taken from the bottom edge.
int sliderPixel(int element, const SkinElement& e, int v) {
    const bool vertical = isVertical(e);
    if (element == kPositionSlider) {
        const int length = vertical ? e.height : e.width;
        // Values outside the range sit at the nearest end.
        const int at = v < 0 ? 0 : (v > length ? length : v);
        return vertical ? e.y + e.height - at : e.x + at;
    }
    // Volume 0..100 and band values -128..127 both map to a share of 0..1.
    const float share = element == kVolumeSlider ? float(v) / 100.0f : float(v + 128) / 255.0f;
    // The finished coordinate is truncated, not the offset: with y 10, height 50 and volume 25, 60
    // - 12.5 gives 47, where truncating the offset first would give 48.
    return vertical ? truncated(float(e.y + e.height) - share * float(e.height))
                    : truncated(share * float(e.width) + float(e.x));
}

// Elements are tried in index order from the volume slider on, so a hit on the volume blocks
// position and band changes later in the same pass. A slider that is hit is redrawn even when its
// value was held back.
int trackSliders(const SkinElement* elements, int px, int py, const SliderActions& a) {
    int result = 1;
    PlaybackState& state = playback();
    PlayerDisplay& display = playerDisplay();
    for (int i = kVolumeSlider; i <= kEq8; ++i) {
        const SkinElement& e = elements[i];
        const bool vertical = isVertical(e);
        const int half = vertical ? e.height2 / 2 : e.width2 / 2;
        const bool inside = vertical ? (e.x <= px && px <= e.x + e.width && e.y - 1 + half <= py &&
                                        py <= e.y + e.height + 2 * half + 1)
                                     : (e.x - 1 + half <= px && px <= e.x + e.width + 2 * half + 1 && e.y <= py &&
                                        py <= e.y + e.height);
        if (!inside) continue;
        result = 0;
        // Taking off half the second size centres the knob on the pointer. The hit box reaches
        // past both ends, so d can be below 0 or above the length, and each value derived from it
        // has to be clamped.
        const int d = vertical ? e.y + e.height - (py - half) : (px - half) - e.x;
        const int length = sliderLength(e);
        if (i == kVolumeSlider) {
            // Set even for a slider without length. This function does not clear it, so later
            // calls leave position and bands alone until the flag is reset elsewhere.
            display.volumeDragging = 1;
            // A slider without length has no values to give (and d / 0 has no integer).
            if (length > 0) a.setVolume(a.context, clampTo(truncated(float(d) * (100.0f / float(length))), 0, 100));
        } else if (i == kPositionSlider) {
            if (!state.streamBuffering && !display.volumeDragging && length > 0) {
                // Stored before the seek and the redraw below, so both work with the new position.
                state.scaledPosition = clampTo(d, 0, length);
                a.seek(a.context, state.scaledPosition, length);
            }
        } else if (isBand(i) && !display.volumeDragging && length > 0) {
            // The length is spread over 255 steps and shifted down by 128: at length 100, d = 50
            // gives 127 - 128 = -1.
            const int value = truncated(float(d) * (255.0f / float(length))) - 128;
            a.setBand(a.context, i - kEq1, clampTo(value, kBandMin, kBandMax));
        }
        a.redraw(a.context, i);
    }
    return result;
}

void formatBitrate(int kbps, char (&out)[kNumberTextChars]) { std::snprintf(out, sizeof out, "%4d", kbps); }

void formatFrequency(int sampleRate, char (&out)[kNumberTextChars]) {
    if (sampleRate == 0) {
        out[0] = 0;
        return;
    }
    // Whole kHz only, the rest is dropped: 44100 gives 44 and 22050 gives 22.
    std::snprintf(out, sizeof out, "%u", static_cast<unsigned>(sampleRate) / 1000u);
}

TimeCells timeCells(int positionSeconds, int shownLength, int remaining, int trackNumber) {
    TimeCells cells{};
    auto s = static_cast<std::uint32_t>(positionSeconds);
    const bool countDown = remaining == 1 && shownLength != 0;  // a stream's length is 0: count up
    // A position past the end counts as 0 left, since the unsigned difference would wrap. Length
    // 200 at position 15 leaves 185 seconds, shown as minus, 0:03:05.
    if (countDown) s = positionSeconds > shownLength ? 0 : static_cast<std::uint32_t>(shownLength - positionSeconds);
    const std::uint32_t hours = s / 3600, minutes = (s / 60) % 60, seconds = s % 60;
    // The cells returned here are all 0, which is a digit glyph and not kNoGlyph, so callers must
    // look at shown first.
    if (trackNumber == 0 && hours == 0) return cells;
    cells.shown = 1;
    const int glyphs[kTimeCells] = {countDown ? kTimeMinusGlyph : kNoGlyph,
                                    int(hours % 10),  // one cell: ten hours and more wrap
                                    kTimeColonGlyph,
                                    int(minutes / 10),
                                    int(minutes % 10),
                                    kTimeColonGlyph,
                                    int(seconds / 10),
                                    int(seconds % 10)};
    std::copy(glyphs, glyphs + kTimeCells, cells.glyph);
    return cells;
}

TrackDigits trackDigits(int trackNumber) {
    // Negative numbers count as 0, and 1234 becomes 234.
    const int n = (trackNumber < 0 ? 0 : trackNumber) % 1000;
    return TrackDigits{{n / 100, (n / 10) % 10, n % 10}};
}

void titleCharacters(const char* title, bool utf8, std::vector<std::uint32_t>& out) {
    out.clear();
    const char* p = title ? title : "";
    const std::size_t n = std::strlen(p);
    for (std::size_t i = 0; i < n;) {
        char32_t c = 0;
        // A length of 0 means no whole sequence starts here. The fallback then consumes exactly
        // one byte, so the loop always moves on.
        const std::size_t length = utf8 ? decodeUtf8(p + i, n - i, c) : 0;
        if (length) {
            out.push_back(c);
            i += length;
        } else {
            // Without the unsigned cast a byte such as 0xE9 could be sign-extended to a huge code
            // instead of 233.
            out.push_back(static_cast<unsigned char>(p[i++]));
        }
    }
}

bool textFontHolds(const std::vector<std::uint32_t>& characters) {
    return std::all_of(characters.begin(), characters.end(), [](std::uint32_t c) { return c < 256; });
}

std::uint32_t textFontInk(const std::uint32_t* pixels, int width, int height, int glyphWidth) {
    // The top byte is masked off so that it cannot make equal colours count as different. The
    // pointer is read only when the lambda is called, after the check below.
    const auto at = [&](int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] & 0xFFFFFFu; };
    if (!pixels || width <= 0 || height <= 0 || glyphWidth <= 0) return 0xFFFFFF;
    const std::uint32_t blank = at(0, 0);
    std::vector<std::pair<std::uint32_t, int>> counts;
    for (int code = '0'; code <= 'z'; ++code) {
        if (!std::isalnum(code)) continue;
        // Glyph 0 is the blank for code 32, so '0' (48) is glyph 16 and starts at pixel 128 when
        // glyphs are 8 wide.
        const std::int64_t left = std::int64_t(code - 32) * glyphWidth;
        for (int x = 0; x < glyphWidth && left + x < width && x < width; ++x)
            for (int y = 0; y < height; ++y) {
                const std::uint32_t p = at(int(left + x), y);
                // Compared with the same spot of the blank glyph, not with one background colour,
                // so a patterned background is not counted as ink.
                if (p == at(x, y)) continue;
                auto it = std::find_if(counts.begin(), counts.end(), [p](const auto& e) { return e.first == p; });
                if (it == counts.end()) counts.emplace_back(p, 1);
                else ++it->second;
            }
    }
    if (counts.empty()) {
        // The weights add up to 10, so the scale ends at 2550 and 1280 is about its middle: a grey
        // of 128 gives white, 129 gives black.
        const unsigned light = (blank >> 16 & 0xFF) * 3 + (blank >> 8 & 0xFF) * 6 + (blank & 0xFF);
        return light > 1280 ? 0x000000 : 0xFFFFFF;
    }
    // The first of equal counts wins, so the answer does not depend on the vector's growth.
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second) best = it;
    return best->first;
}

TitleStripPlan planTextTitleStrip(std::int64_t length, std::int64_t textWidth, int w, int h, int visible) {
    if (w <= 0 || h <= 0 || length < 0 || textWidth < 0) return {};
    const std::int64_t vis = visible < 0 ? 0 : visible;
    // Two copies and the gap within the bound; the bitmap clips what lies past its end.
    const std::int64_t widest = kMaxTitleStripPixels / h / 2 - 4 * std::int64_t(w);
    // The cut comes before the period is worked out, so the gap survives it. With w 8 and h 16 the
    // widest text is 131072 - 32 = 131040 pixels.
    if (textWidth > widest) textWidth = std::max<std::int64_t>(widest, 0);
    const std::int64_t period = textWidth + 4 * std::int64_t(w);
    const bool scrolls = length > vis || textWidth > vis * w;
    std::int64_t half = period;
    // Two short copies would not fill the visible cells, so the second moves to their middle. With
    // w 8, 30 cells and 50 pixels of text, the period is 82, half becomes 120 and the width 248.
    if (2 * period < vis * w) half = vis * w / 2;
    const std::int64_t width = std::max(2 * half, (vis + 1) * w);
    // Cutting the text cannot help when the visible cells alone exceed the bound.
    if (width * h > kMaxTitleStripPixels) return {};
    return TitleStripPlan{
        1, TitleStripLayout{int(std::min<std::int64_t>(length, INT32_MAX)), scrolls ? int(period) : 0, int(half),
                            int(width), h, int(textWidth)}};
}

TitleStripPlan planTitleStrip(std::int64_t length, int w, int h, int visible) {
    if (w <= 0 || h <= 0 || length < 0) return {};
    const std::int64_t vis = visible < 0 ? 0 : visible;
    auto layoutFor = [&](std::int64_t len, std::int64_t& width) {
        const std::int64_t period = std::int64_t(w) * (len + 4);
        std::int64_t half = period;
        if (2 * period < vis * w) half = vis * w / 2;
        // drawTitle always copies (vis + 1) glyphs: the strip holds at least that much.
        width = std::max(2 * half, (vis + 1) * w);
        return std::pair<std::int64_t, std::int64_t>(len > vis ? period : 0, half);
    };
    std::int64_t len = length, width = 0;
    // Longer titles are cut to what a strip of kMaxTitleStripPixels holds.
    const std::int64_t fitting = kMaxTitleStripPixels / (2 * std::int64_t(w) * h) - 4;
    // With w 8 and h 16 this allows 16384 - 4 = 16380 characters, whose two copies with gaps fill
    // the bound exactly.
    if (len > fitting) len = std::max<std::int64_t>(fitting, 0);
    auto [scroll, half] = layoutFor(len, width);
    while (len > 0 && width * h > kMaxTitleStripPixels) std::tie(scroll, half) = layoutFor(--len, width);
    // Still too large with no characters left: the visible cells alone need more than the bound,
    // so there is no strip.
    if (width * h > kMaxTitleStripPixels) return {};
    return TitleStripPlan{1, TitleStripLayout{int(len), int(scroll), int(half), int(width), h, int(len) * w}};
}

// While scrolling, the offset runs from 1 to scrollWidth: at width 100, 99 goes to 100 and 100
// goes to 1. In strips from planTitleStrip the second copy starts at scrollWidth, so that offset
// shows the same picture as 0 and the wrap is not seen.
int advanceTitleScroll(int offset, int scrollWidth) {
    if (scrollWidth == 0) return 0;
    ++offset;
    if (offset > scrollWidth) offset -= scrollWidth;
    return offset;
}

}  // namespace quorbel
