// Bookkeeping of the DirectSound output's looping buffer: where the next bytes go, how
// many are still unplayed, and which bytes hold only sound that has already been heard.
// Portable (no windows.h), so that the cursor arithmetic runs natively under the sanitizers.
#pragma once

#include <cstdint>

namespace quorbel {

inline constexpr uint32_t kDsoundBufferBytes = 65536;  // one looping secondary buffer
inline constexpr uint32_t kDsoundStartBytes = 4096;    // written before the buffer runs
// The multimedia timer that wakes the refill and silences played bytes ticks every quarter
// of the buffer's length, so that three quarters of it stay queued, within these bounds:
// 92 ms for 16-bit stereo at 44.1 kHz. Each tick wakes two threads, and nothing a user
// hears needs them more often.
inline constexpr unsigned kDsoundTickMinMs = 20;
inline constexpr unsigned kDsoundTickMaxMs = 100;
inline constexpr unsigned kDsoundTickResolutionMs = 10;
constexpr unsigned dsoundTickMs(uint32_t bytesPerSecond) {
    const uint64_t quarter = bytesPerSecond ? uint64_t(kDsoundBufferBytes) * 1000 / 4 / bytesPerSecond : 0;
    return quarter < kDsoundTickMinMs ? kDsoundTickMinMs : quarter > kDsoundTickMaxMs ? kDsoundTickMaxMs
                                                                                       : unsigned(quarter);
}

// A run of bytes in the buffer; a wrapped run is split into two spans.
struct RingSpan {
    uint32_t offset;
    uint32_t bytes;
};

// Buffer volume in hundredths of a decibel for 0..100 percent (out of range is limited):
// amplitude v / 100, as the mixer and wave-out give it (engine/mixer_volume.h).
int32_t dsoundVolume(int percent);

// Bytes from `from` forward to `to` around the buffer, 0..size-1.
constexpr uint32_t ringDistance(uint32_t from, uint32_t to) {
    return (to - from) & (kDsoundBufferBytes - 1);
}

// Owned by one output; the caller serialises every call (the engine thread and the
// timer's thread share it under the output's lock). Offsets are bytes in the buffer.
class DsoundRing {
  public:
    // `tailMargin`: bytes of silence that must play after the end of the data before the
    // tail counts as drained (the device's pipeline still holds sound behind the cursor).
    explicit DsoundRing(uint32_t blockAlign, uint32_t tailMargin = 0)
        : blockAlign_(blockAlign ? blockAlign : 1), tailMargin_(tailMargin) {}

    int32_t writePos() const { return writePos_; }  // -1 until the first write
    uint32_t queued() const { return queued_; }     // written and not yet played
    bool starved() const { return starved_; }       // the cursor ran past the last write

    // Accounts for the cursors' movement since they were last seen; call it each time
    // they are read. Assumes less than one lap between two looks. While the buffer runs,
    // a writePos the device has already fetched past (between the play and the write
    // cursor) means starved: the next bytes go at the write cursor instead.
    void observe(uint32_t play, uint32_t write, bool running);

    // Where pump decodes to, and how much: up to the play cursor, at most
    // kDsoundStartBytes while the buffer is stopped, never across the buffer's end.
    RingSpan nextWrite(uint32_t writeCursor, bool running);

    // Where `bytes` that pump decoded go now (one or two spans, returns the count): at
    // writePos, or at the device's write cursor if the ring starved while decoding.
    // `*accepted` is what fits before unplayed bytes.
    int place(uint32_t writeCursor, uint32_t bytes, RingSpan out[2], uint32_t* accepted);

    // Records `bytes` written at writePos (sound or tail silence).
    void wrote(uint32_t bytes);

    // The bytes holding no unplayed sound (writePos up to the play cursor, or all of
    // them once starved); the caller silences them so that a lap never replays them.
    int staleSpans(RingSpan out[2]) const;

    // Discards everything unplayed: the next write goes at the (stopped) play cursor.
    void flush(uint32_t play);

    // The drain rule for the tail of a track, in isDrained's order.
    void markDrainStart();          // first check after the stream ended
    RingSpan tailSilence() const;   // silence to append now, up to the cursor, not across the end
    bool drainedAt(uint32_t play);  // after the tail silence was written
    void resetDrain();              // new data arrived

  private:
    int spansFrom(uint32_t offset, uint32_t bytes, RingSpan out[2]) const;
    void moveToWriteCursor(uint32_t writeCursor);

    uint32_t blockAlign_;
    uint32_t tailMargin_;
    int64_t settled_ = -1;  // silence played since the drain rule held, -1 before
    uint32_t settleCursor_ = 0;
    int32_t writePos_ = -1;
    uint32_t queued_ = 0;
    uint32_t cursor_ = 0;  // play cursor at the last look
    bool starved_ = false;
    int32_t drainStart_ = -1;
    int32_t lastPlay_ = -1;
    bool drained_ = false;
};

}  // namespace quorbel
