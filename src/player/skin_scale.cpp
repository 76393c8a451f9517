// Scale factors and nearest-neighbour enlargement; see skin_scale.h.
#include "player/skin_scale.h"

#include <climits>

namespace quorbel {
namespace {

// C++ division rounds towards zero, so the quotient is lowered by one when there is a remainder
// and the signs differ: -3 / 2 gives -1, corrected to -2.
int floorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return int(q);
}

// Works in 64 bits and rounds the magnitude before restoring the sign, so halves go away from
// zero: -3 at 144 DPI is -432 / 96 = -4.5, giving -5. Results beyond int are clamped.
int mulDivRounded(long long value, long long numerator, long long denominator) {
    if (denominator <= 0) return int(value);
    long long product = value * numerator;
    long long half = denominator / 2;
    long long q = product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
    return q > INT_MAX ? INT_MAX : q < INT_MIN ? INT_MIN : int(q);
}

}  // namespace

int scaleForDpi(int dpi) {
    if (dpi <= 0) return 1;
    // Adding half the base rounds halves up: 143 gives 191 / 96 = 1, 144 gives 192 / 96 = 2.
    const int n = (dpi + kBaseDpi / 2) / kBaseDpi;
    return n < 1 ? 1 : n > kMaxAutoScale ? kMaxAutoScale : n;
}

int playerScale(int setting, int dpi) {
    return setting >= 1 && setting <= kMaxSkinScale ? setting : scaleForDpi(dpi);
}

int toSkinPixels(int device, int n) { return n <= 1 ? device : floorDiv(device, n); }

SkinRect toSkinRect(int left, int top, int right, int bottom, int n) {
    if (n <= 1) return SkinRect{left, top, right, bottom};
    // Right and bottom round up through a negated floor, so partly covered skin pixels are
    // included: 5 at scale 2 becomes 3. Widening first lets INT_MIN be negated.
    return SkinRect{floorDiv(left, n), floorDiv(top, n), -floorDiv(-(long long)right, n),
                    -floorDiv(-(long long)bottom, n)};
}

bool scaleImage(const DecodedImage& image, int n, DecodedImage& out) {
    // Cleared before any check, so out must not be the same object as image.
    out = DecodedImage{};
    if (n < 1 || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        return false;
    const long long w = (long long)image.width * n, h = (long long)image.height * n;
    if (w * h > kMaxScaledPixels) return false;
    out.width = int(w);
    out.height = int(h);
    out.pixels.resize(std::size_t(w) * std::size_t(h));
    std::uint32_t* to = out.pixels.data();
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* from = image.pixels.data() + std::size_t(y) * std::size_t(image.width);
        std::uint32_t* first = to;
        for (int x = 0; x < image.width; ++x)
            for (int k = 0; k < n; ++k) *to++ = from[x];
        // The other n - 1 rows of the block repeat the first.
        for (int k = 1; k < n; ++k, to += w)
            for (long long i = 0; i < w; ++i) to[i] = first[i];
    }
    return true;
}

int scaleToDpi(int length96, int dpi) { return dpi <= 0 ? length96 : mulDivRounded(length96, dpi, kBaseDpi); }
int scaleFromDpi(int length, int dpi) { return dpi <= 0 ? length : mulDivRounded(length, kBaseDpi, dpi); }

}  // namespace quorbel
