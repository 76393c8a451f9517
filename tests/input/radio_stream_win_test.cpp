// Radio streams against the servers http_stream_e2e.py starts: ICY status lines and
// metadata, stations without an extension, playlists in place of audio, redirects, heads
// that never end, and streams that drop, stall and come back; the user's stop in each state.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "input/http_stream.h"
#include "input/http_test_support.h"

using namespace quorbel;

namespace {

// The titles the servers send, as the player must show them (the server's TITLES).
const std::vector<std::string> kShownTitles = {
    "Plain Artist - Plain Song",
    "It's \"quoted\"; semi; &amp; <b>bold</b>",
    "AbCdEfGh \xc3\xa9t\xc3\xa9 - \xe6\x97\xa5\xe6\x9c\xac",
    "Caf\xc3\xa9 M\xc3\xbcller - \xc3\x80 bient\xc3\xb4t",
};

struct Title {
    std::string text;
    intptr_t kind;
    bool operator==(const Title&) const = default;
};

std::vector<Title> takeTitles(NoticeWindow& w) {
    std::vector<Title> titles;
    MSG m;
    while (PeekMessageA(&m, static_cast<HWND>(w.handle()), ENGNOTE_STREAM_TITLE, ENGNOTE_STREAM_TITLE, PM_REMOVE)) {
        titles.push_back({reinterpret_cast<const char*>(m.wParam), m.lParam});
        heapFree(reinterpret_cast<void*>(m.wParam));
    }
    return titles;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t from, size_t to) {
    return std::vector<uint8_t>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to));
}

int prebufferNotices(const std::vector<Notice>& notices) {
    int n = 0;
    for (const Notice& k : notices) n += k == Notice{1, 0};
    return n;
}

// The audio reaches the reader without a byte of metadata, and every title reaches the
// player window in order, the station's name first.
TEST(RadioStream, IcyStatusLineAndTitlesReachThePlayer) {
    REQUIRE_SERVERS(srv);
    const std::vector<uint8_t> mp3 = fileBytes(srv.dir + "\\noise.mp3");
    NoticeWindow w;
    Stream st(srv.base + "/icy/titles", w);
    std::vector<uint8_t> all = st.readToEnd();
    st.close();
    EXPECT_EQ(all.size(), mp3.size());
    EXPECT_TRUE(all == mp3);
    std::vector<Title> expected = {{"Loopback FM", 0}};
    for (const std::string& t : kShownTitles) expected.push_back({t, 1});
    EXPECT_EQ(takeTitles(w), expected);
}

TEST(RadioStream, MetadataEdgesLeaveTheAudioWhole) {
    REQUIRE_SERVERS(srv);
    const std::vector<uint8_t> mp3 = fileBytes(srv.dir + "\\noise.mp3");
    ASSERT_GT(mp3.size(), 48000u);
    struct Row {
        const char* path;
        std::vector<uint8_t> audio;
        std::vector<Title> titles;
    } rows[] = {
        {"/meta/long-block", mp3, {{std::string(4000, 'L'), 1}, {kShownTitles[0], 1}}},
        // The block cut by the end of the file is dropped; nothing of it reaches the audio.
        {"/meta/cut-block", slice(mp3, 0, 48000), {{kShownTitles[0], 1}}},
        {"/meta/zero", mp3, {}},
        {"/meta/huge", mp3, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        NoticeWindow w;
        Stream st(srv.base + r.path, w);
        std::vector<uint8_t> all = st.readToEnd();
        st.close();
        EXPECT_EQ(all.size(), r.audio.size());
        EXPECT_TRUE(all == r.audio);
        EXPECT_EQ(takeTitles(w), r.titles);
    }
}

struct Engine {
    NoticeWindow w;
    EngineHandle* handle = createEngine(w.handle());
    ~Engine() {
        if (!handle) return;
        postEngineCommand(handle, ENGCMD_STOP, 0, 0);
        destroyEngine(handle);
    }
};

// Stations without an audio extension play by their content type, by their first bytes,
// or as the first entry of the playlist they answer with; so does the end of a chain of
// ten redirects.
TEST(RadioStream, StationsPlayByWhatTheServerSends) {
    REQUIRE_SERVERS(srv);
    Engine e;
    ASSERT_NE(e.handle, nullptr);
    struct Row {
        const char* path;
        bool list;  // the list's own stream reports its filling too
    } rows[] = {
        {"/station", false},    {"/sniff/mp3", false},       {"/sniff/ogg", false},
        {"/list/m3u", true},    {"/list/pls", true},         {"/list/text.pls", true},
        {"/redirect/chain/9", false},  // ten redirects
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        EngineRun run = playInEngine(e.handle, e.w, srv.base + r.path, 0);
        EXPECT_TRUE(run.playing);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.failure, 0);
        EXPECT_GE(run.position, 5);  // the six-second file played to its last second
        EXPECT_EQ(run.sampleRate, 44100);
        if (!r.list) {
            EXPECT_EQ(prebufferNotices(run.notices), 1);
        }
    }
}

// Whatever these servers do, the track ends, with the reason.
TEST(RadioStream, ServersThatNeverPlayEndTheTrackWithTheReason) {
    REQUIRE_SERVERS(srv);
    Engine e;
    ASSERT_NE(e.handle, nullptr);
    struct Row {
        std::string url;
        int failure;
    } rows[] = {
        {srv.base + "/redirect/self", kStreamTooManyRedirects},
        {srv.base + "/redirect/chain/10", kStreamTooManyRedirects},  // eleven
        {srv.base + "/head/slow", kStreamNoConnection},
        {srv.base + "/head/endless", kStreamNoConnection},
        {srv.base + "/missing/engine", kStreamRefused},
        {srv.base + "/html", kStreamNotAudio},
        {srv.dead, kStreamNoConnection},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        EngineRun run = playInEngine(e.handle, e.w, r.url, 0);
        EXPECT_TRUE(run.finished);
        EXPECT_FALSE(run.playing);
        EXPECT_EQ(run.failure, r.failure);
    }
}

// A stream that played and then dropped, or went quiet, connects again and plays on, with
// one pre-buffer notice for the try; one that stays away ends the track after five tries.
TEST(RadioStream, DroppedStreamsComeBackOrEndAfterFiveTries) {
    REQUIRE_SERVERS(srv);
    Engine e;
    ASSERT_NE(e.handle, nullptr);
    for (const char* path : {"/drop/engine", "/stall/engine"}) {
        SCOPED_TRACE(path);
        PlayOptions o;
        o.untilSecond = 12;  // the first connection carried six seconds
        EngineRun run = playInEngine(e.handle, e.w, srv.base + path, o);
        EXPECT_TRUE(run.playing);
        EXPECT_FALSE(run.finished);
        EXPECT_GE(run.position, 12);
        EXPECT_EQ(prebufferNotices(run.notices), 2);
    }
    PlayOptions o;
    o.guardMs = 90000;
    EngineRun run = playInEngine(e.handle, e.w, srv.base + "/gone/engine", o);
    EXPECT_TRUE(run.playing);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.failure, 0);  // it played: the end of a track, nothing to mark
    EXPECT_EQ(prebufferNotices(run.notices), 6);
}

// The user's stop ends every state of a stream at once, and the player is not told that the
// track finished (which would move it on to the next).
TEST(RadioStream, StopIsTakenInEveryState) {
    REQUIRE_SERVERS(srv);
    Engine e;
    ASSERT_NE(e.handle, nullptr);
    struct Row {
        std::string url;
        const char* state;
        std::function<bool(const EngineRun&)> when;
    };
    // From the first message of the run on.
    auto after = [](ULONGLONG ms) {
        return [ms, t0 = ULONGLONG(0)](const EngineRun&) mutable {
            if (!t0) t0 = GetTickCount64();
            return GetTickCount64() - t0 >= ms;
        };
    };
    std::vector<Row> rows = {
        {srv.mute, "waiting for the head", after(1500)},
        {srv.base + "/head/slow", "reading the head", after(2500)},
        {srv.base + "/slow", "pre-buffering", after(1500)},
        {srv.base + "/station", "playing", [](const EngineRun& r) { return r.position >= 1; }},
        {srv.base + "/gone/stop", "reconnecting", [](const EngineRun& r) { return prebufferNotices(r.notices) >= 2; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.state);
        PlayOptions o;
        o.stopWhen = r.when;
        o.guardMs = 40000;
        EngineRun run = playInEngine(e.handle, e.w, r.url, o);
        std::printf("%s: stop taken in %llu ms\n", r.state, run.stopTakenMs);
        EXPECT_TRUE(run.stopPosted);
        EXPECT_TRUE(run.stoppedAfterStop);
        EXPECT_FALSE(run.finishedAfterStop);
    }
}

}  // namespace

namespace {

// The test CA in the prefix's machine root store while it lives: the store Wine's crypt32
// keeps in the prefix's registry, so nothing outside this prefix ever trusts it.
class TrustedRoot {
  public:
    explicit TrustedRoot(const std::vector<uint8_t>& der) : der_(der) {
        // Written to the registry when the store closes: the system's client opens its own.
        HCERTSTORE store = openRoot();
        if (!store || der_.empty()) return;
        added_ = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der_.data(),
                                                  static_cast<DWORD>(der_.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                                  nullptr) != FALSE;
        CertCloseStore(store, 0);
    }
    ~TrustedRoot() {
        HCERTSTORE store = added_ ? openRoot() : nullptr;
        if (!store) return;
        PCCERT_CONTEXT wanted = CertCreateCertificateContext(X509_ASN_ENCODING, der_.data(), static_cast<DWORD>(der_.size()));
        PCCERT_CONTEXT found = wanted ? CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING,
                                                                   wanted, nullptr)
                                      : nullptr;
        if (found) CertDeleteCertificateFromStore(found);  // frees found
        if (wanted) CertFreeCertificateContext(wanted);
        CertCloseStore(store, 0);
    }
    bool added() const { return added_; }

  private:
    static HCERTSTORE openRoot() {
        return CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
    }
    std::vector<uint8_t> der_;
    bool added_ = false;
};

TEST(RadioStream, HttpsStationsPlayAndUntrustedCertificatesEndTheTrack) {
    REQUIRE_SERVERS(srv);
    const char* https = std::getenv("QUORBEL_HTTPS_BASE");
    const char* selfSigned = std::getenv("QUORBEL_HTTPS_SELF_SIGNED");
    const char* ca = std::getenv("QUORBEL_HTTPS_CA");
    if (!https || !selfSigned || !ca) GTEST_SKIP() << "no TLS servers (run http_stream_e2e.py)";
    // Before any secure connection: the system's chain engine reads the root store once.
    TrustedRoot root(fileBytes(ca));
    ASSERT_TRUE(root.added());
    Engine e;
    ASSERT_NE(e.handle, nullptr);
    struct Row {
        std::string url;
        bool plays;
    } rows[] = {
        {std::string(https) + "/station", true},
        {srv.base + "/to-https", true},
        {std::string(https) + "/to-http", true},
        {std::string(selfSigned) + "/station", false},
        {srv.base + "/missing/https", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        EngineRun run = playInEngine(e.handle, e.w, r.url, 0);
        EXPECT_EQ(run.playing, r.plays);
        EXPECT_TRUE(run.finished);
        if (r.plays) {
            EXPECT_GE(run.position, 5);
            EXPECT_EQ(run.failure, 0);
        }
    }
    EngineRun untrusted = playInEngine(e.handle, e.w, std::string(selfSigned) + "/station", 0);
    EXPECT_EQ(untrusted.failure, kStreamUntrusted);
}

}  // namespace
