// Wiring the verbs to the running program (Windows build): their environment from the
// player window, and the player's way back to them by name.
#pragma once

namespace quorbel {

// Start-up, once the player window exists: the verbs then reach the player's playlist,
// engine, drawing and dialogs, and the player's buttons, keys and menu reach the verbs.
void connectVerbs();

}  // namespace quorbel
