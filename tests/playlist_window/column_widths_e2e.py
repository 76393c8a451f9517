"""The playlist's default column widths on a 10 000-row list, as a new user first sees it:
with no widths in quorbel.ini, the first row playing and the list scrolled to its end, the
Stack column shows four-digit labels whole (never the ".." of a cut text). The screenshot
(playlist-10000-rows.png) is the README's picture of the playlist."""
import os
import subprocess
import time

import quorbel_e2e as q
from playlist_cells import LIST_AT, LIST_SIZE, PLAYER_AT, PLAYLIST_CLASS, metrics, wait_for, xdo
from player_rig import Rig, make_tone  # noqa: E402 (playlist_cells puts its folder on the path)

ROWS = 10000
STACK, TRACKNUM, LENGTH = 0, 5, 10


def crop(shot, x, y, w, h):
    return subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                           "rgb:-"], check=True, stdout=subprocess.PIPE).stdout


TEXT_COLOUR = b"\xfc\xfe\x9c"  # the built-in playlist skin's text


def ink_box(pixels, width):
    """(left, top, right, bottom) of the pixels in the skin's text colour, or None."""
    xs, ys = [], []
    for i in range(0, len(pixels), 3):
        if pixels[i:i + 3] == TEXT_COLOUR:
            xs.append((i // 3) % width)
            ys.append((i // 3) // width)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


class ColumnWidthsTest(q.unittest.TestCase):
    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            rig.stop_all()

    def test_ten_thousand_rows_at_the_default_widths(self):
        row_height, borders = metrics()
        rig = Rig("column-widths", ini={
            "Misc": {"ShowPlaylist": "1", "Rememberpls": "1", "Autoplay": "0", "Outputmode": "0"},
            "WindowPos": {"PlaylistX": str(LIST_AT[0]), "PlaylistY": str(LIST_AT[1]),
                          "PlaylistW": str(LIST_SIZE[0]), "PlaylistH": str(LIST_SIZE[1]),
                          "WindowX": str(PLAYER_AT[0]), "WindowY": str(PLAYER_AT[1])},
            "Mixer": {"Mode": "Internal", "InternalVolume": "100"},
        })
        self.rigs = [rig]
        # Ten thousand small WAV files, a tenth of a second each: one row each.
        os.makedirs(rig.path("tracks"))
        tone = os.path.join(rig.dir, "tone.wav")
        make_tone(tone, 440, 0.1, rate=8000)
        with open(tone, "rb") as f:
            data = f.read()
        for i in range(ROWS):
            with open(rig.path("tracks/%05d.wav" % i), "wb") as f:
                f.write(data)
        rig.write("default.m3u", "".join(rig.winpath("tracks") + "\\%05d.wav\r\n" % i for i in range(ROWS)))
        rig.start()
        self.assertTrue(rig.wait_window())
        self.assertEqual(q.probe("window", PLAYLIST_CLASS, 30000)[0], 0)
        x0, y0 = LIST_AT[0] + borders[0], LIST_AT[1] + borders[1]
        time.sleep(5.0)  # the worker's batches
        # The first row plays (labels count on from it), then the view goes to the end.
        time.sleep(0.55)
        xdo("mousemove", x0 + 5, y0 + row_height + row_height // 2)
        xdo("click", "--repeat", 2, "--delay", 80, 1)
        self.assertTrue(wait_for(lambda: any(l.startswith("note ENGNOTE_STATE 3") for l in rig.trace_lines()),
                                 timeout=30))
        q.probe("command", "Quorbel", 40011)  # Stop: the short track stays the current one
        xdo("key", "End")
        time.sleep(1.5)
        shot = q.screenshot("playlist-10000-rows.png")
        self.assertEqual(rig.close(), 0)
        ini = rig.ini()
        widths = [ini.getint("WindowPos", "PlaylistCol%d" % c) for c in range(11)]
        with open(os.path.join(q.LOGS, "column-widths.txt"), "w") as f:
            f.write("default widths: Stack %d, TrackNum %d, Length %d\n" % (widths[0], widths[5], widths[10]))
        # Each visible row's Stack cell: digits as tall as text (a cut text would leave
        # only the two dots of ".."), clear of the cell's left edge.
        rows = (LIST_SIZE[1] - borders[1] - borders[3]) // row_height - 2
        checked = 0
        for row in range(1, rows):
            pixels = crop(shot, x0, y0 + row_height * row, widths[STACK], row_height)
            box = ink_box(pixels, widths[STACK])
            if box is None:
                continue
            checked += 1
            self.assertGreater(box[3] - box[1], 4, (row, box))
            self.assertGreater(box[0], 2, (row, box))
        self.assertGreater(checked, 10)


if __name__ == "__main__":
    q.main()
