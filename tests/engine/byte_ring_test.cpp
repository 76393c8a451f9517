// ByteRing: size reports, wrapping, the end mark, the read time-out, and a producer and a
// consumer thread moving megabytes through a small ring in odd-sized pieces.
#include "engine/byte_ring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace quorbel;

namespace {

// ByteRing is a C-style object: its functions are members that take the ring itself, and RingPtr
// calls its destroy when a test ends. Bytes go in through write and come out through read, which
// waits until it has the count asked for, meets the end mark or times out. The test data depend
// only on the stream offset, so a reader can check a piece knowing just its own position. Two
// tests add a producer thread, joined before its results are compared; the others run on one
// thread, so whatever a read needs must be in the ring beforehand.
struct RingDeleter {
    void operator()(ByteRing* r) const { r->destroy(r); }
};
using RingPtr = std::unique_ptr<ByteRing, RingDeleter>;

RingPtr makeRing(uint32_t size) {
    RingPtr r(createByteRing(size));
    EXPECT_NE(r, nullptr);
    return r;
}

// The byte at stream offset i: a sequence whose shifts or drops a check would notice.
uint8_t patternByte(uint64_t i) {
    // Since 131 is odd, the product's low byte takes all 256 values in each run of 256 offsets,
    // and the shifted term changes every 512 bytes, so those runs do not simply repeat: offset 0
    // gives 0, offset 512 gives 0 ^ 1 = 1.
    return static_cast<uint8_t>((i * 131) ^ (i >> 9));
}

std::vector<uint8_t> pattern(uint64_t from, uint32_t count) {
    std::vector<uint8_t> v(count);
    for (uint32_t k = 0; k < count; ++k) v[k] = patternByte(from + k);
    return v;
}

// An empty ring reports its full size free, but one holding n bytes reports 15 - n free and n + 1
// used, with free never below 0. So 15 and 16 unread bytes look the same from outside, and a
// full-size write fits only while the ring is empty.
TEST(ByteRing, SizeReportsFollowWritesAndReads) {
    // Each row: bytes to write (or read, when negative), then the reports in a 16-byte ring.
    struct Row {
        int bytes;
        uint32_t free, used;
    } rows[] = {
        {0, 16, 0},    // empty
        {10, 5, 11},   // used counts one more than the unread bytes
        {5, 0, 16},    // full: 15 unread
        {-15, 16, 0},  // empty again, positions at 15
        {16, 0, 16},   // an empty ring takes all it reported free
        {-16, 16, 0},
    };
    RingPtr r = makeRing(16);
    uint64_t written = 0, read = 0;
    // The rows build on each other: the ring keeps its contents and positions from one to the
    // next, and written and read hold the stream offsets that choose the expected bytes.
    for (const Row& row : rows) {
        if (row.bytes > 0) {
            std::vector<uint8_t> in = pattern(written, static_cast<uint32_t>(row.bytes));
            r->write(r.get(), in.data(), static_cast<uint32_t>(row.bytes));
            written += static_cast<uint64_t>(row.bytes);
        } else if (row.bytes < 0) {
            std::vector<uint8_t> out(static_cast<size_t>(-row.bytes));
            uint64_t got = 0;
            EXPECT_EQ(r->read(r.get(), out.data(), out.size(), &got), 1) << row.bytes;
            EXPECT_EQ(got, out.size());
            EXPECT_EQ(out, pattern(read, static_cast<uint32_t>(out.size()))) << row.bytes;
            read += got;
        }
        EXPECT_EQ(r->freeBytes(r.get()), row.free) << "after " << row.bytes;
        EXPECT_EQ(r->usedBytes(r.get()), row.used) << "after " << row.bytes;
    }
}

TEST(ByteRing, WriteThatWrapsLandsAtTheEndAndTheStartAndReadsBackInOrder) {
    RingPtr r = makeRing(16);
    std::vector<uint8_t> first = pattern(0, 10), out(12);
    uint64_t got = 0;
    r->write(r.get(), first.data(), 10);
    // Empties the ring but leaves both positions at 10, so the 12 bytes that follow all fit and
    // yet have to run past the end of the storage.
    ASSERT_EQ(r->read(r.get(), out.data(), 10, &got), 1);
    std::vector<uint8_t> second = pattern(10, 12);
    r->write(r.get(), second.data(), 12);
    EXPECT_LT(r->writePos, r->readPos);  // the tail went to the start of the storage
    // writePos is one past the last byte written, so the slot before it holds the end of the
    // wrapped part.
    EXPECT_EQ(r->storage[r->writePos - 1], second.back());
    ASSERT_EQ(r->read(r.get(), out.data(), 12, &got), 1);
    EXPECT_EQ(got, 12u);
    EXPECT_EQ(out, second);
}

TEST(ByteRing, ShortReadAtTheEndReturnsZeroWithWhatThereWas) {
    RingPtr r = makeRing(64);
    std::vector<uint8_t> in = pattern(0, 40), out(100);
    r->write(r.get(), in.data(), 40);
    r->markFinished(r.get());
    EXPECT_EQ(r->isFinished(r.get()), 1);
    // Starts at a wrong value to show that read sets the count itself instead of adding to it.
    uint64_t got = 99;
    EXPECT_EQ(r->read(r.get(), out.data(), 100, &got), 0);
    ASSERT_EQ(got, 40u);
    EXPECT_EQ(std::memcmp(out.data(), in.data(), 40), 0);
}

// The read asks for 50 bytes, takes the 7 that come and waits again; the end mark has to wake it
// from that second wait. The pauses give the reader time to be waiting before each step.
TEST(ByteRing, EndMarkedWhileTheReaderWaitsEndsTheRead) {
    RingPtr r = makeRing(64);
    std::vector<uint8_t> in = pattern(0, 7), out(50);
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        r->write(r.get(), in.data(), 7);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        r->markFinished(r.get());
    });
    uint64_t got = 0;
    // An ASSERT that failed here would leave the function with the thread still joinable, which
    // ends the whole process.
    EXPECT_EQ(r->read(r.get(), out.data(), 50, &got), 0);
    producer.join();
    EXPECT_EQ(got, 7u);
}

TEST(ByteRing, ReadThatLeavesDataBehindLetsTheNextReadGoOnAtOnce) {
    RingPtr r = makeRing(64);
    std::vector<uint8_t> in = pattern(0, 40), out(40);
    r->write(r.get(), in.data(), 40);  // one signal for all forty bytes
    uint64_t got = 0;
    ASSERT_EQ(r->read(r.get(), out.data(), 10, &got), 1);
    ASSERT_EQ(r->read(r.get(), out.data() + 10, 30, &got), 1);  // would time out unsignalled
    EXPECT_EQ(got, 30u);
    EXPECT_EQ(out, in);
}

TEST(ByteRing, ReadOfNothingSucceedsAtOnce) {
    RingPtr r = makeRing(8);
    uint64_t got = 5;
    uint8_t byte = 0;
    // The ring is empty and has no end mark, so waiting for data here would run into the time-out
    // and return 0.
    EXPECT_EQ(r->read(r.get(), &byte, 0, &got), 1);
    EXPECT_EQ(got, 0u);
}

TEST(ByteRing, ReadFromASilentProducerTimesOutWithNothing) {
    RingPtr r = makeRing(8);
    uint8_t out[4] = {};
    uint64_t got = 9;
    auto start = std::chrono::steady_clock::now();
    // A time-out returns 0, just as the end mark does; the result alone does not tell a slow
    // producer from a finished one.
    EXPECT_EQ(r->read(r.get(), out, sizeof out, &got), 0);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(got, 0u);
    // Only the lower bound is checked, with 100 ms of slack for timer precision; a busy machine
    // may take longer.
    EXPECT_GE(waited, std::chrono::milliseconds(kByteRingReadTimeoutMs - 100));
}

TEST(ByteRing, ResetDropsTheContentsButKeepsTheEndMark) {
    RingPtr r = makeRing(16);
    std::vector<uint8_t> in = pattern(0, 9);
    r->write(r.get(), in.data(), 9);
    r->markFinished(r.get());
    r->reset(r.get());
    EXPECT_EQ(r->freeBytes(r.get()), 16u);
    // An empty ring reports 0 used, not 1: the extra one is counted only while something is
    // unread.
    EXPECT_EQ(r->usedBytes(r.get()), 0u);
    EXPECT_EQ(r->isFinished(r.get()), 1);
    uint8_t out[4];
    uint64_t got = 9;
    EXPECT_EQ(r->read(r.get(), out, sizeof out, &got), 0);  // the end mark's signal is still there
    EXPECT_EQ(got, 0u);
}

TEST(ByteRing, OverlongWriteKeepsWhatFitsWithoutOverrunningUnreadBytes) {
    RingPtr r = makeRing(8);
    std::vector<uint8_t> in = pattern(0, 20), out(8);
    r->write(r.get(), in.data(), 20);
    uint64_t got = 0;
    r->markFinished(r.get());
    // All 8 bytes asked for arrive and the result is still 0, since the end is marked and nothing
    // is left. A 0 therefore does not mean a short read; the count has to be looked at as well.
    EXPECT_EQ(r->read(r.get(), out.data(), 8, &got), 0);
    EXPECT_EQ(got, 8u);
    EXPECT_EQ(std::memcmp(out.data(), in.data(), 8), 0);
}

TEST(ByteRing, CreationRefusesSizesItCannotIndex) {
    // No ring comes back, so there is nothing to destroy.
    EXPECT_EQ(createByteRing(0), nullptr);
    EXPECT_EQ(createByteRing(UINT32_MAX), nullptr);
}

// FNV-1a over the bytes in stream order.
struct Checksum {
    uint64_t value = 1469598103934665603ull;
    void add(const uint8_t* p, uint64_t n) {
        // Works byte by byte and carries the value on, so the sum depends on the order of the
        // bytes but not on how they are cut into pieces. The multiplication wraps at 64 bits,
        // which is defined for unsigned types.
        for (uint64_t k = 0; k < n; ++k) value = (value ^ p[k]) * 1099511628211ull;
    }
};

TEST(ByteRing, ProducerAndConsumerMoveMegabytesInOddPiecesIntact) {
    constexpr uint64_t kTotal = 6u * 1024 * 1024 + 17;
    constexpr uint32_t kRingSize = 4093;
    // One piece is as large as the ring, so it has to wait until the reader has emptied it. Some
    // reads ask for more than the ring can hold and must gather their bytes over several writes.
    const uint32_t writeSizes[] = {1, 7, 613, 4093, 2039, 3, 1021, 4000, 97};
    const uint32_t readSizes[] = {5, 4099, 1, 333, 2048, 8191, 13, 771};
    RingPtr r = makeRing(kRingSize);
    Checksum sent, received;
    uint64_t mismatches = 0;

    std::thread producer([&] {
        uint64_t pos = 0;
        for (size_t k = 0; pos < kTotal; ++k) {
            // The last piece is cut to what remains, so exactly kTotal bytes are sent.
            uint32_t piece = static_cast<uint32_t>(
                std::min<uint64_t>(writeSizes[k % std::size(writeSizes)], kTotal - pos));
            while (r->freeBytes(r.get()) < piece) std::this_thread::yield();
            std::vector<uint8_t> bytes = pattern(pos, piece);
            sent.add(bytes.data(), piece);
            r->write(r.get(), bytes.data(), piece);
            pos += piece;
        }
        r->markFinished(r.get());
    });

    uint64_t pos = 0;
    // As large as the largest entry in readSizes.
    std::vector<uint8_t> buffer(8191);
    for (size_t k = 0;; ++k) {
        uint64_t want = readSizes[k % std::size(readSizes)], got = 0;
        int more = r->read(r.get(), buffer.data(), want, &got);
        // Counted and checked before the result is tested, because the read that returns 0 may
        // still bring the last bytes.
        received.add(buffer.data(), got);
        for (uint64_t i = 0; i < got; ++i) mismatches += buffer[i] != patternByte(pos + i);
        pos += got;
        if (!more) break;
        // Reached only when more is to come, and then a read must have delivered all it was asked
        // for; only the last one may fall short.
        ASSERT_EQ(got, want);
    }
    // The producer writes to sent, so its value may be read only after the join.
    producer.join();
    EXPECT_EQ(pos, kTotal);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(received.value, sent.value);
    EXPECT_EQ(r->usedBytes(r.get()), 0u);
}

}  // namespace
