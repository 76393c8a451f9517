// The player's display rules that need no window: slider pixels and values, glyph cells,
// the title strip's size. Single precision where the drawing has always used it.
#include "player/player_state.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

namespace quorbel {

// Holds the shared playback and display state and the arithmetic between values and pixels. In one
// direction sliderPixel, timeCells, trackDigits and planTitleStrip turn state and skin geometry
// into what the drawing code copies; in the other, trackSliders turns a mouse point into new
// values and hands them to the caller's SliderActions. Only trackSliders touches the shared state,
// and the rest depend on their arguments alone.
PlaybackState& playback() {
    static PlaybackState state;
    return state;
}

PlayerDisplay& playerDisplay() {
    static PlayerDisplay display;
    return display;
}

namespace {

// Relies on the eight band elements having consecutive numbers.
bool isBand(int element) { return element >= kEq1 && element <= kEq8; }

// Truncation toward zero of a float that the skin's ±32767 values keep well inside int.
int truncated(float value) { return static_cast<int>(value); }

int clampTo(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

int sliderPixel(int element, const SkinElement& e, int v) {
    const bool vertical = isVertical(e);
    if (element == kPositionSlider) {
        const int length = vertical ? e.height : e.width;
        // Values outside the range sit at the nearest end.
        const int at = v < 0 ? 0 : (v > length ? length : v);
        return vertical ? e.y + e.height - at : e.x + at;
    }
    // Volume runs from 0 to 100 and a band from -128 to 127, each mapped to a share from 0 to 1.
    // Volume 50 at x 10 and width 100 gives pixel 60. A vertical slider subtracts from its bottom
    // edge, so larger values sit higher.
    const float share = element == kVolumeSlider ? float(v) / 100.0f : float(v + 128) / 255.0f;
    return vertical ? truncated(float(e.y + e.height) - share * float(e.height))
                    : truncated(share * float(e.width) + float(e.x));
}

int trackSliders(const SkinElement* elements, int px, int py, const SliderActions& a) {
    int result = 1;
    PlaybackState& state = playback();
    PlayerDisplay& display = playerDisplay();
    for (int i = kVolumeSlider; i <= kEq8; ++i) {
        const SkinElement& e = elements[i];
        const bool vertical = isVertical(e);
        // Half the knob's length. It shifts the box that accepts the point, and d below, so that
        // the knob's middle follows the mouse.
        const int half = vertical ? e.height2 / 2 : e.width2 / 2;
        const bool inside = vertical ? (e.x <= px && px <= e.x + e.width && e.y - 1 + half <= py &&
                                        py <= e.y + e.height + 2 * half + 1)
                                     : (e.x - 1 + half <= px && px <= e.x + e.width + 2 * half + 1 && e.y <= py &&
                                        py <= e.y + e.height);
        if (!inside) continue;
        // The point counts as taken even if the slider then refuses to change its value.
        result = 0;
        const int d = vertical ? e.y + e.height - (py - half) : (px - half) - e.x;
        const int length = sliderLength(e);
        if (i == kVolumeSlider) {
            // While this is set, the position slider and the bands take no values. Volume comes
            // first in the loop, so that already holds for the rest of this call.
            display.volumeDragging = 1;
            // A slider without length has no values to give (and d / 0 has no integer).
            if (length > 0) a.setVolume(a.context, clampTo(truncated(float(d) * (100.0f / float(length))), 0, 100));
        } else if (i == kPositionSlider) {
            if (!state.streamBuffering && !display.volumeDragging && length > 0) {
                // Stored at once so that the redraw below shows the new place without waiting for
                // the engine to report it.
                state.scaledPosition = clampTo(d, 0, length);
                a.seek(a.context, state.scaledPosition, length);
            }
        } else if (isBand(i) && !display.volumeDragging && length > 0) {
            // Maps the length onto 256 values: at length 100, d 50 gives 127 - 128 = -1. Points
            // beyond the ends are clamped below.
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
    // Whole kilohertz, cut and not rounded: 44100 gives 44.
    std::snprintf(out, sizeof out, "%u", static_cast<unsigned>(sampleRate) / 1000u);
}

TimeCells timeCells(int positionSeconds, int shownLength, int remaining, int trackNumber) {
    TimeCells cells{};
    auto s = static_cast<std::uint32_t>(positionSeconds);
    const bool countDown = remaining == 1 && shownLength != 0;  // a stream's length is 0: count up
    // A position past the end counts as 0 left. At 65 of 200 seconds, 135 remain and the cells
    // read -0:02:15.
    if (countDown) s = positionSeconds > shownLength ? 0 : static_cast<std::uint32_t>(shownLength - positionSeconds);
    const std::uint32_t hours = s / 3600, minutes = (s / 60) % 60, seconds = s % 60;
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
    // Track 1234 shows as 234, and a negative number as 000.
    const int n = (trackNumber < 0 ? 0 : trackNumber) % 1000;
    return TrackDigits{{n / 100, (n / 10) % 10, n % 10}};
}

TitleStripPlan planTitleStrip(std::int64_t length, int w, int h, int visible) {
    if (w <= 0 || h <= 0 || length < 0) return {};
    const std::int64_t vis = visible < 0 ? 0 : visible;
    auto layoutFor = [&](std::int64_t len, std::int64_t& width) {
        // Four empty cells separate the end of the title from its repeat. With w 5, 20 visible
        // cells and 30 characters, the period and half are 170 and the strip is 340 wide.
        const std::int64_t period = std::int64_t(w) * (len + 4);
        std::int64_t half = period;
        // Short titles are widened to the visible part: 3 characters give a period of 35, half
        // becomes 50, and the minimum below makes the strip 105 wide.
        if (2 * period < vis * w) half = vis * w / 2;
        // drawTitle always copies (vis + 1) glyphs: the strip holds at least that much.
        width = std::max(2 * half, (vis + 1) * w);
        return std::pair<std::int64_t, std::int64_t>(len > vis ? period : 0, half);
    };
    std::int64_t len = length, width = 0;
    // Longer titles are cut to what a strip of kMaxTitleStripPixels holds.
    const std::int64_t fitting = kMaxTitleStripPixels / (2 * std::int64_t(w) * h) - 4;
    if (len > fitting) len = std::max<std::int64_t>(fitting, 0);
    auto [scroll, half] = layoutFor(len, width);
    while (len > 0 && width * h > kMaxTitleStripPixels) std::tie(scroll, half) = layoutFor(--len, width);
    // Even an empty title would be too large, so there is no strip.
    if (width * h > kMaxTitleStripPixels) return {};
    return TitleStripPlan{1, TitleStripLayout{int(len), int(scroll), int(half), int(width), h}};
}

// The picture repeats every scrollWidth pixels, so offset 170 of 170 looks like 0 and the next
// tick goes on at 1.
int advanceTitleScroll(int offset, int scrollWidth) {
    if (scrollWidth == 0) return 0;
    ++offset;
    if (offset > scrollWidth) offset -= scrollWidth;
    return offset;
}

}  // namespace quorbel
