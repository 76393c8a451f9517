// The record's code page in the Win32 build: the ANSI code page, through the platform's
// own conversions, so the texts match what every ANSI call shows.
#include <windows.h>

#include <vector>

#include "tags/text_codepage.h"

namespace quorbel {

namespace {

bool fromUtf16Ansi(const char16_t* text, size_t n, std::string& out) {
    if (n == 0) return true;
    std::vector<wchar_t> wide(text, text + n);
    int count = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    // No best-fit: a character the code page lacks must be seen as lost, not guessed.
    int bytes =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), count, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return false;
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(bytes));
    bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), count, &out[at], bytes, nullptr,
                                &usedDefault);
    out.resize(at + static_cast<size_t>(bytes > 0 ? bytes : 0));
    return bytes > 0 && !usedDefault;
}

void toUtf16Ansi(const char* text, size_t n, std::u16string& out) {
    if (n == 0) return;
    int count = static_cast<int>(n);
    int units = MultiByteToWideChar(CP_ACP, 0, text, count, nullptr, 0);
    if (units <= 0) return;
    std::vector<wchar_t> wide(static_cast<size_t>(units));
    units = MultiByteToWideChar(CP_ACP, 0, text, count, wide.data(), units);
    for (int i = 0; i < units; ++i) out.push_back(static_cast<char16_t>(wide[static_cast<size_t>(i)]));
}

const CodePage kAnsiCodePage = {.fromUtf16 = fromUtf16Ansi, .toUtf16 = toUtf16Ansi};

}  // namespace

const CodePage& platformCodePage() {
    return kAnsiCodePage;
}

}  // namespace quorbel
