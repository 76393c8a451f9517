// What a radio server says before and between its audio: the status line and headers of
// an HTTP or ICY response, redirect targets, the ICY metadata blocks woven into the audio
// and the titles they carry, and which decoder the first bytes call for. Portable: the
// HTTP stream feeds it from the network, the tests and fuzz targets from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorbel {

enum class StreamKind { Unknown, Mp3, Ogg, M3uList, PlsList };

// Bounds against servers that never stop talking.
inline constexpr size_t kMaxResponseHeadBytes = 65536;
inline constexpr uint32_t kMaxMetaInterval = 1u << 20;  // beyond: no metadata at all
inline constexpr int kMaxRedirects = 10;

// Where the blank line after the headers ends (CR LF CR LF, or LF LF from sloppy servers),
// or 0 while it has not arrived.
size_t responseHeadLength(const char* bytes, size_t size);

struct ResponseHead {
    bool valid = false;   // a status line of "HTTP/x.y NNN" or "ICY NNN"
    int status = 0;
    std::string contentType;  // lower case, parameters dropped
    std::string location;
    std::string icyName;
    uint32_t metaInterval = 0;  // 0: no metadata (absent, 0, malformed or beyond the bound)
    int64_t contentLength = -1;  // -1: not given
};

// Parses the status line and the header lines (the head as responseHeadLength measured it).
ResponseHead parseResponseHead(const char* bytes, size_t size);

inline bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The absolute URL a Location names, seen from base: absolute URLs as they are, "//host/x"
// with base's scheme, "/x" on base's host, anything else beside base's last segment.
// Empty when the result would be no http or https URL.
std::string resolveLocation(const std::string& base, const std::string& location);

// An http or https URL taken apart for a request; false for anything else. A user name
// and password in front of the host are dropped, never sent in the clear.
struct RequestTarget {
    bool secure = false;
    std::string host;       // without brackets
    int port = 0;
    std::string path;       // "/x?y", at least "/"
    std::string hostField;  // the Host header's value
};
bool splitRequestUrl(const std::string& url, RequestTarget* out);

// The request line and headers of a GET for target, as this player sends it.
std::string requestText(const RequestTarget& target, const char* agent);

// The first entry of a playlist's text that is an http or https URL (relative ones taken
// from base), or empty. A remote list never names a file on this machine.
std::string firstPlaylistEntry(const char* bytes, size_t size, StreamKind kind, const std::string& base);

// Takes the audio apart from the ICY metadata blocks woven into it every `interval` bytes.
class IcyDemux {
  public:
    explicit IcyDemux(uint32_t interval = 0) { reset(interval); }
    void reset(uint32_t interval);
    // Feeds bytes as they arrived; audio goes to onAudio in order, and each complete block
    // that carries a StreamTitle goes to onTitle as the cleaned UTF-8 title.
    template <typename Audio, typename Title>
    void feed(const unsigned char* bytes, size_t size, Audio&& onAudio, Title&& onTitle);
    // True while the last fed byte left a metadata block unfinished (a block cut by the end).
    bool insideBlock() const { return phase_ != kAudio; }

  private:
    enum Phase { kAudio, kLength, kBlock };
    void finishBlock(std::string* title);
    uint32_t interval_ = 0;
    uint32_t audioLeft_ = 0;
    Phase phase_ = kAudio;
    size_t blockLeft_ = 0;
    std::string block_;
};

// The StreamTitle value of a metadata block (quoted text up to "';"), or false when none.
bool streamTitleOf(const char* block, size_t size, std::string* raw);

// A title as it may be shown: UTF-8 when the bytes are valid UTF-8, otherwise read as
// Latin-1; control characters and the bidirectional embedding, override and isolate
// controls dropped, spaces at either end trimmed. The result is UTF-8.
std::string cleanStationText(const std::string& raw);

// "Artist - Title" split at the first " - "; without one the whole text is the title.
void splitStreamTitle(const std::string& text, std::string* artist, std::string* title);

// The decoder a stream calls for: by its Content-Type first, then by its first bytes
// (an MPEG audio frame header, "OggS", a playlist's text), then by the URL's extension.
StreamKind streamKindOf(const std::string& contentType, const unsigned char* head, size_t size,
                        const char* url);

// The extension of a URL's last path segment (no dot), query and fragment ignored; empty
// when the segment has none.
std::string urlExtension(const char* url);

// ---------------------------------------------------------------------------------------

template <typename Audio, typename Title>
void IcyDemux::feed(const unsigned char* bytes, size_t size, Audio&& onAudio, Title&& onTitle) {
    size_t at = 0;
    while (at < size) {
        if (interval_ == 0) {
            onAudio(bytes + at, size - at);
            return;
        }
        if (phase_ == kAudio) {
            size_t n = size - at < audioLeft_ ? size - at : audioLeft_;
            if (n) onAudio(bytes + at, n);
            at += n;
            audioLeft_ -= static_cast<uint32_t>(n);
            if (audioLeft_ == 0) phase_ = kLength;
        } else if (phase_ == kLength) {
            blockLeft_ = static_cast<size_t>(bytes[at++]) * 16;
            block_.clear();
            phase_ = kBlock;
            if (blockLeft_ == 0) {
                phase_ = kAudio;
                audioLeft_ = interval_;
            }
        } else {
            size_t n = size - at < blockLeft_ ? size - at : blockLeft_;
            block_.append(reinterpret_cast<const char*>(bytes + at), n);
            at += n;
            blockLeft_ -= n;
            if (blockLeft_ == 0) {
                std::string title;
                finishBlock(&title);
                phase_ = kAudio;
                audioLeft_ = interval_;
                if (!title.empty()) onTitle(title);
            }
        }
    }
}

}  // namespace quorbel
