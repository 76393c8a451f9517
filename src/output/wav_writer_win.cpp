// WAV file writer output. Placeholder until the device code lands: silent, always drained.
#include "engine/module_registry.h"
#include "output/null_output_win.h"

namespace quorbel {

void initWavWriterOutput(OutputModule* out) { initSilentOutput(out, "WAV File Writer"); }

}  // namespace quorbel
