// Start-up and the user-interface thread's main loop of quorbel.exe.
#pragma once

#include <windows.h>

namespace quorbel {

inline constexpr char kAppCaption[] = "Quorbel";
inline constexpr char kNoAudioDevicesText[] = "No audio devices in this system";
inline constexpr int kExitStartupFailure = -1;

// Runs the player from start-up to the end of its main loop; returns the exit code.
int runQuorbel(HINSTANCE instance, const char* commandLine, int showCommand);

}  // namespace quorbel
