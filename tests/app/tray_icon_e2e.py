"""The tray icon of the real player under Wine, as a user meets it in Wine's own tray
window ("Wine System Tray", shown without a tray host): the spinning disc, its tooltip,
and the clicks that hide and show the player, pause and resume, and open the menu."""
import os
import subprocess
import sys
import time

import quorbel_e2e as q
from player_rig import Rig, wait_for

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(TOP, "tools"))
import make_tray_icon as art  # noqa: E402

TRAY_WINDOW = "Wine System Tray"
DISC_COLOURS = {art.DISC, art.GROOVE, art.SHINE, art.LABEL}  # every opaque pixel is one of these
IDM_STOP = 40011


def shown_frame(icon):
    """Which of the script's frames the icon on screen shows where its mask is clear, or None."""
    for f in range(art.FRAMES):
        if all(icon[y][x] == art.pixel(x, y, f) for y in range(art.SIZE) for x in range(art.SIZE)
               if art.opaque(x, y)):
            return f
    return None


def xdotool(*args):
    return subprocess.run(["xdotool", *[str(a) for a in args]], check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout.decode()


def tray_window():
    """(x, y, width, height) of Wine's tray window, or None."""
    try:
        wid = xdotool("search", "--name", TRAY_WINDOW).split()[0]
    except (subprocess.CalledProcessError, IndexError):
        return None
    values = dict(l.split("=", 1) for l in xdotool("getwindowgeometry", "--shell", wid).split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def pixels(x, y, w, h, keep=None):
    path = q.screenshot("tray-%d.ppm" % os.getpid())
    if keep:
        subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                        os.path.join(q.SCREENS, keep)], check=True)
    raw = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                          "rgb:-"], check=True, stdout=subprocess.PIPE).stdout
    os.remove(path)
    return [[tuple(raw[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]


def our_icon():
    """The screen centre of our disc in the tray window, and its 16 x 16 pixels; None if absent.
    The disc reaches every edge of its square, so its opaque pixels give the icon's place."""
    tray = tray_window()
    if not tray:
        return None
    x0, y0, w, h = tray
    rows = pixels(x0, y0, w, h)
    hits = [(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if c in DISC_COLOURS]
    if not hits:
        return None
    left, top = min(x for x, _ in hits), min(y for _, y in hits)
    icon = [row[left:left + art.SIZE] for row in rows[top:top + art.SIZE]]
    return (x0 + left + art.SIZE // 2, y0 + top + art.SIZE // 2), icon


class TrayIconTest(q.unittest.TestCase):
    def setUp(self):
        self.rig = Rig("tray-icon", ini={"Misc": {"TaskBar": "0", "RotateIcon": "1"}})
        self.rig.tone("long.wav", 440, seconds=30)

    def tearDown(self):
        self.rig.stop_all()

    def click(self, where, button):
        xdotool("mousemove", where[0], where[1])
        time.sleep(0.1)
        xdotool("click", button)
        time.sleep(0.4)

    def commands(self, name):
        return [l for l in self.rig.trace_lines() if l.startswith("cmd %s " % name)]

    def test_the_icon_spins_shows_its_tip_and_answers_clicks(self):
        rig = self.rig
        rig.start(rig.winpath("long.wav"))
        self.assertTrue(rig.wait_window(), "no player window")
        self.assertTrue(wait_for(lambda: our_icon() is not None, timeout=20), "no icon in %s" % TRAY_WINDOW)
        where, first = our_icon()

        # Playing: the disc turns, so two looks a little apart differ.
        time.sleep(0.35)
        self.assertNotEqual(our_icon()[1], first)

        # The tooltip on hover, kept for people to look at.
        xdotool("mousemove", where[0], where[1])
        time.sleep(1.5)
        pixels(max(0, where[0] - 40), where[1], 240, 60, keep="tray-tooltip.png")

        # Left click on a shown player hides it (TaskBar 0); a second one brings it back.
        self.click(where, 1)
        self.assertEqual(rig.wait_state({"visible": "0"}, timeout=10).get("visible"), "0")
        self.click(where, 1)
        self.assertEqual(rig.wait_state({"visible": "1"}, timeout=10).get("visible"), "1")

        # Middle click pauses while playing, and the disc stands still; again it resumes.
        self.click(where, 2)
        self.assertTrue(wait_for(lambda: self.commands("ENGCMD_PAUSE"), timeout=10), rig.trace_lines()[-10:])
        time.sleep(0.5)
        still = our_icon()[1]
        time.sleep(0.5)
        self.assertEqual(our_icon()[1], still)
        self.assertIsNotNone(shown_frame(still), "the paused icon is none of the frames")
        plays = len(self.commands("ENGCMD_PLAY"))
        self.click(where, 2)
        self.assertTrue(wait_for(lambda: len(self.commands("ENGCMD_PLAY")) > plays, timeout=10))

        # Stopped: frame 0, still.
        q.probe("command", "Quorbel", IDM_STOP)
        self.assertTrue(wait_for(lambda: shown_frame(our_icon()[1]) == 0, timeout=10))
        time.sleep(0.5)
        self.assertEqual(shown_frame(our_icon()[1]), 0)

        # Right click opens the player's menu at the pointer; Exit by its key ends the program.
        self.click(where, 3)
        time.sleep(0.5)
        xdotool("key", "x")
        self.assertEqual(q.signed_exit(rig.procs[0].wait(timeout=30)), 0)

        # The icon goes with the program.
        self.assertTrue(wait_for(lambda: our_icon() is None, timeout=10), "the icon stayed in the tray")


if __name__ == "__main__":
    q.main()
