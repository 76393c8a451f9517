// HTTP stream on WinINet: a reader thread pours the response into a 262144-byte ByteRing
// and the decoder drains it. Opening waits for a 32768-byte cushion before playing starts.
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstring>
#include <string>

#include "engine/byte_ring.h"
#include "engine/engine.h"
#include "input/http_stream.h"

namespace quorbel {
namespace {

constexpr uint32_t kRingBytes = 262144;
constexpr uint32_t kPrebufferBytes = 32768;
constexpr uint32_t kChunkBytes = 4096;
constexpr DWORD kConnectTimeoutMs = 2000;
// How long the request waits for the server's answer and for more data. A server that
// accepts and never answers would otherwise hold the reader, and close() with it, for good.
constexpr DWORD kReceiveTimeoutMs = 5000;
constexpr DWORD kReaderPollMs = 20;
constexpr DWORD kPrebufferPollMs = 100;
// Pre-buffering also ends when nothing new arrived for as long as a read waits: a short
// resource (an error page, a small file) never fills the cushion and never reports its end.
constexpr ULONGLONG kPrebufferStallMs = kByteRingReadTimeoutMs;
constexpr char kAgent[] = "Quorbel";

std::atomic<int> liveHandles{0};

// Owns one WinINet handle.
class InternetHandle {
  public:
    explicit InternetHandle(HINTERNET h) : h_(h) {
        if (h_) ++liveHandles;
    }
    ~InternetHandle() { reset(); }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    void reset() {
        if (!h_) return;
        InternetCloseHandle(h_);
        h_ = nullptr;
        --liveHandles;
    }
    void adopt(HINTERNET h) {
        reset();
        h_ = h;
        if (h_) ++liveHandles;
    }
    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

  private:
    HINTERNET h_;
};

// Shared by the opener and the reader thread; freed by close() after the reader ended.
struct ReaderArgs {
    char* url;
    ByteRing* ring;
    std::atomic<int> stop;  // set by close(), polled by the reader between reads
    HWND notifyWindow;
};

struct HttpState {
    ByteRing* ring;
    HANDLE thread;
    ReaderArgs* args;
};

void notify(const ReaderArgs* a, WPARAM buffering, LPARAM percent) {
    if (a->notifyWindow) PostMessageA(a->notifyWindow, ENGNOTE_STREAM_BUFFER, buffering, percent);
}

LPARAM fillPercent(ByteRing* ring) {
    return static_cast<LPARAM>(static_cast<uint64_t>(ring->usedBytes(ring)) * 100 / kRingBytes);
}

// Reads what has arrived until a read fails or close() says stop. A read that brings
// nothing is not the end: a live server may simply be slow.
//
// The client is asked how much has arrived and then reads just that: a no-wait read
// (IRF_NO_WAIT) blocks until its whole buffer is full on Wine, which starves slow streams.
// Asking waits only while nothing has arrived, and at most the request's receive time-out.
void pourIntoRing(ReaderArgs* a, HINTERNET request) {
    static_assert(kChunkBytes <= kRingBytes);
    char chunk[kChunkBytes];
    bool failed = false;
    while (!a->stop.load() && !failed) {
        if (a->ring->freeBytes(a->ring) < kChunkBytes) {
            Sleep(kReaderPollMs);
            continue;
        }
        DWORD available = 0, arrived = 0;
        failed = !InternetQueryDataAvailable(request, &available, 0, 0);
        if (!failed && available)
            failed = !InternetReadFile(request, chunk, available < kChunkBytes ? available : kChunkBytes,
                                       &arrived);
        if (arrived > kChunkBytes) arrived = kChunkBytes;
        if (arrived) {
            a->ring->write(a->ring, chunk, arrived);
            notify(a, 1, fillPercent(a->ring));
        } else if (!failed) {
            Sleep(kReaderPollMs);
        }
    }
}

// Sends the GET for an http URL. The request is made in steps rather than in one open-URL
// call because only a request handle takes a receive time-out that the client honours.
bool sendRequest(HINTERNET net, const char* url, InternetHandle* connection, InternetHandle* request) {
    size_t room = std::strlen(url) + 1;  // no part of a URL is longer than the URL
    std::string host(room, '\0'), user(room, '\0'), password(room, '\0'), path(room, '\0'), extra(room, '\0');
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = static_cast<DWORD>(room);
    parts.lpszUserName = user.data();
    parts.dwUserNameLength = static_cast<DWORD>(room);
    parts.lpszPassword = password.data();
    parts.dwPasswordLength = static_cast<DWORD>(room);
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = static_cast<DWORD>(room);
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = static_cast<DWORD>(room);
    if (!InternetCrackUrlA(url, 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTP) return false;
    std::string target(path.c_str());
    target += extra.c_str();
    const char* object = target.empty() ? "/" : target.c_str();
    connection->adopt(
        InternetConnectA(net, host.c_str(), parts.nPort, parts.dwUserNameLength ? user.c_str() : nullptr,
                         parts.dwPasswordLength ? password.c_str() : nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!*connection) return false;
    request->adopt(HttpOpenRequestA(connection->get(), "GET", object, nullptr, nullptr, nullptr,
                                    INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE, 0));
    if (!*request) return false;
    DWORD answerMs = kReceiveTimeoutMs;
    InternetSetOptionA(request->get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &answerMs, sizeof answerMs);
    InternetSetOptionA(request->get(), INTERNET_OPTION_SEND_TIMEOUT, &answerMs, sizeof answerMs);
    return HttpSendRequestA(request->get(), nullptr, 0, nullptr, 0) != FALSE;
}

DWORD WINAPI readerMain(void* param) {
    ReaderArgs* a = static_cast<ReaderArgs*>(param);
    notify(a, 1, 0);
    InternetHandle net(InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!net) {
        a->ring->markFinished(a->ring);
        return 0;
    }
    DWORD connectMs = kConnectTimeoutMs;
    InternetSetOptionA(net.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof connectMs);
    InternetHandle connection(nullptr), request(nullptr);
    if (!sendRequest(net.get(), a->url, &connection, &request)) {
        request.reset();
        connection.reset();
        net.reset();
        a->ring->markFinished(a->ring);
        return 0;
    }
    pourIntoRing(a, request.get());
    request.reset();
    connection.reset();
    net.reset();
    a->ring->markFinished(a->ring);
    notify(a, 0, 0);
    return 0;
}

// Waits, on the calling (engine) thread, until the ring holds the cushion, the transfer
// ended, data stopped coming, or a stop command is waiting in this thread's queue.
void prebuffer(ByteRing* ring) {
    uint32_t lastUsed = 0;
    ULONGLONG lastGrowth = GetTickCount64();
    while (!ring->isFinished(ring)) {
        Sleep(kPrebufferPollMs);
        uint32_t used = ring->usedBytes(ring);
        if (used >= kPrebufferBytes) return;
        MSG pending;
        if (PeekMessageA(&pending, nullptr, ENGCMD_STOP, ENGCMD_STOP, PM_NOREMOVE)) return;
        ULONGLONG now = GetTickCount64();
        if (used != lastUsed) {
            lastUsed = used;
            lastGrowth = now;
        } else if (now - lastGrowth >= kPrebufferStallMs) {
            return;
        }
    }
}

HttpState* stateOf(InputStream* s) {
    return static_cast<HttpState*>(s->state);
}

void httpClose(InputStream* s) {
    HttpState* st = stateOf(s);
    st->args->stop.store(1);
    if (st->thread) {
        WaitForSingleObject(st->thread, INFINITE);
        CloseHandle(st->thread);
    }
    delete[] st->args->url;
    delete st->args;
    st->ring->destroy(st->ring);
    delete st;
    delete s;
}

int httpRead(InputStream* s, void* buffer, uint32_t count, uint64_t* got) {
    ByteRing* ring = stateOf(s)->ring;
    // The ring reports its end or a time-out together with the last bytes it had; to a
    // decoder a failed read means "drop what came", so bytes delivered count as success.
    int ok = ring->read(ring, buffer, count, got);
    return ok || *got > 0;
}

int32_t httpSeek(InputStream*, int32_t) {
    return 0;
}
int32_t httpTell(InputStream*) {
    return 0;
}  // never asked: the stream is not seekable
int32_t httpSize(InputStream*) {
    return 0;
}
int httpIsSeekable(InputStream*) {
    return 0;
}

}  // namespace

int liveHttpHandles() {
    return liveHandles.load();
}

InputStream* openHttpStream(const char* url, void* notifyWindow) {
    ByteRing* ring = createByteRing(kRingBytes);
    if (!ring) return nullptr;
    size_t length = std::strlen(url);
    char* copy = new char[length + 1];
    std::memcpy(copy, url, length + 1);
    auto* args =
        new ReaderArgs{.url = copy, .ring = ring, .stop = 0, .notifyWindow = static_cast<HWND>(notifyWindow)};
    auto* state = new HttpState{.ring = ring, .thread = nullptr, .args = args};
    auto* stream = new InputStream{.close = httpClose,
                                   .read = httpRead,
                                   .seek = httpSeek,
                                   .tell = httpTell,
                                   .size = httpSize,
                                   .isSeekable = httpIsSeekable,
                                   .state = state};
    state->thread = CreateThread(nullptr, 0, readerMain, args, 0, nullptr);
    if (!state->thread) ring->markFinished(ring);  // no reader: a stream that ends at once
    prebuffer(ring);
    return stream;
}

}  // namespace quorbel
