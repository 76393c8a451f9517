// A silent output for devices whose real module has not landed yet: it drains the
// decoder as fast as it is pumped and always reports drained.
#pragma once

#include "engine/modules.h"

namespace quorbel {

void initSilentOutput(OutputModule* out, const char* name);

}  // namespace quorbel
