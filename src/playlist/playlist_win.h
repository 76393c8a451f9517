// Windows-only wiring of the playlist to the engine thread (Windows build only).
// Call on the user-interface thread once createEngine has returned; null disconnects.
#pragma once

#include "playlist/playlist.h"

namespace quorbel {

struct EngineHandle;
void connectPlaylistEngine(Playlist* playlist, EngineHandle* handle);

// Runs before every ENGCMD_STOP posted through that link. Every command that starts, stops
// or changes the track posts one first, so the player kills its track-delay timer here
// rather than in each command. Null removes the hook.
using EngineStopHook = void (*)();
void setEngineStopHook(EngineStopHook hook);

}  // namespace quorbel
