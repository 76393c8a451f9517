// Fuzzes the bitmap reader as a file and as a packed resource bitmap.
// Contract: a decoded image has exactly width x height pixels within the size limits.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "player/bmp_reader.h"

static void check(int ok, const quorbel::DecodedImage& image) {
    if (!ok) return;
    if (image.width <= 0 || image.height <= 0 || image.width > quorbel::kBmpMaxSide ||
        image.height > quorbel::kBmpMaxSide ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy so that any read past the end is caught.
    std::vector<unsigned char> bytes(data, data + size);
    quorbel::DecodedImage image;
    check(quorbel::decodeBmpFile(bytes.data(), bytes.size(), image), image);
    quorbel::DecodedImage dib;
    check(quorbel::decodePackedDib(bytes.data(), bytes.size(), dib), dib);
    return 0;
}
