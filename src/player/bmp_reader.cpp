// Windows bitmap decoding with every header field checked against the real byte count.
// Unknown palette entries read as black; anything else that lies makes the file fail.
#include "player/bmp_reader.h"

#include <vector>

namespace quorbel {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kV4HeaderBytes = 108;
constexpr std::uint32_t kV5HeaderBytes = 124;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;

// Bytes are joined one at a time, lowest first, so a field at any offset is read without an
// aligned load.
std::uint32_t u16(const unsigned char* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t u32(const unsigned char* p) { return u16(p) | u16(p + 2) << 16; }

// One colour channel of a bit-field pixel, widened to 8 bits so that a full channel of
// any width reads as 255 (a 5-6-5 pure green is 0x00FF00).
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    // The channel's largest raw value, the mask moved down to bit 0: 0x7C00 gives shift 10 and max
    // 31.
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t m) : mask(m) {
        // An empty mask has no set bit to end the loop below. It leaves max at 0, which read
        // answers with 0.
        if (m == 0) return;
        while (!((m >> shift) & 1)) ++shift;
        max = m >> shift;
    }
    std::uint32_t read(std::uint32_t pixel) const {
        if (max == 0) return 0;
        // 64 bits, because a wide mask would overflow the multiplication by 255.
        std::uint64_t v = (pixel & mask) >> shift;
        // Adding half of max rounds to the nearest value: 16 in a 5-bit channel becomes (4080 +
        // 15) / 31 = 132.
        return std::uint32_t((v * 255 + max / 2) / max);
    }
};

// Run-length-encoded 8- or 4-bit pixels (bottom-up only) into palette indexes; pixels the
// runs skip stay -1. Runs past a row's end are clipped; data that ends before the
// end-of-bitmap mark makes the file fail like a truncated one.
bool decodeRle(const unsigned char* p, const unsigned char* end, int bits, std::int64_t width, std::int64_t height,
               std::vector<int>& indexes) {
    indexes.assign(std::size_t(width * height), -1);
    std::int64_t x = 0, y = 0;  // y counts rows from the bottom
    // The output is top-down, hence the flipped row. x moves on even when the pixel is clipped, so
    // the rest of an overlong run stays clipped too instead of landing in another row.
    auto put = [&](int index) {
        if (x < width && y < height) indexes[std::size_t((height - 1 - y) * width + x)] = index;
        ++x;
    };
    while (end - p >= 2) {
        unsigned count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            // An encoded run. At 4 bits the two halves of the value alternate, high half first:
            // count 3 with 0x5A gives 5, 10, 5.
            for (unsigned i = 0; i < count; ++i) put(bits == 8 ? int(value) : int(i % 2 ? value & 15 : value >> 4));
            continue;
        }
        if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            // A jump right and up. It may leave the picture, as put checks both coordinates before
            // it writes.
            if (end - p < 2) return false;
            x += p[0], y += p[1];
            p += 2;
        } else {
            // A literal run, padded to an even number of bytes: 5 pixels at 4 bits take 3 bytes
            // and occupy 4. The padded length is checked before the first pixel is read.
            std::size_t bytes = bits == 8 ? value : (value + 1) / 2;
            std::size_t padded = (bytes + 1) & ~std::size_t(1);
            if (std::size_t(end - p) < padded) return false;
            for (unsigned i = 0; i < value; ++i) put(bits == 8 ? int(p[i]) : int(i % 2 ? p[i / 2] & 15 : p[i / 2] >> 4));
            p += padded;
        }
        // Only the escapes above change y, so the test belongs after them. With every row passed,
        // no end mark is required.
        if (y >= height) return true;
    }
    return false;
}

// Carries the difference between the two entry points: a file passes 14 and its stored pixel
// offset, a packed DIB passes 0 for both and decode works out the pixel start itself.
struct Layout {
    const unsigned char* data;
    std::size_t size;
    std::size_t headerEnd;   // where masks (40-byte header) or the palette begin
    std::size_t pixelStart;  // 0 for a packed DIB: the pixels follow the palette
};

// Works forward through header, masks, palette and pixels, with "at" as the end of what has been
// consumed. Every refusal comes before the first write to out, so a return of 0 leaves the
// caller's image as it was.
int decode(const Layout& in, DecodedImage& out) {
    const unsigned char* d = in.data;
    std::size_t base = in.headerEnd;  // offset of the info header
    if (in.size < base + 4) return 0;
    std::uint32_t headerBytes = u32(d + base);
    std::int64_t width, height;
    std::uint32_t planes, bits, compression = kBiRgb, paletteUsed = 0;
    std::size_t paletteEntryBytes = 4;
    // The core header has unsigned 16-bit sides, so it can't be top-down, and its palette entries
    // are 3 bytes without a filler.
    if (headerBytes == kCoreHeaderBytes) {
        if (in.size < base + kCoreHeaderBytes) return 0;
        width = u16(d + base + 4);
        height = u16(d + base + 6);
        planes = u16(d + base + 8);
        bits = u16(d + base + 10);
        paletteEntryBytes = 3;
    } else if (headerBytes == kInfoHeaderBytes || headerBytes == 52 || headerBytes == 56 ||
               headerBytes == kV4HeaderBytes || headerBytes == kV5HeaderBytes) {
        if (in.size < base + headerBytes) return 0;
        width = std::int32_t(u32(d + base + 4));
        height = std::int32_t(u32(d + base + 8));
        planes = u16(d + base + 12);
        bits = u16(d + base + 14);
        compression = u32(d + base + 16);
        paletteUsed = u32(d + base + 32);
    } else {
        return 0;
    }
    bool topDown = height < 0;
    // The height is held in 64 bits, so even the lowest 32-bit value can be negated.
    if (topDown) height = -height;
    // The side limits alone would let 32767 x 32767 through; the pixel limit bounds the memory
    // allocated later.
    if (planes != 1 || width <= 0 || height <= 0 || width > kBmpMaxSide || height > kBmpMaxSide ||
        width * height > kBmpMaxPixels)
        return 0;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
    bool rle = (compression == kBiRle8 && bits == 8) || (compression == kBiRle4 && bits == 4);
    if (rle && topDown) return 0;
    if (compression != kBiRgb && !rle && !(compression == kBiBitfields && (bits == 16 || bits == 32))) return 0;

    std::size_t at = base + headerBytes;
    std::uint32_t masks[3];
    if (compression == kBiBitfields) {
        // Headers of 52 bytes and more hold the masks at offset 40. After a 40-byte header they
        // are 12 extra bytes, which push the palette and the earliest pixel position on.
        std::size_t maskAt = headerBytes >= 52 ? base + kInfoHeaderBytes : at;  // inside V2+ headers
        if (in.size < maskAt + 12) return 0;
        for (int i = 0; i < 3; ++i) masks[i] = u32(d + maskAt + 4 * i);
        if (headerBytes == kInfoHeaderBytes) at += 12;
    } else if (bits == 16) {
        // Without masks a 16-bit pixel is 5-5-5, its top bit unused.
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    }

    // The palette: as many entries as declared, as far as they lie before the pixels.
    std::uint32_t palette[256] = {};
    std::size_t paletteCount = 0;
    if (bits <= 8) {
        // Zero means a full palette, and an excessive count is cut to the same size, so the fill
        // loop stays within the 256 entries.
        std::size_t declared = (paletteUsed == 0 || paletteUsed > (1u << bits)) ? (1u << bits) : paletteUsed;
        std::size_t limit = in.pixelStart ? in.pixelStart : in.size;
        // The comparison keeps the unsigned subtraction from wrapping when the pixels begin at or
        // before the palette.
        std::size_t room = limit > at ? (limit - at) / paletteEntryBytes : 0;
        paletteCount = declared < room ? declared : room;
        for (std::size_t i = 0; i < paletteCount; ++i) {
            const unsigned char* e = d + at + i * paletteEntryBytes;
            palette[i] = std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0];
        }
        if (!in.pixelStart) {
            // Here the pixels are found by stepping over the palette, so a short one leaves no
            // place for them. A file has its own offset and may do with fewer entries.
            if (paletteCount < declared) return 0;
            at += declared * paletteEntryBytes;
        }
    }

    std::size_t pixelStart = in.pixelStart ? in.pixelStart : at;
    if (pixelStart < at) return 0;  // pixels inside the header or masks
    if (pixelStart > in.size) return 0;
    if (rle) {
        std::vector<int> indexes;
        if (!decodeRle(d + pixelStart, d + in.size, int(bits), width, height, indexes)) return 0;
        out.width = int(width);
        out.height = int(height);
        out.pixels.assign(indexes.size(), 0);
        for (std::size_t i = 0; i < indexes.size(); ++i)
            if (indexes[i] >= 0 && std::size_t(indexes[i]) < paletteCount) out.pixels[i] = palette[indexes[i]];
        return 1;
    }
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, which round up to 16 bytes.
    std::uint64_t stride = ((std::uint64_t(width) * bits + 31) / 32) * 4;
    // This one comparison covers all pixel reads below, and it comes before the output is
    // allocated.
    if (stride * std::uint64_t(height) > in.size - pixelStart) return 0;

    Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    out.width = int(width);
    out.height = int(height);
    out.pixels.assign(std::size_t(width * height), 0);
    for (std::int64_t row = 0; row < height; ++row) {
        const unsigned char* src = d + pixelStart + std::size_t(row) * stride;
        std::uint32_t* dst = out.pixels.data() + std::size_t((topDown ? row : height - 1 - row) * width);
        for (std::int64_t x = 0; x < width; ++x) {
            std::uint32_t value;
            switch (bits) {
                case 1:
                case 4:
                case 8: {
                    std::uint64_t bit = std::uint64_t(x) * bits;
                    // The leftmost pixel is in the highest bits: at 4 bits, x = 3 gives bit 12, so
                    // byte 1 with shift 0, its low half.
                    std::uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    value = index < paletteCount ? palette[index] : 0;
                    break;
                }
                case 16: {
                    std::uint32_t p = u16(src + 2 * x);
                    value = red.read(p) << 16 | green.read(p) << 8 | blue.read(p);
                    break;
                }
                case 24:
                    value = std::uint32_t(src[3 * x + 2]) << 16 | std::uint32_t(src[3 * x + 1]) << 8 | src[3 * x];
                    break;
                default: {
                    std::uint32_t p = u32(src + 4 * x);
                    value = red.read(p) << 16 | green.read(p) << 8 | blue.read(p);
                    break;
                }
            }
            dst[x] = value;
        }
    }
    return 1;
}

}  // namespace

int decodeBmpFile(const unsigned char* data, std::size_t size, DecodedImage& out) {
    // 18 bytes cover the pixel offset read at 10 and the header size that decode reads at 14.
    if (size < kFileHeaderBytes + 4 || data[0] != 'B' || data[1] != 'M') return 0;
    std::size_t pixelStart = u32(data + 10);
    // The lower bound also keeps out 0, which decode would take for a packed DIB.
    if (pixelStart < kFileHeaderBytes + kCoreHeaderBytes || pixelStart > size) return 0;
    return decode(Layout{data, size, kFileHeaderBytes, pixelStart}, out);
}

int decodePackedDib(const unsigned char* data, std::size_t size, DecodedImage& out) {
    return decode(Layout{data, size, 0, 0}, out);
}

}  // namespace quorbel
