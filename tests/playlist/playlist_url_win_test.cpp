// M3U from a URL through WinINet, against a small HTTP server this test runs on 127.0.0.1:
// relative entries joined against the URL; error pages and refused connections add nothing.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "playlist/playlist_files.h"
#include "playlist_fakes.h"

namespace quorbel::test {
namespace {

constexpr char kList[] =
    "#EXTM3U\r\n#EXTINF:10,Some Artist - Song\r\nsong.mp3\r\nsub/two.ogg\r\n"
    "http://radio.example:8000/live\r\nnotes.txt\r\n";

// Answers each connection with the list for /lists/x.m3u, a 404 for anything else.
class TinyServer {
public:
    TinyServer() {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 4);
        int len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~TinyServer() {
        closesocket(listener_);  // ends accept
        thread_.join();
        WSACleanup();
    }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int requests() const { return requests_; }

private:
    void serve() {
        for (;;) {
            SOCKET s = accept(listener_, nullptr, nullptr);
            if (s == INVALID_SOCKET) return;
            std::string request;
            char buffer[2048];
            while (request.find("\r\n\r\n") == std::string::npos) {
                int n = recv(s, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            ++requests_;
            bool found = request.rfind("GET /lists/x.m3u ", 0) == 0;
            std::string body = found ? kList : "not here";
            std::string reply = std::string(found ? "HTTP/1.0 200 OK" : "HTTP/1.0 404 Not Found") +
                                "\r\nContent-Type: audio/x-mpegurl\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n" + body;
            send(s, reply.data(), static_cast<int>(reply.size()), 0);
            shutdown(s, SD_SEND);
            closesocket(s);
        }
    }
    SOCKET listener_;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::thread thread_;
};

std::vector<std::string> paths(const Playlist* pl) {
    std::vector<std::string> out;
    for (const TrackRecord* r = pl->head; r; r = r->next) out.push_back(r->path);
    return out;
}

TEST(M3uFromUrl, EntriesAreJoinedAgainstTheUrl) {
    quietSettings();
    TinyServer server;
    PlaylistRig rig;
    readPlaylistFile(rig.pl, server.url("/lists/x.m3u").c_str());
    const std::string dir = server.url("/lists/");
    // Joined entries are URLs, and URLs are taken whatever their extension.
    EXPECT_EQ(paths(rig.pl), (std::vector<std::string>{dir + "song.mp3", dir + "sub/two.ogg",
                                                        "http://radio.example:8000/live", dir + "notes.txt"}));
    EXPECT_EQ(server.requests(), 1);
    // Fetched afresh each time, not from a cache.
    clearPlaylist(rig.pl);
    readPlaylistFile(rig.pl, server.url("/lists/x.m3u").c_str());
    EXPECT_EQ(trackCount(rig.pl), 4u);
    EXPECT_EQ(server.requests(), 2);
}

// A port that nothing listens on (Winsock must be started).
int unusedPort() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    closesocket(s);
    return ntohs(addr.sin_port);
}

TEST(M3uFromUrl, NothingArrivesNothingIsAdded) {
    quietSettings();
    TinyServer server;
    PlaylistRig rig;
    readPlaylistFile(rig.pl, server.url("/missing.m3u").c_str());  // an error page is not a playlist
    EXPECT_EQ(trackCount(rig.pl), 0u);
    std::string refused = "http://127.0.0.1:" + std::to_string(unusedPort()) + "/lists/x.m3u";
    readPlaylistFile(rig.pl, refused.c_str());  // refused at once: nothing added, no hang
    EXPECT_EQ(trackCount(rig.pl), 0u);
}

}  // namespace
}  // namespace quorbel::test
