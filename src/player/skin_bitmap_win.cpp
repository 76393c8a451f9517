// Skin bitmaps: file and resource bytes through the checked reader into DIB sections.
// The platform's own file loader is never used on skin files (it crashes on damaged ones).
#include "player/skin_bitmap_win.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "base/win_handle.h"
#include "player/skin_loader.h"

namespace quorbel {
namespace {

// Larger than any bitmap the reader accepts (16 million pixels of 32 bits).
constexpr LONGLONG kMaxBitmapFileBytes = 80LL * 1024 * 1024;

// Goes up once for each section makeSkinBitmap creates and down once in BitmapDeleter, so it
// returns to zero when the last SkinBitmap made here is gone.
std::atomic<int> gLiveBitmaps{0};

// Runs when the last SkinBitmap sharing a handle lets go, so a bitmap used for several roles is
// deleted and counted down once.
struct BitmapDeleter {
    void operator()(HBITMAP bitmap) const {
        DeleteObject(bitmap);
        --gLiveBitmaps;
    }
};

}  // namespace

int liveSkinBitmaps() { return gLiveBitmaps.load(); }

// image.pixels must hold exactly width * height values: the copy below trusts its size, while the
// section is sized from width and height. Rows of 32-bit pixels need no padding, so one memcpy
// covers the whole image.
SkinBitmap makeSkinBitmap(const DecodedImage& image) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;  // top-down, as the reader delivers
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // An empty SkinBitmap carries no deleter. Wrapping a null handle with BitmapDeleter would
    // still run it and count down a bitmap that was never counted up.
    if (!bitmap || !bits) return {};
    // Counted before the wrapper is built, because shared_ptr calls the deleter even when its own
    // allocation throws.
    ++gLiveBitmaps;
    std::memcpy(bits, image.pixels.data(), image.pixels.size() * sizeof image.pixels[0]);
    return SkinBitmap(bitmap, BitmapDeleter{});
}

SkinBitmap loadSkinBitmapFile(const char* path) {
    UniqueFile file(fileOrNull(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr)));
    LARGE_INTEGER size;
    // The upper limit bounds the allocation and keeps the size within the DWORD that ReadFile
    // takes; an empty file is refused here too.
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 ||
        size.QuadPart > kMaxBitmapFileBytes)
        return {};
    std::vector<unsigned char> bytes(std::size_t(size.QuadPart));
    DWORD read = 0;
    // A short read counts as failure, so the decoder never sees a partly filled buffer.
    if (!ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &read, nullptr) || read != bytes.size()) return {};
    DecodedImage image;
    if (!decodeBmpFile(bytes.data(), bytes.size(), image)) return {};
    return makeSkinBitmap(image);
}

SkinBitmap loadSkinBitmapResource(int id) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));  // RT_BITMAP
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    DecodedImage image;
    // A bitmap resource is stored without the file header of a ".bmp", hence the packed reader
    // here and decodeBmpFile for files. Resource memory belongs to the module and needs no
    // release.
    if (!decodePackedDib(static_cast<const unsigned char*>(data), SizeofResource(module, resource), image)) return {};
    return makeSkinBitmap(image);
}

int readSkinBitmap(HBITMAP bitmap, DecodedImage& out) {
    DIBSECTION section;
    // GetObject fills a whole DIBSECTION only for a DIB section; for a device-dependent bitmap it
    // returns the smaller BITMAP size and the test fails. On failure out is left untouched.
    if (GetObjectA(bitmap, sizeof section, &section) != sizeof section || section.dsBm.bmBitsPixel != 32 ||
        !section.dsBm.bmBits)
        return 0;
    out.width = section.dsBm.bmWidth;
    out.height = section.dsBm.bmHeight;
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
    std::memcpy(out.pixels.data(), section.dsBm.bmBits, out.pixels.size() * sizeof out.pixels[0]);
    return 1;
}

// Tries the direct copy first; other bitmaps, including DIB sections of another depth, are
// converted to 32 bits by GetDIBits. The bitmap must not be selected into a DC during the call.
int readBitmapPixels(HBITMAP bitmap, DecodedImage& out) {
    if (readSkinBitmap(bitmap, out)) return 1;
    BITMAP info;
    if (!bitmap || GetObjectA(bitmap, sizeof info, &info) != sizeof info || info.bmWidth <= 0 || info.bmHeight <= 0)
        return 0;
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof request.bmiHeader;
    request.bmiHeader.biWidth = info.bmWidth;
    request.bmiHeader.biHeight = -info.bmHeight;  // top-down
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    out.width = info.bmWidth;
    out.height = info.bmHeight;
    out.pixels.assign(std::size_t(out.width) * std::size_t(out.height), 0);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, UINT(out.height), out.pixels.data(), &request, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Fewer rows than asked for is a failure, though out has already been resized by then.
    return rows == out.height ? 1 : 0;
}

}  // namespace quorbel
