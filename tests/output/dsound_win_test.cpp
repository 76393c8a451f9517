// The DirectSound output driven as the engine drives it, against Wine's DirectSound: the
// buffer it makes, what each pump asks for, flush, pause, volume, no device, the drain,
// and a switch to the wave-out output and back. DirectSoundPlay.DISABLED_Scenario plays
// one scenario for dsound_e2e.py, which records the sound server meanwhile.
#include "output/dsound_win.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/module_registry.h"
#include "output/dsound_fakes.h"
#include "output/dsound_ring.h"

using namespace quorbel;
using namespace quorbel::testing;

namespace {

// The open test masks the buffer's flags with these three, so a flag set besides them does not
// fail it.
constexpr DWORD kFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME;

// The frame count keeps the fraction of a second that the whole-seconds field drops: 0.25 s at
// 44100 Hz gives 11025 frames and a length of 0.
ToneSource toneOf(int rate, int stereo, int sixteen, double seconds) {
    ToneSource s;
    s.info = StreamInfo{static_cast<int32_t>(seconds), 1411, rate, stereo, sixteen};
    s.frames = static_cast<uint64_t>(seconds * rate);
    return s;
}

// The bytes a buffer should hold after `bytes` were decoded from frame `from`. `bytes` must be a
// multiple of the frame size, because render writes a full frame and would run past the vector's
// end. The source's own position does not move.
std::vector<uint8_t> rendered(const ToneSource& s, uint64_t from, uint32_t bytes) {
    std::vector<uint8_t> v(bytes);
    // i counts bytes while render takes frames: with 4-byte frames and from = 100, i = 8 renders
    // frame 102.
    for (uint32_t i = 0; i < bytes; i += s.frameBytes()) s.render(from + i / s.frameBytes(), v.data() + i);
    return v;
}

DirectSoundView viewOf(const OutputModule& out, std::vector<uint8_t>* contents = nullptr) {
    DirectSoundView v;
    // 0xEE is neither kind of silence (0x00 or 0x80), so bytes that were not copied out cannot
    // pass for a silent buffer.
    if (contents) contents->assign(kDsoundBufferBytes, 0xEE);
    viewDirectSound(&out, &v, contents ? contents->data() : nullptr);
    return v;
}

// True for an empty vector as well, so callers pass contents that viewOf has already sized to the
// whole buffer.
bool allBytesAre(const std::vector<uint8_t>& v, uint8_t value) {
    for (uint8_t b : v) {
        if (b != value) return false;
    }
    return true;
}

// Waits for the output's timer to wake it and pumps, `count` times.
void pumpOnWakes(OutputModule& out, int count) {
    // The loop ends early once pump has cleared the decoder at the end of the stream. A wait that
    // times out still pumps, so a missing timer costs a second a round instead of hanging the
    // test.
    for (int i = 0; i < count && out.decoder; ++i) {
        WaitForSingleObject(out.wakeEvent, 1000);
        out.pump(&out);
    }
}

// An output wired to a tone decoder and a counting stage. The decoder and the stage hold pointers
// to source and counted in this same object, so it must not be copied or moved. Nothing is closed
// on destruction; a test that opens the output closes it itself.
struct Fixture {
    // A copy of what the constructor was given: positions and call counts have to be read here,
    // not from the caller's source.
    ToneSource source;
    DecoderModule decoder;
    StageCount counted;
    EqualiserStage stage;
    OutputModule out;

    explicit Fixture(ToneSource s)
        : source(s), decoder(toneDecoder(&source)), stage(countingStage(&counted)) {
        initDirectSoundOutput(&out);
        // Attached after the init, so that nothing the init sets can replace it.
        out.decoder = &decoder;
    }
    void open() { out.open(&out, &source.info, &stage); }
};

TEST(DirectSoundOutput, OpenMakesASilentLoopingBufferAndRaisesThePriority) {
    struct Row {
        int rate, stereo, sixteen;
        uint16_t channels, bits, blockAlign;
        // 8-bit PCM is unsigned and rests at its midpoint, 0x80; 16-bit PCM is signed and rests at
        // 0.
        uint8_t silence;
    } rows[] = {{44100, 1, 1, 2, 16, 4, 0x00}, {22050, 0, 0, 1, 8, 1, 0x80}, {48000, 0, 1, 1, 16, 2, 0x00}};
    for (const Row& r : rows) {
        // A new thread for each row starts at normal priority, so the raise seen after open is
        // this open's own.
        onEngineThread([&] {
            Fixture f(toneOf(r.rate, r.stereo, r.sixteen, 1));
            f.open();
            std::vector<uint8_t> contents;
            DirectSoundView v = viewOf(f.out, &contents);
            EXPECT_TRUE(v.hasDevice);
            EXPECT_EQ(v.caps.dwBufferBytes, kDsoundBufferBytes);
            EXPECT_EQ(v.caps.dwFlags & kFlags, kFlags);
            EXPECT_EQ(v.format.wFormatTag, WAVE_FORMAT_PCM);
            EXPECT_EQ(v.format.nChannels, r.channels);
            EXPECT_EQ(v.format.wBitsPerSample, r.bits);
            EXPECT_EQ(v.format.nBlockAlign, r.blockAlign);
            EXPECT_EQ(v.format.nSamplesPerSec, static_cast<DWORD>(r.rate));
            EXPECT_EQ(v.format.nAvgBytesPerSec, static_cast<DWORD>(r.rate) * r.blockAlign);
            EXPECT_TRUE(allBytesAre(contents, r.silence)) << "a new buffer holds only silence";
            // No offset is negative, so -1 can stand for a buffer that nothing has been written
            // to.
            EXPECT_EQ(v.writePos, -1);
            EXPECT_FALSE(v.running);
            EXPECT_FALSE(v.timerActive);
            EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
            ASSERT_NE(f.out.wakeEvent, nullptr);
            // A wait of 0 ms only polls: the event exists, but with the timer still off nothing
            // has set it.
            EXPECT_EQ(WaitForSingleObject(f.out.wakeEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
            f.out.close(&f.out);
            EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
            EXPECT_EQ(f.out.wakeEvent, nullptr);
            EXPECT_EQ(f.out.state, nullptr);
        });
    }
}

TEST(DirectSoundOutput, FirstPumpWritesTheStartBlockAndStartsThenRefillsUpToTheCursor) {
    onEngineThread([] {
        Fixture f(toneOf(44100, 1, 1, 2));
        f.open();
        f.out.pump(&f.out);
        std::vector<uint8_t> contents;
        DirectSoundView v = viewOf(f.out, &contents);
        EXPECT_EQ(f.source.lastAsked, kDsoundStartBytes);
        EXPECT_EQ(v.writePos, static_cast<int32_t>(kDsoundStartBytes));
        EXPECT_TRUE(v.running);
        EXPECT_TRUE(v.timerActive);
        EXPECT_EQ(f.counted.bytes, kDsoundStartBytes) << "every delivered byte passes the stage";
        std::vector<uint8_t> head(contents.begin(), contents.begin() + kDsoundStartBytes);
        EXPECT_EQ(head, rendered(f.source, 0, kDsoundStartBytes));
        // The timer wakes the engine, and each pump fills what the cursor has played.
        EXPECT_EQ(WaitForSingleObject(f.out.wakeEvent, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
        pumpOnWakes(f.out, 20);
        v = viewOf(f.out);
        EXPECT_GT(v.queued, kDsoundBufferBytes / 2) << "the buffer is kept nearly full";
        // A 16-bit stereo frame is 4 bytes, so equality means that each decoded frame went through
        // the stage exactly once, start block included.
        EXPECT_EQ(f.counted.bytes, f.source.frame * 4);
        f.out.close(&f.out);
    });
}

TEST(DirectSoundOutput, VolumeSetsHundredthsOfADecibel) {
    onEngineThread([] {
        Fixture f(toneOf(44100, 1, 1, 1));
        f.open();
        struct Row {
            int percent;
            LONG hundredths;
        } rows[] = {{100, 0}, {50, -602}, {0, -10000}};
        for (const Row& r : rows) {
            f.out.setVolume(&f.out, r.percent);
            EXPECT_EQ(viewOf(f.out).volume, r.hundredths) << r.percent;
        }
        f.out.close(&f.out);
    });
}

TEST(DirectSoundOutput, FlushStopsAndTheNextPumpWritesTheStartBlockAtTheOldCursor) {
    onEngineThread([] {
        Fixture f(toneOf(44100, 1, 1, 4));
        f.open();
        f.out.pump(&f.out);
        // Fifteen ticks of about 92 ms run through more than three laps of the 371 ms buffer, so
        // the cursor can stop at any offset and the checks below must allow for that.
        pumpOnWakes(f.out, 15);
        f.out.flush(&f.out);
        std::vector<uint8_t> contents;
        DirectSoundView v = viewOf(f.out, &contents);
        EXPECT_FALSE(v.running);
        EXPECT_FALSE(v.timerActive);
        EXPECT_EQ(static_cast<DWORD>(v.writePos), v.playCursor);
        EXPECT_TRUE(allBytesAre(contents, 0)) << "what was queued is discarded as silence";
        // Taken before the next pump moves it. The flush does not rewind the decoder, so the new
        // block goes on after the discarded frames instead of repeating them.
        uint64_t at = f.source.frame;
        DWORD cursor = v.playCursor;
        f.out.pump(&f.out);
        v = viewOf(f.out, &contents);
        // The start block is not split across the end of the buffer: with the cursor at 65000 of
        // 65536 bytes only 536 are asked for, and the write position then wraps to 0.
        EXPECT_EQ(f.source.lastAsked, std::min<uint32_t>(kDsoundStartBytes, kDsoundBufferBytes - cursor));
        EXPECT_EQ(static_cast<uint32_t>(v.writePos), (cursor + f.source.lastAsked) % kDsoundBufferBytes);
        EXPECT_TRUE(v.running);
        std::vector<uint8_t> block(contents.begin() + cursor, contents.begin() + cursor + f.source.lastAsked);
        EXPECT_EQ(block, rendered(f.source, at, f.source.lastAsked));
        f.out.close(&f.out);
    });
}

TEST(DirectSoundOutput, PauseHoldsTheCursorAndResumeMovesItOn) {
    onEngineThread([] {
        Fixture f(toneOf(44100, 1, 1, 4));
        f.open();
        f.out.pump(&f.out);
        pumpOnWakes(f.out, 10);
        f.out.setPause(&f.out, 1);
        DirectSoundView held = viewOf(f.out);
        EXPECT_FALSE(held.running);
        EXPECT_FALSE(held.timerActive);
        // Long enough for a running cursor to move visibly, yet shorter than the 371 ms lap that
        // would bring it back to the same offset.
        Sleep(200);
        EXPECT_EQ(viewOf(f.out).playCursor, held.playCursor);
        // A wake left over from before the pause must not decode or restart the buffer.
        int calls = f.source.calls;
        f.out.pump(&f.out);
        EXPECT_EQ(f.source.calls, calls);
        EXPECT_FALSE(viewOf(f.out).running);
        f.out.setPause(&f.out, 0);
        DirectSoundView resumed = viewOf(f.out);
        EXPECT_TRUE(resumed.running);
        EXPECT_TRUE(resumed.timerActive);
        pumpOnWakes(f.out, 10);
        EXPECT_NE(viewOf(f.out).playCursor, held.playCursor);
        f.out.close(&f.out);
    });
}

// Has the signature of DirectSoundCreate, so that setDirectSoundCreate can install it in place of
// the real call.
HRESULT WINAPI failingCreate(LPCGUID, LPDIRECTSOUND* out, LPUNKNOWN) {
    *out = nullptr;
    return DSERR_NODRIVER;
}

TEST(DirectSoundOutput, WithoutADeviceNothingIsDecodedAndItReportsDrained) {
    // The replacement outlives this test's thread, so the test has to put the real call back at
    // its end, or the tests after it would find no device.
    setDirectSoundCreate(failingCreate);
    onEngineThread([] {
        Fixture f(toneOf(44100, 1, 1, 1));
        // Open reports the failure with 0 but still leaves an event and a state behind, so close
        // is due here too.
        EXPECT_EQ(f.out.open(&f.out, &f.source.info, &f.stage), 0);
        EXPECT_NE(f.out.wakeEvent, nullptr) << "the engine still has an event to wait on";
        EXPECT_NE(f.out.state, nullptr);
        for (int i = 0; i < 3; ++i) f.out.pump(&f.out);
        f.out.setVolume(&f.out, 50);
        f.out.setPause(&f.out, 0);
        f.out.flush(&f.out);
        f.out.setPause(&f.out, 1);
        EXPECT_EQ(f.source.calls, 0);
        EXPECT_EQ(f.out.decoder, &f.decoder) << "the track does not advance or end";
        // Reporting drained lets a loop that waits for the end, as EngineLoop does, finish without
        // a device.
        EXPECT_EQ(f.out.isDrained(&f.out), 1);
        DirectSoundView v;
        // Called directly because viewOf drops the result, and the result is what tells that there
        // is no buffer to view.
        EXPECT_EQ(viewDirectSound(&f.out, &v, nullptr), 0);
        f.out.close(&f.out);
        EXPECT_EQ(f.out.wakeEvent, nullptr);
    });
    setDirectSoundCreate(nullptr);
}

// A device that could not be had counts as lost, so the engine keeps looking; once one
// is there, reopen plays on it, still paused if the output was paused meanwhile.
TEST(DirectSoundOutput, WithoutADeviceItIsLostAndReopenFindsOneLater) {
    setDirectSoundCreate(failingCreate);
    onEngineThread([] {
        Fixture f(toneOf(44100, 1, 1, 1));
        f.out.open(&f.out, &f.source.info, &f.stage);
        EXPECT_EQ(f.out.isLost(&f.out), 1);
        EXPECT_EQ(f.out.reopen(&f.out), 0);
        // There is no buffer to stop yet, so the output has to remember the pause for the device
        // that reopen finds.
        f.out.setPause(&f.out, 1);
        setDirectSoundCreate(nullptr);
        // A failed assertion leaves only this lambda, so the reset after onEngineThread still
        // runs.
        ASSERT_EQ(f.out.reopen(&f.out), 1);
        EXPECT_EQ(f.out.isLost(&f.out), 0);
        DirectSoundView v;
        ASSERT_EQ(viewDirectSound(&f.out, &v, nullptr), 1);
        EXPECT_FALSE(v.running) << "paused before the device came";
        f.out.pump(&f.out);
        EXPECT_EQ(f.source.calls, 0) << "nothing is decoded while paused";
        f.out.setPause(&f.out, 0);
        f.out.pump(&f.out);
        EXPECT_GT(f.source.calls, 0);
        ASSERT_EQ(viewDirectSound(&f.out, &v, nullptr), 1);
        EXPECT_TRUE(v.running);
        EXPECT_EQ(f.out.isLost(&f.out), 0);
        f.out.close(&f.out);
    });
    setDirectSoundCreate(nullptr);
}

TEST(DirectSoundOutput, AfterTheStreamEndsTheTailIsSilenceUntilDrained) {
    onEngineThread([] {
        // 11025 frames are 44100 bytes, less than one lap of the 65536-byte buffer, so the tail
        // has to overwrite the sound for the final check to hold.
        Fixture f(toneOf(44100, 1, 1, 0.25));
        int drainedWhileAttached = 0;
        EngineLoop loop;
        loop.out = &f.out;
        loop.stage = &f.stage;
        // Runs before the pump of the same wake, so it sees what the previous pump left behind.
        loop.onWake = [&](double) {
            // Before the first pump nothing was written, which counts as drained.
            if (f.out.decoder && f.source.calls > 0 && f.out.isDrained(&f.out)) ++drainedWhileAttached;
            return true;
        };
        // run opens the output itself, so the fixture must not be opened beforehand.
        loop.run(f.source.info);
        EXPECT_TRUE(loop.drained);
        EXPECT_TRUE(f.source.closed) << "pump closes the decoder at the end";
        EXPECT_EQ(f.out.decoder, nullptr);
        EXPECT_EQ(drainedWhileAttached, 0);
        std::vector<uint8_t> contents;
        viewOf(f.out, &contents);
        EXPECT_TRUE(allBytesAre(contents, 0)) << "after a whole lap of tail nothing old is left";
        f.out.close(&f.out);
    });
}

TEST(DirectSoundOutput, SwitchingToTheWaveOutputAndBackContinuesWhereTheDecoderStands) {
    onEngineThread([] {
        Fixture f(toneOf(44100, 1, 1, 10));
        f.open();
        f.out.pump(&f.out);
        pumpOnWakes(f.out, 10);
        uint64_t atSwitch = f.source.frame;
        f.out.close(&f.out);  // what the device had queued is lost; the decoder stays where it is
        EXPECT_EQ(f.source.frame, atSwitch);
        EXPECT_FALSE(f.source.closed);

        OutputModule wave;
        initWaveOutOutput(&wave);
        // Both outputs point at the one decoder, but only one of them is open at a time, so its
        // position carries over.
        wave.decoder = &f.decoder;
        wave.open(&wave, &f.source.info, &f.stage);
        for (int i = 0; i < 5; ++i) wave.pump(&wave);
        uint64_t atReturn = f.source.frame;
        EXPECT_GT(atReturn, atSwitch) << "the wave output went on from the same place";
        wave.close(&wave);

        f.out.decoder = wave.decoder;
        f.open();
        f.out.pump(&f.out);
        std::vector<uint8_t> contents;
        viewOf(f.out, &contents);
        std::vector<uint8_t> head(contents.begin(), contents.begin() + kDsoundStartBytes);
        // The reopened buffer is filled from offset 0 again, so its head must be the frames right
        // after the last one the wave output took.
        EXPECT_EQ(head, rendered(f.source, atReturn, kDsoundStartBytes));
        f.out.close(&f.out);
    });
}

// Scenarios for dsound_e2e.py, chosen by QUORBEL_DSOUND_SCENARIO. Each plays through the
// real device and ends when the output reports drained.
struct Scenario {
    const char* name;
    // A plain function pointer: the lambdas in the table may capture nothing, so a scenario keeps
    // its state inside its own body.
    void (*play)();
};

// Plays one source from open to drain on an engine-like thread. It returns only when that thread
// has ended, so the callbacks may refer to the caller's locals.
void playOne(ToneSource source, const std::function<bool(Fixture&, double)>& onWake = nullptr,
             const std::function<void(Fixture&)>& afterEnd = nullptr) {
    onEngineThread([&] {
        Fixture f(source);
        EngineLoop loop;
        loop.out = &f.out;
        loop.stage = &f.stage;
        // Wrapped only when given: EngineLoop tests its callbacks for emptiness, and a wrapper
        // around an empty function would pass that test and then throw when called.
        if (onWake) loop.onWake = [&](double t) { return onWake(f, t); };
        if (afterEnd) loop.afterEnd = [&] { afterEnd(f); };
        loop.run(f.source.info);
        f.out.close(&f.out);
    });
}

const Scenario kScenarios[] = {
    {"tone", [] { playOne(toneOf(44100, 1, 1, 2)); }},
    {"tone8", [] { playOne(toneOf(22050, 0, 0, 1)); }},
    {"pause",
     [] {
         // step lives in the stored closure and so lasts from one wake to the next.
         playOne(toneOf(44100, 1, 1, 3), [step = 0](Fixture& f, double t) mutable {
             const double at[] = {1.0, 2.0};
             // step < 2 must come first, as it guards at[step]. The pause stops the timer, so the
             // loop then wakes by its 1000 ms timeout: paused at 1.05 s, it resumes at about 2.05
             // s.
             if (step < 2 && t >= at[step]) f.out.setPause(&f.out, step++ == 0 ? 1 : 0);
             return true;
         });
     }},
    {"volume",
     [] {
         playOne(toneOf(44100, 1, 1, 3), [step = 0](Fixture& f, double t) mutable {
             const double at[] = {1.0, 2.0};
             // Half amplitude from second 1 and silence from second 2, while decoding goes on to
             // the end of the stream.
             if (step < 2 && t >= at[step]) f.out.setVolume(&f.out, step++ == 0 ? 50 : 0);
             return true;
         });
     }},
    {"seek",
     [] {
         // As the engine seeks: the decoder jumps to two thirds, then the output flushes.
         playOne(toneOf(44100, 1, 1, 3), [done = false](Fixture& f, double t) mutable {
             if (!done && t >= 1.0) {
                 done = true;
                 // Two thirds of 132300 frames is frame 88200.
                 f.decoder.seek(&f.decoder, 2, 3);
                 f.out.flush(&f.out);
                 // The flush stopped the buffer and its timer, so this pump starts both again, and
                 // its first block already comes from the new position.
                 f.out.pump(&f.out);
             }
             return true;
         });
     }},
    {"stall",
     [] {
         ToneSource s = toneOf(44100, 1, 1, 3);
         s.stallAtFrame = 44100;
         // Over five laps of the 371 ms buffer, and the sleep is inside the decode call, so no
         // pump can refill the buffer meanwhile.
         s.stallMs = 2000;
         playOne(s);
     }},
    {"stall-empty",
     [] {
         ToneSource s = toneOf(44100, 1, 1, 3);
         s.stallAtFrame = 44100;
         s.stallMs = 2000;
         // The decode calls now return at once with 0 bytes and "more to come", so the loop keeps
         // pumping through the stall and must not take it for the end.
         s.stallEmpty = true;
         s.chunk = 4608;
         playOne(s);
     }},
    {"gapless",
     [] {
         // Two tracks of one format: the second continues the first's ramp, and joins the
         // open output the moment the first ends, as the engine's open does.
         ToneSource first = toneOf(44100, 1, 1, 1.5);
         // The ramp spans both tracks, 132300 frames; the second enters at frame 66150, where the
         // ramp crosses 0. The sine joins as well, since 1.5 s at 440 Hz is 660 whole cycles.
         first.rampFrames = 2 * first.frames;
         ToneSource second = first;
         second.rampFrom = first.frames;
         DecoderModule next = toneDecoder(&second);
         // The loop calls this only for the first end and then pumps at once, without waiting for
         // a wake. The end of the second track therefore leads to the drain.
         playOne(first, nullptr, [&](Fixture& f) { f.out.decoder = &next; });
     }},
    {"switch",
     [] {
         // Long enough that the wave output's three seconds of queue do not reach the end.
         onEngineThread([] {
             Fixture f(toneOf(44100, 1, 1, 8));
             OutputModule wave;
             initWaveOutOutput(&wave);
             EngineLoop loop;
             loop.out = &f.out;
             loop.stage = &f.stage;
             // Returning false leaves run after a second with the output still open and the
             // decoder attached, ready for the switch.
             loop.onWake = [&](double t) { return t < 1.0; };
             loop.run(f.source.info);
             f.out.close(&f.out);  // to the wave output, then back
             wave.decoder = f.out.decoder;
             wave.open(&wave, &f.source.info, &f.stage);
             for (int i = 0; i < 4; ++i) wave.pump(&wave);
             wave.close(&wave);
             f.out.decoder = wave.decoder;
             // The second run counts its seconds from zero again, so the old callback would stop
             // it after one second, before the drain.
             loop.onWake = nullptr;
             loop.run(f.source.info);
             f.out.close(&f.out);
         });
     }},
};

// The DISABLED_ prefix keeps it out of a normal run; it has to be asked for with
// --gtest_also_run_disabled_tests.
TEST(DirectSoundPlay, DISABLED_Scenario) {
    const char* name = std::getenv("QUORBEL_DSOUND_SCENARIO");
    ASSERT_NE(name, nullptr);
    for (const Scenario& s : kScenarios) {
        // The std::string makes this compare the text; == on the two char pointers would compare
        // addresses.
        if (std::string(s.name) == name) {
            s.play();
            return;
        }
    }
    FAIL() << "no scenario " << name;
}

}  // namespace
