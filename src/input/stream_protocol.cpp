// Response heads, redirects, ICY metadata and stream sniffing. Every input here comes from
// a server and is bounded by its caller; nothing is trusted to be text.
#include "input/stream_protocol.h"

#include <cstring>

#include "base/text.h"
#include "base/url.h"

namespace quorbel {
namespace {

// Turns what a stream server sends into facts a player can act on. A URL is split and made into a
// request, the reply's head is measured and then parsed, and a redirect or playlist entry is
// resolved to a new absolute URL that can be split in turn. The content type from the head, with
// the first body bytes and the URL, selects a decoder or a playlist format. During playback the
// demultiplexer separates audio from metadata blocks and passes on cleaned titles. Apart from the
// demultiplexer, which keeps its place between calls, the functions hold no state and report bad
// input by false, zero or an empty result.
bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Callers cut lines at the line feed, so a CR LF line still ends in a carriage return; it is
// removed together with trailing blanks. An empty range gives an empty string.
std::string trimmed(const char* from, const char* to) {
    while (from < to && isSpace(*from)) ++from;
    while (to > from && (isSpace(to[-1]) || to[-1] == '\r')) --to;
    return std::string(from, to);
}

std::string lowered(std::string s) {
    for (char& c : s) c = lowerAscii(c);
    return s;
}

// A decimal number of at most 10 digits and nothing else; false otherwise.
bool parseUnsigned(const std::string& text, uint64_t* out) {
    // Ten digits reach at most 9,999,999,999, so the sum below cannot overflow 64 bits. Signs and
    // inner blanks are refused, and *out keeps its old value on failure.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    *out = v;
    return true;
}

// Takes "HTTP/1.1 200 OK" or "ICY 200 OK": the word before the first space must be a known
// protocol, and the three digits after the spaces become the status. *status is written only on
// success.
bool parseStatusLine(const std::string& line, int* status) {
    size_t space = line.find(' ');
    if (space == std::string::npos) return false;
    std::string version = line.substr(0, space);
    // The length test comes first, so the fixed indexes 5 to 7 exist when they are read.
    bool http = version.size() == 8 && startsWithNoCase(version.c_str(), "HTTP/") && version[5] >= '0' &&
                version[5] <= '9' && version[6] == '.' && version[7] >= '0' && version[7] <= '9';
    if (!http && !sameNoCase(version.c_str(), "ICY")) return false;
    size_t at = space;
    while (at < line.size() && line[at] == ' ') ++at;
    if (at + 3 > line.size()) return false;
    int code = 0;
    for (size_t k = at; k < at + 3; ++k) {
        if (line[k] < '0' || line[k] > '9') return false;
        code = code * 10 + (line[k] - '0');
    }
    // The code must end after three digits, so "2000" is refused rather than read as 200; a line
    // that stops after the code is accepted.
    if (at + 3 < line.size() && line[at + 3] != ' ' && line[at + 3] != '\r') return false;
    *status = code;
    return true;
}

// The scheme and authority of an http or https URL ("http://host:port"), or empty.
std::string originOf(const std::string& url) {
    size_t root = urlRootLength(url.c_str());
    if (!root) return {};
    size_t end = url.find_first_of("/?#", root);
    return url.substr(0, end == std::string::npos ? url.size() : end);
}

bool isStreamScheme(const std::string& url) {
    UrlScheme s = urlScheme(url.c_str());
    return (s == UrlScheme::Http || s == UrlScheme::Https) && urlRootLength(url.c_str()) != 0;
}

// Characters that would steer the display rather than show: C0 and C1 controls, DEL and
// the bidirectional embeddings, overrides and isolates.
bool dropped(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// An MPEG audio frame header at p (sync, a real version, layer, bit rate and rate), and
// the frame's length in bytes (0 when it cannot be told, free format).
bool mpegHeader(const unsigned char* p, size_t* frameBytes) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    int version = (p[1] >> 3) & 3;  // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
    int layer = (p[1] >> 1) & 3;    // 1 III, 2 II, 3 I
    int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
    // These refusals also protect the tables: bit rate index 15 lies outside the 15 columns, rate
    // index 3 outside the three, and version 1 would divide by a rate of 0.
    if (version == 1 || layer == 0 || bitrateIndex == 15 || bitrateIndex == 0 || rateIndex == 3) return false;
    static const int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    static const int kKbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    const bool mpeg1 = version == 3;
    const int layerRow = 3 - layer;  // 0 I, 1 II, 2 III
    const int kbps = kKbps[mpeg1 ? 0 : 1][layerRow][bitrateIndex];
    const int rate = kRates[version][rateIndex];
    if (layerRow == 0) {
        *frameBytes = static_cast<size_t>((12 * kbps * 1000 / rate + padding) * 4);
    } else {
        // The factor is the frame's samples divided by 8: 1152 gives 144, while Layer III below
        // MPEG-1 has 576 and gives 72. The bytes FF FB 90 mean MPEG-1 Layer III, 128 kbps, 44100
        // Hz, no padding: 144 * 128000 / 44100 is cut to 417.
        const int perFrame = layerRow == 2 && !mpeg1 ? 72 : 144;
        *frameBytes = static_cast<size_t>(perFrame * kbps * 1000 / rate + padding);
    }
    return true;
}

// Two MPEG frame headers in a row (or one that reaches the end of what has arrived): one
// alone is too easily found in other data.
bool sniffMpeg(const unsigned char* head, size_t size) {
    for (size_t at = 0; at + 4 <= size; ++at) {
        size_t length = 0;
        if (!mpegHeader(head + at, &length) || length < 4) continue;
        // The second header is not fully there to check. A first header at offset 0 is then
        // believed; a later one only if its frame reaches the end, as one at 600 with 417 bytes
        // does in a buffer of 1000.
        if (at + length + 4 > size) return at + length >= size || at == 0;
        size_t next = 0;
        if (mpegHeader(head + at + length, &next)) return true;
    }
    return false;
}

bool startsWithText(const unsigned char* head, size_t size, const char* text) {
    size_t n = std::strlen(text);
    // A UTF-8 byte-order mark in front of a playlist is allowed.
    if (size >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        head += 3;
        size -= 3;
    }
    while (size && (*head == ' ' || *head == '\r' || *head == '\n' || *head == '\t')) {
        ++head;
        --size;
    }
    // The length test keeps the comparison inside the buffer, which has no terminator.
    return size >= n && sameNoCase(reinterpret_cast<const char*>(head), n, text);
}

}  // namespace

// The result counts the blank line itself, so it is also the offset of the first body byte: "A",
// CR LF, CR LF gives 5. On 0 the caller can append more bytes and ask again.
size_t responseHeadLength(const char* bytes, size_t size) {
    for (size_t k = 0; k + 1 < size; ++k) {
        if (bytes[k] != '\n') continue;
        if (bytes[k + 1] == '\n') return k + 2;
        if (k + 2 < size && bytes[k + 1] == '\r' && bytes[k + 2] == '\n') return k + 3;
    }
    return 0;
}

ResponseHead parseResponseHead(const char* bytes, size_t size) {
    ResponseHead head;
    const char* end = bytes + size;
    const char* line = bytes;
    bool first = true;
    while (line < end) {
        // A last line without a line feed is still parsed, up to the end of the buffer.
        const char* eol = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        const char* stop = eol ? eol : end;
        std::string text = trimmed(line, stop);
        line = eol ? eol + 1 : end;
        if (first) {
            first = false;
            head.valid = parseStatusLine(text, &head.status);
            // Without a valid status line no header is read, and the other fields keep their
            // defaults.
            if (!head.valid) return head;
            continue;
        }
        if (text.empty()) break;
        size_t colon = text.find(':');
        // A line without a colon is skipped and does not spoil the rest. When a header is
        // repeated, the later one overwrites the earlier.
        if (colon == std::string::npos) continue;
        std::string name = lowered(trimmed(text.data(), text.data() + colon));
        std::string value = trimmed(text.data() + colon + 1, text.data() + text.size());
        if (name == "content-type") {
            size_t semi = value.find(';');
            // "Audio/MPEG; x=1" becomes "audio/mpeg", the form streamKindOf compares exactly.
            head.contentType = lowered(trimmed(value.data(), value.data() + (semi == std::string::npos ? value.size() : semi)));
        } else if (name == "location") {
            head.location = value;
        } else if (name == "icy-name") {
            head.icyName = cleanStationText(value);
        } else if (name == "content-length") {
            uint64_t v = 0;
            if (parseUnsigned(value, &v)) head.contentLength = static_cast<int64_t>(v);
        } else if (name == "icy-metaint") {
            uint64_t v = 0;
            // The bound is tested before the cast, so the value fits 32 bits. A bad value sets 0,
            // while a bad content length above leaves its field as it was.
            head.metaInterval = parseUnsigned(value, &v) && v <= kMaxMetaInterval ? static_cast<uint32_t>(v) : 0;
        }
    }
    return head;
}

std::string resolveLocation(const std::string& base, const std::string& location) {
    if (location.empty()) return {};
    std::string target;
    if (urlScheme(location.c_str()) != UrlScheme::None) {
        target = location;
    } else if (location.compare(0, 2, "//") == 0) {
        // This case must be tested before the single slash, which would take "//host/x" for a path
        // on base's host.
        size_t colon = base.find(':');
        if (colon == std::string::npos) return {};
        target = base.substr(0, colon + 1) + location;
    } else if (location[0] == '/') {
        std::string origin = originOf(base);
        if (origin.empty()) return {};
        target = origin + location;
    } else {
        std::string origin = originOf(base);
        if (origin.empty()) return {};
        std::string path = base.substr(origin.size());
        // The query goes before the last slash is sought, since it may hold slashes of its own.
        // With the path "/b/c?x/y" and the location "d", the path is cut to "/b/c", then "/b/",
        // and the result ends in "/b/d".
        size_t cut = path.find_first_of("?#");
        if (cut != std::string::npos) path.resize(cut);
        size_t slash = path.rfind('/');
        path = slash == std::string::npos ? "/" : path.substr(0, slash + 1);
        target = origin + path + location;
    }
    for (char c : target)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return {};  // no header or request smuggling
    // All the branches meet here, so an absolute location with another scheme also comes out
    // empty.
    return isStreamScheme(target) ? target : std::string();
}

bool splitRequestUrl(const std::string& url, RequestTarget* out) {
    if (!isStreamScheme(url)) return false;
    RequestTarget t;
    t.secure = urlScheme(url.c_str()) == UrlScheme::Https;
    size_t root = urlRootLength(url.c_str());
    size_t end = url.find_first_of("/?#", root);
    std::string authority = url.substr(root, end == std::string::npos ? std::string::npos : end - root);
    // The last '@' is the divider, so a password that contains one is still removed whole.
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    std::string port;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        // For "[::1]:8000" the closing bracket is at 4: the host is "::1" and the port text starts
        // at 6. The brackets are needed because the address has colons of its own.
        t.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            port = authority.substr(close + 2);
        }
    } else {
        size_t colon = authority.find(':');
        t.host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (t.host.empty()) return false;
    for (char c : t.host)
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '\\' || c == 0x7F) return false;
    uint64_t p = 0;
    // A bare "host:" also has an empty port and gets the scheme's default. Port 0, values above
    // 65535 and text such as "80:90" are refused.
    if (port.empty()) {
        t.port = t.secure ? 443 : 80;
    } else if (parseUnsigned(port, &p) && p > 0 && p < 65536) {
        t.port = static_cast<int>(p);
    } else {
        return false;
    }
    t.path = end == std::string::npos ? "/" : url.substr(end);
    size_t fragment = t.path.find('#');
    if (fragment != std::string::npos) t.path.resize(fragment);
    // A URL may go from host to query directly, so "?x" becomes "/?x"; a path that was nothing but
    // a fragment becomes "/".
    if (t.path.empty() || t.path[0] != '/') t.path = "/" + t.path;
    for (char c : t.path)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
    // Still has the brackets and any port as written, but not the user name, which was cut off
    // above.
    t.hostField = authority;
    *out = t;
    return true;
}

// Path and host field are inserted as they are, so the target should come from splitRequestUrl,
// which refuses blanks and control characters in host and path. The Icy-MetaData line asks for
// titles; a server that agrees answers with the icy-metaint header that parseResponseHead reads.
std::string requestText(const RequestTarget& t, const char* agent) {
    // HTTP/1.0: no chunked replies to undo, and the server closes when it is done.
    return "GET " + t.path + " HTTP/1.0\r\nHost: " + t.hostField + "\r\nUser-Agent: " + agent +
           "\r\nAccept: */*\r\nIcy-MetaData: 1\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
           "Connection: close\r\n\r\n";
}

// Tries the entries in the order of the text, not by their numbers, and returns the first that
// resolves; one that fails is passed over. A kind other than PlsList is read as M3U.
std::string firstPlaylistEntry(const char* bytes, size_t size, StreamKind kind, const std::string& base) {
    std::string text(bytes, size);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    size_t at = 0;
    while (at < text.size()) {
        size_t eol = text.find('\n', at);
        std::string line = trimmed(text.data() + at, text.data() + (eol == std::string::npos ? text.size() : eol));
        at = eol == std::string::npos ? text.size() : eol + 1;
        if (line.empty()) continue;
        std::string entry;
        if (kind == StreamKind::PlsList) {
            size_t eq = line.find('=');
            // This drops the section line and keys such as "Title1="; "File1=a.mp3" leaves
            // "a.mp3".
            if (eq == std::string::npos || !startsWithNoCase(line.c_str(), "file")) continue;
            entry = trimmed(line.data() + eq + 1, line.data() + line.size());
        } else {
            if (line[0] == '#') continue;
            entry = line;
        }
        // Another scheme, a drive or a share names nothing a remote list may point at.
        size_t colon = entry.find(':'), slash = entry.find('/');
        // A colon counts only in front of the first slash: "c:/x" is a drive, while "dir/a:b.mp3"
        // is a relative path.
        bool schemeOrDrive = colon != std::string::npos && (slash == std::string::npos || colon < slash);
        bool http = urlScheme(entry.c_str()) == UrlScheme::Http || urlScheme(entry.c_str()) == UrlScheme::Https;
        if ((schemeOrDrive && !http) || entry[0] == '\\') continue;
        // A complete URL is passed as its own base, which gives it the same character and scheme
        // checks as a relative one.
        std::string url = http ? resolveLocation(entry, entry) : resolveLocation(base, entry);
        if (!url.empty()) return url;
    }
    return {};
}

// Must be called at the first audio byte, as the count to the next length byte starts here. An
// unfinished block is discarded, and an interval of 0 or beyond the bound makes feed pass
// everything on as audio.
void IcyDemux::reset(uint32_t interval) {
    interval_ = interval <= kMaxMetaInterval ? interval : 0;
    audioLeft_ = interval_;
    phase_ = kAudio;
    blockLeft_ = 0;
    block_.clear();
}

// Called by feed when a block is complete, at most 255 * 16 = 4080 bytes. Without a StreamTitle
// *title stays empty, and feed then reports nothing; an empty title is treated the same.
void IcyDemux::finishBlock(std::string* title) {
    std::string raw;
    if (streamTitleOf(block_.data(), block_.size(), &raw)) *title = cleanStationText(raw);
    block_.clear();
}

bool streamTitleOf(const char* block, size_t size, std::string* raw) {
    std::string text(block, size);
    // Blocks are filled up with zero bytes to a multiple of 16; with these left on, the test for
    // the end of the text would not match.
    size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    static const char kKey[] = "StreamTitle='";
    size_t start = text.find(kKey);
    if (start == std::string::npos) return false;
    start += sizeof kKey - 1;
    // The value ends at the "';" that closes the block or is followed by the next key:
    // a title may itself hold quotes and semicolons.
    size_t end = std::string::npos;
    // In "StreamTitle='Say 'hi'; now';" the first "';" is followed by " now", neither the end nor
    // a key, so the search goes on to the last one and the title is "Say 'hi'; now".
    for (size_t at = text.find("';", start); at != std::string::npos; at = text.find("';", at + 1)) {
        size_t after = at + 2;
        size_t eq = text.find('=', after);
        // A key needs at least one character before its "='", and the loop below stops at the
        // first that is no letter, digit or underscore.
        bool nextKey = eq != std::string::npos && eq > after && text.compare(eq, 2, "='") == 0;
        for (size_t k = after; nextKey && k < eq; ++k) {
            char c = text[k];
            nextKey = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        }
        if (after == text.size() || nextKey) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) {
        end = text.size();
        // The comparison with start keeps the opening quote of an empty value from being taken for
        // the closing one, which would put end before start.
        if (end > start && text[end - 1] == '\'') --end;  // a block without its final ';'
    }
    *raw = text.substr(start, end - start);
    return true;
}

std::string cleanStationText(const std::string& raw) {
    // The choice holds for the whole text: one invalid byte makes all of it Latin-1. A lone E9
    // byte thus becomes "é".
    std::string text = isValidUtf8(raw.data(), raw.size()) ? raw : latin1ToUtf8(raw.data(), raw.size());
    std::string out;
    char32_t c = 0;
    for (size_t at = 0; at < text.size();) {
        size_t n = decodeUtf8(text.data() + at, text.size() - at, c);
        if (n == 0) break;  // cannot happen: the text is valid UTF-8 by now
        at += n;
        if (!dropped(c)) appendUtf8(c, out);
    }
    // Trimming follows the filter, because a dropped control character may have hidden a space at
    // either end.
    size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    size_t last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

// "A - B - C" gives "A" and "B - C"; with nothing on one side of the dash the text stays whole.
// The artist must not be the same string as text, which is read again after the artist is written.
void splitStreamTitle(const std::string& text, std::string* artist, std::string* title) {
    size_t dash = text.find(" - ");
    if (dash == std::string::npos || dash == 0 || dash + 3 >= text.size()) {
        artist->clear();
        *title = text;
        return;
    }
    *artist = text.substr(0, dash);
    *title = text.substr(dash + 3);
}

std::string urlExtension(const char* url) {
    std::string u(url ? url : "");
    size_t root = urlRootLength(u.c_str());
    // Query and fragment go first, or a slash or dot inside them would be taken for part of the
    // path.
    size_t cut = u.find_first_of("?#", root);
    if (cut != std::string::npos) u.resize(cut);
    size_t slash = u.find('/', root);
    if (slash == std::string::npos) return {};  // the host alone names no file
    size_t segment = u.rfind('/');
    size_t dot = u.rfind('.');
    // A dot before the last slash belongs to the host or a directory, and a dot at the very end
    // has nothing after it; both give no extension.
    if (dot == std::string::npos || dot < segment || dot + 1 >= u.size()) return {};
    return u.substr(dot + 1);
}

// The content type must be lower case without parameters, as parseResponseHead leaves it. A listed
// type decides at once, whatever the bytes say; an unlisted or empty one falls through to them.
StreamKind streamKindOf(const std::string& contentType, const unsigned char* head, size_t size, const char* url) {
    static const struct {
        const char* type;
        StreamKind kind;
    } kTypes[] = {
        {"audio/mpeg", StreamKind::Mp3},          {"audio/mp3", StreamKind::Mp3},
        {"audio/mpg", StreamKind::Mp3},           {"application/ogg", StreamKind::Ogg},
        {"audio/ogg", StreamKind::Ogg},           {"audio/vorbis", StreamKind::Ogg},
        {"audio/x-mpegurl", StreamKind::M3uList}, {"audio/mpegurl", StreamKind::M3uList},
        {"application/vnd.apple.mpegurl", StreamKind::M3uList},
        {"audio/x-scpls", StreamKind::PlsList},
    };
    for (const auto& t : kTypes)
        if (contentType == t.type) return t.kind;
    // The exact signature is tested before sniffMpeg, which searches at all offsets and could find
    // a chance match inside Ogg data.
    if (size >= 4 && std::memcmp(head, "OggS", 4) == 0) return StreamKind::Ogg;
    if (sniffMpeg(head, size)) return StreamKind::Mp3;
    if (startsWithText(head, size, "[playlist]")) return StreamKind::PlsList;
    if (startsWithText(head, size, "#EXTM3U")) return StreamKind::M3uList;
    std::string ext = urlExtension(url);
    static const struct {
        const char* ext;
        StreamKind kind;
    } kExtensions[] = {
        {"mp3", StreamKind::Mp3}, {"mp2", StreamKind::Mp3},     {"mp1", StreamKind::Mp3},
        {"ogg", StreamKind::Ogg}, {"oga", StreamKind::Ogg},     {"m3u", StreamKind::M3uList},
        {"m3u8", StreamKind::M3uList}, {"pls", StreamKind::PlsList},
    };
    // Letter case is ignored here, so "MP3" matches, and an empty extension matches no entry.
    for (const auto& e : kExtensions)
        if (sameNoCase(ext.c_str(), e.ext)) return e.kind;
    // A bare list of URLs, one a line, is an M3U without its header.
    if (startsWithText(head, size, "http://") || startsWithText(head, size, "https://")) return StreamKind::M3uList;
    return StreamKind::Unknown;
}

}  // namespace quorbel
