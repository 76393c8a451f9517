// The DirectSound output's buffer bookkeeping against a simulated looping device: what
// the device fetches must be the decoded frames in order, once each, with only silence
// between them, through stalls, short deliveries, a flush and the drain at the end.
#include "output/dsound_ring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace quorbel;

namespace {

// The same amplitude as wave-out and the mixer at each volume: 50 is half (-6.02 dB).
TEST(DsoundVolume, HundredthsOfADecibelGiveTheAmplitudeOfTheVolume) {
    struct Row {
        int percent;
        int32_t hundredths;
    } rows[] = {{100, 0},   {99, -9},    {90, -92},    {75, -250}, {50, -602}, {10, -2000},
                {1, -4000}, {0, -10000}, {-5, -10000}, {250, 0}};
    for (const Row& r : rows) EXPECT_EQ(dsoundVolume(r.percent), r.hundredths) << r.percent;
}

// The timer ticks every quarter of the buffer, so three quarters stay queued however fast
// the format plays, and never so fast that it wakes the engine for nothing.
TEST(DsoundTick, AQuarterOfTheBufferWithinItsBounds) {
    struct Row {
        uint32_t bytesPerSecond;
        unsigned ms;
    } rows[] = {
        {44100 * 4, 92},   // 16-bit stereo, 44.1 kHz: 371 ms of buffer
        {48000 * 4, 85},   // 341 ms
        {96000 * 4, 42},   // 170 ms
        {192000 * 8, 20},  // 24-bit-sized frames at 192 kHz: 42 ms of buffer, the floor holds
        {22050 * 2, 100},  // 16-bit mono, 22 kHz: 1.5 s of buffer, the ceiling holds
        {8000, 100},
        {0, 20},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(dsoundTickMs(r.bytesPerSecond), r.ms) << r.bytesPerSecond;
        if (r.bytesPerSecond && r.ms > kDsoundTickMinMs)  // what a tick plays is at most a quarter
            EXPECT_LE(uint64_t(r.bytesPerSecond) * r.ms / 1000, kDsoundBufferBytes / 4) << r.bytesPerSecond;
    }
}

// Frames are 4 bytes holding a 1-based counter; 0 is silence.
constexpr uint32_t kFrame = 4;
constexpr uint32_t kStep = 3528;  // bytes the device plays per 20 ms tick at 44100 Hz stereo
constexpr uint32_t kLead = 1764;  // the device fetches this far ahead of its play cursor

struct Script {
    const char* name;
    uint32_t chunk;          // most bytes one decode call delivers (0 = all it is asked)
    int stallCall;           // this decode call blocks...
    int stallTicks;          // ...while the device plays this many ticks
    int emptyFrom, emptyTo;  // decode calls in [from, to) deliver nothing
    int flushAtCall;         // before this pump: flush and skip the decoder ahead
};

class SimulatedDevice {
  public:
    explicit SimulatedDevice(const Script& script) : script_(script), ring_(kFrame) {}

    // Runs until the drain rule reports the end; returns the counters heard, silence removed.
    std::vector<uint32_t> run(uint32_t totalFrames) {
        total_ = totalFrames;
        for (int step = 0; step < 4000 && !drained_; ++step) {
            advance();
            if (attached_) {
                pump();
            } else {
                drainCheck();
            }
        }
        return heard_;
    }

    bool drained() const { return drained_; }
    uint32_t ticksAfterLastSound() const { return ticksSinceSound_; }
    uint32_t skippedTo() const { return skippedTo_; }

  private:
    void fetch(uint32_t from, uint32_t bytes) {
        for (uint32_t i = 0; i < bytes; i += kFrame) {
            uint32_t v;
            std::memcpy(&v, buffer_ + (from + i) % kDsoundBufferBytes, kFrame);
            if (v) {
                heard_.push_back(v);
                ticksSinceSound_ = 0;
            }
        }
    }

    // One tick of time: the device plays, then the timer's tick looks at the cursors.
    void advance() {
        ++ticksSinceSound_;
        if (running_) {
            fetch(play_ + kLead, kStep);
            play_ = (play_ + kStep) % kDsoundBufferBytes;
        }
        if (running_) {
            ring_.observe(play_, write(), true);
            silenceStale();
        }
    }

    uint32_t write() const { return running_ ? (play_ + kLead) % kDsoundBufferBytes : play_; }

    void fill(uint32_t offset, const uint8_t* from, uint32_t bytes) {
        for (uint32_t i = 0; i < bytes; ++i) buffer_[(offset + i) % kDsoundBufferBytes] = from ? from[i] : 0;
    }

    void silenceStale() {
        RingSpan spans[2];
        int n = ring_.staleSpans(spans);
        for (int i = 0; i < n; ++i) fill(spans[i].offset, nullptr, spans[i].bytes);
    }

    void pump() {
        ++calls_;
        if (calls_ == script_.flushAtCall) {
            running_ = false;
            ring_.flush(play_);
            fill(0, nullptr, kDsoundBufferBytes);
            skippedTo_ = next_ + 10000;  // a seek forward
            next_ = skippedTo_;
            total_ += 10000;
        }
        ring_.observe(play_, write(), running_);
        RingSpan span = ring_.nextWrite(write(), running_);
        uint32_t bytes = span.bytes;
        if (script_.chunk && bytes > script_.chunk) bytes = script_.chunk;
        if (calls_ >= script_.emptyFrom && calls_ < script_.emptyTo) bytes = 0;
        std::vector<uint8_t> data;
        for (uint32_t i = 0; i < bytes / kFrame && next_ <= total_; ++i, ++next_) {
            data.resize(data.size() + kFrame);
            std::memcpy(data.data() + data.size() - kFrame, &next_, kFrame);
        }
        if (calls_ == script_.stallCall) {
            for (int t = 0; t < script_.stallTicks; ++t) advance();
        }
        ring_.observe(play_, write(), running_);
        RingSpan dest[2];
        uint32_t accepted = 0;
        int n = ring_.place(write(), static_cast<uint32_t>(data.size()), dest, &accepted);
        ASSERT_EQ(accepted, data.size()) << script_.name;
        const uint8_t* from = data.data();
        for (int i = 0; i < n; ++i) {
            fill(dest[i].offset, from, dest[i].bytes);
            from += dest[i].bytes;
        }
        ring_.wrote(accepted);
        silenceStale();
        if (next_ > total_) attached_ = false;
        ring_.resetDrain();
        if (!running_) {
            running_ = true;
            fetch(play_, kLead);  // starting, the device takes its lead at once
        }
    }

    void drainCheck() {
        ring_.markDrainStart();
        ring_.observe(play_, write(), running_);
        RingSpan tail = ring_.tailSilence();
        fill(tail.offset, nullptr, tail.bytes);
        ring_.wrote(tail.bytes);
        drained_ = ring_.drainedAt(play_);
    }

    Script script_;
    DsoundRing ring_;
    uint8_t buffer_[kDsoundBufferBytes] = {};
    uint32_t play_ = 0;
    bool running_ = false;
    bool attached_ = true;
    bool drained_ = false;
    int calls_ = 0;
    uint32_t next_ = 1;
    uint32_t total_ = 0;
    uint32_t skippedTo_ = 0;
    uint32_t ticksSinceSound_ = 0;
    std::vector<uint32_t> heard_;
};

TEST(DsoundRing, EveryFrameIsHeardOnceInOrderWithOnlySilenceBetween) {
    const Script scripts[] = {
        {"full deliveries", 0, 0, 0, 0, 0, 0},
        {"frame-sized deliveries", 4608, 0, 0, 0, 0, 0},
        {"decode blocks for two seconds", 0, 40, 100, 0, 0, 0},
        {"short deliveries while blocking", 4608, 40, 100, 0, 0, 0},
        {"decode delivers nothing for two seconds", 0, 0, 0, 40, 140, 0},
        {"flush after a seek", 0, 0, 0, 0, 0, 40},
    };
    constexpr uint32_t kFrames = 3 * 44100;  // three seconds
    for (const Script& s : scripts) {
        SimulatedDevice device(s);
        std::vector<uint32_t> heard = device.run(kFrames);
        ASSERT_TRUE(device.drained()) << s.name;
        ASSERT_FALSE(heard.empty()) << s.name;
        EXPECT_EQ(heard.front(), 1u) << s.name;
        uint32_t repeats = 0, jumps = 0;
        for (size_t i = 1; i < heard.size(); ++i) {
            if (heard[i] <= heard[i - 1]) ++repeats;
            if (heard[i] > heard[i - 1] + 1 && heard[i] != device.skippedTo()) ++jumps;
        }
        EXPECT_EQ(repeats, 0u) << s.name;
        EXPECT_EQ(jumps, 0u) << s.name;
        EXPECT_EQ(heard.back(), s.flushAtCall ? kFrames + 10000 : kFrames) << s.name;
        // The tail ends within about two laps of the buffer after the last sound.
        EXPECT_LE(device.ticksAfterLastSound(), 2 * kDsoundBufferBytes / kStep + 2) << s.name;
    }
}

// The drain rule: with the end of the data ahead of the play cursor, the tail is over only
// once the cursor has wrapped and passed that point again; a cursor that did not move
// between two checks is no wrap.
TEST(DsoundRing, DrainWaitsForTheWrapAndThenTheEndOfTheData) {
    DsoundRing ring(4);
    ring.observe(0, 0, false);
    RingSpan first = ring.nextWrite(0, false);
    EXPECT_EQ(first.offset, 0u);
    EXPECT_EQ(first.bytes, kDsoundStartBytes);
    ring.wrote(first.bytes);
    ring.observe(1000, 2000, true);
    ring.wrote(ring.nextWrite(2000, true).bytes);  // up to the end of the buffer
    ring.wrote(ring.nextWrite(2000, true).bytes);  // then up to the cursor: writePos 1000
    ASSERT_EQ(ring.writePos(), 1000);
    ring.markDrainStart();
    struct Step {
        uint32_t play;
        bool drained;
    } steps[] = {{1000, false}, {1000, false}, {30000, false}, {60000, false},
                 {500, false},  {999, false},  {1004, true}};
    for (const Step& st : steps) {
        ring.observe(st.play, (st.play + 1764) % kDsoundBufferBytes, true);
        ring.wrote(ring.tailSilence().bytes);
        EXPECT_EQ(ring.drainedAt(st.play), st.drained) << st.play;
    }
}

TEST(DsoundRing, AfterAFlushTheNextWriteIsTheStartBlockAtTheOldCursor) {
    DsoundRing ring(4);
    ring.wrote(ring.nextWrite(0, false).bytes);
    ring.observe(2000, 4000, true);
    ring.wrote(ring.nextWrite(4000, true).bytes);
    ring.flush(12344);
    RingSpan span = ring.nextWrite(12344, false);
    EXPECT_EQ(span.offset, 12344u);
    EXPECT_EQ(span.bytes, kDsoundStartBytes);
    // A flush near the end of the buffer: the start block stops at the end.
    ring.flush(65000);
    span = ring.nextWrite(65000, false);
    EXPECT_EQ(span.offset, 65000u);
    EXPECT_EQ(span.bytes, 536u);
}

}  // namespace
