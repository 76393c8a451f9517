// HTTP streams against servers that http_stream_e2e.py starts on the loopback address: the
// bytes, the buffering notices, unreachable and faulty servers, a stop while pre-buffering.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <tlhelp32.h>  // after windows.h, which it needs
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "input/http_stream.h"
#include "input/http_test_support.h"

using namespace quorbel;

namespace {

int threadsOfThisProcess() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 e{};
    e.dwSize = sizeof e;
    int n = 0;
    for (BOOL ok = Thread32First(snap, &e); ok; ok = Thread32Next(snap, &e))
        n += e.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snap);
    return n;
}

TEST(HttpStream, FilesFromAPlainServerArriveWholeWithNotices) {
    REQUIRE_SERVERS(srv);
    for (const char* name : {"noise.mp3", "noise.ogg"}) {
        NoticeWindow w;
        Stream st(srv.base + "/files/" + name, w);
        ASSERT_NE(st.s, nullptr) << name;
        EXPECT_EQ(st.s->isSeekable(st.s), 0);
        EXPECT_EQ(st.s->size(st.s), 0);
        uint8_t head[100];
        uint64_t got = 0;
        ASSERT_EQ(st.s->read(st.s, head, sizeof head, &got), 1);
        st.s->seek(st.s, 0);  // has no effect: the bytes go on where they were
        std::vector<uint8_t> all(head, head + got);
        std::vector<uint8_t> rest = st.readToEnd();
        all.insert(all.end(), rest.begin(), rest.end());
        std::vector<uint8_t> expected = fileBytes(srv.dir + "\\" + name);
        ASSERT_GT(expected.size(), 40000u) << name;
        EXPECT_EQ(all.size(), expected.size()) << name;
        EXPECT_TRUE(all == expected) << name;
        st.close();
        w.collect();
        expectOpenedTransferNotices(w.notices, name);
    }
}

TEST(HttpStream, NoticeCarriesTheFillInPercent) {
    REQUIRE_SERVERS(srv);
    NoticeWindow w;
    Stream st(srv.base + "/bytes/200000", w);
    // Nothing is read until all 200000 bytes are in: the last fill notice is then 76.
    bool full = false;
    for (int k = 0; k < 1500 && !full; ++k) {
        w.collect();
        for (const Notice& n : w.notices) full = full || n.percent == 76;
        if (!full) Sleep(20);
    }
    EXPECT_TRUE(full);
    for (const Notice& n : w.notices) EXPECT_LE(n.percent, 76);
    std::vector<uint8_t> got(200000);
    uint64_t count = 0;
    EXPECT_EQ(st.s->read(st.s, got.data(), got.size(), &count), 1);
    EXPECT_TRUE(got == body(200000));
}

TEST(HttpStream, UnreachableServersGiveAStreamThatEndsEmpty) {
    REQUIRE_SERVERS(srv);
    const std::string rows[] = {srv.dead, srv.mute};
    for (const std::string& url : rows) {
        NoticeWindow w;
        ULONGLONG t0 = GetTickCount64();
        Stream st(url, w);
        ULONGLONG opened = GetTickCount64();
        ASSERT_NE(st.s, nullptr) << url;
        uint8_t piece[4096];
        uint64_t got = 1;
        EXPECT_EQ(st.s->read(st.s, piece, sizeof piece, &got), 0) << url;
        EXPECT_EQ(got, 0u) << url;
        ULONGLONG readDone = GetTickCount64();
        st.close();
        std::printf("%s: open %llu ms, first read %llu ms, close %llu ms\n", url.c_str(), opened - t0,
                    readDone - opened, GetTickCount64() - readDone);
        w.collect();
        EXPECT_EQ(w.notices, (std::vector<Notice>{{1, 0}})) << url;  // nothing was opened
    }
}

TEST(HttpStream, FaultyServersEndTheStreamAfterTheDataStops) {
    REQUIRE_SERVERS(srv);
    struct Row {
        const char* path;
        size_t bytes;  // the body's length; 0 for the page, whose end tag is checked instead
        bool lossy;    // a reset connection may lose what the client had not taken yet
    } rows[] = {
        {"/html", 0, false},
        {"/drop", 50000, false},
        {"/reset", 50000, true},
        {"/trickle", 300, false},
    };
    for (const Row& r : rows) {
        NoticeWindow w;
        ULONGLONG t0 = GetTickCount64();
        Stream st(srv.base + r.path, w);
        ULONGLONG opened = GetTickCount64();
        ULONGLONG quiet = 0;
        std::vector<uint8_t> all = st.readToEnd(&quiet);
        std::printf("%s: open %llu ms, %zu bytes, last read waited %llu ms\n", r.path, opened - t0,
                    all.size(), quiet);
        if (r.bytes == 0) {
            std::string text(all.begin(), all.end());
            EXPECT_NE(text.find("</html>"), std::string::npos) << r.path;
        } else if (r.lossy) {
            EXPECT_LE(all.size(), r.bytes) << r.path;
            EXPECT_TRUE(all == body(all.size())) << r.path;
        } else {
            EXPECT_EQ(all.size(), r.bytes) << r.path;
            EXPECT_TRUE(all == body(r.bytes)) << r.path;
        }
        st.close();
        w.collect();
        expectOpenedTransferNotices(w.notices, r.path);
    }
}

TEST(HttpStream, StopCommandEndsPrebuffering) {
    REQUIRE_SERVERS(srv);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
    DWORD engineThread = GetCurrentThreadId();
    ULONGLONG posted = 0;
    // The slow server sends 20 bytes a second: without the stop, the cushion takes half an hour.
    std::thread user([&] {
        Sleep(700);
        posted = GetTickCount64();
        PostThreadMessageA(engineThread, ENGCMD_STOP, 0, 0);
    });
    NoticeWindow w;
    Stream st(srv.base + "/slow", w);
    ULONGLONG returned = GetTickCount64();
    user.join();
    std::printf("open returned %llu ms after the stop command\n", returned - posted);
    ASSERT_NE(st.s, nullptr);
    EXPECT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), ENGCMD_STOP, ENGCMD_STOP, PM_REMOVE))
        << "the stop command stays for the engine";
    uint8_t piece[8];
    uint64_t got = 0;
    EXPECT_EQ(st.s->read(st.s, piece, sizeof piece, &got), 1);  // the stream goes on meanwhile
    EXPECT_TRUE(std::vector<uint8_t>(piece, piece + 8) == body(8));
}

TEST(HttpStream, ClosedStreamsLeaveNoThreadOrInternetHandle) {
    REQUIRE_SERVERS(srv);
    {
        // The socket layer keeps a helper thread of its own once it has been used.
        NoticeWindow w;
        Stream warmUp(srv.dead, w);
    }
    int before = threadsOfThisProcess();
    ASSERT_GT(before, 0);
    struct Row {
        std::string url;
        bool readerHoldsHandles;  // a reader waiting for room in a full ring: its socket
    } rows[] = {
        {srv.base + "/bytes/1000000", true},
        {srv.base + "/drop", false},
        {srv.dead, false},
    };
    for (const Row& r : rows) {
        NoticeWindow w;
        Stream st(r.url, w);
        uint8_t piece[4];
        uint64_t got = 0;
        st.s->read(st.s, piece, sizeof piece, &got);
        if (r.readerHoldsHandles) {
            EXPECT_EQ(liveHttpHandles(), 1) << r.url;
        }
        st.close();
        EXPECT_EQ(liveHttpHandles(), 0) << r.url;
        EXPECT_EQ(threadsOfThisProcess(), before) << r.url;
    }
}

// Length of the MPEG-1 layer III frame whose header starts at p, or 0 when it is none.
size_t mp3FrameBytes(const uint8_t* p) {
    static const int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    if (p[0] != 0xFF || (p[1] & 0xFE) != 0xFA) return 0;  // sync, MPEG-1, layer III
    int bitrate = kbps[p[2] >> 4], rate = rates[(p[2] >> 2) & 3];
    if (!bitrate || !rate) return 0;
    return static_cast<size_t>(144 * bitrate * 1000 / rate + ((p[2] >> 1) & 1));
}

// Frames that follow each other without a gap from the first header that starts a chain.
int mp3FrameChain(const std::vector<uint8_t>& b) {
    int best = 0;
    for (size_t start = 0; start + 4 <= b.size() && best < 20; ++start) {
        int n = 0;
        for (size_t at = start; at + 4 <= b.size(); ++n) {
            size_t len = mp3FrameBytes(&b[at]);
            if (!len) break;
            at += len;
        }
        best = std::max(best, n);
    }
    return best;
}

// Ogg pages that follow each other from the start; *vorbis = the first page opens Vorbis.
int oggPageChain(const std::vector<uint8_t>& b, bool* vorbis) {
    int n = 0;
    size_t at = 0;
    *vorbis = b.size() > 35 && std::memcmp(&b[28], "\x01vorbis", 7) == 0;
    while (at + 27 <= b.size() && std::memcmp(&b[at], "OggS", 4) == 0) {
        size_t segments = b[at + 26], body = 0;
        if (at + 27 + segments > b.size()) break;
        for (size_t k = 0; k < segments; ++k) body += b[at + 27 + k];
        at += 27 + segments + body;
        if (at > b.size()) break;
        ++n;
    }
    return n;
}

// Live mounts of an Icecast server fed by ffmpeg (http_stream_icecast_e2e.py).
TEST(HttpStream, IcecastLiveMountsStreamMp3AndOggVorbis) {
    const char* mp3 = std::getenv("QUORBEL_ICECAST_MP3");
    const char* ogg = std::getenv("QUORBEL_ICECAST_OGG");
    if (!mp3 || !ogg) GTEST_SKIP() << "no Icecast server (run http_stream_icecast_e2e.py)";
    for (const char* url : {mp3, ogg}) {
        NoticeWindow w;
        Stream st(url, w);
        std::vector<uint8_t> got(40000);  // the server's burst holds about this much
        uint64_t count = 0;
        ASSERT_EQ(st.s->read(st.s, got.data(), got.size(), &count), 1) << url;
        if (url == mp3) {
            EXPECT_GE(mp3FrameChain(got), 20) << url;
        } else {
            bool vorbis = false;
            EXPECT_GE(oggPageChain(got, &vorbis), 5) << url;
            EXPECT_TRUE(vorbis) << url;
        }
        st.close();
        w.collect();
        expectOpenedTransferNotices(w.notices, url);
        bool filling = false;
        for (const Notice& n : w.notices) filling = filling || n.percent > 0;
        EXPECT_TRUE(filling) << url;
    }
}

// What the engine reported for one stream it was told to play, from its stop command on.
TEST(HttpStream, FilesFromAPlainServerPlayInTheEngine) {
    REQUIRE_SERVERS(srv);
    NoticeWindow w;
    EngineHandle* engine = createEngine(w.handle());
    ASSERT_NE(engine, nullptr);
    for (const char* name : {"noise.mp3", "noise.ogg"}) {
        SCOPED_TRACE(name);
        EngineRun run = playInEngine(engine, w, srv.base + "/files/" + name, 0);
        EXPECT_TRUE(run.playing);
        EXPECT_TRUE(run.finished);
        EXPECT_GE(run.position, 5);  // the last second of a six-second file
        EXPECT_EQ(run.sampleRate, 44100);
        expectOpenedTransferNotices(run.notices, name);
        EXPECT_TRUE(anyFill(run.notices));
    }
    postEngineCommand(engine, ENGCMD_STOP, 0, 0);
    destroyEngine(engine);
}

// The Icecast mounts played by the engine through the MP3 and Ogg Vorbis decoders.
TEST(HttpStream, IcecastLiveMountsPlayThroughTheEngine) {
    const char* mp3 = std::getenv("QUORBEL_ICECAST_MP3");
    const char* ogg = std::getenv("QUORBEL_ICECAST_OGG");
    if (!mp3 || !ogg) GTEST_SKIP() << "no Icecast server (run http_stream_icecast_e2e.py)";
    NoticeWindow w;
    EngineHandle* engine = createEngine(w.handle());
    ASSERT_NE(engine, nullptr);
    for (const char* url : {mp3, ogg}) {
        SCOPED_TRACE(url);
        EngineRun run = playInEngine(engine, w, url, 3);
        EXPECT_TRUE(run.playing);
        EXPECT_FALSE(run.finished);
        EXPECT_GE(run.position, 3);
        EXPECT_EQ(run.sampleRate, 44100);
        ASSERT_FALSE(run.notices.empty());
        EXPECT_EQ(run.notices.front(), (Notice{1, 0}));
        EXPECT_TRUE(anyFill(run.notices));
    }
    postEngineCommand(engine, ENGCMD_STOP, 0, 0);
    destroyEngine(engine);
}

// Streams that cannot play, opened by the engine as a player would: each ends as a finished
// track, and the engine takes the next command.
TEST(HttpStream, UnplayableStreamsEndAsFinishedTracksInTheEngine) {
    REQUIRE_SERVERS(srv);
    const std::string rows[] = {srv.dead + ".mp3", srv.mute + ".ogg", srv.base + "/html.mp3",
                                srv.base + "/drop.mp3", srv.base + "/trickle.ogg"};
    NoticeWindow w;
    EngineHandle* engine = createEngine(w.handle());
    ASSERT_NE(engine, nullptr);
    for (const std::string& url : rows) {
        SCOPED_TRACE(url);
        EngineRun run = playInEngine(engine, w, url, 0);
        EXPECT_TRUE(run.finished);
        ASSERT_FALSE(run.notices.empty());
        EXPECT_EQ(run.notices.front(), (Notice{1, 0}));
    }
    postEngineCommand(engine, ENGCMD_STOP, 0, 0);
    destroyEngine(engine);
    EXPECT_EQ(liveHttpHandles(), 0);
}

}  // namespace
