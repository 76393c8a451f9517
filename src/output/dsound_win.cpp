// DirectSound output. Placeholder until the device code lands: silent, always drained.
#include "engine/module_registry.h"
#include "output/null_output_win.h"

namespace quorbel {

void initDirectSoundOutput(OutputModule* out) { initSilentOutput(out, "DirectSound Plugout"); }

}  // namespace quorbel
