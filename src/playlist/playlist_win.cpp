// The playlist's link to the engine thread: commands posted to its queue, and the
// decoders' extension lists for the supported-extension test of addFile.
#include <windows.h>

#include "engine/engine.h"
#include "playlist/playlist_win.h"

namespace quorbel {

namespace {

EngineStopHook gStopHook = nullptr;

const EngineHandle* handleOf(void* engine) { return static_cast<const EngineHandle*>(engine); }

int post(void* engine, uint32_t command) {
    if (command == ENGCMD_STOP && gStopHook) gStopHook();
    return postEngineCommand(handleOf(engine), command, 0, 0);
}

// The engine frees the copy; postEngineOpen frees it when the post fails.
int postOpen(void* engine, const char* path) { return postEngineOpen(handleOf(engine), path); }

int isSupported(void* engine, const char* path) {
    const EngineHandle* handle = handleOf(engine);
    return handle->engineState ? isSupportedExtension(handle->engineState, path) : 0;
}

}  // namespace

void setEngineStopHook(EngineStopHook hook) { gStopHook = hook; }

void connectPlaylistEngine(Playlist* playlist, EngineHandle* handle) {
    // One engine per process: the link lives as long as the program.
    static PlaylistEngine link = {
        .engine = nullptr,
        .post = post,
        .postOpen = postOpen,
        .isSupported = isSupported,
    };
    if (!handle) {
        setPlaylistEngine(playlist, nullptr);
        return;
    }
    link.engine = handle;
    setPlaylistEngine(playlist, &link);
}

}  // namespace quorbel
