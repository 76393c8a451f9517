// The system mixer volume: in the "Master" and "wave" modes the player's volume moves a
// control of the default wave-out device's mixer; in "internal" mode the engine's own.
// User-interface thread only. The engine handle holds one SystemMixer.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>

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
    // The outputs the control was seen to reach (outputBit of their index), learnt by
    // openMixer: those play at full volume, the others apply the player's volume.
    uint32_t reachedOutputs = 0;
    // The control is this program's own (an audio session's volume, since Vista), not the
    // whole system's: leaving the system modes may give it back its full level.
    int ownControl = 0;
};

// (Re)initialises for the Mode setting: closes any open mixer; in internal mode posts
// the player's volume to the engine; otherwise opens the mixer of the default wave-out
// device, finds the line's volume control, learns which outputs it reaches and tells the
// engine (ENGCMD_SET_VOLUME with the reached outputs in lParam).
void openMixer(SystemMixer* m);
// The options dialog changed the mode: as openMixer, but the volume the user hears stays
// as it is. Leaving a system mode gives this program's own control its full level back;
// entering one sets the control to the player's volume.
void switchMixerMode(SystemMixer* m);
// Closes the mixer if one is open (destroyEngine).
void closeMixer(SystemMixer* m);
// The user moved the volume to v: the mixer control, or without a mixer the engine.
void setSystemVolume(SystemMixer* m, int v);
// The mixer control's level as 0..100, or without a mixer the player's volume.
int getSystemVolume(const SystemMixer* m);
// The control-change message: when it names our control, the player's volume follows
// it; returns 1 then (the caller moves the volume slider), else 0.
int onMixerControlChange(SystemMixer* m, LPARAM controlId);
// Posts ENGCMD_SET_VOLUME(v, reached) to the engine thread: outputs in `reached` play at
// full volume, the others at v.
void postEngineVolume(const SystemMixer* m, int v, uint32_t reached);

}  // namespace quorbel
