"""Options handed to a running quorbel.exe by a second start take effect at once, as the
menu or the options dialog would apply them, one table row per option; and "+shuffle" with
files plays them shuffled, at a first start and through the hand-off."""
import os
import re
import time

import quorbel_e2e as q
from player_rig import Rig, wait_for

SKIN = os.path.join(q.FIXTURES, "skins", "complete", "skin.ini")
TOPMOST, TOOLWINDOW = 0x8, 0x80
SHUFFLED = 12  # files: the first three played in list order by chance once in 1320 runs


def exstyle(rig):
    return int(rig.state().get("exstyle", "0"), 16)


def window_size():
    rc, out = q.probe("window", "Quorbel", 10000)
    for line in out.splitlines():
        if line.startswith("rect:"):
            l, t, r, b = [int(v) for v in line.split(":", 1)[1].split()]
            return r - l, b - t
    return None


def count(rig, prefix):
    return len([l for l in rig.trace_lines() if l.startswith(prefix)])


def opened(rig):
    names = []
    for l in rig.trace_lines():
        m = re.match(r"cmd ENGCMD_OPEN .*\\(t\d+)\.wav ", l)
        if m:
            names.append(m.group(1))
    return names


class HandOffOptionsTest(q.unittest.TestCase):
    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            rig.stop_all()

    def rig(self, name, **kw):
        r = Rig(name, **kw)
        self.rigs = getattr(self, "rigs", []) + [r]
        return r

    def test_each_option_applies_at_once(self):
        rig = self.rig("handoff-options", ini={"Misc": {"Ontop": "0", "TaskBar": "0", "Fileonce": "0",
                                                         "Outputmode": "0", "Rememberpls": "1"}})
        rig.tone("a.wav", 440, seconds=1)
        rig.write("default.m3u", (rig.winpath("a.wav") + "\r\n") * 3)
        rig.start()
        self.assertTrue(rig.wait_window())
        time.sleep(1.5)
        size = window_size()
        rows = [
            (["+top"], lambda: exstyle(rig) & TOPMOST, "always on top"),
            (["-top"], lambda: not exstyle(rig) & TOPMOST, "not on top"),
            (["+taskbar"], lambda: not exstyle(rig) & TOOLWINDOW, "on the taskbar"),
            (["-taskbar"], lambda: exstyle(rig) & TOOLWINDOW, "off the taskbar"),
            (["+output"], lambda: count(rig, "cmd ENGCMD_SWITCH_OUTPUT") == 1, "DirectSound"),
            (["-output"], lambda: count(rig, "cmd ENGCMD_SWITCH_OUTPUT") == 2, "the wave mapper"),
            (["-skin", q.winpath(SKIN)], lambda: window_size() not in (None, size), "the skin file"),
            (["+skin"], lambda: window_size() == size, "the built-in skin"),
        ]
        for args, applied, what in rows:
            with self.subTest(option=" ".join(args[:1])):
                self.assertEqual(rig.run(*args), 0)
                self.assertTrue(wait_for(applied, timeout=15), what)
        # "+fileonce": the list's duplicates go at once, as the dialog's box does.
        self.assertEqual(rig.run("+fileonce"), 0)
        time.sleep(1.0)
        self.assertEqual(rig.close(), 0)
        self.assertEqual(len(rig.m3u()), 1, rig.m3u())
        ini = rig.ini()
        self.assertEqual(ini.get("Misc", "Outputmode"), "0")
        self.assertEqual(ini.get("Skin", "UseDefault"), "1")
        self.assertIn("SkinFile1", ini["Skin"], "the skin file was loaded, so it is in the menu")

    def test_shuffle_with_files_plays_them_shuffled(self):
        rig = self.rig("handoff-shuffle", ini={"Misc": {"Shuffle": "0", "Rememberpls": "0"}})
        names = ["t%02d" % i for i in range(SHUFFLED)]
        for i, n in enumerate(names):
            rig.tone(n + ".wav", 300 + 40 * i, seconds=0.4)
        files = [rig.winpath(n + ".wav") for n in names]
        # A first start: the first three tracks played are not the first three files.
        rig.start("+shuffle", *files)
        self.assertTrue(rig.wait_window())
        self.assertTrue(wait_for(lambda: len(opened(rig)) >= 3, timeout=30), rig.trace_lines()[-20:])
        first = opened(rig)[:3]
        self.assertNotEqual(first, names[:3])
        self.assertEqual(len(set(first)), 3, first)
        # Through the hand-off, after shuffle was switched off again.
        self.assertEqual(rig.run("-shuffle"), 0)
        # Past the burst rule: a hand-off within a second of the last one appends and does
        # not play.
        time.sleep(1.5)
        before = len(opened(rig))
        self.assertEqual(rig.run("+shuffle", *files), 0)
        self.assertTrue(wait_for(lambda: len(opened(rig)) >= before + 3, timeout=30), rig.trace_lines()[-20:])
        handed = opened(rig)[before:before + 3]
        self.assertNotEqual(handed, names[:3])
        self.assertEqual(rig.close(), 0)


if __name__ == "__main__":
    q.main()
