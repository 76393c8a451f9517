// The record's code page in the Win32 build: the ANSI code page, UTF-8 when the manifest
// took effect, through the platform's own conversions so the texts match what every ANSI
// call shows; and the legacy code page that older files hold, which the locale names.
#include <windows.h>

#include <cstring>
#include <vector>

#include "base/text_codepage.h"

namespace quorbel {

namespace {

bool fromUtf16In(UINT codePage, const char16_t* text, size_t n, std::string& out) {
    if (n == 0) return true;
    std::vector<wchar_t> wide(text, text + n);
    int count = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    // No best-fit: a character the code page lacks must be seen as lost, not guessed.
    // (Never with UTF-8, which refuses the flag; that code page goes through kUtf8CodePage.)
    int bytes = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), count, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return false;
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(bytes));
    bytes = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), count, &out[at], bytes, nullptr,
                                &usedDefault);
    out.resize(at + static_cast<size_t>(bytes > 0 ? bytes : 0));
    return bytes > 0 && !usedDefault;
}

void toUtf16In(UINT codePage, const char* text, size_t n, std::u16string& out) {
    if (n == 0) return;
    int count = static_cast<int>(n);
    int units = MultiByteToWideChar(codePage, 0, text, count, nullptr, 0);
    if (units <= 0) return;
    std::vector<wchar_t> wide(static_cast<size_t>(units));
    units = MultiByteToWideChar(codePage, 0, text, count, wide.data(), units);
    for (int i = 0; i < units; ++i) out.push_back(static_cast<char16_t>(wide[static_cast<size_t>(i)]));
}

bool fromUtf16Ansi(const char16_t* text, size_t n, std::string& out) {
    return fromUtf16In(CP_ACP, text, n, out);
}
void toUtf16Ansi(const char* text, size_t n, std::u16string& out) {
    toUtf16In(CP_ACP, text, n, out);
}

const CodePage kAnsiCodePage = {.fromUtf16 = fromUtf16Ansi, .toUtf16 = toUtf16Ansi, .utf8 = false};

// The locale's ANSI code page: what GetACP gave before the manifest made it UTF-8.
UINT localeAnsiCodePage() {
    static const UINT codePage = [] {
        DWORD value = 0;
        if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                            reinterpret_cast<LPWSTR>(&value), sizeof value / sizeof(wchar_t)) <= 0 ||
            value == 0 || value == CP_UTF8 || !IsValidCodePage(value))
            value = 1252;
        return static_cast<UINT>(value);
    }();
    return codePage;
}

bool fromUtf16Legacy(const char16_t* text, size_t n, std::string& out) {
    return fromUtf16In(localeAnsiCodePage(), text, n, out);
}
void toUtf16Legacy(const char* text, size_t n, std::u16string& out) {
    toUtf16In(localeAnsiCodePage(), text, n, out);
}

const CodePage kLocaleCodePage = {.fromUtf16 = fromUtf16Legacy, .toUtf16 = toUtf16Legacy, .utf8 = false};

}  // namespace

const CodePage& platformCodePage() {
    static const bool utf8 = GetACP() == CP_UTF8;
    return utf8 ? kUtf8CodePage : kAnsiCodePage;
}

const CodePage& platformLegacyCodePage() {
    return kLocaleCodePage;
}

void foldPathCase(std::u16string& text) {
    if (text.empty()) return;
    int count = static_cast<int>(text.size());
    std::u16string lower(text.size(), u'\0');
    auto* in = reinterpret_cast<LPCWSTR>(text.data());
    auto* out = reinterpret_cast<LPWSTR>(lower.data());
    // The invariant locale maps case as file names do, whatever the user's language.
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, count, out, count, nullptr, nullptr, 0) == count)
        text = lower;
}

bool samePathTextNoCase(std::u16string a, std::u16string b) {
    return CompareStringOrdinal(reinterpret_cast<LPCWCH>(a.data()), static_cast<int>(a.size()),
                                reinterpret_cast<LPCWCH>(b.data()), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace quorbel
