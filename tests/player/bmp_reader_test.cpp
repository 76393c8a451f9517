// The bitmap reader: every accepted variant decodes to the pixels it was written with;
// cut and lying files are refused or give defined pixels, never a read outside the bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/bmp_reader.h"

namespace quorbel {
namespace {

using Bytes = std::vector<unsigned char>;

// Checks the bitmap reader against files built in memory. writeBmp encodes a Variant pixel by
// pixel with colours from colourAt, and the tests compare the decoded pixels with that same
// function, so the two must keep the same index formula. Other tests patch header fields, cut the
// bytes or replace the pixel data of such a file before decoding it. Tests pick variants by their
// position in kVariants, so a new entry belongs at its end. Colours are 0xRRGGBB throughout.
constexpr std::uint32_t kRich[8] = {0x123456, 0xFEDCBA, 0x00FF00, 0x808080, 0x010203, 0xFFFFFF, 0x000000, 0xA0B0C0};
// Channels here are only 0 or 255, because 16-bit pixels cannot hold the values in kRich exactly.
// A channel of 0x12 scaled to 5 bits becomes 2, which widens back to 16 and not 18.
constexpr std::uint32_t kPure[8] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};

// The values are the header sizes in bytes; writeBmp stores them in the file and computes offsets
// from them.
enum Header { kCore = 12, kInfo = 40, kV4 = 108, kV5 = 124 };

struct Variant {
    const char* what;
    Header header;
    int bits;
    bool topDown;
    bool bitfields;
    // In the order red, green, blue; used only when bitfields is set.
    std::uint32_t masks[3];
    // The modulus in colourAt. It must not exceed the palette's 8 entries or, for indexed images,
    // 1 << bits, which is why the 1-bit variants use 2.
    int colours;  // how many colours the image uses
    const std::uint32_t* palette;
};

// Writes little-endian whatever the host's byte order. The vector is not grown, so the bytes must
// already exist.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// Each row starts 3 colours further on, so with 8 colours swapped rows or a slipped row start show
// up. Pixel (1, 2) gets colour 7.
std::uint32_t colourAt(const Variant& v, int x, int y) { return v.palette[(x + 3 * y) % v.colours]; }

// Scales each 8-bit channel to its mask's width, rounding to nearest, and moves it into place.
// Under the mask 0x07E0 the shift is 5 and the maximum 63, so 255 becomes 63 and lands as 0x07E0.
std::uint32_t pack(std::uint32_t rgb, const std::uint32_t masks[3]) {
    std::uint32_t out = 0;
    const std::uint32_t channel[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
    for (int i = 0; i < 3; ++i) {
        // The masks must be non-zero, as the search for the lowest set bit has no other end, and
        // contiguous, as the shifted mask serves as the channel's maximum.
        std::uint32_t m = masks[i], shift = 0;
        while (!((m >> shift) & 1)) ++shift;
        std::uint32_t max = m >> shift;
        out |= ((channel[i] * max + 127) / 255) << shift;
    }
    return out;
}

// Writes a file of the variant, width x height, with the variant's colours.
Bytes writeBmp(const Variant& v, int width, int height) {
    const bool indexed = v.bits <= 8;
    // Core headers are followed by 3-byte palette entries, the others by 4-byte ones.
    const std::size_t entry = v.header == kCore ? 3 : 4;
    const std::size_t paletteEntries = indexed ? std::size_t(1) << v.bits : 0;
    // V4 and V5 headers contain the masks, so only the 40-byte header needs 12 extra bytes behind
    // it.
    const std::size_t masksAfter = (v.bitfields && v.header == kInfo) ? 12 : 0;
    const std::size_t pixelsAt = 14 + v.header + masksAfter + paletteEntries * entry;
    // Rows are padded to whole 32-bit units. Five 24-bit pixels need 120 bits, so (120 + 31) / 32
    // = 4 units or 16 bytes, the last one padding.
    const std::size_t stride = ((std::size_t(width) * v.bits + 31) / 32) * 4;
    // The zero fill matters: indexed pixels are ORed in below, and palette entries past the
    // variant's colours stay black.
    Bytes b(pixelsAt + stride * height, 0);
    b[0] = 'B', b[1] = 'M';
    put32(b, 2, std::uint32_t(b.size()));
    put32(b, 10, std::uint32_t(pixelsAt));
    put32(b, 14, v.header);
    if (v.header == kCore) {
        // Core headers have 16-bit dimensions and no negative height here, so topDown has no
        // effect on the header for them.
        put16(b, 18, width), put16(b, 20, height), put16(b, 22, 1), put16(b, 24, v.bits);
    } else {
        // A negative height marks rows stored from the top.
        put32(b, 18, width), put32(b, 22, v.topDown ? -height : height), put16(b, 26, 1), put16(b, 28, v.bits);
        put32(b, 30, v.bitfields ? 3 : 0);
        put32(b, 46, std::uint32_t(paletteEntries));
        if (v.bitfields)
            for (int i = 0; i < 3; ++i) put32(b, 54 + 4 * i, v.masks[i]);  // after a 40-byte header, inside a V4/V5 one
    }
    for (std::size_t i = 0; i < std::size_t(v.colours) && indexed; ++i) {
        std::size_t at = 14 + v.header + i * entry;
        // Palette entries are stored blue, green, red.
        b[at] = std::uint8_t(v.palette[i]), b[at + 1] = std::uint8_t(v.palette[i] >> 8);
        b[at + 2] = std::uint8_t(v.palette[i] >> 16);
    }
    const std::uint32_t rgb16[3] = {0x7C00, 0x03E0, 0x001F};
    const std::uint32_t rgb32[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (int y = 0; y < height; ++y) {
        // With 3 rows stored bottom-up, image row 0 goes to file row 2.
        std::size_t row = pixelsAt + stride * std::size_t(v.topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = colourAt(v, x, y);
            if (indexed) {
                std::uint32_t index = std::uint32_t((x + 3 * y) % v.colours);
                std::size_t bit = std::size_t(x) * v.bits;
                // The leftmost pixel takes the highest bits. At 4 bits, pixel 0 is shifted by 4
                // and pixel 1 by 0 within the same byte; at 1 bit, pixel 9 goes to byte 1, shifted
                // by 6.
                b[row + bit / 8] |= std::uint8_t(index << (8 - v.bits - bit % 8));
            } else if (v.bits == 16) {
                put16(b, row + 2 * x, pack(c, v.bitfields ? v.masks : rgb16));
            } else if (v.bits == 24) {
                b[row + 3 * x] = std::uint8_t(c), b[row + 3 * x + 1] = std::uint8_t(c >> 8);
                b[row + 3 * x + 2] = std::uint8_t(c >> 16);
            } else {
                // Plain 32-bit pixels get 0xFF in the unused byte, so a reader that let it through
                // would not match the expected colour. With bit fields it is left alone, because a
                // mask may cover that byte.
                put32(b, row + 4 * x, pack(c, v.bitfields ? v.masks : rgb32) | (v.bitfields ? 0 : 0xFF000000u));
            }
        }
    }
    return b;
}

const Variant kVariants[] = {
    {"24-bit bottom-up", kInfo, 24, false, false, {}, 8, kRich},
    {"24-bit top-down", kInfo, 24, true, false, {}, 8, kRich},
    {"32-bit BI_RGB, alpha byte ignored", kInfo, 32, false, false, {}, 8, kRich},
    {"32-bit bit fields after the header", kInfo, 32, false, true, {0x0000FF00, 0x00FF0000, 0xFF000000}, 8, kRich},
    {"32-bit V5 with its masks inside", kV5, 32, true, true, {0x00FF0000, 0x0000FF00, 0x000000FF}, 8, kRich},
    {"24-bit V4", kV4, 24, false, false, {}, 8, kRich},
    {"16-bit 5-5-5", kInfo, 16, false, false, {}, 8, kPure},
    {"16-bit 5-6-5 bit fields", kInfo, 16, false, true, {0xF800, 0x07E0, 0x001F}, 8, kPure},
    {"16-bit 5-6-5 top-down V5", kV5, 16, true, true, {0xF800, 0x07E0, 0x001F}, 8, kPure},
    {"8-bit palette", kInfo, 8, false, false, {}, 8, kRich},
    {"8-bit top-down", kInfo, 8, true, false, {}, 8, kRich},
    {"4-bit palette", kInfo, 4, false, false, {}, 8, kRich},
    {"1-bit palette", kInfo, 1, false, false, {}, 2, kRich},
    {"core header 24-bit", kCore, 24, false, false, {}, 8, kRich},
    {"core header 8-bit, 3-byte palette", kCore, 8, false, false, {}, 8, kRich},
    {"core header 1-bit", kCore, 1, false, false, {}, 2, kRich},
};

TEST(BmpReader, DecodesEveryVariantToItsPixels) {
    for (const Variant& v : kVariants) {
        // Odd widths make 1-bit and 4-bit rows end inside a byte and leave padding in every depth
        // but 32. At 33 pixels a 1-bit row uses 5 of its 8 bytes.
        for (int width : {1, 5, 33}) {
            SCOPED_TRACE(std::string(v.what) + ", width " + std::to_string(width));
            Bytes file = writeBmp(v, width, 3);
            DecodedImage image;
            ASSERT_EQ(decodeBmpFile(file.data(), file.size(), image), 1);
            ASSERT_EQ(image.width, width);
            ASSERT_EQ(image.height, 3);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(image.pixels[std::size_t(y * width + x)], colourAt(v, x, y)) << x << "," << y;
        }
    }
}

TEST(BmpReader, APackedDibReadsLikeTheFile) {
    Bytes file = writeBmp(kVariants[9], 5, 3);  // 8-bit: the palette sits between header and pixels
    DecodedImage fromFile, fromDib;
    ASSERT_EQ(decodeBmpFile(file.data(), file.size(), fromFile), 1);
    // Without the 14-byte file header there is no pixel offset to read, so the reader has to work
    // out the start from the header and palette sizes.
    ASSERT_EQ(decodePackedDib(file.data() + 14, file.size() - 14, fromDib), 1);
    EXPECT_EQ(fromFile.pixels, fromDib.pixels);
}

TEST(BmpReader, EveryCutOfAFileIsRefused) {
    for (const Variant& v : {kVariants[0], kVariants[9], kVariants[7], kVariants[13]}) {
        SCOPED_TRACE(v.what);
        Bytes file = writeBmp(v, 5, 3);
        // The last cuts remove only padding of the final row (a 24-bit row of width 5 uses 15 of
        // 16 bytes), and those are refused too.
        for (std::size_t length = 0; length < file.size(); ++length) {
            Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(length));  // exact size: ASan sees over-reads
            DecodedImage image;
            EXPECT_EQ(decodeBmpFile(cut.data(), cut.size(), image), 0) << length;
            // Up to length 14 nothing is left behind the file header, so an empty range is passed;
            // length - 14 would otherwise wrap around.
            EXPECT_EQ(decodePackedDib(cut.data() + (length > 14 ? 14 : length), length > 14 ? length - 14 : 0, image),
                      0) << length;
        }
    }
}

TEST(BmpReader, HeadersThatLie) {
    // A marker, since the table cannot know the size of a file that is built later.
    constexpr std::uint32_t kFileSize = 0xFFFFFFFE;  // patched to the file's own size
    struct Row {
        const char* what;
        int variant;
        std::size_t at;
        int bytes;  // 2 or 4
        std::uint32_t value;
        bool accepted;
        // An offset of 0 means there is no second patch.
        std::size_t at2 = 0;  // an optional second 32-bit patch
        std::uint32_t value2 = 0;
    };
    // The offsets are those writeBmp uses: 10 pixel offset, 14 header size, 18 width, 22 height,
    // 26 planes, 28 depth, 30 compression, 46 palette count, 54 first mask. The 30000 x 30000 row
    // needs both patches: each side is within 32767, so only the product of 900 million can refuse
    // it.
    const Row rows[] = {
        {"pixel offset past the end", 0, 10, 4, 0x7FFFFFF0, false},
        {"pixel offset at the end", 0, 10, 4, kFileSize, false},
        {"pixel offset inside the file header", 0, 10, 4, 20, false},
        {"pixel offset inside the info header", 0, 10, 4, 40, false},
        {"pixel offset of 0", 0, 10, 4, 0, false},
        {"more rows than bytes", 0, 22, 4, 4, false},
        {"width 0", 0, 18, 4, 0, false},
        {"negative width", 0, 18, 4, 0xFFFFFFFB, false},
        {"height 0", 0, 22, 4, 0, false},
        {"width over 32767", 0, 18, 4, 32768, false},
        {"height over 32767 top-down", 0, 22, 4, std::uint32_t(-32768), false},
        {"more than 16 million pixels", 0, 18, 4, 30000, false, 22, 30000},
        {"0 planes", 0, 26, 2, 0, false},
        {"7 bits per pixel", 0, 28, 2, 7, false},
        {"RLE8 top-down", 10, 30, 4, 1, false},
        {"RLE8 on 24 bits", 0, 30, 4, 1, false},
        {"bit fields on 24 bits", 0, 30, 4, 3, false},
        {"an unknown compression", 0, 30, 4, 4, false},
        {"an unknown header size", 0, 14, 4, 64, false},
        {"a V5 header size past the end", 0, 14, 4, 124, false},
        {"not BM", 0, 0, 2, 0x4D42 ^ 0x2020, false},
        {"a huge palette count reads what is there", 9, 46, 4, 0xFFFFFFFF, true},
        {"all-zero masks give black", 7, 54, 4, 0, true},
        {"overlapping masks stay defined", 3, 54, 4, 0xFFFFFFFF, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes file = writeBmp(kVariants[row.variant], 5, 3);
        std::uint32_t value = row.value == kFileSize ? std::uint32_t(file.size()) : row.value;
        // Planes and depth are neighbouring 16-bit fields, so a 32-bit patch of one would
        // overwrite the other.
        if (row.bytes == 2)
            put16(file, row.at, value);
        else
            put32(file, row.at, value);
        if (row.at2) put32(file, row.at2, row.value2);
        DecodedImage image;
        EXPECT_EQ(decodeBmpFile(file.data(), file.size(), image), row.accepted ? 1 : 0);
        if (row.accepted) {
            // Accepted rows check only the 5 x 3 pixel count, not the colours.
            EXPECT_EQ(image.pixels.size(), 15u);
        }
    }
}

TEST(BmpReader, APaletteIndexPastThePaletteIsBlack) {
    // 8-bit, 2 palette entries declared and present, pixels using indexes up to 7.
    Variant v = kVariants[9];
    Bytes file = writeBmp(v, 5, 3);
    // The other six colours are still in the file's bytes, so indexes 2 to 7 come out black only
    // if the reader honours the declared count.
    put32(file, 46, 2);
    DecodedImage image;
    ASSERT_EQ(decodeBmpFile(file.data(), file.size(), image), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            int index = (x + 3 * y) % 8;
            EXPECT_EQ(image.pixels[std::size_t(y * 5 + x)], index < 2 ? kRich[index] : 0u);
        }
    // A palette cut short by the pixel offset: only the entries before the pixels count.
    Bytes shortPalette = writeBmp(v, 5, 3);
    // The offset becomes 66, after three entries. What was palette data is now read as pixels, so
    // the indexes are arbitrary and the test can only demand black or one of the first three
    // colours.
    put32(shortPalette, 10, 14 + 40 + 3 * 4);
    ASSERT_EQ(decodeBmpFile(shortPalette.data(), shortPalette.size(), image), 1);
    for (std::uint32_t pixel : image.pixels)
        EXPECT_TRUE(pixel == 0 || pixel == kRich[0] || pixel == kRich[1] || pixel == kRich[2]) << std::hex << pixel;
}

TEST(BmpReader, RunLengthEncodedPixels) {
    // 4 x 3, 8-bit, rows from the bottom: a run, an absolute group (padded), a delta, a
    // run clipped at the row's end, end of bitmap.
    Bytes file = writeBmp(kVariants[9], 4, 3);
    const std::size_t pixelsAt = 14 + 40 + 256 * 4;
    // Keeps the header and palette and drops the plain pixels, to be replaced by the run-length
    // stream.
    file.resize(pixelsAt);
    put32(file, 30, 1);
    // A non-zero first byte is a run count followed by its index; after a zero come the escapes.
    // In the top row the delta moves one column right, so only 3 of the run's 9 pixels fit into
    // the width of 4.
    const unsigned char rle8[] = {3, 2, 0, 0,           // bottom row: three of index 2, end of line
                                  0, 3, 5, 6, 7, 0, 0, 0,  // middle row: absolute 5 6 7 (padded), end of line
                                  0, 2, 1, 0,           // top row: one pixel skipped
                                  9, 1,                 // a run longer than the row
                                  0, 1};                // end of bitmap
    file.insert(file.end(), std::begin(rle8), std::end(rle8));
    DecodedImage image;
    ASSERT_EQ(decodeBmpFile(file.data(), file.size(), image), 1);
    // The stream starts with the bottom row, so its three pixels of index 2 are the last row here.
    const std::uint32_t want[12] = {0,        kRich[1], kRich[1], kRich[1],  // top-down; skipped pixels are black
                                    kRich[5], kRich[6], kRich[7], 0,        kRich[2], kRich[2], kRich[2], 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(image.pixels[std::size_t(i)], want[i]) << i;
    // Even when only the end-of-bitmap marker is missing, with the rows already complete, the file
    // must be refused.
    for (std::size_t length = pixelsAt; length < file.size(); ++length) {
        Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(length));
        EXPECT_EQ(decodeBmpFile(cut.data(), cut.size(), image), 0) << length;
    }
}

// Files written by ImageMagick at fixture time, against the raw pixels written beside them.
TEST(BmpReader, ReadsFilesOtherToolsWrote) {
    const char* fixtures = std::getenv("QUORBEL_FIXTURES");
    if (!fixtures) GTEST_SKIP() << "QUORBEL_FIXTURES not set";
    auto read = [&](const std::string& name) {
        std::ifstream f(std::string(fixtures) + "/skins/formats/" + name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    };
    struct File {
        const char* name;
        const char* reference;
    };
    const File files[] = {{"bmp3-24.bmp", "reference.ppm"},  {"bmp3-8.bmp", "reference.ppm"},
                          {"bmp3-rle8.bmp", "reference.ppm"}, {"bmp-32.bmp", "reference.ppm"},
                          {"bmp-16-565.bmp", "reference.ppm"}, {"bmp2-24.bmp", "reference.ppm"},
                          {"bmp3-4.bmp", "reference16.ppm"}};
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        Bytes ppm = read(f.reference);
        // A file that cannot be opened reads as empty, so a missing reference stops here and not
        // in the header parsing below.
        ASSERT_GT(ppm.size(), 15u) << "fixture missing";
        // "P6\n<w> <h>\n255\n" then RGB triples.
        std::size_t at = 3;
        auto number = [&] {
            // Reads digits and steps over the one separator behind them. It does not skip comment
            // lines, so the reference must have a plain header. For "4 3" and "255" on their
            // lines, the three calls leave the position at 11, the first red byte.
            int n = 0;
            while (ppm[at] >= '0' && ppm[at] <= '9') n = n * 10 + (ppm[at++] - '0');
            ++at;
            return n;
        };
        int width = number(), height = number();
        // Read only to move past the maximum value.
        number();
        Bytes file = read(f.name);
        DecodedImage image;
        ASSERT_EQ(decodeBmpFile(file.data(), file.size(), image), 1);
        ASSERT_EQ(image.width, width);
        ASSERT_EQ(image.height, height);
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            // PPM stores red first, so the bytes are joined into the reader's 0xRRGGBB form.
            std::uint32_t want =
                std::uint32_t(ppm[at + 3 * i]) << 16 | std::uint32_t(ppm[at + 3 * i + 1]) << 8 | ppm[at + 3 * i + 2];
            ASSERT_EQ(image.pixels[i], want) << "pixel " << i;
        }
    }
}

}  // namespace
}  // namespace quorbel
