// Helpers for the Ogg tag tests: fixture bytes, a walk over a file's pages that checks
// each checksum and sequence number, and second pages re-laid with a chosen packet.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tag_test_util.h"
#include "tags/ogg_comments.h"

namespace quorbel::test {

inline std::string fixturePath(const std::string& folder, const std::string& name) {
    const char* dir = std::getenv("QUORBEL_FIXTURES");
    std::string d = dir ? dir : "build/fixtures";
    char sep = d.find('\\') != std::string::npos ? '\\' : '/';
    return d + sep + folder + sep + name;
}

inline Bytes fixtureBytes(const std::string& folder, const std::string& name) {
    std::ifstream in(fixturePath(folder, name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::map<std::string, std::string> fixtureExpect(const std::string& folder, const std::string& name) {
    std::map<std::string, std::string> out;
    std::ifstream in(fixturePath(folder, name + ".expect"), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

struct OggPage {
    size_t offset, length;
    uint32_t serial, sequence;
    Bytes lacing;
};

inline uint32_t le32At(const Bytes& b, size_t at) {
    return b[at] | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Every page from offset `from`; fails the test at a bad checksum, a sequence gap or
// bytes that are not a page.
inline std::vector<OggPage> checkedPages(const Bytes& file, size_t from = 0) {
    std::vector<OggPage> pages;
    std::map<uint32_t, uint32_t> nextSequence;
    size_t pos = from;
    while (pos < file.size()) {
        if (file.size() - pos < 27 || std::memcmp(file.data() + pos, "OggS", 4) != 0) {
            ADD_FAILURE() << "no page at " << pos;
            break;
        }
        OggPage p{pos, 0, le32At(file, pos + 14), le32At(file, pos + 18), {}};
        size_t n = file[pos + 26];
        p.lacing.assign(file.begin() + static_cast<ptrdiff_t>(pos + 27),
                        file.begin() + static_cast<ptrdiff_t>(pos + 27 + n));
        size_t body = 0;
        for (uint8_t v : p.lacing) body += v;
        p.length = 27 + n + body;
        if (pos + p.length > file.size()) {
            ADD_FAILURE() << "page at " << pos << " runs past the end";
            break;
        }
        Bytes page(file.begin() + static_cast<ptrdiff_t>(pos),
                   file.begin() + static_cast<ptrdiff_t>(pos + p.length));
        std::memset(page.data() + 22, 0, 4);
        EXPECT_EQ(oggCrc(page.data(), page.size()), le32At(file, pos + 22)) << "checksum of page at " << pos;
        auto it = nextSequence.find(p.serial);
        EXPECT_EQ(p.sequence, it == nextSequence.end() ? 0u : it->second) << "sequence of page at " << pos;
        nextSequence[p.serial] = p.sequence + 1;
        pages.push_back(p);
        pos += p.length;
    }
    return pages;
}

// The first packet of the second page and the rest of that page's data.
inline std::pair<Bytes, Bytes> secondPagePackets(const Bytes& file) {
    auto pages = checkedPages(file);
    if (pages.size() < 2) return {};
    size_t length = 0, i = 0;
    while (i < pages[1].lacing.size()) {
        length += pages[1].lacing[i];
        if (pages[1].lacing[i++] < 255) break;
    }
    auto body = file.begin() + static_cast<ptrdiff_t>(pages[1].offset + 27 + pages[1].lacing.size());
    return {Bytes(body, body + static_cast<ptrdiff_t>(length)),
            Bytes(body + static_cast<ptrdiff_t>(length),
                  file.begin() + static_cast<ptrdiff_t>(pages[1].offset + pages[1].length))};
}

// The comments of the file's second page (parsed by this program's own packet parser).
inline VorbisComments secondPageComments(const Bytes& file) {
    VorbisComments c;
    Bytes packet = secondPagePackets(file).first;
    EXPECT_EQ(parseCommentPacket(packet.data(), packet.size(), c), 1);
    return c;
}

// Makes the checksum of the page at offset right again after a test changed it.
inline void refreshCrc(Bytes& file, size_t offset, size_t length) {
    std::memset(file.data() + offset + 22, 0, 4);
    uint32_t crc = oggCrc(file.data() + offset, length);
    for (int i = 0; i < 4; ++i) file[offset + 22 + size_t(i)] = uint8_t(crc >> (8 * i));
}

inline Bytes lacingFor(size_t n) {
    Bytes out(n / 255, 255);
    out.push_back(uint8_t(n % 255));
    return out;
}

// The file with its second page holding `comment` and then `rest` (normally the old setup
// packet) laced as given, or by the rule when lacing is empty; the checksum made valid.
inline Bytes relaySecondPage(const Bytes& file, const Bytes& comment, const Bytes* setup = nullptr,
                             const Bytes& extraPacket = {}) {
    auto pages = checkedPages(file);
    const OggPage& p = pages.at(1);
    size_t at = 0, commentLength = 0;
    while (true) {
        commentLength += p.lacing[at];
        if (p.lacing[at++] < 255) break;
    }
    size_t bodyStart = p.offset + 27 + p.lacing.size();
    Bytes oldSetup(file.begin() + static_cast<ptrdiff_t>(bodyStart + commentLength),
                   file.begin() + static_cast<ptrdiff_t>(p.offset + p.length));
    const Bytes& s = setup ? *setup : oldSetup;
    Bytes lacing = lacingFor(comment.size()) + lacingFor(s.size());
    if (!extraPacket.empty()) lacing = lacing + lacingFor(extraPacket.size());
    Bytes page(file.begin() + static_cast<ptrdiff_t>(p.offset), file.begin() + static_cast<ptrdiff_t>(p.offset + 26));
    page.push_back(uint8_t(lacing.size()));
    page = page + lacing + comment + s + extraPacket;
    std::memset(page.data() + 22, 0, 4);
    uint32_t crc = oggCrc(page.data(), page.size());
    for (int i = 0; i < 4; ++i) page[22 + size_t(i)] = uint8_t(crc >> (8 * i));
    Bytes out(file.begin(), file.begin() + static_cast<ptrdiff_t>(p.offset));
    return out + page + Bytes(file.begin() + static_cast<ptrdiff_t>(p.offset + p.length), file.end());
}

inline Bytes le32Bytes(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// A comment packet with the given vendor and comments; lengths can be overridden to lie.
inline Bytes commentPacket(const std::string& vendor, const std::vector<std::string>& comments,
                           long vendorLength = -1, long count = -1) {
    Bytes out = Bytes{3} + bytesOf("vorbis") +
                le32Bytes(uint32_t(vendorLength >= 0 ? vendorLength : long(vendor.size()))) + bytesOf(vendor) +
                le32Bytes(uint32_t(count >= 0 ? count : long(comments.size())));
    for (const std::string& c : comments) out = out + le32Bytes(uint32_t(c.size())) + bytesOf(c);
    return out + Bytes{1};
}

}  // namespace quorbel::test
