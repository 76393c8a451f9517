// Whole-factor scaling for high-DPI screens: the factor a monitor's DPI asks for, the
// nearest-neighbour enlargement that turns each skin pixel into an n x n block, device
// pixels back to skin pixels, and lengths that follow the DPI itself (fonts, list metrics).
// Portable: no windows.h.
#pragma once

#include <cstdint>

#include "base/settings.h"  // kMaxSkinScale
#include "player/bmp_reader.h"

namespace quorbel {

inline constexpr int kBaseDpi = 96;      // 100 %: one skin pixel is one device pixel
// The largest automatic factor: 8 x 96 DPI is beyond any screen sold today, and it bounds
// the scaled copies' memory (64 times the skin's own).
inline constexpr int kMaxAutoScale = 8;

// The DPI divided by 96, rounded to the nearest whole number (halves up), at least 1:
// 1 at 100-149 %, 2 at 150-249 %, 3 at 250-349 %.
int scaleForDpi(int dpi);
// The factor in use: the "SkinScale" setting (1-3 fixes it) or, for 0 and anything
// else, the automatic one for the DPI.
int playerScale(int setting, int dpi);
// A device pixel of a window drawn at scale n back to its skin pixel (rounding down, also
// for the negative coordinates a captured mouse reports left of or above the window).
int toSkinPixels(int device, int n);
// The skin-pixel rectangle that covers the device rectangle [left, right) x [top, bottom).
struct SkinRect {
    int left, top, right, bottom;
};
SkinRect toSkinRect(int left, int top, int right, int bottom, int n);

// The most pixels a scaled copy may have (256 MB at 32 bits): a skin larger than that at
// its factor is drawn at 1 rather than exhaust the memory.
inline constexpr long long kMaxScaledPixels = 1LL << 26;

// Each pixel of `image` as an n x n block in `out`; false (out left empty) when n is
// below 1 or the result would have more than kMaxScaledPixels.
bool scaleImage(const DecodedImage& image, int n, DecodedImage& out);

// A length given at 96 DPI at `dpi`, and back, rounded to the nearest (halves away from
// zero), as the platform's MulDiv rounds.
int scaleToDpi(int length96, int dpi);
int scaleFromDpi(int length, int dpi);

}  // namespace quorbel
