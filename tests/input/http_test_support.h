// What the HTTP and radio stream tests share: where http_stream_e2e.py's servers listen,
// a window that stands in for the player's, and a stream or an engine driven as the player
// drives them.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "input/http_stream.h"

namespace quorbel {

// Where the servers listen; the tests skip when run without the script that starts them.
struct Servers {
    std::string base;  // http://127.0.0.1:port, the scripted server
    std::string mute;  // a listener that accepts and never answers
    std::string dead;  // a port nobody listens on
    std::string dir;   // the folder the scripted server serves /files/ from
};

inline bool serversFromEnvironment(Servers* s) {
    const char* names[] = {"QUORBEL_HTTP_BASE", "QUORBEL_HTTP_MUTE", "QUORBEL_HTTP_DEAD", "QUORBEL_HTTP_DIR"};
    std::string* fields[] = {&s->base, &s->mute, &s->dead, &s->dir};
    for (size_t k = 0; k < std::size(names); ++k) {
        const char* v = std::getenv(names[k]);
        if (!v || !*v) return false;
        *fields[k] = v;
    }
    return true;
}

#define REQUIRE_SERVERS(s) \
    Servers s;             \
    if (!serversFromEnvironment(&s)) GTEST_SKIP() << "no servers (run http_stream_e2e.py)"

// The byte at offset i of the scripted server's generated bodies.
inline uint8_t bodyByte(uint64_t i) {
    return static_cast<uint8_t>(i % 251);
}

inline std::vector<uint8_t> body(uint64_t count) {
    std::vector<uint8_t> v(count);
    for (uint64_t i = 0; i < count; ++i) v[i] = bodyByte(i);
    return v;
}

inline std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

struct Notice {
    WPARAM buffering;
    LPARAM percent;
    bool operator==(const Notice&) const = default;
};

// A message-only window standing in for the player window.
class NoticeWindow {
  public:
    NoticeWindow()
        : hwnd_(CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~NoticeWindow() { DestroyWindow(hwnd_); }
    void* handle() const { return hwnd_; }
    // Takes the notices posted so far.
    void collect() {
        MSG m;
        while (PeekMessageA(&m, hwnd_, ENGNOTE_STREAM_BUFFER, ENGNOTE_STREAM_BUFFER, PM_REMOVE))
            notices.push_back({m.wParam, m.lParam});
    }
    std::vector<Notice> notices;

  private:
    HWND hwnd_;
};

struct Stream {
    explicit Stream(const std::string& url, NoticeWindow& w) : s(openHttpStream(url.c_str(), w.handle())) {}
    ~Stream() { close(); }
    void close() {
        if (s) s->close(s);
        s = nullptr;
    }
    // Reads in 4096-byte pieces until a read returns 0; *quietMs = how long that last read waited.
    std::vector<uint8_t> readToEnd(ULONGLONG* quietMs = nullptr) {
        std::vector<uint8_t> all;
        uint8_t piece[4096];
        for (;;) {
            uint64_t got = 0;
            ULONGLONG start = GetTickCount64();
            int more = s->read(s, piece, sizeof piece, &got);
            all.insert(all.end(), piece, piece + got);
            if (!more) {
                if (quietMs) *quietMs = GetTickCount64() - start;
                return all;
            }
            if (all.size() > (64u << 20)) return all;  // a runaway server; the size check fails
        }
    }
    InputStream* s;
};


inline void expectOpenedTransferNotices(const std::vector<Notice>& n, const std::string& what) {
    ASSERT_GE(n.size(), 2u) << what;
    EXPECT_EQ(n.front(), (Notice{1, 0})) << what;
    EXPECT_EQ(n.back(), (Notice{0, 0})) << what;
    for (size_t k = 1; k + 1 < n.size(); ++k) {
        EXPECT_EQ(n[k].buffering, 1u) << what << " notice " << k;
        EXPECT_LE(n[k].percent, 100) << what << " notice " << k;
    }
}


struct EngineRun {
    bool playing = false, finished = false;
    int position = 0, sampleRate = 0;
    intptr_t failure = 0;               // lParam of the finished state
    std::vector<Notice> notices;        // this stream's buffering notices
    std::vector<std::string> titles;    // ENGNOTE_STREAM_TITLE texts (UTF-8), in order
    std::vector<intptr_t> titleKinds;   // their lParam
    bool stopPosted = false, stoppedAfterStop = false, finishedAfterStop = false;
    ULONGLONG stopTakenMs = 0;          // from the stop command to the stopped state
};

struct PlayOptions {
    int untilSecond = 0;       // 0: until the track finishes
    ULONGLONG guardMs = 60000; // hang guard only
    // Asked after every message; true posts the user's stop (once), and the run ends when
    // the engine reports the stop.
    std::function<bool(const EngineRun&)> stopWhen;
};

// Plays url as a player would (stop, open, play) until the track finishes, reaches a second,
// or is stopped as options say.
inline EngineRun playInEngine(EngineHandle* engine, NoticeWindow& w, const std::string& url, const PlayOptions& o) {
    EngineRun run;
    postEngineCommand(engine, ENGCMD_STOP, 0, 0);
    EXPECT_EQ(postEngineOpen(engine, url.c_str()), 1);
    postEngineCommand(engine, ENGCMD_PLAY, 0, 0);
    // Notices of the previous stream may still be queued: this one's begin after its stop.
    bool stopped = false;
    ULONGLONG start = GetTickCount64(), stopAt = 0;
    auto done = [&] {
        if (run.stopPosted) return run.stoppedAfterStop;
        return run.finished || (o.untilSecond && run.position >= o.untilSecond);
    };
    while (!done() && GetTickCount64() - start < o.guardMs) {
        MSG m;
        while (!done() && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.hwnd != w.handle()) {
                DispatchMessageA(&m);
            } else if (m.message == ENGNOTE_STATE) {
                if (run.stopPosted) {
                    run.finishedAfterStop = run.finishedAfterStop || m.wParam == STATE_FINISHED;
                    if (m.wParam == STATE_STOPPED && !run.stoppedAfterStop) {
                        run.stoppedAfterStop = true;
                        run.stopTakenMs = GetTickCount64() - stopAt;
                    }
                }
                stopped = stopped || m.wParam == STATE_STOPPED;
                run.playing = run.playing || (stopped && m.wParam == STATE_PLAYING);
                if (stopped && m.wParam == STATE_FINISHED && !run.finished) {
                    run.finished = true;
                    run.failure = m.lParam;
                }
            } else if (m.message == ENGNOTE_POSITION) {
                if (run.playing) run.position = static_cast<int>(m.wParam);
            } else if (m.message == ENGNOTE_STREAM_BUFFER) {
                if (stopped) run.notices.push_back({m.wParam, m.lParam});
            } else if (m.message == ENGNOTE_STREAM_TITLE) {
                if (stopped) {
                    run.titles.push_back(reinterpret_cast<const char*>(m.wParam));
                    run.titleKinds.push_back(m.lParam);
                }
                heapFree(reinterpret_cast<void*>(m.wParam));
            } else if (m.message == ENGNOTE_INFO) {
                if (run.playing) run.sampleRate = reinterpret_cast<StreamInfo*>(m.wParam)->sampleRate;
                heapFree(reinterpret_cast<void*>(m.wParam));
            } else if (m.message == ENGNOTE_OUTPUT_NAME && m.wParam) {
                heapFree(reinterpret_cast<void*>(m.wParam));
            }
            if (stopped && !run.stopPosted && o.stopWhen && o.stopWhen(run)) {
                run.stopPosted = true;
                stopAt = GetTickCount64();
                postEngineCommand(engine, ENGCMD_STOP, 0, 0);
            }
        }
        if (stopped && !run.stopPosted && o.stopWhen && o.stopWhen(run)) {
            run.stopPosted = true;
            stopAt = GetTickCount64();
            postEngineCommand(engine, ENGCMD_STOP, 0, 0);
        }
        if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    std::printf("%s: %s at second %d after %llu ms", url.c_str(), run.finished ? "finished" : "playing",
                run.position, GetTickCount64() - start);
    if (run.stopPosted) std::printf(", stop taken in %llu ms", run.stopTakenMs);
    std::printf("\n");
    return run;
}

inline EngineRun playInEngine(EngineHandle* engine, NoticeWindow& w, const std::string& url, int untilSecond) {
    PlayOptions o;
    o.untilSecond = untilSecond;
    return playInEngine(engine, w, url, o);
}

inline bool anyFill(const std::vector<Notice>& notices) {
    for (const Notice& n : notices) {
        if (n.buffering == 1 && n.percent > 0) return true;
    }
    return false;
}


}  // namespace quorbel
