// ByteRing: the circular buffer between a stream's or a plug-in's producer thread and the
// engine. Portable (standard mutex and condition variable) so the sanitizers can run it.
#include "engine/byte_ring.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

namespace quorbel {

// Signals do not add up: two calls before a wait leave one flag set and wake one wait. That is why
// ringRead raises the event again itself when it leaves bytes behind.
void DataEvent::signal() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        signalled_ = true;
    }
    // Notifying after the mutex is released spares the woken thread from blocking on it straight
    // away.
    cv_.notify_one();
}

int DataEvent::wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> hold(mutex_);
    // The predicate covers both a signal that came before the wait, which returns at once, and a
    // spurious wake-up, which keeps waiting for the rest of the time-out.
    if (!cv_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return signalled_; })) return 0;
    signalled_ = false;
    return 1;
}

namespace {

// Positions wrap at size + 1 (see the storage note in the header).
uint32_t capacityOf(const ByteRing* r) {
    return r->size + 1;
}

// The caller holds the lock. With size 8 positions run 0..8, so readPos 7 and writePos 2 give 9 -
// 7 + 2 = 4 unread bytes. The result never exceeds size.
uint32_t unreadLocked(const ByteRing* r) {
    return r->writePos >= r->readPos ? r->writePos - r->readPos : capacityOf(r) - r->readPos + r->writePos;
}

uint32_t freeLocked(const ByteRing* r) {
    if (r->readPos == r->writePos) return r->size;
    uint32_t unread = unreadLocked(r);
    // With size 8, 3 unread bytes report 4 free and 7 report 0. At 8 unread the subtraction would
    // wrap round to a huge count, hence the test.
    return unread >= r->size ? 0
                             : r->size - unread - 1;  // `size` unread only after a write into an empty ring
}

void ringDestroy(ByteRing* r) {
    delete[] r->storage;
    delete r;
}

void ringWrite(ByteRing* r, const void* bytes, uint32_t count) {
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    {
        std::lock_guard<std::mutex> hold(r->lock);
        // A caller that writes more than freeBytes allowed loses the excess rather than
        // overrunning bytes the consumer has not read yet.
        count = std::min(count, r->size - unreadLocked(r));
        // Free space may run to the end of the storage and go on at 0. With size 8 and both
        // positions at 5, writing 8 bytes puts 4 at 5..8 and 4 at 0..3, leaving writePos at 4, one
        // short of readPos.
        if (r->writePos >= r->readPos) {
            uint32_t part = std::min(count, capacityOf(r) - r->writePos);
            std::memcpy(r->storage + r->writePos, from, part);
            r->writePos += part;
            if (r->writePos == capacityOf(r)) r->writePos = 0;
            from += part;
            count -= part;
        }
        // Here either count is 0 or writePos lies below readPos, and the limit above keeps
        // writePos from reaching it.
        std::memcpy(r->storage + r->writePos, from, count);
        r->writePos += count;
    }
    r->dataEvent.signal();
}

int ringRead(ByteRing* r, void* buffer, uint64_t want, uint64_t* got) {
    uint8_t* to = static_cast<uint8_t*>(buffer);
    uint64_t copied = 0;
    int ended = 0;
    if (want == 0) {
        *got = 0;
        return 1;
    }
    while (copied < want && !ended) {
        // The wait comes before the ring's lock is taken, so the producer can get in to write. The
        // time-out starts afresh on each pass, so a read fed slowly may last longer than 3000 ms
        // in all. Bytes copied before a time-out are already consumed.
        if (!r->dataEvent.wait(kByteRingReadTimeoutMs)) {
            *got = copied;
            return 0;
        }
        std::lock_guard<std::mutex> hold(r->lock);
        // Wrapped contents are taken in two steps, the tail of the storage and then the part from
        // 0, which the next block copies once readPos has wrapped.
        if (r->readPos > r->writePos) {
            uint32_t part =
                static_cast<uint32_t>(std::min<uint64_t>(want - copied, capacityOf(r) - r->readPos));
            std::memcpy(to + copied, r->storage + r->readPos, part);
            copied += part;
            r->readPos += part;
            if (r->readPos == capacityOf(r)) r->readPos = 0;
        }
        if (copied < want && r->readPos < r->writePos) {
            uint32_t part =
                static_cast<uint32_t>(std::min<uint64_t>(want - copied, r->writePos - r->readPos));
            std::memcpy(to + copied, r->storage + r->readPos, part);
            copied += part;
            r->readPos += part;
        }
        if (r->readPos == r->writePos) {
            // The end mark counts only when the ring is empty, so bytes queued before it are still
            // delivered.
            ended = r->finished.load() ? 1 : 0;
        } else {
            r->dataEvent.signal();  // data left: the next wait returns at once
        }
    }
    *got = copied;
    // A read that takes exactly the last bytes after the end mark returns 0 with *got equal to
    // want, so callers must go by *got.
    return ended ? 0 : 1;
}

// The event is left alone: a stale signal costs the next read of an unfinished ring one empty pass
// before it waits again.
void ringReset(ByteRing* r) {
    std::lock_guard<std::mutex> hold(r->lock);
    r->readPos = 0;
    r->writePos = 0;
}

uint32_t ringFree(ByteRing* r) {
    std::lock_guard<std::mutex> hold(r->lock);
    return freeLocked(r);
}

// ringFree takes the lock, which is not recursive, so this must not be called with it held.
uint32_t ringUsed(ByteRing* r) {
    return r->size - ringFree(r);
}

void ringMarkFinished(ByteRing* r) {
    {
        std::lock_guard<std::mutex> hold(r->lock);
        r->finished.store(1);
    }
    // Without this signal a read already waiting on an empty ring would notice the end only
    // through its time-out.
    r->dataEvent.signal();
}

int ringIsFinished(ByteRing* r) {
    return r->finished.load();
}

}  // namespace

ByteRing* createByteRing(uint32_t size) {
    if (size == 0 || size == UINT32_MAX) return nullptr;  // positions wrap at size + 1
    ByteRing* r = new (std::nothrow) ByteRing{.destroy = ringDestroy,
                                              .write = ringWrite,
                                              .read = ringRead,
                                              .reset = ringReset,
                                              .usedBytes = ringUsed,
                                              .freeBytes = ringFree,
                                              .markFinished = ringMarkFinished,
                                              .isFinished = ringIsFinished,
                                              .storage = nullptr,
                                              .size = size,
                                              .readPos = 0,
                                              .writePos = 0,
                                              .dataEvent = {},
                                              .lock = {},
                                              .finished = 0};
    if (!r) return nullptr;
    // Widened before adding, so the extra byte cannot overflow 32 bits.
    r->storage = new (std::nothrow) uint8_t[static_cast<uint64_t>(size) + 1];
    if (!r->storage) {
        delete r;
        return nullptr;
    }
    return r;
}

}  // namespace quorbel
