// Fuzzes the equaliser stage with any settings, format and block split, and checks its
// contract: untouched data when off or for other formats, a plain 256-frame delay when flat.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/module_registry.h"

using namespace quorbel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHead = 1 + sizeof(EqualiserSettings);
    constexpr size_t kDelayBytes = 256 * 4;
    if (size < kHead) return 0;
    const uint8_t mode = data[0];
    EqualiserSettings settings;
    std::memcpy(&settings, data + 1, sizeof settings);
    const bool flat = mode & 0x40;
    if (flat) std::memset(settings.bands, 0, sizeof settings.bands);
    const int rate = (mode & 1) ? 48000 : 44100;
    const int sixteen = (mode & 2) ? 0 : 1;
    const uint32_t split = 1 + ((mode >> 2) & 0x1F) * 37;  // block sizes, not always whole frames

    EqualiserStage eq{};
    initEqualiserStage(&eq);
    eq.setup(&eq, rate, sixteen);
    int changed = -1;
    eq.setBands(&eq, &settings, &changed);
    if (changed != (settings.active != 0 ? 1 : 0)) std::abort();

    const std::vector<uint8_t> in(data + kHead, data + size);
    std::vector<uint8_t> pcm = in;
    // Whole frames only, so that the split cannot leave partial frames mid-stream.
    const size_t whole = pcm.size() / 4 * 4;
    const uint32_t step = split / 4 * 4 + 4;
    for (size_t at = 0; at < whole; at += step) {
        const uint32_t n = static_cast<uint32_t>(whole - at < step ? whole - at : step);
        eq.process(&eq, pcm.data() + at, n);
    }
    eq.process(&eq, pcm.data() + whole, static_cast<uint32_t>(pcm.size() - whole));

    const bool applies = settings.active != 0 && rate == 44100 && sixteen == 1;
    if (!applies && pcm != in) std::abort();
    if (applies && flat) {
        for (size_t i = 0; i < whole; ++i) {
            const uint8_t expected = i < kDelayBytes ? 0 : in[i - kDelayBytes];
            if (pcm[i] != expected) std::abort();
        }
    }
    for (size_t i = whole; i < pcm.size(); ++i)
        if (pcm[i] != in[i]) std::abort();
    eq.release(&eq);
    return 0;
}
