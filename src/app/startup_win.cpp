// Start-up of the player in its fixed order; the steps that exist so far.
#include "app/startup.h"

#include <mmsystem.h>

namespace quorbel {

int runQuorbel(HINSTANCE /*instance*/, const char* /*commandLine*/, int /*showCommand*/) {
    // Without a wave output device there is nothing to play on.
    if (waveOutGetNumDevs() == 0) {
        MessageBoxA(nullptr, kNoAudioDevicesText, kAppCaption, MB_OK | MB_ICONERROR);
        return kExitStartupFailure;
    }
    return 0;
}

}  // namespace quorbel
