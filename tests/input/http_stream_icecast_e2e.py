"""HTTP streams from a real Icecast server on the loopback address, started with its own
config in the build tree, with a live MP3 mount and a live Ogg Vorbis mount fed by ffmpeg.

The source password is made fresh for each run; the server listens on 127.0.0.1 only.
"""
import os
import secrets
import shutil
import socket
import subprocess
import time
import urllib.request

import quorbel_e2e as q

WORK = os.path.join(q.BUILD, "e2e", "icecast")
MOUNTS = ("/live.mp3", "/live.ogg")

CONFIG = """<icecast>
  <location>loopback</location>
  <admin>nobody@localhost</admin>
  <limits>
    <clients>20</clients><sources>4</sources><queue-size>524288</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout>
    <source-timeout>10</source-timeout><burst-on-connect>1</burst-on-connect>
    <burst-size>65535</burst-size>
  </limits>
  <authentication>
    <source-password>{password}</source-password>
    <relay-password>{password}</relay-password>
    <admin-user>admin</admin-user>
    <admin-password>{password}</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>{port}</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>1</fileserve>
  <paths>
    <basedir>{work}</basedir><logdir>{work}/log</logdir><pidfile>{work}/icecast.pid</pidfile>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>
  </paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging>
  <security><chroot>0</chroot>{owner}</security>
</icecast>
"""


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def mount_is_live(url):
    try:
        with urllib.request.urlopen(url, timeout=2) as r:
            return len(r.read(4096)) > 0
    except OSError:
        return False


class IcecastStreamTest(q.unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(os.path.join(WORK, "log"))
        self.port = free_port()
        password = secrets.token_hex(12)
        owner = ""
        if os.getuid() == 0:
            # Icecast refuses to run as root; it drops to Debian's account for it.
            owner = "<changeowner><user>icecast2</user><group>icecast</group></changeowner>"
            os.chmod(WORK, 0o777)
            os.chmod(os.path.join(WORK, "log"), 0o777)
        config = os.path.join(WORK, "icecast.xml")
        with open(config, "w") as f:
            f.write(CONFIG.format(password=password, port=self.port, work=WORK, owner=owner))
        self.procs = []
        self.logs = [open(os.path.join(WORK, "icecast.out"), "wb")]
        self.procs.append(subprocess.Popen(["icecast2", "-c", config], stdin=subprocess.DEVNULL,
                                           stdout=self.logs[0], stderr=subprocess.STDOUT))
        codecs = {"/live.mp3": ["-c:a", "libmp3lame", "-b:a", "128k", "-content_type", "audio/mpeg", "-f", "mp3"],
                  "/live.ogg": ["-c:a", "libvorbis", "-q:a", "3", "-content_type", "application/ogg", "-f", "ogg"]}
        time.sleep(1)
        for mount in MOUNTS:
            log = open(os.path.join(WORK, "ffmpeg-%s.log" % mount.strip("/")), "wb")
            self.logs.append(log)
            self.procs.append(subprocess.Popen(
                ["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "warning", "-re", "-f", "lavfi",
                 "-i", "sine=frequency=440:sample_rate=44100", "-ac", "2", *codecs[mount],
                 "icecast://source:%s@127.0.0.1:%d%s" % (password, self.port, mount)],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT))
        for mount in MOUNTS:
            url = "http://127.0.0.1:%d%s" % (self.port, mount)
            for _ in range(60):
                if mount_is_live(url):
                    break
                time.sleep(0.5)
            else:
                self.fail("mount %s never went live; see %s" % (mount, WORK))

    def tearDown(self):
        for p in reversed(self.procs):
            p.terminate()
        for p in reversed(self.procs):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        for log in self.logs:
            log.close()

    def test_live_mp3_and_ogg_mounts_stream(self):
        env = {
            "QUORBEL_ICECAST_MP3": "http://127.0.0.1:%d/live.mp3" % self.port,
            "QUORBEL_ICECAST_OGG": "http://127.0.0.1:%d/live.ogg" % self.port,
        }
        rc, out = q.run(q.exe("http_stream_win_test.exe"), ["--gtest_filter=*Icecast*"], timeout=150,
                        env=env, log_name="http_stream_icecast.log")
        self.assertEqual(rc, 0, out)
        self.assertNotIn("SKIPPED", out)
        self.assertIn("[  PASSED  ] 2 tests", out)
        # Icecast logs a listener when it leaves, a moment after the player closed the stream.
        players = []
        for _ in range(40):
            with open(os.path.join(WORK, "log", "access.log")) as f:
                listeners = [line for line in f if "GET /live" in line and "Python-urllib" not in line]
            players = [line for line in listeners if "Quorbel" in line]
            if len(players) >= 4:
                break
            time.sleep(0.25)
        self.assertGreaterEqual(len(players), 4, "each stream request names the player")
        self.assertEqual(len(players), len(listeners))

if __name__ == "__main__":
    q.main()
