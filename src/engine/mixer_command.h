// The one engine command the mixer code posts, with the engine protocol's value. Kept
// apart so the mixer builds before the engine header exists; that header takes it over.
#pragma once

namespace quorbel {

// Thread message to the engine: wParam = volume 0..100, applied by the current output.
inline constexpr unsigned ENGCMD_SET_VOLUME = 0x800F;

}  // namespace quorbel
