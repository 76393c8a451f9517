// The thin platform half of the window shape: fetch the pixels top-down, let the portable
// scan find the runs, hand the block to ExtCreateRegion.
#include "player/window_shape_win.h"

#include <vector>

#include "player/window_shape.h"

namespace quorbel {
namespace {

UniqueRegion regionFrom(const RegionData& data) {
    if (!data) return UniqueRegion();
    return UniqueRegion(ExtCreateRegion(nullptr, data.bytes, reinterpret_cast<const RGNDATA*>(data.block.get())));
}

// The bitmap's rows from the top, at `bits` per pixel; false when it cannot be read.
bool fetchRows(HBITMAP bitmap, WORD bits, std::vector<unsigned char>& out, int& width, int& height,
               std::size_t rowBytes(int)) {
    BITMAP info;
    if (!bitmap || GetObjectA(bitmap, sizeof info, &info) != sizeof info || info.bmWidth <= 0 || info.bmHeight <= 0)
        return false;
    width = info.bmWidth;
    height = info.bmHeight;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } request{};
    request.header.biSize = sizeof request.header;
    request.header.biWidth = width;
    request.header.biHeight = -height;  // top-down
    request.header.biPlanes = 1;
    request.header.biBitCount = bits;
    request.header.biCompression = BI_RGB;
    out.assign(rowBytes(width) * std::size_t(height), 0);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, UINT(height), out.data(), reinterpret_cast<BITMAPINFO*>(&request),
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return rows == height;
}

std::size_t wordRows(int width) { return std::size_t(width) * 4; }

}  // namespace

UniqueRegion regionFromColourKey(HBITMAP bitmap, std::uint32_t key) {
    std::vector<unsigned char> bytes;
    int width = 0, height = 0;
    if (!fetchRows(bitmap, 32, bytes, width, height, wordRows)) return UniqueRegion();
    // A 32-bit DIB row is B, G, R, 0: as a little-endian word that is 0x00RRGGBB.
    return regionFrom(
        regionDataFromColourKey(reinterpret_cast<const std::uint32_t*>(bytes.data()), width, height, key));
}

UniqueRegion regionFromMask(HBITMAP mask) {
    std::vector<unsigned char> bytes;
    int width = 0, height = 0;
    if (!fetchRows(mask, 1, bytes, width, height, maskRowBytes)) return UniqueRegion();
    return regionFrom(regionDataFromMask(bytes.data(), width, height));
}

}  // namespace quorbel
