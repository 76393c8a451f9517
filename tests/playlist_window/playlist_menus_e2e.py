"""The playlist's rename and stack menus on the real quorbel.exe, driven with xdotool as a
user would: a right click on a Filename cell opens the rename menu at the cell's
bottom-left, a pattern chosen with the keys renames the selected files in place (same
bytes) and default.m3u follows; a right click on a Stack cell opens the stack menu there,
its first (default) entry plays from that row, "Play next" on two rows makes them the next
two tracks, and "Stop after this" on the playing row lets it play out, then stops."""
import os

from playlist_cells import FILENAME, STACK, PlaylistScenarioTest, q, sha, wait_for, window_rect, xdo

MENU_CLASS = "#32768"


class PlaylistMenusTest(PlaylistScenarioTest):
    FIXTURE_NAME = "playlist-menus"
    FIXTURE_SECONDS = 10  # room to choose "Stop after this" while the track plays

    def open_menu(self, row, column, shot):
        """Right click on the cell; the menu's rectangle once it shows."""
        self.click(self.layout.point(row, column), button=3)
        rect = window_rect(MENU_CLASS)
        self.assertIsNotNone(rect, "no menu")
        q.screenshot(shot + ".png")
        return rect

    def assertMenuAtCell(self, rect, row, column):
        left, top, right, bottom = self.layout.cell(row, column)
        self.assertEqual((rect[0], rect[1]), (left, bottom), rect)

    def test_rename_menu_renames_the_selected_files_after_their_tags(self):
        rig = self.rig("menus-rename")
        self.start(rig)
        self.select_rows(1, 2)
        rect = self.open_menu(2, FILENAME, "rename-menu")
        self.assertMenuAtCell(rect, 2, FILENAME)
        for _ in range(5):  # "Rename to <tracknum> - <title>"
            xdo("key", "Down")
        xdo("key", "Return")
        renamed = {"b.mp3": "02 - Noon.mp3", "c.mp3": "03 - Evening.mp3"}
        self.assertTrue(wait_for(lambda: all(os.path.exists(rig.path(n)) for n in renamed.values())),
                        sorted(os.listdir(rig.dir)))
        for old, new in renamed.items():
            self.assertFalse(os.path.exists(rig.path(old)), old)
            self.assertEqual(sha(rig.path(new)), rig.hashes[old], new)
        self.unchanged(rig, ["a.mp3", "d.mp3", "e.mp3"])
        self.assertIsNone(window_rect(MENU_CLASS, 0))
        self.close(rig)
        # Written relative to the playlist's own folder, which holds the files.
        self.assertEqual(rig.m3u(), [renamed.get(n, n) for n in rig.names])

    def test_stack_menu_plays_from_here_and_plays_next(self):
        rig = self.rig("menus-stack")
        self.start(rig)
        mark = len(rig.trace_lines())
        rect = self.open_menu(1, STACK, "stack-menu")
        self.assertMenuAtCell(rect, 1, STACK)
        # Under Wine 8 Enter takes only a highlighted entry: Down highlights the first,
        # which is the default (bold) entry, "Play from here".
        xdo("key", "Down")
        xdo("key", "Return")
        self.assertTrue(wait_for(lambda: any(l.startswith("cmd ENGCMD_PLAY") for l in rig.trace_lines()[mark:])),
                        rig.trace_lines()[mark:])
        commands = [l for l in rig.trace_lines()[mark:] if l.startswith("cmd ")]
        self.assertEqual([l.split()[1] for l in commands[:3]], ["ENGCMD_STOP", "ENGCMD_OPEN", "ENGCMD_PLAY"], commands)
        self.assertIn("\\b.mp3 ", commands[1])
        # "Play next" on d and e, then the next track twice: d, then e.
        self.select_rows(3, 4)
        self.open_menu(3, STACK, "stack-menu-play-next")
        xdo("key", "Down")
        xdo("key", "Down")
        xdo("key", "Return")
        mark = len(rig.trace_lines())
        rig.press("b")
        self.assertTrue(wait_for(lambda: len(self.opens_after(rig, mark)) >= 1), rig.trace_lines()[mark:])
        rig.press("b")
        self.assertTrue(wait_for(lambda: len(self.opens_after(rig, mark)) >= 2), rig.trace_lines()[mark:])
        opened = [l.rsplit("\\", 1)[-1] for l in self.opens_after(rig, mark)]
        self.assertEqual(opened[:2], ["d.mp3 0", "e.mp3 0"], rig.trace_lines()[mark:])
        self.close(rig)

    def test_stop_after_this_plays_the_track_out_and_stops(self):
        rig = self.rig("menus-stop-after", misc={"Repeat": "0"})
        self.start(rig)
        self.open_menu(1, STACK, "stack-menu-before-stop")
        xdo("key", "Down")  # "Play from here"
        xdo("key", "Return")
        self.assertTrue(wait_for(lambda: self.opens_after(rig, 0)), rig.trace_lines())
        mark = len(rig.trace_lines())
        # At the current row with Repeat off: "Play from here", "Stop after this".
        self.open_menu(1, STACK, "stack-menu-stop-after")
        xdo("key", "Down")
        xdo("key", "Down")
        xdo("key", "Return")
        stopped = "note ENGNOTE_STATE 4 0"
        self.assertTrue(wait_for(lambda: "cmd ENGCMD_STOP_WHEN_DRAINED 0 0" in rig.trace_lines()[mark:], timeout=40),
                        rig.trace_lines()[mark:])
        drained = rig.trace_lines().index("cmd ENGCMD_STOP_WHEN_DRAINED 0 0", mark)
        self.assertTrue(wait_for(lambda: stopped in rig.trace_lines()[drained:], timeout=20),
                        rig.trace_lines()[drained:])
        lines = rig.trace_lines()[mark:]
        self.assertIn("note ENGNOTE_STATE 1 0", lines)  # the track played to its end
        self.assertEqual([l for l in lines if l.startswith("cmd ENGCMD_OPEN ") or l.startswith("cmd ENGCMD_STOP ")],
                         [], lines)
        self.close(rig)

    def opens_after(self, rig, mark):
        return [l for l in rig.trace_lines()[mark:] if l.startswith("cmd ENGCMD_OPEN ")]


if __name__ == "__main__":
    q.main()
