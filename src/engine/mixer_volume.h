// The player's one volume and how it maps to a system mixer level or to an output's own
// volume. Portable: the arithmetic is shared by the mixer, the outputs and their tests.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/settings.h"

namespace quorbel {

inline constexpr int kFullVolume = 100;
// 100 maps to 65500, and a full-scale 65535 set by another program still reads as 100.
inline constexpr uint32_t kMixerLevelPerPercent = 655;

// The player's volume 0..100 (user-interface thread). It is the settings record's
// InternalVolume itself: loaded from the file, shown by the slider, saved back.
inline int& volumePercent() { return settings().InternalVolume; }

constexpr uint32_t mixerLevelForVolume(int volume) {
    return static_cast<uint32_t>(volume < 0 ? 0 : (volume > kFullVolume ? kFullVolume : volume)) * kMixerLevelPerPercent;
}

constexpr int volumeForMixerLevel(uint32_t level) {
    uint32_t volume = level / kMixerLevelPerPercent;
    return volume > kFullVolume ? kFullVolume : static_cast<int>(volume);
}

// What an output applies for engine volume v (ENGCMD_SET_VOLUME) in the internal mode.
// Wave-out: v × 656, limited to 65535, in both channel halves of the device volume.
constexpr uint32_t waveOutVolumeFor(int volume) {
    const uint32_t v = static_cast<uint32_t>(volume < 0 ? 0 : (volume > kFullVolume ? kFullVolume : volume));
    const uint32_t level = v * 656 > 0xFFFF ? 0xFFFF : v * 656;
    return level | (level << 16);
}

// DirectSound: the same loudness curve as the mixer and wave-out (amplitude v / 100), as an
// attenuation in hundredths of a decibel, rounded; 0 and below give the floor of -10000. A
// track switched between the outputs while playing then keeps its loudness.
inline long directSoundAttenuationFor(int volume) {
    const int v = volume < 0 ? 0 : (volume > kFullVolume ? kFullVolume : volume);
    if (v == 0) return -10000;
    const double hundredths = 2000.0 * std::log10(v / double(kFullVolume));
    const long rounded = static_cast<long>(hundredths - 0.5);
    return rounded < -10000 ? -10000 : rounded;
}

// The outputs that a system mixer control already makes louder or softer, as bits by
// output index: the engine plays those at full volume and applies the player's volume to
// the others itself. Carried in lParam of ENGCMD_SET_VOLUME (0 in the internal mode).
constexpr uint32_t outputBit(int index) { return 1u << index; }

// What output `index` applies for ENGCMD_SET_VOLUME(volume, reached).
constexpr int outputVolumeFor(int index, int volume, uint32_t reached) {
    return (reached & outputBit(index)) ? kFullVolume : volume;
}

}  // namespace quorbel
