// The player's one volume and how it maps to a system mixer level or to an output's own
// volume. Portable: the arithmetic is shared by the mixer, the outputs and their tests.
#pragma once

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

// DirectSound: an attenuation of ((100 − v) × 0.01)³ × −10000 hundredths of a decibel,
// truncated toward zero (100 gives 0, 50 gives −1250, 0 gives −10000).
constexpr long directSoundAttenuationFor(int volume) {
    const int v = volume < 0 ? 0 : (volume > kFullVolume ? kFullVolume : volume);
    const double share = (kFullVolume - v) * 0.01;
    return static_cast<long>(share * share * share * -10000.0);
}

}  // namespace quorbel
