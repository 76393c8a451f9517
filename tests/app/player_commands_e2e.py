"""quorbel.exe's player window as other programs reach it: crafted copy-data blocks from
a helper (never a crash, the valid texts used, the window still answering), a hand-off
taken while the context menu is open, and command messages (the outline aid on screen,
40035 ending the program through its shutdown steps)."""
import subprocess
import time

import quorbel_e2e as q
from player_rig import Rig, wait_for

A, B = 440, 660
WINDOW_AT = (100, 100)  # WindowX, WindowY when quorbel.ini names none
IDM_OUTLINE_ELEMENTS = 40027
IDM_DESTROY_PLAYER = 40035


def xdo(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True)
    time.sleep(0.1)


def opens(rig, name):
    """The engine opens of that file in the trace ("cmd ENGCMD_OPEN Z:\\...\\a.wav 0")."""
    return [l for l in rig.trace_lines() if l.startswith("cmd ENGCMD_OPEN ") and ("\\" + name + " ") in l]


def probe_lines(out):
    return dict(l.split(": ", 1) for l in out.splitlines() if ": " in l)


class PlayerCommandsTest(q.unittest.TestCase):
    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            rig.stop_all()

    def rig(self, name, **kw):
        r = Rig(name, **kw)
        self.rigs = getattr(self, "rigs", []) + [r]
        return r

    def test_crafted_hand_offs(self):
        rig = self.rig("commands-handoff")
        rig.tone("a.wav", A)
        rig.tone("b.wav", B)
        rig.start()
        self.assertTrue(rig.wait_window())
        # kind and arguments -> what the handler answers (TRUE for a block with bytes).
        cases = [
            (["many", 300], "1"),
            (["overcount"], "1"),
            (["unterminated"], "1"),
            (["empty"], "0"),
            (["nodata"], "0"),
            (["long", 40000], "1"),
        ]
        for args, answer in cases:
            with self.subTest(kind=args[0]):
                rc, out = q.probe("copydata", "Quorbel", *args)
                got = probe_lines(out)
                self.assertEqual(got.get("copydata"), "sent 1 answer " + answer, out)
                self.assertEqual(got.get("alive"), "1", out)
        # Past the second within which hand-offs append: an overlong text is skipped, and
        # the valid one after it replaces the list and plays.
        time.sleep(1.5)
        rc, out = q.probe("copydata", "Quorbel", "texts", "x" * 300, rig.winpath("a.wav"))
        self.assertEqual(probe_lines(out).get("copydata"), "sent 1 answer 1", out)
        self.assertTrue(wait_for(lambda: opens(rig, "a.wav")), rig.trace_lines()[-20:])
        self.assertEqual(rig.close(), 0)
        self.assertEqual(rig.m3u(), ["a.wav"])

    def test_texts_reach_the_passes_in_order(self):
        rig = self.rig("commands-order")
        rig.tone("a.wav", A)
        rig.tone("b.wav", B)
        rig.start()
        self.assertTrue(rig.wait_window())
        time.sleep(1.5)
        rc, out = q.probe("copydata", "Quorbel", "texts", "+repeat", rig.winpath("a.wav"), rig.winpath("b.wav"))
        self.assertEqual(probe_lines(out).get("copydata"), "sent 1 answer 1", out)
        self.assertTrue(wait_for(lambda: opens(rig, "a.wav")), rig.trace_lines()[-20:])
        self.assertEqual(rig.close(), 0)
        self.assertEqual(rig.m3u(), ["a.wav", "b.wav"])
        self.assertEqual(rig.ini().get("Misc", "Repeat"), "1")

    def test_a_hand_off_while_the_context_menu_is_open(self):
        rig = self.rig("commands-menu")
        rig.tone("a.wav", A, seconds=6)
        rig.tone("b.wav", B)
        rig.start(rig.winpath("a.wav"))
        self.assertTrue(rig.wait_window())
        self.assertTrue(wait_for(lambda: opens(rig, "a.wav")))
        time.sleep(1.5)
        xdo("mousemove", WINDOW_AT[0] + 60, WINDOW_AT[1] + 40)
        xdo("click", 3)
        menu = lambda: q.probe("state", "#32768")[1]
        self.assertTrue(wait_for(lambda: "visible: 1" in menu(), timeout=10), menu())
        self.assertEqual(rig.run(rig.winpath("b.wav")), 0)
        self.assertTrue(wait_for(lambda: opens(rig, "b.wav"), timeout=15), rig.trace_lines()[-20:])
        self.assertIn("visible: 1", menu())  # taken while the menu's own loop ran
        xdo("key", "Escape")
        self.assertTrue(wait_for(lambda: "visible: 1" not in menu(), timeout=10))
        # The menu's Options item (mnemonic P) opens the options dialog that start-up wired in.
        xdo("click", 3)
        self.assertTrue(wait_for(lambda: "visible: 1" in menu(), timeout=10), menu())
        xdo("key", "p")
        rc, out = q.probe("dialog", "Quorbel Options", 20000, "press", 2)  # Cancel
        self.assertEqual(rc, 0, out)
        self.assertEqual(rig.close(), 0)
        self.assertEqual(rig.m3u(), ["b.wav"])

    def test_command_messages(self):
        rig = self.rig("commands-messages", m3u="a.wav\r\n")
        rig.tone("a.wav", A)
        rig.start()
        self.assertTrue(rig.wait_window())
        time.sleep(1)
        before = q.screenshot("commands-before-outline.png")
        rc, out = q.probe("command", "Quorbel", IDM_OUTLINE_ELEMENTS)
        self.assertIn("sent", out)
        time.sleep(0.5)
        after = q.screenshot("commands-outline.png")
        self.assertGreater(changed_share(before, after), 0.2)
        # 40035 destroys the window: the shutdown steps save the settings and the list.
        rc, out = q.probe("command", "Quorbel", IDM_DESTROY_PLAYER)
        self.assertEqual(q.signed_exit(rig.procs[0].wait(timeout=60)), 0)
        self.assertEqual(rig.m3u(), ["a.wav"])
        self.assertEqual(rig.ini().get("Misc", "Outputmode"), "0")


def changed_share(before, after, w=200, h=100):
    """The share of pixels of the player's area that differ between two screenshots."""
    def crop(png):
        return subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (w, h, WINDOW_AT[0], WINDOW_AT[1]), "rgb:-"],
                              check=True, stdout=subprocess.PIPE).stdout
    a, b = crop(before), crop(after)
    n = min(len(a), len(b)) // 3
    return sum(1 for i in range(n) if a[3 * i:3 * i + 3] != b[3 * i:3 * i + 3]) / max(n, 1)


if __name__ == "__main__":
    q.main()
