// The player's volume against mixer levels (100 is 65500, a full 65535 still reads 100)
// and against the outputs' own volumes.
#include <gtest/gtest.h>

#include "engine/mixer_volume.h"

using namespace quorbel;

// One volume step is 655 units, so 50 gives 32750; -5 and 250 are held to 0 and 100.
TEST(MixerLevels, VolumeAndLevelConvertByWholeSteps) {
    const struct {
        int volume;
        uint32_t level;
    } toLevel[] = {{100, 65500}, {0, 0}, {1, 655}, {50, 32750}, {-5, 0}, {250, 65500}};
    for (const auto& r : toLevel) EXPECT_EQ(mixerLevelForVolume(r.volume), r.level) << r.volume;

    // The way back drops the remainder: 654 / 655 is 0, 65535 / 655 is 100.
    const struct {
        uint32_t level;
        int volume;
    } toVolume[] = {{65535, 100}, {65500, 100}, {654, 0}, {655, 1}, {0, 0}, {0xFFFFFFFFu, 100}};
    for (const auto& r : toVolume) EXPECT_EQ(volumeForMixerLevel(r.level), r.volume) << r.level;
}

// Both halves of the wave-out word carry one level, 656 a step: 50 gives 32800 (0x8020), and 100
// is held at 0xFFFF. Attenuation is 2000 * log10(volume / 100), rounded: 99 gives -8.73, so -9.
// Zero takes the floor, -10000.
TEST(OutputVolumes, WaveOutLevelAndDirectSoundAttenuation) {
    const struct {
        int volume;
        uint32_t waveOut;
        long attenuation;
    } rows[] = {
        {100, 0xFFFFFFFFu, 0},    {99, 0xFDB0FDB0u, -9},     {50, 0x80208020u, -602},
        {10, 0x19A019A0u, -2000}, {0, 0, -10000},           {-3, 0, -10000},
        {130, 0xFFFFFFFFu, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(waveOutVolumeFor(r.volume), r.waveOut) << r.volume;
        EXPECT_EQ(directSoundAttenuationFor(r.volume), r.attenuation) << r.volume;
    }
}
