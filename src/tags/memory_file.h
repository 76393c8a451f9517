// A TagFile over bytes in memory: the readers' view of a buffer for the fuzzers, and the
// writers' scratch file in tests.
#pragma once

#include <cstring>
#include <vector>

#include "tags/tag_file.h"

namespace quorbel {

// Serves reads and writes from a vector it owns, so code written against TagFile, such as the
// ID3v2 frame walk, runs unchanged on a tag already loaded.
class MemoryTagFile : public TagFile {
  public:
    MemoryTagFile() = default;
    MemoryTagFile(const uint8_t* data, size_t size) : bytes(data, data + size) {}
    explicit MemoryTagFile(std::vector<uint8_t> data) : bytes(std::move(data)) {}

    int64_t size() override { return static_cast<int64_t>(bytes.size()); }
    size_t readAt(int64_t offset, void* buffer, size_t count) override {
        // Ruling out offsets at or past the end first keeps the subtraction below from wrapping;
        // with 10 bytes, asking 4 at offset 8 returns 2.
        if (offset < 0 || static_cast<uint64_t>(offset) >= bytes.size()) return 0;
        size_t n = std::min(count, bytes.size() - static_cast<size_t>(offset));
        std::memcpy(buffer, bytes.data() + offset, n);
        return n;
    }
    size_t writeAt(int64_t offset, const void* buffer, size_t count) override {
        if (offset < 0) return 0;
        size_t end = static_cast<size_t>(offset) + count;
        // Zeros fill any gap: 2 bytes written at 14 into 10 make 16, with 10 to 13 zero.
        if (end > bytes.size()) bytes.resize(end);
        if (count) std::memcpy(bytes.data() + offset, buffer, count);
        return count;
    }
    bool truncate(int64_t newSize) override {
        if (newSize < 0) return false;
        // A larger size extends the bytes with zeros.
        bytes.resize(static_cast<size_t>(newSize));
        return true;
    }
    bool flush() override { return true; }

    std::vector<uint8_t> bytes;
};

}  // namespace quorbel
