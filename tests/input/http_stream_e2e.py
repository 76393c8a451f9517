"""HTTP streams under Wine against loopback servers started here: a plain file server, a
listener that never answers, a dead port, an HTML page, a dropped connection, a trickle.

The servers run in this process; http_stream_win_test.exe reads through them and checks
bytes, notices and endings. The requests it made are checked here afterwards.
"""
import http.server
import os
import socket
import socketserver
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
    """A short MP3 and Ogg Vorbis file, made by the tools listeners' files come from."""
    wav = os.path.join(folder, "noise.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "2", wav, "synth", "6", "pinknoise",
                    "vol", "0.5"], check=True, capture_output=True)
    subprocess.run(["lame", "--quiet", "-b", "128", wav, os.path.join(folder, "noise.mp3")], check=True)
    subprocess.run(["oggenc", "--quiet", "-q", "3", "-o", os.path.join(folder, "noise.ogg"), wav], check=True)
    os.remove(wav)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    requests = []  # (path, headers) of every request, in order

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
        try:
            self.serve()
        except (BrokenPipeError, ConnectionResetError):
            pass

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

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        cls.mute.close()

    def test_streams_from_loopback_servers(self):
        env = {
            "QUORBEL_HTTP_BASE": "http://127.0.0.1:%d" % self.server.server_port,
            "QUORBEL_HTTP_MUTE": "http://127.0.0.1:%d/live" % self.mute.port,
            "QUORBEL_HTTP_DEAD": "http://127.0.0.1:%d/live" % free_port(),
            "QUORBEL_HTTP_DIR": q.winpath(WORK),
        }
        rc, out = q.run(q.exe("http_stream_win_test.exe"), ["--gtest_filter=-*Icecast*"], timeout=240, env=env,
                        log_name="http_stream_win_test.log")
        self.assertEqual(rc, 0, out)
        self.assertNotIn("SKIPPED", out)
        self.assertIn("[  PASSED  ]", out)
        # Every request names the player and asks caches to stand aside.
        self.assertTrue(Handler.requests)
        for path, headers in Handler.requests:
            lower = {k.lower(): v for k, v in headers.items()}
            self.assertEqual(lower.get("user-agent"), "Quorbel", path)
            self.assertIn("no-cache", lower.get("pragma", ""), path)


if __name__ == "__main__":
    q.main()
