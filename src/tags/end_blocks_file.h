// A read-only view of a file that keeps its first and last blocks in memory, so that the
// many small reads of the tag readers near either end cost two reads of the file.
// Portable (no windows.h).
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "tags/tag_file.h"

namespace quorbel {

// The first block holds an Ogg file's header pages and its first audio page; the last, its
// last page behind any ID3v1 tag.
inline constexpr size_t kHeadBlock = 16384, kTailBlock = 8192;

// Bytes that grow without being cleared first: most of a block is read over at once.
class ByteBlock {
  public:
    uint8_t* data() { return bytes.get(); }
    size_t size() const { return used; }
    void resize(size_t n) {
        if (n > capacity) {
            std::unique_ptr<uint8_t[]> grown(new uint8_t[n]);
            if (used) std::memcpy(grown.get(), bytes.get(), used);
            bytes = std::move(grown);
            capacity = n;
        }
        used = n;
    }

  private:
    std::unique_ptr<uint8_t[]> bytes;
    size_t used = 0, capacity = 0;
};

class EndBlocksFile : public TagFile {
  public:
    explicit EndBlocksFile(TagFile& file) : inner(file) {}

    int64_t size() override {
        if (!sizeKnown) {
            fileSize = inner.size();
            sizeKnown = true;
        }
        return fileSize;
    }

    // Reads near the start grow the first block, reads near the end the last one; others go
    // to the file.
    size_t readAt(int64_t offset, void* buffer, size_t count) override {
        int64_t sz = size();
        if (sz < 0 || offset < 0) return inner.readAt(offset, buffer, count);
        if (count == 0 || offset >= sz) return 0;
        int64_t end = offset + static_cast<int64_t>(std::min<uint64_t>(count, static_cast<uint64_t>(sz - offset)));
        size_t n = static_cast<size_t>(end - offset);
        if (end <= static_cast<int64_t>(headBytes.size()) || offset < static_cast<int64_t>(kHeadBlock)) {
            size_t got = 0;
            const uint8_t* h = head(static_cast<size_t>(end), &got);
            n = got > static_cast<size_t>(offset) ? std::min(n, got - static_cast<size_t>(offset)) : 0;
            if (n) std::memcpy(buffer, h + offset, n);
            return n;
        }
        if ((tailLoaded && offset >= tailStart) || end > sz - static_cast<int64_t>(kTailBlock)) {
            int64_t from = 0;
            size_t got = 0;
            const uint8_t* t = tail(static_cast<size_t>(sz - offset), &from, &got);
            if (offset < from) return 0;
            n = std::min(n, got - static_cast<size_t>(offset - from));
            std::memcpy(buffer, t + (offset - from), n);
            return n;
        }
        return inner.readAt(offset, buffer, count);
    }
    size_t writeAt(int64_t, const void*, size_t) override { return 0; }
    bool truncate(int64_t) override { return false; }
    bool flush() override { return false; }

    // The file's first n bytes (fewer at its end or on a failed read: *got says how many).
    // A block too small grows to at least twice its size; the pointer lasts until it grows.
    const uint8_t* head(size_t n, size_t* got) {
        if (n > headBytes.size() && !headShort) {
            int64_t sz = size();
            size_t want = std::max({n, headBytes.size() * 2, kHeadBlock});
            // A small file comes in one read, its end block with it.
            if (sz >= 0 && static_cast<uint64_t>(sz) <= kHeadBlock + kTailBlock) want = std::max(want, static_cast<size_t>(sz));
            if (sz >= 0) want = static_cast<size_t>(std::min<uint64_t>(want, static_cast<uint64_t>(sz)));
            size_t have = headBytes.size();
            if (want > have) {
                headBytes.resize(want);
                size_t read = inner.readAt(static_cast<int64_t>(have), headBytes.data() + have, want - have);
                headBytes.resize(have + read);
                headShort = read < want - have;
            }
        }
        *got = std::min(n, headBytes.size());
        return headBytes.data();
    }

    // The file's last n bytes (fewer when it is shorter): they start at *from, *got of them.
    const uint8_t* tail(size_t n, int64_t* from, size_t* got) {
        int64_t sz = size();
        if (sz < 0) {
            *from = 0;
            *got = 0;
            return headBytes.data();
        }
        n = static_cast<size_t>(std::min<uint64_t>(n, static_cast<uint64_t>(sz)));
        int64_t start = sz - static_cast<int64_t>(n);
        // The first block may already hold it (a small file).
        if (!headShort && static_cast<int64_t>(headBytes.size()) >= sz) {
            *from = start;
            *got = n;
            return headBytes.data() + start;
        }
        if (!tailLoaded || start < tailStart) {
            size_t want = std::max(n, kTailBlock);
            if (tailLoaded) want = std::max(want, 2 * tailBytes.size());
            want = static_cast<size_t>(std::min<uint64_t>(want, static_cast<uint64_t>(sz)));
            int64_t newStart = sz - static_cast<int64_t>(want);
            size_t before = tailLoaded ? static_cast<size_t>(tailStart - newStart) : want;
            ByteBlock grown;
            grown.resize(want);
            size_t read = inner.readAt(newStart, grown.data(), before);
            if (read == before) {
                if (tailLoaded) std::memcpy(grown.data() + before, tailBytes.data(), tailBytes.size());
                tailBytes = std::move(grown);
                tailStart = newStart;
                tailLoaded = true;
            }
        }
        if (!tailLoaded) {
            *from = sz;
            *got = 0;
            return headBytes.data();
        }
        start = std::max(start, tailStart);
        *from = start;
        *got = static_cast<size_t>(sz - start);
        return tailBytes.data() + (start - tailStart);
    }

  private:
    TagFile& inner;
    int64_t fileSize = -1;
    bool sizeKnown = false;
    ByteBlock headBytes;
    bool headShort = false;  // the file ended (or failed) before the block did
    ByteBlock tailBytes;
    int64_t tailStart = 0;
    bool tailLoaded = false;
};

// The file itself when it already keeps its end blocks, otherwise such a view of it in own.
inline EndBlocksFile& endBlocksOf(TagFile& file, std::optional<EndBlocksFile>& own) {
    if (auto* blocks = dynamic_cast<EndBlocksFile*>(&file)) return *blocks;
    return own.emplace(file);
}

}  // namespace quorbel
