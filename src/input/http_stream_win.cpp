// HTTP stream: a reader thread pours the response into a 262144-byte ByteRing and the
// decoder drains it. Opening waits for a 32768-byte cushion before playing starts.
//
// Plain http is spoken over a socket here, because radio servers answer in ways the
// system's client cannot be held to: an "ICY 200 OK" status line (Wine's WinINet keeps
// such a head in the body), headers sent one line a second, redirects to themselves. The
// reader bounds each of them. https goes through WinINet, which checks certificates the
// way the system does. ICY metadata blocks are cut out of the audio before the decoder
// sees a byte, and their titles go to the player window.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "engine/byte_ring.h"
#include "engine/engine.h"
#include "input/http_stream.h"
#include "input/stream_protocol.h"

namespace quorbel {
namespace {

constexpr uint32_t kRingBytes = 262144;
constexpr uint32_t kPrebufferBytes = 32768;
constexpr uint32_t kChunkBytes = 4096;
constexpr DWORD kConnectTimeoutMs = 2000;
// The status line and headers must be in within this time of the request.
constexpr ULONGLONG kHeadDeadlineMs = 10000;
// A stream that sends nothing for this long after it has played has dropped.
constexpr ULONGLONG kStallMs = 5000;
// WinINet's own wait for data, under the stall time so that its failure is the stall.
constexpr DWORD kInetReceiveTimeoutMs = 4000;
constexpr DWORD kReaderPollMs = 20;
constexpr DWORD kPrebufferPollMs = 20;
// A read finding the ring empty waits this long before it reports "nothing yet", so that
// the engine takes its commands while a stream is quiet.
constexpr DWORD kReadSliceMs = 50;
constexpr DWORD kReadQuietMs = 200;
// How long close() waits for the reader; one still inside the system's client after that
// finishes on its own and frees what it shares.
constexpr DWORD kCloseWaitMs = 80;
// Pre-buffering also ends when nothing new arrived for as long as a read once waited: a
// short resource (an error page, a small file) never fills the cushion.
constexpr ULONGLONG kPrebufferStallMs = kByteRingReadTimeoutMs;
constexpr DWORD kReconnectWaitsMs[] = {1000, 2000, 4000, 8000, 8000};
constexpr char kAgent[] = "Quorbel";

std::atomic<int> liveHandles{0};

// Shared by the stream and its reader thread; the last of the two to let go frees it.
struct Shared {
    std::atomic<int> refs{2};
    std::string url;
    ByteRing* ring = nullptr;
    HWND notifyWindow = nullptr;
    bool reconnect = false;
    std::atomic<int> stop{0};          // set by close(), polled by the reader
    std::atomic<int> headReady{0};     // the first answer's head is in (mediaType set)
    std::atomic<int> reconnecting{0};  // between connections after a drop
    std::atomic<int> failure{kStreamEnded};
    std::string mediaType;             // written once, before headReady
};

void release(Shared* s) {
    if (--s->refs == 0) {
        s->ring->destroy(s->ring);
        delete s;
    }
}

void notify(const Shared* a, WPARAM buffering, LPARAM percent) {
    if (a->notifyWindow) PostMessageA(a->notifyWindow, ENGNOTE_STREAM_BUFFER, buffering, percent);
}

// The player shows the text; kind 1 a StreamTitle, 0 the station's name.
void postTitle(const Shared* a, const std::string& text, LPARAM kind) {
    if (!a->notifyWindow || text.empty()) return;
    char* copy = heapCopyText(text.c_str());
    if (copy && !PostMessageA(a->notifyWindow, ENGNOTE_STREAM_TITLE, reinterpret_cast<WPARAM>(copy), kind))
        heapFree(copy);
}

LPARAM fillPercent(ByteRing* ring) {
    return static_cast<LPARAM>(static_cast<uint64_t>(ring->usedBytes(ring)) * 100 / kRingBytes);
}

// Sleeps up to ms, in slices, unless stop is set first; false when it was.
bool pause(const Shared* a, DWORD ms) {
    ULONGLONG until = GetTickCount64() + ms;
    while (!a->stop.load()) {
        ULONGLONG now = GetTickCount64();
        if (now >= until) return true;
        DWORD left = static_cast<DWORD>(until - now);
        Sleep(left < kReaderPollMs ? left : kReaderPollMs);
    }
    return false;
}

// --- connections -------------------------------------------------------------------------

// One response body being received. read: bytes (> 0), 0 when nothing came within about
// kReaderPollMs, -1 at the end (closed, failed).
class Connection {
  public:
    virtual ~Connection() = default;
    virtual int read(char* buffer, int room) = 0;
};

class WinsockUser {
  public:
    WinsockUser() { ok_ = WSAStartup(MAKEWORD(2, 2), &data_) == 0; }
    ~WinsockUser() {
        if (ok_) WSACleanup();
    }
    bool ok() const { return ok_; }

  private:
    WSADATA data_{};
    bool ok_ = false;
};

class SocketConnection final : public Connection {
  public:
    explicit SocketConnection(SOCKET s) : s_(s) { ++liveHandles; }
    ~SocketConnection() override {
        closesocket(s_);
        --liveHandles;
    }
    SOCKET get() const { return s_; }
    // Bytes that came with the head.
    std::string early;
    int read(char* buffer, int room) override {
        if (!early.empty()) {
            int n = static_cast<int>(early.size() < static_cast<size_t>(room) ? early.size() : room);
            std::memcpy(buffer, early.data(), n);
            early.erase(0, n);
            return n;
        }
        int ready = waitReadable(kReaderPollMs);
        if (ready < 0) return -1;
        if (ready == 0) return 0;
        int n = recv(s_, buffer, room, 0);
        return n > 0 ? n : -1;
    }
    // 1 readable, 0 not yet, -1 failed.
    int waitReadable(DWORD ms) const {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s_, &set);
        timeval tv{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
        int r = select(0, &set, nullptr, nullptr, &tv);
        return r < 0 ? -1 : r;
    }

  private:
    SOCKET s_;
};

// Owns one WinINet handle.
class InternetHandle {
  public:
    explicit InternetHandle(HINTERNET h = nullptr) : h_(h) {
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

class InetConnection final : public Connection {
  public:
    InternetHandle net, connection, request;
    // The client is asked how much has arrived and then reads just that: a no-wait read
    // blocks until its whole buffer is full on Wine, which starves slow streams.
    int read(char* buffer, int room) override {
        DWORD available = 0, arrived = 0;
        if (!InternetQueryDataAvailable(request.get(), &available, 0, 0)) return -1;
        if (available == 0) return -1;  // asked with data pending or at the end: the end
        DWORD want = available < static_cast<DWORD>(room) ? available : static_cast<DWORD>(room);
        if (!InternetReadFile(request.get(), buffer, want, &arrived)) return -1;
        return arrived ? static_cast<int>(arrived) : -1;
    }
};

struct Answer {
    ResponseHead head;
    std::unique_ptr<Connection> body;
    int failure = kStreamEnded;
};

bool resolve(const RequestTarget& t, addrinfo** out) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    std::string port = std::to_string(t.port);
    return getaddrinfo(t.host.c_str(), port.c_str(), &hints, out) == 0;
}

// A connected socket within the connect time-out, or INVALID_SOCKET.
SOCKET connectTo(const Shared* a, const RequestTarget& t) {
    addrinfo* list = nullptr;
    if (!resolve(t, &list)) return INVALID_SOCKET;
    SOCKET result = INVALID_SOCKET;
    for (addrinfo* ai = list; ai && result == INVALID_SOCKET && !a->stop.load(); ai = ai->ai_next) {
        SOCKET s = socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
        if (s == INVALID_SOCKET) continue;
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
        int r = connect(s, ai->ai_addr, static_cast<int>(ai->ai_addrlen));
        bool connected = r == 0;
        if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
            ULONGLONG until = GetTickCount64() + kConnectTimeoutMs;
            while (!connected && !a->stop.load() && GetTickCount64() < until) {
                fd_set w, e;
                FD_ZERO(&w);
                FD_ZERO(&e);
                FD_SET(s, &w);
                FD_SET(s, &e);
                timeval tv{0, static_cast<long>(kReaderPollMs * 1000)};
                int n = select(0, nullptr, &w, &e, &tv);
                if (n < 0 || FD_ISSET(s, &e)) break;
                if (FD_ISSET(s, &w)) connected = true;
            }
        }
        if (connected) {
            result = s;
        } else {
            closesocket(s);
        }
    }
    freeaddrinfo(list);
    return result;
}

bool sendAll(SOCKET s, const std::string& text) {
    size_t sent = 0;
    ULONGLONG until = GetTickCount64() + kConnectTimeoutMs;
    while (sent < text.size()) {
        int n = send(s, text.data() + sent, static_cast<int>(text.size() - sent), 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (WSAGetLastError() != WSAEWOULDBLOCK || GetTickCount64() >= until) {
            return false;
        } else {
            Sleep(kReaderPollMs);
        }
    }
    return true;
}

// One plain request: the head within the deadline and the size bound, the rest kept.
Answer askOverSocket(const Shared* a, const RequestTarget& t, ULONGLONG deadline) {
    Answer answer;
    answer.failure = kStreamNoConnection;
    SOCKET s = connectTo(a, t);
    if (s == INVALID_SOCKET) return answer;
    auto c = std::make_unique<SocketConnection>(s);
    if (!sendAll(s, requestText(t, kAgent))) return answer;
    std::string head;
    char piece[kChunkBytes];
    size_t length = 0;
    while (!a->stop.load() && GetTickCount64() < deadline) {
        int ready = c->waitReadable(kReaderPollMs);
        if (ready < 0) return answer;
        if (ready == 0) continue;
        int n = recv(s, piece, sizeof piece, 0);
        if (n <= 0) break;
        head.append(piece, static_cast<size_t>(n));
        size_t searchable = head.size() < kMaxResponseHeadBytes ? head.size() : kMaxResponseHeadBytes;
        length = responseHeadLength(head.data(), searchable);
        if (length || head.size() >= kMaxResponseHeadBytes) break;
    }
    if (!length) return answer;  // too slow, too long, or cut off
    answer.head = parseResponseHead(head.data(), length);
    if (!answer.head.valid) return answer;
    c->early = head.substr(length);
    answer.body = std::move(c);
    answer.failure = kStreamEnded;
    return answer;
}

// One secure request through WinINet: certificates checked, redirects left to the caller.
Answer askOverInternet(const Shared* a, const RequestTarget& t) {
    Answer answer;
    answer.failure = kStreamNoConnection;
    auto c = std::make_unique<InetConnection>();
    c->net.adopt(InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!c->net) return answer;
    DWORD connectMs = kConnectTimeoutMs;
    InternetSetOptionA(c->net.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof connectMs);
    c->connection.adopt(InternetConnectA(c->net.get(), t.host.c_str(), static_cast<INTERNET_PORT>(t.port), nullptr,
                                         nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!c->connection || a->stop.load()) return answer;
    const DWORD flags = INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_CACHE_WRITE |
                        INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_COOKIES |
                        INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTH;
    c->request.adopt(HttpOpenRequestA(c->connection.get(), "GET", t.path.c_str(), nullptr, nullptr, nullptr, flags, 0));
    if (!c->request) return answer;
    DWORD waitMs = kInetReceiveTimeoutMs;
    InternetSetOptionA(c->request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &waitMs, sizeof waitMs);
    InternetSetOptionA(c->request.get(), INTERNET_OPTION_SEND_TIMEOUT, &waitMs, sizeof waitMs);
    static const char kHeaders[] = "Icy-MetaData: 1\r\n";
    auto send = [&] {
        return HttpSendRequestA(c->request.get(), kHeaders, static_cast<DWORD>(sizeof kHeaders - 1), nullptr, 0) != FALSE;
    };
    bool sent = send();
    DWORD e = sent ? 0 : GetLastError();
    if (!sent && (e == ERROR_INTERNET_SEC_CERT_NO_REV || e == ERROR_INTERNET_SEC_CERT_REV_FAILED) && !a->stop.load()) {
        // Revocation that could not be checked (no list named, or its server unreachable) is
        // soft-failed, as browsers do; the chain's trust is still checked, and a certificate
        // known to be revoked still fails.
        DWORD security = 0, size = sizeof security;
        InternetQueryOptionA(c->request.get(), INTERNET_OPTION_SECURITY_FLAGS, &security, &size);
        security |= SECURITY_FLAG_IGNORE_REVOCATION;
        InternetSetOptionA(c->request.get(), INTERNET_OPTION_SECURITY_FLAGS, &security, sizeof security);
        sent = send();
        e = sent ? 0 : GetLastError();
    }
    if (!sent) {
        bool certificate = e == ERROR_INTERNET_INVALID_CA || e == ERROR_INTERNET_SEC_CERT_CN_INVALID ||
                           e == ERROR_INTERNET_SEC_CERT_DATE_INVALID || e == ERROR_INTERNET_SEC_CERT_REVOKED ||
                           e == ERROR_INTERNET_SEC_CERT_ERRORS || e == ERROR_INTERNET_SEC_INVALID_CERT ||
                           e == ERROR_INTERNET_SEC_CERT_NO_REV || e == ERROR_INTERNET_SEC_CERT_REV_FAILED;
        answer.failure = certificate ? kStreamUntrusted : kStreamNoConnection;
        return answer;
    }
    std::string head(kMaxResponseHeadBytes, '\0');
    DWORD size = static_cast<DWORD>(head.size());
    if (!HttpQueryInfoA(c->request.get(), HTTP_QUERY_RAW_HEADERS_CRLF, head.data(), &size, nullptr)) return answer;
    head.resize(size);
    answer.head = parseResponseHead(head.data(), head.size());
    if (!answer.head.valid) return answer;
    answer.body = std::move(c);
    answer.failure = kStreamEnded;
    return answer;
}

// Follows redirects (at most kMaxRedirects, http and https either way) to a 200 answer.
Answer connectStream(const Shared* a, std::string url) {
    Answer answer;
    for (int hop = 0; hop <= kMaxRedirects && !a->stop.load(); ++hop) {
        RequestTarget t;
        if (!splitRequestUrl(url, &t)) {
            answer = Answer{};
            answer.failure = kStreamNoConnection;
            return answer;
        }
        answer = t.secure ? askOverInternet(a, t) : askOverSocket(a, t, GetTickCount64() + kHeadDeadlineMs);
        if (!answer.body) return answer;
        if (answer.head.status == 200) return answer;
        if (!isRedirectStatus(answer.head.status)) break;
        url = resolveLocation(url, answer.head.location);
        if (url.empty()) break;
        if (hop == kMaxRedirects) {
            answer.body.reset();
            answer.failure = kStreamTooManyRedirects;
            return answer;
        }
    }
    answer.body.reset();
    if (answer.failure == kStreamEnded) answer.failure = kStreamRefused;
    return answer;
}

// --- the reader ------------------------------------------------------------------------

enum class PourEnd { Stopped, Complete, Dropped };

// Moves one connection's body into the ring until it ends, drops, stalls or stop is set.
// *audioBytes counts what reached the ring.
PourEnd pour(Shared* a, Answer& answer, uint64_t* audioBytes) {
    static_assert(kChunkBytes <= kRingBytes);
    char chunk[kChunkBytes];
    IcyDemux demux(answer.head.metaInterval);
    uint64_t bodyBytes = 0;
    ULONGLONG lastByte = GetTickCount64();
    auto toRing = [&](const unsigned char* p, size_t n) {
        a->ring->write(a->ring, p, static_cast<uint32_t>(n));
        *audioBytes += n;
    };
    auto toPlayer = [&](const std::string& title) { postTitle(a, title, 1); };
    while (!a->stop.load()) {
        if (a->ring->freeBytes(a->ring) < kChunkBytes) {
            Sleep(kReaderPollMs);
            lastByte = GetTickCount64();  // a full ring is the player's pause, not the server's
            continue;
        }
        int n = answer.body->read(chunk, sizeof chunk);
        if (n < 0) {
            bool whole = answer.head.contentLength >= 0 && static_cast<int64_t>(bodyBytes) >= answer.head.contentLength;
            return whole ? PourEnd::Complete : PourEnd::Dropped;
        }
        if (n == 0) {
            if (GetTickCount64() - lastByte >= kStallMs) return PourEnd::Dropped;
            continue;
        }
        lastByte = GetTickCount64();
        bodyBytes += static_cast<uint64_t>(n);
        demux.feed(reinterpret_cast<const unsigned char*>(chunk), static_cast<size_t>(n), toRing, toPlayer);
        notify(a, 1, fillPercent(a->ring));
    }
    return PourEnd::Stopped;
}

// Connects again after a drop, with growing waits; true with a stream that plays again.
bool reconnect(Shared* a, Answer* answer) {
    a->reconnecting.store(1);
    for (DWORD waitMs : kReconnectWaitsMs) {
        if (!pause(a, waitMs)) break;
        notify(a, 1, 0);
        Answer next = connectStream(a, a->url);
        if (next.body) {
            *answer = std::move(next);
            a->reconnecting.store(0);
            return true;
        }
    }
    a->reconnecting.store(0);
    return false;
}

void readerRun(Shared* a) {
    notify(a, 1, 0);
    WinsockUser winsock;
    if (!winsock.ok()) {
        a->failure.store(kStreamNoConnection);
        a->ring->markFinished(a->ring);
        return;
    }
    Answer answer = connectStream(a, a->url);
    if (!answer.body) {
        a->failure.store(answer.failure);
        a->ring->markFinished(a->ring);
        return;
    }
    a->mediaType = answer.head.contentType;
    a->headReady.store(1);
    postTitle(a, answer.head.icyName, 0);
    uint64_t audio = 0;
    bool played = false;
    for (;;) {
        PourEnd end = pour(a, answer, &audio);
        answer.body.reset();
        played = played || audio >= kPrebufferBytes;
        if (end != PourEnd::Dropped || !a->reconnect || !played || a->stop.load()) break;
        if (!reconnect(a, &answer)) {
            a->failure.store(kStreamDropped);
            break;
        }
    }
    a->ring->markFinished(a->ring);
    notify(a, 0, 0);
}

DWORD WINAPI readerMain(void* param) {
    Shared* a = static_cast<Shared*>(param);
    readerRun(a);
    release(a);
    return 0;
}

// Waits, on the calling (engine) thread, until the ring holds the cushion, the transfer
// ended, data stopped coming, the head did not come in time, or a stop command is waiting
// in this thread's queue.
void prebuffer(Shared* a) {
    ByteRing* ring = a->ring;
    uint32_t lastUsed = 0;
    const ULONGLONG start = GetTickCount64();
    ULONGLONG lastGrowth = start;
    while (!ring->isFinished(ring)) {
        Sleep(kPrebufferPollMs);
        uint32_t used = ring->usedBytes(ring);
        if (used >= kPrebufferBytes) return;
        MSG pending;
        if (PeekMessageA(&pending, nullptr, ENGCMD_STOP, ENGCMD_STOP, PM_NOREMOVE)) return;
        if (PeekMessageA(&pending, nullptr, ENGCMD_QUIT, ENGCMD_QUIT, PM_NOREMOVE)) return;
        ULONGLONG now = GetTickCount64();
        if (!a->headReady.load()) {
            // The reader bounds plain requests itself; this bounds the system's client too.
            if (now - start >= kHeadDeadlineMs + kConnectTimeoutMs) return;
            lastGrowth = now;
            continue;
        }
        if (used != lastUsed) {
            lastUsed = used;
            lastGrowth = now;
        } else if (now - lastGrowth >= kPrebufferStallMs) {
            return;
        }
    }
}

// The consumer's side of one stream.
struct HttpState {
    Shared* shared;
    HANDLE thread;
    bool starved;  // the last read delivered nothing, but the stream goes on
};

HttpState* stateOf(InputStream* s) {
    return static_cast<HttpState*>(s->state);
}

void httpClose(InputStream* s) {
    HttpState* st = stateOf(s);
    st->shared->stop.store(1);
    if (st->thread) {
        WaitForSingleObject(st->thread, kCloseWaitMs);
        CloseHandle(st->thread);
    }
    release(st->shared);
    delete st;
    delete s;
}

// An engine command that ends or replaces the track is waiting on this (the engine's) thread.
bool engineCommandWaiting() {
    MSG m;
    for (UINT command : {ENGCMD_STOP, ENGCMD_OPEN, ENGCMD_QUIT}) {
        if (PeekMessageA(&m, reinterpret_cast<HWND>(-1), command, command, PM_NOREMOVE)) return true;
    }
    return false;
}

// Delivers what the ring holds (at least a byte), waiting in slices while it is empty; with
// nothing after a slice, or while the stream reconnects or a command waits, it delivers
// nothing and says so through `waiting`. 0 only at the end.
int httpRead(InputStream* s, void* buffer, uint32_t count, uint64_t* got) {
    HttpState* st = stateOf(s);
    Shared* a = st->shared;
    ByteRing* ring = a->ring;
    *got = 0;
    st->starved = false;
    if (count == 0) return 1;
    // The command goes first: a trickling server must not keep a decoder reading byte by byte.
    if (engineCommandWaiting()) {
        st->starved = true;
        return 1;
    }
    for (int slice = 0;; ++slice) {
        uint32_t used = ring->usedBytes(ring);
        uint32_t unread = used ? used - 1 : 0;
        if (unread) {
            uint64_t n = 0;
            ring->read(ring, buffer, count < unread ? count : unread, &n);
            *got = n;
            return 1;
        }
        if (ring->isFinished(ring) && ring->usedBytes(ring) == 0) return 0;
        if (slice > 0 && (a->reconnecting.load() || engineCommandWaiting() || slice * kReadSliceMs >= kReadQuietMs)) {
            st->starved = true;
            return 1;
        }
        ring->dataEvent.wait(kReadSliceMs);
    }
}

int httpWaiting(InputStream* s) {
    return stateOf(s)->starved ? 1 : 0;
}

const char* httpMediaType(InputStream* s) {
    Shared* a = stateOf(s)->shared;
    return a->headReady.load() ? a->mediaType.c_str() : "";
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

int streamFailure(InputStream* s) {
    if (!s || s->read != httpRead) return kStreamEnded;
    return stateOf(s)->shared->failure.load();
}

InputStream* openHttpStream(const char* url, void* notifyWindow, int reconnect) {
    ByteRing* ring = createByteRing(kRingBytes);
    if (!ring) return nullptr;
    auto* a = new Shared;
    a->url = url;
    a->ring = ring;
    a->notifyWindow = static_cast<HWND>(notifyWindow);
    a->reconnect = reconnect != 0;
    auto* stream = new InputStream{.close = httpClose,
                                   .read = httpRead,
                                   .seek = httpSeek,
                                   .tell = httpTell,
                                   .size = httpSize,
                                   .isSeekable = httpIsSeekable,
                                   .waiting = httpWaiting,
                                   .mediaType = httpMediaType,
                                   .state = nullptr};
    auto* st = new HttpState{.shared = a, .thread = nullptr, .starved = false};
    stream->state = st;
    st->thread = CreateThread(nullptr, 0, readerMain, a, 0, nullptr);
    if (!st->thread) {
        ring->markFinished(ring);  // no reader: a stream that ends at once
        a->failure.store(kStreamNoConnection);
        --a->refs;
    }
    prebuffer(a);
    return stream;
}

InputStream* openRadioStream(const char* url, void* notifyWindow) {
    return openHttpStream(url, notifyWindow, 1);
}

}  // namespace quorbel
