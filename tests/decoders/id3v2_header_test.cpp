// The one rule for a leading ID3v2 tag's size that the decoders, the length estimators
// and the tag code share: synchsafe with the top bits masked, a v2.4 footer counted.
#include "decoders/id3v2_header.h"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

TEST(Id3v2Header, SizeOfALeadingTag) {
    struct Row {
        const char* what;
        uint8_t header[kId3v2HeaderBytes];
        uint32_t size;
    } rows[] = {
        {"v2.3, synchsafe 1023", {'I', 'D', '3', 3, 0, 0, 0, 0, 7, 0x7F}, 1033},
        // Set top bits are not part of a synchsafe number: counting them (7 * 128 + 255)
        // would start the audio 128 bytes late.
        {"top bits set", {'I', 'D', '3', 3, 0, 0, 0x80, 0x80, 0x87, 0xFF}, 1033},
        {"largest", {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, (1u << 28) - 1 + 10},
        {"v2.4 footer", {'I', 'D', '3', 4, 0, 0x10, 0, 0, 1, 0}, 128 + 20},
        {"footer flag of v2.3 means nothing", {'I', 'D', '3', 3, 0, 0x10, 0, 0, 1, 0}, 128 + 10},
        {"empty tag", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}, 10},
        {"no tag", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0}, 0},
        {"lower case is no tag", {'i', 'd', '3', 4, 0, 0, 0, 0, 1, 0}, 0},
    };
    for (const Row& row : rows) EXPECT_EQ(leadingId3v2Size(row.header), row.size) << row.what;
}

}  // namespace
}  // namespace quorbel
