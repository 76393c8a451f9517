// Wave-out output through the wave mapper. Placeholder until the device code lands: silent, always drained.
#include "engine/module_registry.h"
#include "output/null_output_win.h"

namespace quorbel {

void initWaveOutOutput(OutputModule* out) { initSilentOutput(out, "Quorbel Wave mapper"); }

}  // namespace quorbel
