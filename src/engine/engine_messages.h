// The engine's message numbers that the HTTP stream needs: a stop command it looks for
// while pre-buffering, and the buffering notice its reader posts to the player window.
#pragma once

namespace quorbel {

constexpr unsigned ENGCMD_STOP = 0x8005;            // thread message to the engine
constexpr unsigned ENGNOTE_STREAM_BUFFER = 0x8107;  // wParam 1 buffering / 0 ended, lParam percent

}  // namespace quorbel
