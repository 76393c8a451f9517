// Any text as a settings value: every reader returns a value in its range, and the
// spelled form of a special key reads back as the same choice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/settings.h"
#include "base/settings_values.h"

using namespace quorbel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* s = text.c_str();
    parseSettingInt(s, 0);
    int mode = parseMixerMode(s);
    if (parseMixerMode(mixerModeText(mode)) != mode) std::abort();
    int field = parseQuickFindField(s);
    if (parseQuickFindField(quickFindFieldText(field)) != field) std::abort();
    int v = clampVolume(parseSettingInt(s, 60));
    if (v < 0 || v > 100) std::abort();
    char out[kPathChars];
    if (settingsPathBeside(s, out, sizeof out) && !std::strstr(out, kSettingsFileName)) std::abort();
    return 0;
}
