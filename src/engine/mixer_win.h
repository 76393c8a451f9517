// The system mixer volume: in the "Master" and "wave" modes the player's volume moves a
// control of the default wave-out device's mixer; in "internal" mode the engine's own.
// User-interface thread only. The engine handle holds one SystemMixer.
#pragma once

#include <windows.h>

#include <mmsystem.h>

namespace quorbel {

// Sent by the system to notifyWindow when a control of the open mixer changes
// (wParam the mixer handle, lParam the control's id).
inline constexpr UINT kMixerControlChangeMessage = 0x3D1;
static_assert(kMixerControlChangeMessage == MM_MIXM_CONTROL_CHANGE);
inline constexpr DWORD kNoMixerControl = 0xFFFFFFFF;

struct SystemMixer {
    // Filled by the engine before openMixer.
    DWORD engineThreadId = 0;     // ENGCMD_SET_VOLUME goes here
    HWND notifyWindow = nullptr;  // the player window; receives the control-change message
    // Owned by the mixer code.
    HMIXER mixer = nullptr;                // open in the two system modes, else none
    DWORD mixerControl = kNoMixerControl;  // id of the volume control on the chosen line
};

// (Re)initialises for the Mode setting: closes any open mixer; in internal mode posts
// the player's volume to the engine; otherwise opens the mixer of the default wave-out
// device, finds the line's volume control and sets the engine's volume to full.
void openMixer(SystemMixer* m);
// Closes the mixer if one is open (destroyEngine).
void closeMixer(SystemMixer* m);
// The user moved the volume to v: the mixer control, or without a mixer the engine.
void setSystemVolume(SystemMixer* m, int v);
// The mixer control's level as 0..100, or without a mixer the player's volume.
int getSystemVolume(const SystemMixer* m);
// The control-change message: when it names our control, the player's volume follows
// it; returns 1 then (the caller moves the volume slider), else 0.
int onMixerControlChange(SystemMixer* m, LPARAM controlId);
// Posts ENGCMD_SET_VOLUME(v) to the engine thread.
void postEngineVolume(const SystemMixer* m, int v);

}  // namespace quorbel
