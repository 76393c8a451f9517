// ByteRing: a fixed-size circular byte buffer from one producer thread to one consumer
// thread, with a lock, an auto-reset data event, a 3000 ms read time-out and an end mark.
//
// Threads: the producer calls write, markFinished and the two size queries; the consumer
// calls read; reset may come from either side. Positions and contents change only under
// `lock`; waiting for data happens outside it, on `dataEvent`.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quorbel {

constexpr uint32_t kByteRingReadTimeoutMs = 3000;

// An auto-reset event: signal() wakes one wait (or the next one), which clears it.
class DataEvent {
  public:
    void signal();
    // 1 when signalled within timeoutMs (the signal is consumed), 0 on time-out.
    int wait(uint32_t timeoutMs);

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

struct ByteRing {
    // Either side, once both are done with it: frees everything, the record included.
    void (*destroy)(ByteRing* ring);
    // Producer: appends count bytes; the caller writes no more than freeBytes reports.
    void (*write)(ByteRing* ring, const void* bytes, uint32_t count);
    // Consumer: 1 with all `want` bytes; 0 with what there was when the producer finished
    // and the ring ran empty, or after 3000 ms without new data. *got = bytes copied.
    int (*read)(ByteRing* ring, void* buffer, uint64_t want, uint64_t* got);
    // Either side: drops the contents (the end mark stays).
    void (*reset)(ByteRing* ring);
    // size - freeBytes: one more than the unread count whenever the ring is not empty.
    uint32_t (*usedBytes)(ByteRing* ring);
    // size when empty, else size - unread - 1.
    uint32_t (*freeBytes)(ByteRing* ring);
    // Producer: no more data will come; wakes a waiting read.
    void (*markFinished)(ByteRing* ring);
    // Either side, without the lock: 1 once markFinished was called.
    int (*isFinished)(ByteRing* ring);

    // Data, owned by the ring. The storage holds size + 1 bytes so that a ring can take
    // everything freeBytes promises, even `size` bytes when empty, without readPos ==
    // writePos (the empty mark) coming back round; positions run 0..size.
    uint8_t* storage;
    uint32_t size;
    uint32_t readPos;
    uint32_t writePos;
    DataEvent dataEvent;
    std::mutex lock;
    std::atomic<int> finished;
};

// Allocates a ring of `size` bytes (1 <= size < 2^32 - 1, else nullptr): empty, not
// finished, event not signalled.
ByteRing* createByteRing(uint32_t size);

}  // namespace quorbel
