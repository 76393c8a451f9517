"""HTTP streams under Wine against loopback servers started here: a plain file server, a
listener that never answers, a dead port, an HTML page, a dropped connection, a trickle;
radio servers with an ICY status line and metadata, titles of every awkward kind,
stations without an extension, playlists in place of audio, redirect loops and chains,
heads sent slowly or without end, and streams that drop, stall and come back (or not).

The servers run in this process; http_stream_win_test.exe reads through them and checks
bytes, notices and endings. The requests it made are checked here afterwards.
"""
import http.server
import os
import socket
import socketserver
import ssl
import struct
import subprocess
import threading
import time

import quorbel_e2e as q

WORK = os.path.join(q.BUILD, "e2e", "http-stream")
PATTERN = bytes(i % 251 for i in range(251))
HTML = b"<!DOCTYPE html>\n<html><head><title>Not a stream</title></head><body>" + b"x" * 3000 + b"</body></html>\n"


def pattern(count):
    reps = count // len(PATTERN) + 1
    return (PATTERN * reps)[:count]


def make_media(folder):
    """A short MP3 and Ogg Vorbis file, made by the tools listeners' files come from, and a
    longer MP3 for the streams that drop and come back."""
    wav = os.path.join(folder, "noise.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "2", wav, "synth", "6", "pinknoise",
                    "vol", "0.5"], check=True, capture_output=True)
    subprocess.run(["lame", "--quiet", "-b", "128", wav, os.path.join(folder, "noise.mp3")], check=True)
    subprocess.run(["oggenc", "--quiet", "-q", "3", "-o", os.path.join(folder, "noise.ogg"), wav], check=True)
    subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "2", wav, "synth", "30", "sine", "440",
                    "vol", "0.5"], check=True, capture_output=True)
    subprocess.run(["lame", "--quiet", "-b", "128", wav, os.path.join(folder, "long.mp3")], check=True)
    os.remove(wav)


def media(name):
    with open(os.path.join(WORK, name), "rb") as f:
        return f.read()


# Titles a station may send, as bytes, and what the player must show (UTF-8). Markup stays
# text, bidirectional and other controls go, and bytes that are no UTF-8 are Latin-1.
TITLES = [
    (b"Plain Artist - Plain Song", "Plain Artist - Plain Song"),
    (b"It's \"quoted\"; semi; &amp; <b>bold</b>", "It's \"quoted\"; semi; &amp; <b>bold</b>"),
    ("Ab\u202eCd\u2066Ef\u2069\x07Gh \u00e9t\u00e9 - \u65e5\u672c".encode("utf-8"), "AbCdEfGh \u00e9t\u00e9 - \u65e5\u672c"),
    (b"Caf\xe9 M\xfcller - \xc0 bient\xf4t", "Caf\u00e9 M\u00fcller - \u00c0 bient\u00f4t"),
]


def meta_block(title, pad_to=None):
    """One ICY metadata block: its length byte (in 16-byte units) and the padded text."""
    text = b"StreamTitle='" + title + b"';StreamUrl='http://example.invalid/';"
    units = (len(text) + 15) // 16 if pad_to is None else pad_to
    body = text.ljust(units * 16, b"\0")
    return bytes([units]) + body


def interleave(audio, interval, blocks):
    """audio with a block after every interval bytes: blocks in turn, then empty ones."""
    out = bytearray()
    k = 0
    for at in range(0, len(audio), interval):
        out += audio[at:at + interval]
        if at + interval <= len(audio):
            out += blocks[k] if k < len(blocks) else b"\0"
            k += 1
    return bytes(out)


CONNECTIONS = {}  # path -> how many requests it had


def make_certificates(folder):
    """A test CA and a server certificate it signed for 127.0.0.1, and a self-signed one
    that nothing trusts. The CA goes into the Wine prefix's root store for the test only."""
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=folder)
    with open(os.path.join(folder, "san.cnf"), "w") as f:
        f.write("subjectAltName=DNS:127.0.0.1,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Quorbel Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
            "-keyout", "ca.key", "-out", "ca.pem")
    openssl("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", "server.key",
            "-out", "server.csr")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-days", "2", "-extfile", "san.cnf", "-out", "server.pem")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
            "-addext", "subjectAltName=DNS:127.0.0.1,IP:127.0.0.1", "-keyout", "self.key", "-out", "self.pem")


def tls_server(folder, cert, key):
    server = Server(("127.0.0.1", 0), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(folder, cert), os.path.join(folder, key))
    server.socket = ctx.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    requests = []  # (path, headers) of every request, in order
    http_port = https_port = 0

    def log_message(self, *args):
        pass

    def head(self, ctype, length=None):
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        self.wfile.flush()

    def hold_until_client_leaves(self, seconds=120):
        self.connection.settimeout(seconds)
        try:
            self.connection.recv(1)
        except OSError:
            pass

    def do_GET(self):
        Handler.requests.append((self.path, dict(self.headers)))
        CONNECTIONS[self.path] = CONNECTIONS.get(self.path, 0) + 1
        try:
            if not self.serve_radio():
                self.serve()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def raw(self, head, body=b"", length=False):
        """A head as written (its own status line), and the body; with length, the body's
        Content-Length, so that its end is an end and no drop."""
        if length:
            head += b"Content-Length: %d\n" % len(body)
        self.wfile.write(head.replace(b"\n", b"\r\n") + b"\r\n" + body)
        self.wfile.flush()

    def serve_radio(self):
        """The radio scenarios; False for a path that is none of them."""
        p = self.path
        n = CONNECTIONS[p]
        base = "http://127.0.0.1:%d" % self.server.server_port
        mp3 = media("noise.mp3")
        blocks = [meta_block(t) for t, _ in TITLES]
        if p == "/icy/titles":
            self.raw(b"ICY 200 OK\nicy-name: Loopback FM\nicy-metaint: 8192\ncontent-type: audio/mpeg\n",
                     interleave(mp3, 8192, blocks))
        elif p == "/meta/long-block":
            # A block of the greatest length (255 units, 4080 bytes), then a normal one.
            big = meta_block(b"L" * 4000, pad_to=255)
            self.raw(b"HTTP/1.0 200 OK\ncontent-type: audio/mpeg\nicy-metaint: 16000\n",
                     interleave(mp3, 16000, [big, blocks[0]]))
        elif p == "/meta/cut-block":
            # The file ends inside a block that promised 255 units.
            body = interleave(mp3[:32000], 16000, [blocks[0]])
            self.raw(b"HTTP/1.0 200 OK\ncontent-type: audio/mpeg\nicy-metaint: 16000\n",
                     body + mp3[32000:48000] + bytes([255]) + b"StreamTitle='cut")
        elif p in ("/meta/zero", "/meta/huge"):
            interval = b"0" if p == "/meta/zero" else b"2000000"
            self.raw(b"HTTP/1.0 200 OK\ncontent-type: audio/mpeg\nicy-metaint: " + interval + b"\n", mp3)
        elif p == "/station":  # no extension: the content type says what it is
            self.raw(b"HTTP/1.0 200 OK\ncontent-type: audio/mpeg\n", mp3, length=True)
        elif p == "/sniff/mp3":  # neither extension nor a useful type: the bytes tell
            self.raw(b"HTTP/1.0 200 OK\ncontent-type: application/octet-stream\n", mp3, length=True)
        elif p == "/sniff/ogg":
            self.raw(b"HTTP/1.0 200 OK\n", media("noise.ogg"), length=True)
        elif p == "/list/m3u":
            self.raw(b"HTTP/1.0 200 OK\ncontent-type: audio/x-mpegurl\n",
                     ("#EXTM3U\n#EXTINF:-1,Loopback\n%s/files/noise.ogg\n%s/files/noise.mp3\n" % (base, base)).encode())
        elif p == "/list/pls":
            self.raw(b"HTTP/1.0 200 OK\ncontent-type: audio/x-scpls\n",
                     b"[playlist]\nNumberOfEntries=1\nFile1=/station\nTitle1=Loopback\n")
        elif p == "/list/text.pls":  # a playlist served as text: its extension says it
            self.raw(b"HTTP/1.0 200 OK\ncontent-type: text/plain\n", b"[playlist]\nFile1=%s/sniff/ogg\n" % base.encode())
        elif p in ("/to-https", "/to-http"):
            # Across schemes, both ways, to the same station.
            target = ("https://127.0.0.1:%d/station" % Handler.https_port if p == "/to-https"
                      else "http://127.0.0.1:%d/station" % Handler.http_port)
            self.raw(("HTTP/1.0 302 Found\nLocation: %s\n" % target).encode())
        elif p == "/redirect/self":
            self.raw(b"HTTP/1.0 302 Found\nLocation: /redirect/self\n")
        elif p.startswith("/redirect/chain/"):
            left = int(p.rsplit("/", 1)[1])
            target = "/station" if left == 0 else "%s/redirect/chain/%d" % (base, left - 1)
            self.raw(("HTTP/1.0 301 Moved\nLocation: %s\n" % target).encode())
        elif p == "/head/slow":  # a header line a second, for ever
            self.wfile.write(b"HTTP/1.0 200 OK\r\n")
            for k in range(120):
                self.wfile.write(b"x-slow-%d: 1\r\n" % k)
                self.wfile.flush()
                time.sleep(1)
        elif p == "/head/endless":  # headers without end, as fast as they go
            self.wfile.write(b"HTTP/1.0 200 OK\r\n")
            for k in range(100000):
                self.wfile.write(b"x-filler-%06d: %s\r\n" % (k, b"y" * 40))
        elif p.startswith("/drop/"):
            # Plays for a while, then the connection drops: the second connection plays on.
            long_mp3 = media("long.mp3")
            if n == 1:
                self.raw(b"HTTP/1.0 200 OK\ncontent-type: audio/mpeg\n", long_mp3[:96000])
            else:
                self.raw(b"HTTP/1.0 200 OK\ncontent-type: audio/mpeg\n", long_mp3[96000:])
        elif p.startswith("/stall/"):
            # Plays, then sends nothing while it keeps the connection open.
            long_mp3 = media("long.mp3")
            if n == 1:
                self.raw(b"HTTP/1.0 200 OK\ncontent-type: audio/mpeg\n", long_mp3[:96000])
                self.hold_until_client_leaves(60)
            else:
                self.raw(b"HTTP/1.0 200 OK\ncontent-type: audio/mpeg\n", long_mp3[96000:])
        elif p.startswith("/gone/"):
            # Plays, drops, and is not there again.
            if n == 1:
                self.raw(b"HTTP/1.0 200 OK\ncontent-type: audio/mpeg\n", media("long.mp3")[:96000])
            else:
                self.send_error(404)
        elif p.startswith("/missing/"):
            self.send_error(404)
        else:
            return False
        return True

    def serve(self):
        p = self.path
        # The engine picks a decoder by extension: /drop.mp3 is /drop.
        if not p.startswith("/files/") and p.endswith((".mp3", ".ogg")):
            p = p[:-4]
        if p.startswith("/files/"):
            with open(os.path.join(WORK, os.path.basename(p)), "rb") as f:
                data = f.read()
            self.head("audio/mpeg" if p.endswith(".mp3") else "application/ogg", len(data))
            self.wfile.write(data)
        elif p.startswith("/bytes/"):
            n = int(p[len("/bytes/"):])
            self.head("application/octet-stream", n)
            self.wfile.write(pattern(n))
        elif p == "/html":
            self.head("text/html", len(HTML))
            self.wfile.write(HTML)
        elif p in ("/drop", "/reset"):
            # Promises a megabyte, sends 50000 bytes, then closes the connection (or resets it).
            self.head("audio/mpeg", 1000000)
            self.wfile.write(pattern(50000))
            self.wfile.flush()
            time.sleep(0.2)
            if p == "/reset":
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            else:
                self.connection.shutdown(socket.SHUT_RDWR)
            self.connection.close()
        elif p == "/trickle":
            self.head("audio/mpeg")
            for b in pattern(300):
                self.wfile.write(bytes([b]))
                self.wfile.flush()
                time.sleep(0.01)
            self.hold_until_client_leaves()
        elif p == "/slow":
            self.head("audio/mpeg")
            for b in pattern(100000):
                self.wfile.write(bytes([b]))
                self.wfile.flush()
                time.sleep(0.05)
        else:
            self.send_error(404)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # a client that refuses the certificate ends the handshake: expected here


class MuteListener:
    """Accepts connections and never reads or answers."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.held = []
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        while True:
            try:
                c, _ = self.sock.accept()
            except OSError:
                return
            self.held.append(c)

    def close(self):
        self.sock.close()
        for c in self.held:
            c.close()


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class HttpStreamTest(q.unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(WORK, exist_ok=True)
        make_media(WORK)
        cls.server = Server(("127.0.0.1", 0), Handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.mute = MuteListener()
        make_certificates(WORK)
        cls.tls = tls_server(WORK, "server.pem", "server.key")
        cls.self_signed = tls_server(WORK, "self.pem", "self.key")
        Handler.http_port = cls.server.server_port
        Handler.https_port = cls.tls.server_port

    @classmethod
    def tearDownClass(cls):
        for server in (cls.server, cls.tls, cls.self_signed):
            server.shutdown()
            server.server_close()
        cls.mute.close()

    def test_streams_from_loopback_servers(self):
        env = {
            "QUORBEL_HTTP_BASE": "http://127.0.0.1:%d" % self.server.server_port,
            "QUORBEL_HTTP_MUTE": "http://127.0.0.1:%d/live" % self.mute.port,
            "QUORBEL_HTTP_DEAD": "http://127.0.0.1:%d/live" % free_port(),
            "QUORBEL_HTTP_DIR": q.winpath(WORK),
            "QUORBEL_HTTPS_BASE": "https://127.0.0.1:%d" % self.tls.server_port,
            "QUORBEL_HTTPS_SELF_SIGNED": "https://127.0.0.1:%d" % self.self_signed.server_port,
            "QUORBEL_HTTPS_CA": q.winpath(os.path.join(WORK, "ca.der")),
        }
        rc, out = q.run(q.exe("http_stream_win_test.exe"), ["--gtest_filter=-*Icecast*"], timeout=240, env=env,
                        log_name="http_stream_win_test.log")
        self.assertEqual(rc, 0, out)
        self.assertNotIn("SKIPPED", out)
        self.assertIn("[  PASSED  ]", out)
        rc, out = q.run(q.exe("radio_stream_win_test.exe"), ["--gtest_filter=-*Icecast*"], timeout=400,
                        env=env, log_name="radio_stream_win_test.log")
        self.assertEqual(rc, 0, out)
        self.assertNotIn("SKIPPED", out)
        self.assertIn("[  PASSED  ]", out)
        # A stream that played and dropped connected again; one that never played did not.
        self.assertEqual(CONNECTIONS.get("/drop/engine"), 2)
        self.assertEqual(CONNECTIONS.get("/stall/engine"), 2)
        self.assertEqual(CONNECTIONS.get("/gone/engine"), 6)  # the first and five tries
        self.assertEqual(CONNECTIONS.get("/missing/engine"), 1)
        self.assertEqual(CONNECTIONS.get("/redirect/self"), 11)  # the first and ten redirects
        # Every request names the player, asks caches to stand aside and asks for titles.
        self.assertTrue(Handler.requests)
        for path, headers in Handler.requests:
            lower = {k.lower(): v for k, v in headers.items()}
            self.assertEqual(lower.get("user-agent"), "Quorbel", path)
            self.assertIn("no-cache", lower.get("pragma", ""), path)
            self.assertEqual(lower.get("icy-metadata"), "1", path)


if __name__ == "__main__":
    q.main()
