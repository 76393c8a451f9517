// A local 128 kbit/s MP3 station played by the engine, under Wine. The station is a thread
// of this program on the loopback address: a 64 KiB burst on connect (as Icecast sends),
// then real time. Measured: the process's CPU while it plays with a new title every 10 s,
// beside the same stream without metadata (the station's own thread not counted); and the
// time from the commands a Play click posts to the engine's "playing", beside the time the
// pre-buffer took to fill in the same run.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench_files_win.h"
#include "engine/engine.h"

using namespace quorbel;

namespace {

constexpr int kBytesPerSecond = 16000;  // 128 kbit/s
// At 16000 bytes a second this puts a metadata block after each second of audio; between title
// changes the block is empty.
constexpr int kMetaInterval = 16000;
// About 4.1 seconds of audio ahead of real time.
constexpr size_t kBurst = 65536;
constexpr int kPlaySeconds = 30;
constexpr int kTitleEverySeconds = 10;
constexpr int kLatencyRuns = 5;

std::vector<char> gMp3;
std::atomic<bool> gQuit{false};
// Read once per connection, so it has to be set before play() makes the engine connect.
std::atomic<int> gWithTitles{0};
// Kernel plus user time of station threads in units of 100 ns. A thread adds its share only as it
// finishes, so the total lags while a listener is still being served.
std::atomic<unsigned long long> gServerCpu100ns{0};

unsigned long long threadCpu(HANDLE thread) {
    FILETIME c, e, k, u;
    GetThreadTimes(thread, &c, &e, &k, &u);
    return (ULARGE_INTEGER{{k.dwLowDateTime, k.dwHighDateTime}}.QuadPart +
            ULARGE_INTEGER{{u.dwLowDateTime, u.dwHighDateTime}}.QuadPart);
}

unsigned long long processCpu() {
    FILETIME c, e, k, u;
    GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
    return (ULARGE_INTEGER{{k.dwLowDateTime, k.dwHighDateTime}}.QuadPart +
            ULARGE_INTEGER{{u.dwLowDateTime, u.dwHighDateTime}}.QuadPart);
}

// send may accept only part of the buffer, so this goes on until everything is out. False means
// the connection has ended or failed, which ends the listener's loop.
bool sendAll(SOCKET s, const char* p, size_t n) {
    while (n) {
        int k = send(s, p, static_cast<int>(n), 0);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// One listener: the head, then the looped file in real time, with a metadata block after
// every kMetaInterval bytes when titles are on.
void serveListener(SOCKET c) {
    char request[4096];
    // The request is read only to get it out of the way: whether titles are sent depends on
    // gWithTitles, not on the headers asked for.
    recv(c, request, sizeof request, 0);
    const bool titles = gWithTitles.load() != 0;
    std::string head = "ICY 200 OK\r\ncontent-type: audio/mpeg\r\nicy-name: Bench FM\r\n";
    if (titles) head += "icy-metaint: " + std::to_string(kMetaInterval) + "\r\n";
    head += "\r\n";
    if (!sendAll(c, head.data(), head.size())) return;
    size_t at = 0, sent = 0, sinceMeta = 0;
    int title = 0;
    ULONGLONG start = GetTickCount64(), lastTitle = start;
    while (!gQuit.load()) {
        // Audio bytes that should be out by now: after 500 ms, 65536 + 8000 = 73536. Metadata is
        // not counted, so titles do not slow the audio down.
        size_t due = kBurst + static_cast<size_t>((GetTickCount64() - start) * kBytesPerSecond / 1000);
        if (sent >= due) {
            Sleep(10);
            continue;
        }
        // The piece stops at whichever comes first: what is due, the end of the file, or the next
        // metadata point. It cannot be zero, since sent < due here, `at` wraps below the file size
        // and sinceMeta is reset on reaching the interval.
        size_t n = std::min<size_t>({due - sent, gMp3.size() - at, titles ? size_t(kMetaInterval) - sinceMeta : SIZE_MAX});
        if (!sendAll(c, gMp3.data() + at, n)) break;
        at = (at + n) % gMp3.size();
        sent += n;
        sinceMeta += n;
        if (titles && sinceMeta == kMetaInterval) {
            sinceMeta = 0;
            std::string block;
            // The first block carries a title at once; later ones do so only when ten seconds have
            // passed since the last.
            if (GetTickCount64() - lastTitle >= kTitleEverySeconds * 1000ull || title == 0) {
                lastTitle = GetTickCount64();
                block = "StreamTitle='Bench Artist - Song " + std::to_string(++title) + "';";
            }
            // The block is a length byte counting 16-byte units, then the text padded with zeros.
            // "StreamTitle='Bench Artist - Song 1';" has 36 characters, so 3 units and 49 bytes in
            // all; an empty text gives a single zero byte.
            size_t units = (block.size() + 15) / 16;
            block.resize(units * 16, '\0');
            block.insert(block.begin(), static_cast<char>(units));
            if (!sendAll(c, block.data(), block.size())) break;
        }
    }
    closesocket(c);
}

void serverMain(SOCKET listener) {
    HANDLE self = OpenThread(THREAD_QUERY_INFORMATION, FALSE, GetCurrentThreadId());
    std::vector<std::thread> listeners;
    for (;;) {
        SOCKET c = accept(listener, nullptr, nullptr);
        // Closing the listening socket in main makes accept fail, which is the way out of this
        // loop.
        if (c == INVALID_SOCKET) break;
        listeners.emplace_back([c] {
            HANDLE me = OpenThread(THREAD_QUERY_INFORMATION, FALSE, GetCurrentThreadId());
            serveListener(c);
            gServerCpu100ns += threadCpu(me);
            CloseHandle(me);
        });
    }
    for (std::thread& t : listeners) t.join();
    gServerCpu100ns += threadCpu(self);
    CloseHandle(self);
}

struct Run {
    double cpuPercent = 0;
    // Milliseconds from just before the commands are posted; -1 when the event was not seen.
    double prebufferMs = -1, playingMs = -1;
};

// Plays the station; returns when `seconds` have played (0: as soon as it plays).
Run play(EngineHandle* engine, const std::string& url, int seconds) {
    Run run;
    unsigned long long serverBefore = gServerCpu100ns.load();
    LARGE_INTEGER f, t0, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    auto ms = [&] {
        QueryPerformanceCounter(&t);
        return double(t.QuadPart - t0.QuadPart) * 1000.0 / double(f.QuadPart);
    };
    postEngineCommand(engine, ENGCMD_STOP, 0, 0);
    postEngineOpen(engine, url.c_str());
    postEngineCommand(engine, ENGCMD_PLAY, 0, 0);
    unsigned long long cpuStart = 0;
    double playingAt = -1;
    bool stopped = false;
    while (ms() < 120000) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == ENGNOTE_STATE) {
                // "Playing" counts only once a stop has been seen in this run, so a notification
                // left over from the previous run cannot end the timing early.
                stopped = stopped || m.wParam == STATE_STOPPED;
                if (stopped && m.wParam == STATE_PLAYING && playingAt < 0) {
                    playingAt = ms();
                    cpuStart = processCpu();
                }
            } else if (m.message == ENGNOTE_STREAM_BUFFER && stopped && run.prebufferMs < 0 && m.lParam >= 12) {
                // 32768 / 262144 is 12.5 percent, hence the whole-number threshold of 12.
                run.prebufferMs = ms();  // 32768 of 262144 bytes: the cushion is in
            } else if (m.message == ENGNOTE_INFO || m.message == ENGNOTE_STREAM_TITLE ||
                       (m.message == ENGNOTE_OUTPUT_NAME && m.wParam)) {
                // These notifications pass a heap block in wParam, which the receiver has to free.
                heapFree(reinterpret_cast<void*>(m.wParam));
            }
        }
        if (playingAt >= 0 && ms() - playingAt >= seconds * 1000.0) break;
        // Sleeps until a message arrives or 20 ms pass; spinning here would add to the process
        // time being measured.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    run.playingMs = playingAt;
    if (seconds > 0 && playingAt >= 0) {
        double wall = ms() - playingAt;
        // Taken before the stop is posted, so shutting the stream down is not counted.
        unsigned long long cpu = processCpu() - cpuStart;
        postEngineCommand(engine, ENGCMD_STOP, 0, 0);
        Sleep(300);  // the listener thread ends and adds its time
        unsigned long long server = gServerCpu100ns.load() - serverBefore;
        // The listener's time spans its whole connection, from before playing began, so it may be
        // the larger; the unsigned subtraction would then wrap.
        cpu = cpu > server ? cpu - server : 0;
        // 10000 units make a millisecond: 3000000 units are 300 ms, which over 30000 ms of playing
        // is 1 percent.
        run.cpuPercent = double(cpu) / 10000.0 / wall * 100.0;
    } else {
        postEngineCommand(engine, ENGCMD_STOP, 0, 0);
        // Lets the listener thread add its time before the next run reads its starting value.
        Sleep(300);
    }
    return run;
}

}  // namespace

int main() {
    std::string fixture = bench::buildFolder() + "\\fixtures\\mp3-cbr128-stereo.mp3";
    std::ifstream in(fixture, std::ios::binary);
    gMp3.assign(std::istreambuf_iterator<char>(in), {});
    // Also keeps an empty file away from the modulo in serveListener.
    if (gMp3.size() < 50000) {
        std::printf("no fixture %s\n", fixture.c_str());
        return 1;
    }
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then reads it back for the address.
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 8);
    int len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/live";
    std::thread server(serverMain, listener);

    // A message-only window made on this thread, so the engine's notifications land in the queue
    // that play() empties.
    HWND window = CreateWindowExA(0, "STATIC", "bench", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    EngineHandle* engine = createEngine(window);

    for (int k = 0; k < kLatencyRuns; ++k) {
        gWithTitles = k % 2;
        Run r = play(engine, url, 0);
        std::printf("play to playing: %.0f ms (pre-buffer filled at %.0f ms)\n", r.playingMs, r.prebufferMs);
    }
    // The two kinds alternate, so a drift in the machine's load does not fall on one of them
    // alone.
    for (int titles : {0, 1, 0, 1}) {
        gWithTitles = titles;
        Run r = play(engine, url, kPlaySeconds);
        std::printf("%d s of a 128 kbit/s station %s: %.2f %% of one core\n", kPlaySeconds,
                    titles ? "with a title every 10 s" : "without metadata", r.cpuPercent);
    }
    destroyEngine(engine);
    DestroyWindow(window);
    // Both steps must come before the join: the flag ends the listener loops, and the closed
    // socket ends the accept loop.
    gQuit = true;
    closesocket(listener);
    server.join();
    WSACleanup();
    return 0;
}
