"""The player's dialogs on quorbel.exe, driven with xdotool as a user would: the open-URL
dialog playing a stream from a local HTTP server, the options dialog reading and writing
quorbel.ini, the file types written to the test prefix's registry and followed by the
shell, and the Start-menu and desktop shortcuts. Controls are found and read through
winprobe, never by their looks."""
import functools
import http.server
import os
import shutil
import subprocess
import tempfile
import threading
import time

import quorbel_e2e as q
from player_rig import Rig, frequencies, make_tone, seconds_of, wait_for

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WINDOW_AT = (100, 100)  # WindowX, WindowY when quorbel.ini names none
IDM_OPTIONS = 40004
STREAM_TONE = 550

# The options dialog's check boxes and the settings keys they stand for (all in [Misc]).
BOXES = [
    (1018, "Ontop"), (1029, "Autoexit"), (1035, "RotateIcon"), (1036, "Scrolltitle"),
    (1038, "Fileonce"), (1044, "Autoplay"), (1046, "AllowMultipleInstances"), (1031, "Remaining"),
    (1045, "TaskBar"), (1032, "ReadID3tag"), (1040, "ReadSelID3tag"), (1041, "SuportID3v2"),
    (1048, "PreferNativeOGGtags"), (1043, "BackgroundReadID3"), (1047, "WorkOutTrackLengths"),
    (1034, "Easymove"), (1030, "Rememberpls"),
]


def xdo(*args, pause=0.1):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    time.sleep(pause)


def unescape(text):
    """winprobe writes line ends and backslashes escaped."""
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"r": "\r", "n": "\n"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def resource_text(name):
    with open(os.path.join(TOP, "src", "resources", name), "rb") as f:
        return f.read().decode("latin-1")


class Dialog:
    """A dialog's controls as winprobe reads them from another process."""

    def __init__(self, out):
        self.controls, self.items, self.values = {}, {}, {}
        for line in out.splitlines():
            if line.startswith("control "):
                head, text = line.split(" text=", 1)
                text = unescape(text)
                parts = head.split()
                cid = int(parts[1])
                fields = dict(p.split("=", 1) for p in parts[3:])
                rect = [int(v) for v in fields["rect"].split(",")]
                self.controls[cid] = {"class": parts[2], "check": int(fields["check"]), "sel": int(fields["sel"]),
                                      "rect": rect, "text": text}
            elif line.startswith("item "):
                _, cid, _, text = line.split(" ", 3)
                self.items.setdefault(int(cid), []).append(text)
            elif ": " in line:
                k, v = line.split(": ", 1)
                self.values[k] = v

    def found(self):
        return bool(self.controls)

    def centre(self, cid):
        r = self.controls[cid]["rect"]
        return (r[0] + r[2]) // 2, (r[1] + r[3]) // 2

    def check(self, cid):
        return self.controls[cid]["check"]


def read_dialog(caption, timeout_ms=15000):
    rc, out = q.probe("controls", caption, timeout_ms)
    return Dialog(out)


def click(point, button=1):
    xdo("mousemove", point[0], point[1], pause=0.08)
    xdo("click", button, pause=0.15)


def focus_window(name):
    """Keys reach a Wine window without a window manager only after it has the X focus."""
    ids = subprocess.run(["xdotool", "search", "--name", name], stdout=subprocess.PIPE, text=True).stdout.split()
    for w in ids:
        subprocess.run(["xdotool", "windowfocus", w], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.2)
    return bool(ids)


def open_from_menu(key):
    """The player's context menu, then the item with that mnemonic."""
    click((WINDOW_AT[0] + 60, WINDOW_AT[1] + 40), 3)
    menu = lambda: q.probe("state", "#32768")[1]
    assert wait_for(lambda: "visible: 1" in menu(), timeout=10), menu()
    xdo("key", key, pause=0.3)


def grab(rect):
    """The screen's pixels in rect (left, top, right, bottom) as the X server shows them."""
    l, t, r, b = rect
    return subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (r - l, b - t, l, t), "+repage",
                           "-depth", "8", "rgb:-"], check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout


def distinct_frames(rect, shots=6, gap=0.15):
    frames = set()
    for _ in range(shots):
        frames.add(grab(rect))
        time.sleep(gap)
    return len(frames)


def commands(rig):
    return [l for l in rig.trace_lines() if l.startswith("cmd ")]


def message_box(press=1):
    rc, out = q.probe("dialog", "Quorbel", 15000, "press", press)
    return out


def unix_path(path):
    """A path on the test prefix's drive C: as the Linux side sees it."""
    drive, rest = path.split(":\\", 1)
    assert drive.upper() == "C", path
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *rest.split("\\"))


def reg_query(key, value=None):
    """One value of the test prefix's registry ("/ve" for the default); None when missing.
    Wine's output goes to a file: its helper processes would hold a pipe open."""
    path = os.path.join(q.LOGS, "reg-query.log")
    with open(path, "wb") as log:
        subprocess.run(["wine", "reg", "query", key] + (["/v", value] if value else ["/ve"]), stdout=log,
                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    with open(path, "rb") as f:
        out = f.read()
    for line in out.decode("latin-1").splitlines():
        if "REG_SZ" in line:
            return line.split("REG_SZ", 1)[1].strip()
    return None


def save_keys(rig, keys):
    """Exports each key that exists, so that the test prefix is put back afterwards."""
    saved = []
    for n, key in enumerate(keys):
        path = rig.path("saved-%d.reg" % n)
        reg("export", key, q.winpath(path), "/y", force=False)
        saved.append((key, path if os.path.exists(path) else None))
    return saved


def restore_keys(saved):
    for key, path in saved:
        reg("delete", key)
        if path:
            reg("import", q.winpath(path), force=False)


def reg(*args, force=True):
    with open(os.path.join(q.LOGS, "reg.log"), "ab") as log:
        subprocess.run(["wine", "reg", *args] + (["/f"] if force else []), stdout=log, stderr=log,
                       stdin=subprocess.DEVNULL)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Server:
    """A local HTTP server for one folder, on a free port."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, name):
        return "http://127.0.0.1:%d/%s" % (self.httpd.server_address[1], name)

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def make_mp3(path, freq, seconds):
    wav = path + ".wav"
    make_tone(wav, freq, seconds)
    subprocess.run(["lame", "--quiet", "-b", "128", wav, path], check=True)
    os.remove(wav)
    return path


class DialogsTest(q.unittest.TestCase):
    def setUp(self):
        self.rigs = []

    def tearDown(self):
        for rig in self.rigs:
            rig.stop_all()

    def rig(self, name, **kw):
        r = Rig(name, **kw)
        self.rigs.append(r)
        return r

    def started(self, rig, *args):
        rig.start(*args)
        self.assertTrue(rig.wait_window())
        time.sleep(1.0)

    # ---- about --------------------------------------------------------------------------

    def test_about_from_f1_with_its_texts_and_web_page(self):
        rig = self.rig("dialogs-about")
        browsed = rig.path("browsed.txt")
        script = rig.path("record-url.sh")
        rig.write("record-url.sh", "#!/bin/sh\necho \"$1\" >> '%s'\n" % browsed)
        os.chmod(script, 0o755)
        reg("add", "HKCU\\Software\\Wine\\WineBrowser", "/v", "Browsers", "/d", script)
        try:
            self.started(rig)
            click((WINDOW_AT[0] + 60, WINDOW_AT[1] + 40))  # the player takes the keys
            xdo("key", "F1", pause=0.5)
            d = read_dialog("About Quorbel 220")
            self.assertTrue(d.found())
            self.assertTrue(int(d.values["exstyle"], 16) & 0x8, "topmost")
            self.assertEqual(d.values["owner"], "none")
            self.assertEqual(d.controls[1013]["text"], resource_text("about_credits.txt"))
            self.assertIn("\r\n", d.controls[1013]["text"])
            focus_window("About Quorbel 220")
            for key, name in (("alt+k", "about_keys.txt"), ("alt+h", "about_history.txt"),
                              ("alt+a", "about_credits.txt")):
                xdo("key", key, pause=0.3)
                self.assertEqual(read_dialog("About Quorbel 220").controls[1013]["text"], resource_text(name), key)
            # The upper arrow, clicked ten times, slows the icon to a stop; the lower one starts it.
            icon = d.controls[1012]["rect"]
            strip = (icon[0], d.controls[1047]["rect"][1] - 40, icon[2], d.controls[1]["rect"][3] + 10)
            self.assertGreater(distinct_frames(strip), 1, "moving")
            spin = d.controls[1014]["rect"]
            upper = ((spin[0] + spin[2]) // 2, spin[1] + (spin[3] - spin[1]) // 4)
            lower = ((spin[0] + spin[2]) // 2, spin[3] - (spin[3] - spin[1]) // 4)
            for _ in range(10):
                click(upper)
            time.sleep(0.2)
            still = grab(strip)
            time.sleep(0.3)
            self.assertEqual(grab(strip), still, "speed 0 stops the icon")
            click(lower)
            click(lower)
            self.assertGreater(distinct_frames(strip), 1, "moving again")
            click(d.centre(1031))
            self.assertTrue(wait_for(lambda: os.path.exists(browsed), timeout=20), "the web page was not opened")
            with open(browsed) as f:
                self.assertIn("https://quorbel.example.org/", f.read())
            focus_window("About Quorbel 220")
            xdo("key", "alt+l", pause=0.5)
            self.assertTrue(wait_for(lambda: not read_dialog("About Quorbel 220", 200).found(), timeout=10))
            self.assertEqual(rig.close(), 0)
        finally:
            reg("delete", "HKCU\\Software\\Wine\\WineBrowser", "/v", "Browsers")

    # ---- open URL -----------------------------------------------------------------------

    def open_url(self, text, key="Return"):
        open_from_menu("u")
        self.assertTrue(read_dialog("Open URL").found())
        focus_window("Open URL")
        if text:
            xdo("type", "--delay", "5", text, pause=0.3)
        xdo("key", key, pause=0.5)
        self.assertTrue(wait_for(lambda: not read_dialog("Open URL", 200).found(), timeout=10))

    def test_open_url_plays_a_stream_and_loads_a_playlist(self):
        rig = self.rig("dialogs-url", m3u="a.wav\r\n")
        rig.tone("a.wav", 440)
        web = tempfile.mkdtemp(prefix="quorbel-web-")
        server = Server(web)
        try:
            make_mp3(os.path.join(web, "stream.mp3"), STREAM_TONE, 6)
            make_mp3(os.path.join(web, "second.mp3"), STREAM_TONE, 2)
            url = server.url("stream.mp3")
            with open(os.path.join(web, "list.m3u"), "w") as f:
                f.write("#EXTM3U\r\n%s\r\n%s\r\n" % (server.url("second.mp3"), url))
            self.started(rig)
            before = len(commands(rig))
            with rig.record("stream") as rec:
                self.open_url(url)
                self.assertTrue(wait_for(lambda: "cmd ENGCMD_PLAY 0 0" in commands(rig)[before:], timeout=15))
                time.sleep(4)
            got = commands(rig)[before:]
            self.assertEqual(got[:3], ["cmd ENGCMD_STOP 0 0", "cmd ENGCMD_OPEN %s 0" % url, "cmd ENGCMD_PLAY 0 0"],
                             got)
            heard = seconds_of(frequencies(rec.path), STREAM_TONE)
            self.assertGreater(heard, 2.0, "the stream's tone at the sink")
            # The playlist URL brings its entries, the first of them playing.
            before = len(commands(rig))
            self.open_url(server.url("list.m3u"))
            second = "cmd ENGCMD_OPEN %s 0" % server.url("second.mp3")
            self.assertTrue(wait_for(lambda: second in commands(rig)[before:], timeout=15), commands(rig)[before:])
            self.assertEqual(rig.close(), 0)
            self.assertEqual([l for l in rig.m3u() if not l.startswith("#")], [server.url("second.mp3"), url])
        finally:
            server.stop()
            shutil.rmtree(web, ignore_errors=True)

    def test_open_url_alone_in_the_remembered_playlist(self):
        rig = self.rig("dialogs-url-only", m3u="a.wav\r\nb.wav\r\n")
        rig.tone("a.wav", 440)
        rig.tone("b.wav", 660)
        self.started(rig)
        url = "http://127.0.0.1:9/nothing-here.mp3"
        self.open_url(url)
        self.assertTrue(wait_for(lambda: "cmd ENGCMD_OPEN %s 0" % url in commands(rig), timeout=10))
        self.assertEqual(rig.close(), 0)
        self.assertEqual(rig.m3u(), [url])

    def test_open_url_that_opens_nothing(self):
        rig = self.rig("dialogs-url-nothing", m3u="a.wav\r\nb.wav\r\n")
        rig.tone("a.wav", 440)
        rig.tone("b.wav", 660)
        self.started(rig)
        for name, text, key in [("Escape", "http://127.0.0.1:9/a.mp3", "Escape"),
                                ("empty field", "", "Return")]:
            with self.subTest(name):
                before = len(commands(rig))
                self.open_url(text, key)
                time.sleep(0.5)
                self.assertEqual(commands(rig)[before:], [])
        # Cancel by the mouse.
        open_from_menu("u")
        d = read_dialog("Open URL")
        before = len(commands(rig))
        click(d.centre(2))
        self.assertTrue(wait_for(lambda: not read_dialog("Open URL", 200).found(), timeout=10))
        self.assertEqual(commands(rig)[before:], [])
        # 300 characters typed: the field keeps 259, and nothing breaks.
        long_url = "http://127.0.0.1:9/" + "a" * 277 + ".mp3"
        self.assertEqual(len(long_url), 300)
        self.open_url(long_url)
        self.assertTrue(wait_for(lambda: any(l.startswith("cmd ENGCMD_OPEN http") for l in commands(rig)), timeout=10))
        self.assertEqual(rig.close(), 0)
        self.assertEqual(rig.m3u(), [long_url[:259]])

    # ---- options ------------------------------------------------------------------------

    def test_options_show_and_write_every_box(self):
        values = {key: str(i % 2) for i, (_, key) in enumerate(BOXES)}
        values.update({"Rememberpls": "1", "DelayTime": "3", "RememberSkins": "7"})
        rig = self.rig("dialogs-options", ini={"Misc": dict(values, Outputmode="0"), "Mixer": {"Mode": "Internal"}})
        self.started(rig)
        open_from_menu("p")
        d = read_dialog("Quorbel Options")
        self.assertTrue(d.found())
        self.assertTrue(wait_for(lambda: len(read_dialog("Quorbel Options").items.get(1026, [])) == 3, timeout=10))
        d = read_dialog("Quorbel Options")
        for cid, key in BOXES:
            with self.subTest(key=key):
                self.assertEqual(d.check(cid), int(values[key]))
        self.assertEqual(d.controls[1052]["text"], "3")
        self.assertEqual(d.controls[1050]["text"], "7")
        self.assertEqual(d.items[1026], ["Quorbel Wave mapper", "DirectSound Plugout", "WAV File Writer"])
        self.assertEqual(d.controls[1026]["sel"], 0)
        self.assertEqual(d.items[1027], ["System MASTER volume", "System WAVE volume", "Internal volume"])
        self.assertEqual(d.controls[1027]["sel"], 2)
        # A second Options brings the same dialog forward.
        q.probe("command", "Quorbel", IDM_OPTIONS)
        time.sleep(0.5)
        self.assertEqual(q.probe("state", "#32770")[1].splitlines()[0], "count: 1")
        # Every box toggled with the mouse, the numbers typed out of range, then OK.
        for cid, key in BOXES:
            if key == "Rememberpls":
                continue  # the list is checked at exit below
            click(d.centre(cid))
        for cid, text in ((1052, "99"), (1050, "0")):
            click(d.centre(cid))
            focus_window("Quorbel Options")
            xdo("key", "ctrl+a", "BackSpace")
            xdo("type", text)
        toggled = read_dialog("Quorbel Options")
        for cid, key in BOXES:
            if key != "Rememberpls":
                self.assertEqual(toggled.check(cid), 1 - int(values[key]), key)
        exstyle = lambda: int(rig.state().get("exstyle", "0"), 16)
        click(d.centre(1))
        self.assertTrue(wait_for(lambda: not read_dialog("Quorbel Options", 200).found(), timeout=10))
        ontop = values["Ontop"] == "0"
        self.assertEqual(bool(exstyle() & 0x8), ontop, "Always on top applied at once")
        self.assertEqual(bool(exstyle() & 0x80), values["TaskBar"] == "1", "tool window unless on the taskbar")
        self.assertEqual(rig.close(), 0)
        ini = rig.ini()
        for cid, key in BOXES:
            want = values[key] if key == "Rememberpls" else str(1 - int(values[key]))
            with self.subTest(key=key):
                self.assertEqual(ini.get("Misc", key), want)
        self.assertEqual(ini.get("Misc", "DelayTime"), "10")
        self.assertEqual(ini.get("Misc", "RememberSkins"), "1")

    def test_options_output_file_once_and_flush(self):
        skins = [q.winpath(os.path.join(q.FIXTURES, "skins", n, "skin.ini")) for n in ("complete", "provenance")]
        rig = self.rig("dialogs-options-apply", m3u="a.wav\r\na.wav\r\nb.wav\r\n",
                       ini={"Misc": {"Fileonce": "0", "RememberSkins": "5"},
                            "Skin": {"SkinFile1": skins[0], "SkinFile2": skins[1]}})
        rig.tone("a.wav", 440)
        rig.tone("b.wav", 660)
        self.started(rig)
        open_from_menu("p")
        self.assertTrue(wait_for(lambda: len(read_dialog("Quorbel Options").items.get(1026, [])) == 3, timeout=10))
        d = read_dialog("Quorbel Options")
        click(d.centre(1038))  # Allow file once: on
        r = d.controls[1026]["rect"]
        click((r[0] + 10, r[1] + 6))  # the list, then its last entry by key
        xdo("key", "End", pause=0.3)
        self.assertEqual(read_dialog("Quorbel Options").controls[1026]["sel"], 2)
        click(d.centre(1051))  # Flush
        before = len(commands(rig))
        click(d.centre(1))
        self.assertTrue(wait_for(lambda: not read_dialog("Quorbel Options", 200).found(), timeout=10))
        self.assertTrue(wait_for(lambda: "cmd ENGCMD_SWITCH_OUTPUT 0 0" in commands(rig)[before:], timeout=10))
        self.assertEqual(rig.close(), 0)
        ini = rig.ini()
        self.assertEqual(ini.get("Misc", "Outputmode"), "2")
        self.assertEqual(ini.get("Misc", "Fileonce"), "1")
        self.assertEqual([k for k in ini["Skin"] if k.startswith("SkinFile")], [], "Flush leaves only Default")
        self.assertEqual(rig.m3u(), ["a.wav", "b.wav"], "duplicates removed")

    def test_options_internal_volume_keeps_the_volume_heard(self):
        # Master mode at 40 %, playing; Options' "Internal volume" must send the engine the
        # volume the slider then shows, and the sink must still hear 40 %.
        rig = self.rig("dialogs-options-internal", ini={"Misc": {"Rememberpls": "0"}, "Mixer": {"Mode": "Master"}})
        rig.tone("tone.wav", 440, seconds=60)
        self.started(rig, rig.winpath("tone.wav"))
        self.assertTrue(wait_for(lambda: any(l.startswith("note ENGNOTE_STATE 3") for l in rig.trace_lines()),
                                 timeout=30))
        rig.press("4")
        time.sleep(1.0)
        with rig.record("master-40") as rec:
            time.sleep(1.2)
        master = q.peak_level(rec.path)
        open_from_menu("p")
        d = read_dialog("Quorbel Options")
        self.assertTrue(d.found())
        click(d.centre(1027))
        xdo("key", "End", pause=0.3)
        xdo("key", "Return", pause=0.3)
        self.assertEqual(read_dialog("Quorbel Options").controls[1027]["sel"], 2)
        before = len(commands(rig))
        click(d.centre(1))
        self.assertTrue(wait_for(lambda: not read_dialog("Quorbel Options", 200).found(), timeout=10))
        self.assertTrue(wait_for(lambda: any(c.startswith("cmd ENGCMD_SET_VOLUME ") for c in commands(rig)[before:]),
                                 timeout=10))
        sent = [c for c in commands(rig)[before:] if c.startswith("cmd ENGCMD_SET_VOLUME ")]
        self.assertEqual(sent[-1], "cmd ENGCMD_SET_VOLUME 40 0", sent)  # every output at 40, no mixer
        time.sleep(1.0)
        with rig.record("internal-40") as rec:
            time.sleep(1.2)
        internal = q.peak_level(rec.path)
        self.assertGreater(master, 16384 * 0.4 * 0.9, master)
        self.assertLess(master, 16384 * 0.4 * 1.1, master)
        self.assertGreater(internal, master * 0.9, (master, internal))
        self.assertLess(internal, master * 1.1, (master, internal))
        self.assertEqual(rig.close(), 0)
        ini = rig.ini()
        self.assertEqual(ini.get("Mixer", "Mode"), "Internal")
        self.assertEqual(ini.get("Mixer", "InternalVolume"), "40")

    def test_options_cancel_leaves_the_file(self):
        rig = self.rig("dialogs-options-cancel", ini={"Misc": {"Ontop": "0", "Easymove": "1"}})
        self.started(rig)
        open_from_menu("p")
        d = read_dialog("Quorbel Options")
        click(d.centre(1018))
        click(d.centre(1034))
        focus_window("Quorbel Options")
        xdo("key", "Escape", pause=0.5)
        self.assertTrue(wait_for(lambda: not read_dialog("Quorbel Options", 200).found(), timeout=10))
        self.assertEqual(rig.close(), 0)
        self.assertEqual(rig.ini().get("Misc", "Ontop"), "0")
        self.assertEqual(rig.ini().get("Misc", "Easymove"), "1")

    def test_options_keys_in_the_main_loop(self):
        rig = self.rig("dialogs-options-keys", ini={"Misc": {"Ontop": "0", "Autoexit": "0"}})
        self.started(rig)
        open_from_menu("p")
        d = read_dialog("Quorbel Options")
        click(d.centre(1018))  # Always on top: on, and the focus is on it
        focus_window("Quorbel Options")
        self.assertEqual(read_dialog("Quorbel Options").values.get("focus"), "1018")
        xdo("key", "Tab", pause=0.3)
        self.assertEqual(read_dialog("Quorbel Options").values.get("focus"), "1029")
        xdo("key", "space", pause=0.3)
        self.assertEqual(read_dialog("Quorbel Options").check(1029), 1)
        xdo("key", "shift+Tab", pause=0.3)
        self.assertEqual(read_dialog("Quorbel Options").values.get("focus"), "1018")
        xdo("key", "Return", pause=0.5)
        self.assertTrue(wait_for(lambda: not read_dialog("Quorbel Options", 200).found(), timeout=10))
        self.assertEqual(rig.close(), 0)
        self.assertEqual(rig.ini().get("Misc", "Ontop"), "1")
        self.assertEqual(rig.ini().get("Misc", "Autoexit"), "1")

    # ---- file types and shortcuts -------------------------------------------------------

    def test_register_filetypes_and_the_shell_follows_them(self):
        rig = self.rig("dialogs-register")
        shutil.copy(os.path.join(q.BUILD, "plugin_bridge", "play", "in_tone.dll"), rig.dir)
        make_mp3(rig.path("shell.mp3"), 440, 2)
        classes = "HKCR\\"
        touched = [".mp1", ".mp2", ".mp3", ".ogg", ".oga", ".wav", ".m3u", ".m3u8", ".pls", ".tone", ".tn2", ".tn3",
                   "Quorbel.Audio", "Quorbel.Playlist", "Folder\\Shell\\Quorbel Play", "Folder\\Shell\\Quorbel Queue",
                   "Folder\\Shell\\Other Verb"]
        saved = save_keys(rig, [classes + k for k in touched])
        try:
            reg("delete", classes + ".ogg")
            reg("add", classes + ".mp3", "/ve", "/d", "OtherPlayer.mp3")
            reg("add", classes + ".mp3", "/v", "Content Type", "/d", "audio/mpeg")
            reg("add", classes + ".m3u", "/ve", "/d", "OtherPlayer.m3u")
            reg("add", classes + "Folder\\Shell\\Other Verb\\command", "/ve", "/d", "other.exe \"%1\"")
            reg("add", classes + "Quorbel.Audio\\Shell\\Enqueue in Quorbel\\command", "/ve", "/d", "old")
            self.started(rig)
            exe = q.winpath(rig.exe)
            open_cmd, queue_cmd = '"%s" "%%1"' % exe, '"%s" "%%1" -add' % exe
            for round_ in range(2):
                open_from_menu("p")
                d = read_dialog("Quorbel Options")
                click(d.centre(1019))
                out = message_box()
                self.assertIn("caption: Quorbel", out)
                self.assertIn("text: Filetypes are registered.", out)
                self.assertIn("You can doubleclick a supported file to run Quorbel.", out)
                click(d.centre(2))
                self.assertTrue(wait_for(lambda: not read_dialog("Quorbel Options", 200).found(), timeout=10))
                table = [
                    ("Quorbel.Audio", "Quorbel Audio file"),
                    ("Quorbel.Audio\\DefaultIcon", exe + ",1"),
                    ("Quorbel.Audio\\Shell\\Open\\command", open_cmd),
                    ("Quorbel.Audio\\Shell\\Quorbel Queue\\command", queue_cmd),
                    ("Quorbel.Audio\\Shell\\Quorbel Play\\command", open_cmd),
                    ("Quorbel.Playlist", "Quorbel Playlist"),
                    ("Quorbel.Playlist\\DefaultIcon", exe + ",2"),
                    ("Quorbel.Playlist\\Shell\\Open\\command", open_cmd),
                    ("Quorbel.Playlist\\Shell\\Quorbel Queue\\command", queue_cmd),
                    ("Quorbel.Playlist\\Shell\\Quorbel Play\\command", open_cmd),
                    ("Folder\\Shell\\Quorbel Play\\command", open_cmd),
                    ("Folder\\Shell\\Quorbel Queue\\command", queue_cmd),
                    (".m3u", "Quorbel.Playlist"), (".m3u8", "Quorbel.Playlist"), (".pls", "Quorbel.Playlist"),
                ] + [(ext, "Quorbel.Audio") for ext in (".mp1", ".mp2", ".mp3", ".ogg", ".oga", ".wav", ".tone")]
                for key, value in table:
                    with self.subTest(round=round_, key=key):
                        self.assertEqual(reg_query(classes + key), value)
                self.assertEqual(reg_query(classes + ".mp3", "Content Type"), "audio/mpeg")
                self.assertEqual(reg_query(classes + "Folder\\Shell\\Other Verb\\command"), 'other.exe "%1"')
                self.assertEqual(reg_query(classes + ".mp3", "Quorbel.Previous"), "OtherPlayer.mp3")
                self.assertEqual(reg_query(classes + ".m3u", "Quorbel.Previous"), "OtherPlayer.m3u")
                self.assertIsNone(reg_query(classes + "Quorbel.Audio\\Shell\\Enqueue in Quorbel\\command"))
            # The shell follows the association: the hand-off reaches the running player.
            empty = tempfile.mkdtemp(prefix="quorbel-start-")
            try:
                with open(os.path.join(q.LOGS, "wine-start.log"), "wb") as log:
                    subprocess.run(["wine", "start", rig.winpath("shell.mp3")], cwd=empty, stdout=log,
                                   stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=60)
            finally:
                shutil.rmtree(empty, ignore_errors=True)
            self.assertTrue(wait_for(lambda: any(l.startswith("cmd ENGCMD_OPEN ") and "shell.mp3" in l
                                                 for l in rig.trace_lines()), timeout=20), rig.trace_lines()[-10:])
            self.assertEqual(rig.close(), 0)
        finally:
            restore_keys(saved)

    def test_shortcuts_point_at_the_executable(self):
        rig = self.rig("dialogs-shortcuts")
        folders = {}
        for kind in ("startmenu", "desktop"):
            folders[kind] = q.probe("folder", kind)[1].split("folder: ", 1)[1].strip() + "\\Quorbel.lnk"
        self.started(rig)
        exe = q.winpath(rig.exe)
        open_from_menu("p")
        d = read_dialog("Quorbel Options")
        click(d.centre(1020))
        out = message_box()
        self.assertIn("text: An icon for Quorbel has been created in the StartMenu and Desktop.", out)
        for kind, link in folders.items():
            with self.subTest(kind):
                self.assertIn("target: " + exe, q.probe("link", link)[1])
        self.assertEqual(rig.close(), 0)
        self.assertIn("icons: 3", q.probe("icons", exe)[1])
        for link in folders.values():
            os.remove(unix_path(link))



if __name__ == "__main__":
    q.main()
