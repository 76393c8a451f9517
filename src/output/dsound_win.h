// The DirectSound output's seams: the window its cooperative level is set for, the
// function that creates the device (so tests can make it fail), and a read-only view.
#pragma once

// dsound.h needs WAVEFORMATEX from mmsystem.h, which needs windows.h.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>
// clang-format on

#include <cstdint>

#include "engine/modules.h"

namespace quorbel {

// The player window, set by the user-interface thread before the engine opens the output.
// Until it is set the desktop window is used (the buffer plays with global focus anyway).
void setDirectSoundWindow(HWND window);

// Creates the device in open; nullptr restores the system's DirectSoundCreate.
using DirectSoundCreateFn = HRESULT(WINAPI*)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN);
void setDirectSoundCreate(DirectSoundCreateFn create);

// What an open DirectSound output holds, for tests and diagnostics (engine thread).
struct DirectSoundView {
    bool hasDevice;
    bool running;
    bool timerActive;
    int32_t writePos;  // -1 before the first write
    uint32_t queued;   // bytes written and not yet played
    DWORD playCursor;
    DWORD writeCursor;
    LONG volume;  // hundredths of a decibel
    DSBCAPS caps;
    WAVEFORMATEX format;
};
// Fills `view`; copies the whole buffer into `contents` (65536 bytes) unless it is null.
// Returns 0 when the output holds no device.
int viewDirectSound(const OutputModule* out, DirectSoundView* view, uint8_t* contents);

}  // namespace quorbel
