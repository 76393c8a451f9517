// The player's one volume and how it maps to a system mixer level. Portable: the level
// arithmetic is shared by the mixer code and the tests that check it.
#pragma once

#include <cstdint>

#include "app/settings.h"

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

}  // namespace quorbel
