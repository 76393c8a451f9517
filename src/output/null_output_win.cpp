// A silent output: pulls and discards PCM so a track runs to its end without a device.
#include "output/null_output_win.h"

#include <windows.h>

namespace quorbel {
namespace {

constexpr uint32_t kScratchBytes = 16384;

int silentOpen(OutputModule* out, const StreamInfo*, EqualiserStage* stage) {
    out->stage = stage;
    out->wakeEvent = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    return 1;
}

void silentClose(OutputModule* out) {
    if (out->wakeEvent) CloseHandle(out->wakeEvent);
    out->wakeEvent = nullptr;
}

void silentPump(OutputModule* out) {
    if (!out->decoder) return;
    static char scratch[kScratchBytes];
    uint32_t bytes = kScratchBytes;
    if (!out->decoder->decode(out->decoder, scratch, &bytes)) {
        out->decoder->close(out->decoder);
        out->decoder = nullptr;
        return;
    }
    SetEvent(out->wakeEvent);  // keep being pumped until the decoder ends
}

void silentPause(OutputModule*, int) {}
int silentDrained(OutputModule*) { return 1; }
void silentFlush(OutputModule*) {}

}  // namespace

void initSilentOutput(OutputModule* out, const char* name) {
    *out = OutputModule{.open = silentOpen, .close = silentClose, .pump = silentPump,
                        .setPause = silentPause, .isDrained = silentDrained, .flush = silentFlush,
                        .refilter = nullptr, .setVolume = nullptr, .decoder = nullptr,
                        .wakeEvent = nullptr, .name = name, .stage = nullptr, .state = nullptr};
}

}  // namespace quorbel
