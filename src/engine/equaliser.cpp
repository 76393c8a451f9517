// The equaliser stage. Placeholder until the filter lands: passes samples through.
#include "engine/module_registry.h"

namespace quorbel {
namespace {

void eqSetup(EqualiserStage*, int32_t, int32_t) {}
void eqRelease(EqualiserStage*) {}
void eqSetBands(EqualiserStage*, const EqualiserSettings*, int* changed) { *changed = 0; }
void eqProcess(EqualiserStage*, void*, uint32_t) {}

}  // namespace

void initEqualiserStage(EqualiserStage* stage) {
    *stage = EqualiserStage{.setup = eqSetup, .release = eqRelease, .setBands = eqSetBands,
                            .process = eqProcess, .state = nullptr};
}

}  // namespace quorbel
