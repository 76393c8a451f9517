// Response heads, redirect targets, ICY metadata and stream sniffing, on bytes a server
// might send.
#include "input/stream_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quorbel;

namespace {

// The length counts the blank line itself: 17 bytes of status line, 6 of header and 2 of blank
// line make 25. Zero means that the head has not ended yet, which is also the answer for no bytes
// at all.
TEST(StreamProtocol, HeadEndsAtTheBlankLineInEitherLineEnding) {
    struct Row {
        std::string bytes;
        size_t length;
    } rows[] = {
        {"HTTP/1.0 200 OK\r\nA: b\r\n\r\nbody", 25},
        {"ICY 200 OK\nA: b\n\nbody", 17},
        {"HTTP/1.0 200 OK\r\nA: b\r\n", 0},
        {"", 0},
    };
    for (const Row& r : rows) EXPECT_EQ(responseHeadLength(r.bytes.data(), r.bytes.size()), r.length) << r.bytes;
}

// The protocol word must be HTTP or ICY, the latter in either case, and the status exactly three
// digits: both 20 and 2000 make the head invalid.
TEST(StreamProtocol, StatusLinesOfHttpAndIcyServers) {
    struct Row {
        const char* line;
        bool valid;
        int status;
    } rows[] = {
        {"HTTP/1.0 200 OK", true, 200},   {"HTTP/1.1 302 Found", true, 302}, {"ICY 200 OK", true, 200},
        {"icy 404 Not Found", true, 404}, {"HTTP/1.0 20 OK", false, 0},      {"SHOUT 200 OK", false, 0},
        {"HTTP/1.0 2000", false, 0},      {"<html>", false, 0},
    };
    for (const Row& r : rows) {
        std::string text = std::string(r.line) + "\r\n\r\n";
        ResponseHead h = parseResponseHead(text.data(), text.size());
        EXPECT_EQ(h.valid, r.valid) << r.line;
        // The zero status in the invalid rows only fills the table; nothing is promised about the
        // field when valid is false.
        if (r.valid) {
            EXPECT_EQ(h.status, r.status) << r.line;
        }
    }
}

// An interval of 1048576 is the largest taken. One more, a sign, a trailing letter or a number too
// long for 32 bits all give 0, which means no metadata, and none of them spoils the rest of the
// head.
TEST(StreamProtocol, HeadersNamedIgnoringCaseWithBoundedMetaInterval) {
    struct Row {
        const char* metaint;
        uint32_t interval;
    } rows[] = {
        {"16000", 16000}, {"0", 0}, {"1048576", 1048576}, {"1048577", 0}, {"-1", 0}, {"12ab", 0}, {"99999999999", 0},
    };
    for (const Row& r : rows) {
        std::string text = std::string("ICY 200 OK\r\nContent-Type: Audio/MPEG; charset=x\r\nICY-NAME:  Lo\x07op FM \r\n"
                                       "Location: /x\r\ncontent-length: 123\r\nicy-metaint: ") +
                           r.metaint + "\r\n\r\n";
        ResponseHead h = parseResponseHead(text.data(), text.size());
        EXPECT_EQ(h.metaInterval, r.interval) << r.metaint;
        // The type is lowered and cut at the semicolon, so it can be compared with plain names.
        EXPECT_EQ(h.contentType, "audio/mpeg");
        // The station's name loses the control character inside it and the spaces around it, as
        // other station text does in cleanStationText.
        EXPECT_EQ(h.icyName, "Loop FM");
        EXPECT_EQ(h.location, "/x");
        EXPECT_EQ(h.contentLength, 123);
    }
}

// A target starting with two slashes takes only the scheme from the base, one starting with a
// single slash takes the host and port too, and a bare name replaces "live" and the query after
// the last slash. An empty result means that the redirect cannot be followed: another scheme, a
// space, an empty value, or a line break, which would otherwise start a new header line in the
// next request.
TEST(StreamProtocol, LocationsResolveAgainstTheUrlAsked) {
    const std::string base = "http://radio.test:8000/dir/live?x=1";
    struct Row {
        const char* location;
        const char* target;
    } rows[] = {
        {"https://other.test/a.mp3", "https://other.test/a.mp3"},
        {"//cdn.test/s", "http://cdn.test/s"},
        {"/root", "http://radio.test:8000/root"},
        {"next", "http://radio.test:8000/dir/next"},
        {"ftp://files.test/a", ""},
        {"/with space", ""},
        {"/line\r\nInjected: 1", ""},
        {"", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(resolveLocation(base, r.location), r.target) << r.location;
}

// A missing port becomes 80 or 443 by the scheme, and a missing path becomes "/". The fragment,
// the user part and the brackets of an IPv6 address are left out of the path and host. Ports 0 and
// 99999 lie outside 1 to 65535 and are refused, as are an empty host and another scheme.
TEST(StreamProtocol, RequestTargetsOfStationUrls) {
    struct Row {
        const char* url;
        bool ok;
        bool secure;
        const char* host;
        int port;
        const char* path;
    } rows[] = {
        {"http://h.test:8000/;", true, false, "h.test", 8000, "/;"},
        {"https://h.test/live", true, true, "h.test", 443, "/live"},
        {"http://user:pw@h.test/a?b=c#frag", true, false, "h.test", 80, "/a?b=c"},
        {"http://[::1]:9000", true, false, "::1", 9000, "/"},
        {"http://h.test:0/", false, false, "", 0, ""},
        {"http://h.test:99999/", false, false, "", 0, ""},
        {"http:///x", false, false, "", 0, ""},
        {"ftp://h.test/x", false, false, "", 0, ""},
    };
    for (const Row& r : rows) {
        RequestTarget t;
        ASSERT_EQ(splitRequestUrl(r.url, &t), r.ok) << r.url;
        // A refused URL promises nothing about the target's fields.
        if (!r.ok) continue;
        EXPECT_EQ(t.secure, r.secure) << r.url;
        EXPECT_EQ(t.host, r.host) << r.url;
        EXPECT_EQ(t.port, r.port) << r.url;
        EXPECT_EQ(t.path, r.path) << r.url;
        // Only the row with user:pw can fail here, and only if the password appears as typed.
        EXPECT_EQ(requestText(t, "Quorbel").find("pw"), std::string::npos) << "no password in the clear";
    }
}

// Audio interleaved with metadata every `interval` bytes, and the blocks it carried.
std::string interleave(const std::string& audio, size_t interval, const std::vector<std::string>& blocks) {
    std::string out;
    size_t k = 0;
    for (size_t at = 0; at < audio.size(); at += interval) {
        out += audio.substr(at, interval);
        // A last piece shorter than the interval has no block after it, while a full one does:
        // 20000 bytes at an interval of 1000 carry 20 blocks.
        if (at + interval > audio.size()) break;
        // When the list runs out, the remaining blocks are empty, which puts a single zero byte
        // between the pieces of audio.
        std::string b = k < blocks.size() ? blocks[k++] : "";
        // The length byte counts units of 16 bytes, rounded up. "StreamTitle='One - First';" has
        // 26 bytes, so it takes 2 units and 6 zero bytes of padding. One byte can count 255 units
        // at most, so a block must not exceed 4080 bytes.
        size_t units = (b.size() + 15) / 16;
        out += static_cast<char>(units);
        out += b;
        out.append(units * 16 - b.size(), '\0');
    }
    return out;
}

struct Demuxed {
    std::string audio;
    std::vector<std::string> titles;
};

Demuxed demux(const std::string& bytes, uint32_t interval, size_t piece) {
    Demuxed d;
    // One demuxer takes all the pieces, so its place within the audio, the length byte or a block
    // has to survive from one feed to the next.
    IcyDemux m(interval);
    for (size_t at = 0; at < bytes.size(); at += piece) {
        std::string p = bytes.substr(at, piece);
        m.feed(reinterpret_cast<const unsigned char*>(p.data()), p.size(),
               [&](const unsigned char* a, size_t n) { d.audio.append(reinterpret_cast<const char*>(a), n); },
               [&](const std::string& t) { d.titles.push_back(t); });
    }
    return d;
}

TEST(StreamProtocol, MetadataBlocksLeaveTheAudioInWhateverPiecesItArrives) {
    std::string audio;
    // The pattern runs through all 256 byte values, so zeros, quotes and bytes that could pass for
    // a length occur in the audio and must come through untouched.
    for (int i = 0; i < 20000; ++i) audio += static_cast<char>(i * 7);
    std::string longTitle(4065, 'L');  // with its key and quotes: 4080 bytes
    const std::vector<std::string> blocks = {"StreamTitle='One - First';", "", "StreamTitle='" + longTitle + "';",
                                             "StreamTitle='';", "StreamUrl='x';StreamTitle='Two';"};
    ASSERT_EQ((blocks[2].size() + 15) / 16, 255u);  // the longest block there is
    std::string bytes = interleave(audio, 1000, blocks);
    // Single bytes cut at every possible place, between a length byte and its block too. Seven
    // does not divide 1000, so its cuts drift against the interval; 4096 puts several intervals in
    // one feed, and the last size feeds everything at once.
    for (size_t piece : {size_t(1), size_t(7), size_t(1000), size_t(4096), bytes.size()}) {
        Demuxed d = demux(bytes, 1000, piece);
        EXPECT_EQ(d.audio, audio) << piece;
        // Five blocks give three titles: neither the empty block nor the empty StreamTitle is
        // reported. The last one is found although another key comes before it.
        EXPECT_EQ(d.titles, (std::vector<std::string>{"One - First", longTitle, "Two"})) << piece;
    }
    // An interval of 0 turns the demuxer into a plain pass-through, so no byte is taken for a
    // length.
    Demuxed none = demux(audio, 0, 333);
    EXPECT_EQ(none.audio, audio);
}

// An interval over the bound is treated like 0, so all the bytes come out as audio and the title
// callback, which fails the test, is not called.
TEST(StreamProtocol, AMetaIntervalBeyondTheBoundMeansNoMetadata) {
    IcyDemux m(kMaxMetaInterval + 1);
    std::string audio(5000, 'a');
    std::string got;
    m.feed(reinterpret_cast<const unsigned char*>(audio.data()), audio.size(),
           [&](const unsigned char* a, size_t n) { got.append(reinterpret_cast<const char*>(a), n); },
           [](const std::string&) { ADD_FAILURE(); });
    EXPECT_EQ(got, audio);
}

// A quote and semicolon close the title only where the block ends or another key follows, so
// "Quote'; not a key" stays whole. Doubled quotes are kept as sent, padding is dropped, and a
// title without a closing quote runs to the end of the block. The padded row gives its length, 13
// + 6 + 2 + 3 = 24, because a string built from the literal alone would stop at the first zero.
TEST(StreamProtocol, TitlesKeepTheirQuotesAndSemicolons) {
    struct Row {
        std::string block;
        bool found;
        std::string raw;
    } rows[] = {
        {"StreamTitle='It''s; a \"test\"';StreamUrl='u';", true, "It''s; a \"test\""},
        {"StreamTitle='Semi;colon';", true, "Semi;colon"},
        {"StreamTitle='Quote'; not a key';", true, "Quote'; not a key"},
        {std::string("StreamTitle='Padded';\0\0\0", 24), true, "Padded"},
        {"StreamTitle='Unclosed", true, "Unclosed"},
        {"StreamUrl='only';", false, ""},
    };
    for (const Row& r : rows) {
        std::string raw;
        EXPECT_EQ(streamTitleOf(r.block.data(), r.block.size(), &raw), r.found) << r.block;
        EXPECT_EQ(raw, r.raw) << r.block;
    }
}

// The text is read as UTF-8 only if all of it is valid; otherwise each byte is one Latin-1
// character, so E9 becomes C3 A9 and the overlong pair becomes two characters. Controls go by
// character, not by byte: C2 85 is one C1 control and vanishes whole. Of an escape sequence only
// the escape character goes and "[31m" stays. Markup is neither decoded nor removed.
TEST(StreamProtocol, StationTextIsUtf8ElseLatin1WithoutControls) {
    struct Row {
        std::string raw;
        std::string shown;
    } rows[] = {
        {"Plain", "Plain"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},                         // UTF-8
        {"Caf\xe9", "Caf\xc3\xa9"},                                         // Latin-1
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},                                   // overlong: no UTF-8
        {"A\xe2\x80\xae" "B\xe2\x81\xa6" "C\xe2\x81\xa9" "D", "ABCD"},      // bidi controls
        {"Tab\tNew\nLine\x1b[31m", "TabNewLine[31m"},                       // C0 controls
        {"C1\xc2\x85x", "C1x"},
        {"  spaced  ", "spaced"},
        {"&amp; <i>", "&amp; <i>"},
    };
    for (const Row& r : rows) EXPECT_EQ(cleanStationText(r.raw), r.shown) << r.raw;
}

// The separator is a dash with a space on each side, and there must be text both before and after
// it. Otherwise the whole text, spaces included, is the title and the artist stays empty.
TEST(StreamProtocol, ArtistAndTitleSplitAtTheFirstDash) {
    struct Row {
        const char* text;
        const char* artist;
        const char* title;
    } rows[] = {
        {"Artist - Title", "Artist", "Title"},
        {"A - B - C", "A", "B - C"},
        {"No dash", "", "No dash"},
        {"Hyphen-ated", "", "Hyphen-ated"},
        {" - Lead", "", " - Lead"},
        {"Tail - ", "", "Tail - "},
    };
    for (const Row& r : rows) {
        std::string artist, title;
        splitStreamTitle(r.text, &artist, &title);
        EXPECT_EQ(artist, r.artist) << r.text;
        EXPECT_EQ(title, r.title) << r.text;
    }
}

// Two MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz (417 bytes each).
std::string mpegFrames() {
    // The frame length is 144 * 128000 / 44100 = 417.9, cut to 417. It has to match the header, so
    // that the second frame starts exactly where the first one says it ends.
    std::string frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x64';
    return frame + frame;
}

// A content type that names a format decides even against the bytes, as the first row's HTML
// shows. An empty or general type leaves it to the bytes, and the URL's extension is asked last,
// so the same HTML page is Mp3 under x.mp3 and Unknown under a name without an extension.
TEST(StreamProtocol, StreamKindByTypeThenBytesThenExtension) {
    // The page holds the two bytes an MPEG frame starts with, so finding those alone must not make
    // it Mp3.
    const std::string mp3 = mpegFrames(), html = "<!DOCTYPE html><html>\xff\xfb</html>";
    struct Row {
        const char* type;
        std::string head;
        const char* url;
        StreamKind kind;
    } rows[] = {
        {"audio/mpeg", html, "http://h/x.ogg", StreamKind::Mp3},
        {"audio/ogg", "", "http://h/x", StreamKind::Ogg},
        {"audio/x-scpls", "", "http://h/x", StreamKind::PlsList},
        {"audio/x-mpegurl", "", "http://h/x", StreamKind::M3uList},
        {"application/octet-stream", "OggS\0\x02", "http://h/;", StreamKind::Ogg},
        {"", mp3, "http://h/live", StreamKind::Mp3},
        {"text/plain", "\xef\xbb\xbf[playlist]\nFile1=x", "http://h/x", StreamKind::PlsList},
        {"text/plain", "#EXTM3U\n", "http://h/x", StreamKind::M3uList},
        {"text/html", html, "http://h/x.mp3", StreamKind::Mp3},
        {"text/html", html, "http://h/page", StreamKind::Unknown},
        {"", "http://h/stream\n", "http://h/x", StreamKind::M3uList},
        {"", "", "http://h/list.pls?x=1", StreamKind::PlsList},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(streamKindOf(r.type, reinterpret_cast<const unsigned char*>(r.head.data()), r.head.size(), r.url),
                  r.kind)
            << r.type << " " << r.url;
    }
}

// The query and fragment are cut off before the dot is looked for, and only the last path segment
// counts, so dots in a host, an address or a folder give nothing. The extension comes without its
// dot and in the case it was written.
TEST(StreamProtocol, UrlExtensionOfTheLastSegment) {
    struct Row {
        const char* url;
        const char* ext;
    } rows[] = {
        {"http://h:8000/;", ""},          {"http://h/live", ""},           {"http://h/a.MP3?x=1.ogg", "MP3"},
        {"http://127.0.0.1:8000", ""},    {"http://h.test/dir.d/stream", ""}, {"https://h/x.ogg#y.mp3", "ogg"},
    };
    for (const Row& r : rows) EXPECT_EQ(urlExtension(r.url), r.ext) << r.url;
}

// Comment lines and a byte order mark are skipped, and a relative entry is resolved against the
// list's own URL, so "relative.mp3" lands in /dir/. Entries with a file or ftp scheme are not
// taken, and a list with nothing else gives an empty string, as an empty list does.
TEST(StreamProtocol, PlaylistFirstEntryIsAStreamNeverAFile) {
    struct Row {
        std::string text;
        StreamKind kind;
        const char* first;
    } rows[] = {
        {"#EXTM3U\n#EXTINF:-1,x\r\nhttp://a.test/one\nhttp://a.test/two\n", StreamKind::M3uList, "http://a.test/one"},
        {"\xef\xbb\xbfrelative.mp3\n", StreamKind::M3uList, "http://h.test/dir/relative.mp3"},
        {"[playlist]\nNumberOfEntries=2\nFile1=https://b.test/s\nFile2=http://c.test/\n", StreamKind::PlsList,
         "https://b.test/s"},
        {"file:///etc/passwd\nftp://x/y\n", StreamKind::M3uList, ""},
        {"", StreamKind::M3uList, ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(firstPlaylistEntry(r.text.data(), r.text.size(), r.kind, "http://h.test/dir/list.m3u"), r.first)
            << r.text;
    }
}

}  // namespace
