// The wave-out output driven the way the engine drives it, against the wave mapper under
// Wine (PulseAudio null sink): whole tracks, empty deliveries, flush, refilter, no device.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "engine/module_registry.h"
#include "output/pcm_source.h"

using namespace quorbel;
using namespace quorbel::test;

namespace {

constexpr int kBuffers = 16;
constexpr uint32_t kBufferBytes = 32768;
constexpr int kMaxWaits = 200;  // wake-ups allowed before a test gives up (each at most 1 s)

// A stage that records what it is given and marks every block it processed.
struct RecordingStage {
    EqualiserStage stage{};
    std::vector<uint32_t> firstWords;  // first 32-bit word of each block, as handed in
    std::vector<uint32_t> sizes;
    RecordingStage() {
        stage = EqualiserStage{.setup = [](EqualiserStage*, int32_t, int32_t) {},
                               .release = [](EqualiserStage*) {},
                               .setBands = [](EqualiserStage*, const EqualiserSettings*, int* c) { *c = 0; },
                               .process = onProcess,
                               .state = this};
    }
    static void onProcess(EqualiserStage* st, void* data, uint32_t bytes) {
        auto* self = static_cast<RecordingStage*>(st->state);
        uint32_t w = 0;
        if (bytes >= 4) std::memcpy(&w, data, 4);
        self->firstWords.push_back(w);
        self->sizes.push_back(bytes);
        for (uint32_t i = 0; i < bytes; ++i) static_cast<unsigned char*>(data)[i] ^= 0xFF;
    }
};

struct WaveOut {
    OutputModule out{};
    WaveOut() { initWaveOutOutput(&out); }
    ~WaveOut() {
        if (out.state) out.close(&out);
    }
    // Pumps on the wake event until the decoder has ended and the device has played it all.
    bool playToEnd() {
        for (int i = 0; i < kMaxWaits; ++i) {
            if (out.decoder) out.pump(&out);
            if (!out.decoder && out.isDrained(&out)) return true;
            WaitForSingleObject(out.wakeEvent, 1000);
        }
        return false;
    }
};

// Buffer-sized blocks, each starting with its own number, so queued audio is recognisable.
void numberedBlocks(PcmSource& src, int blocks) {
    src.info = StreamInfo{0, 0, 44100, 1, 1};
    src.pcm.assign(static_cast<size_t>(blocks) * kBufferBytes, 0);
    for (int b = 0; b < blocks; ++b) std::memcpy(&src.pcm[b * kBufferBytes], &b, 4);
}

TEST(WaveOut, PlaysAFixtureToItsEndAndReportsDrained) {
    struct Row {
        const char* file;
        uint32_t maxChunk;
    } rows[] = {{"tone-44k-stereo.wav", 0xFFFFFFFFu}, {"tone-22k-mono-8bit.wav", 5000}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        PcmSource src;
        ASSERT_TRUE(loadWav(src, fixture(r.file)));
        src.maxChunk = r.maxChunk;
        EqualiserStage eq{};
        initEqualiserStage(&eq);
        eq.setup(&eq, src.info.sampleRate, src.info.sixteenBit);
        WaveOut w;
        w.out.decoder = &src.module;
        w.out.open(&w.out, &src.info, &eq);
        w.out.setVolume(&w.out, 100);
        w.out.setPause(&w.out, 0);
        ASSERT_TRUE(w.playToEnd());
        EXPECT_EQ(src.at, src.pcm.size());
        EXPECT_EQ(src.closeCalls, 1);
        EXPECT_EQ(w.out.decoder, nullptr);
        w.out.close(&w.out);
        EXPECT_EQ(w.out.state, nullptr);
        EXPECT_EQ(w.out.wakeEvent, nullptr);
        eq.release(&eq);
    }
}

TEST(WaveOut, EmptyDeliveriesQueueNothingAndAreAskedAgain) {
    PcmSource src;
    numberedBlocks(src, 4);
    src.emptyCalls = kBuffers;
    RecordingStage rec;
    WaveOut w;
    w.out.decoder = &src.module;
    w.out.open(&w.out, &src.info, &rec.stage);
    w.out.setPause(&w.out, 1);
    w.out.pump(&w.out);
    EXPECT_EQ(src.decodeCalls, kBuffers);
    EXPECT_EQ(w.out.isDrained(&w.out), 1);  // nothing went to the device
    w.out.pump(&w.out);
    EXPECT_EQ(src.at, src.pcm.size());
    EXPECT_EQ(w.out.decoder, nullptr);
    EXPECT_EQ(w.out.isDrained(&w.out), 0);
}

TEST(WaveOut, FlushTakesEverythingBackAndTheNextPumpRefillsAllSixteen) {
    PcmSource src;
    numberedBlocks(src, 40);
    RecordingStage rec;
    WaveOut w;
    w.out.decoder = &src.module;
    w.out.open(&w.out, &src.info, &rec.stage);
    w.out.setPause(&w.out, 1);
    w.out.pump(&w.out);
    EXPECT_EQ(src.decodeCalls, kBuffers);
    EXPECT_EQ(w.out.isDrained(&w.out), 0);
    w.out.flush(&w.out);
    EXPECT_EQ(w.out.isDrained(&w.out), 1);
    w.out.pump(&w.out);
    EXPECT_EQ(src.decodeCalls, 2 * kBuffers);
}

TEST(WaveOut, RefilterRunsTheStageOverTheUnprocessedCopiesOldestFirst) {
    PcmSource src;
    numberedBlocks(src, 40);
    RecordingStage rec;
    WaveOut w;
    w.out.decoder = &src.module;
    w.out.open(&w.out, &src.info, &rec.stage);
    w.out.setPause(&w.out, 1);  // keep all sixteen queued
    w.out.pump(&w.out);
    rec.firstWords.clear();
    rec.sizes.clear();
    w.out.refilter(&w.out);
    ASSERT_EQ(rec.firstWords.size(), static_cast<size_t>(kBuffers));
    for (int i = 0; i < kBuffers; ++i) {
        EXPECT_EQ(rec.firstWords[i], static_cast<uint32_t>(i)) << "the copy, not the processed buffer";
        EXPECT_EQ(rec.sizes[i], kBufferBytes);
    }
    // After a flush and a short refill (the track ends in buffer 4) the visit starts after
    // the newest buffer: 5..15 are back from the device and re-filtered from their copies.
    w.out.flush(&w.out);
    w.out.setPause(&w.out, 1);
    src.pcm.resize(21 * kBufferBytes);  // five blocks left: 16..20
    w.out.pump(&w.out);
    EXPECT_EQ(w.out.decoder, nullptr);
    rec.firstWords.clear();
    w.out.refilter(&w.out);
    std::vector<uint32_t> expected;
    for (uint32_t b = 5; b <= 20; ++b) expected.push_back(b);
    EXPECT_EQ(rec.firstWords, expected);
}

TEST(WaveOut, WithoutADeviceItStaysSilentAndNeverCallsTheDecoder) {
    PcmSource src;
    numberedBlocks(src, 2);
    src.info.sampleRate = 0;  // no device opens for this
    RecordingStage rec;
    WaveOut w;
    w.out.decoder = &src.module;
    w.out.open(&w.out, &src.info, &rec.stage);
    ASSERT_NE(w.out.wakeEvent, nullptr);
    w.out.pump(&w.out);
    w.out.setPause(&w.out, 1);
    w.out.flush(&w.out);
    w.out.refilter(&w.out);
    w.out.setVolume(&w.out, 50);
    EXPECT_EQ(src.decodeCalls, 0);
    EXPECT_EQ(w.out.isDrained(&w.out), 1);
    EXPECT_EQ(w.out.decoder, &src.module);
}

}  // namespace
