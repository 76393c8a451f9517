// Windows-only wiring of the playlist to the engine thread (Windows build only).
// Call on the user-interface thread once createEngine has returned; null disconnects.
#pragma once

#include "playlist/playlist.h"

namespace quorbel {

struct EngineHandle;
void connectPlaylistEngine(Playlist* playlist, EngineHandle* handle);

}  // namespace quorbel
