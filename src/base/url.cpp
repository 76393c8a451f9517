// URL schemes by prefix: the single answer for the playlist, the track records and the
// stream layer.
#include "base/url.h"

#include "base/text.h"

namespace quorbel {

namespace {

struct SchemeName {
    UrlScheme scheme;
    const char* prefix;  // with the colon
};
constexpr SchemeName kSchemes[] = {
    {UrlScheme::Http, "http:"},
    {UrlScheme::Https, "https:"},
    {UrlScheme::Ftp, "ftp:"},
};

std::size_t prefixLength(const char* prefix) {
    std::size_t n = 0;
    while (prefix[n]) ++n;
    return n;
}

}  // namespace

UrlScheme urlScheme(const char* text) {
    if (!text) return UrlScheme::None;
    for (const SchemeName& s : kSchemes)
        if (startsWithNoCase(text, s.prefix)) return s.scheme;
    return UrlScheme::None;
}

bool isUrl(const char* text) {
    return urlScheme(text) != UrlScheme::None;
}

std::size_t urlRootLength(const char* text) {
    UrlScheme scheme = urlScheme(text);
    for (const SchemeName& s : kSchemes) {
        if (s.scheme != scheme) continue;
        std::size_t n = prefixLength(s.prefix);
        return text[n] == '/' && text[n + 1] == '/' ? n + 2 : 0;
    }
    return 0;
}

}  // namespace quorbel
