"""In-place tag editing in the real quorbel.exe's playlist, driven with xdotool as a user
would, the files read back with mutagen: Artist typed on four selected rows changes all
four at each keystroke and a click on another row writes the four files (every other
frame and the audio unchanged) and leaves the status empty; Title edits only the clicked
row; ending the program with the editor open keeps what was typed; a read-only file
refuses with the "Cannot update tag" box and drops out of a multi-row edit; the genre
drop-down takes a click on "Pop" without closing, and clicks on the player window or on
a heading end the editor."""
import os

from mutagen.id3 import ID3

from playlist_cells import (ARTIST, COMBO_ID, EDIT_ID, GENRE, LENGTH, LIST_AT, LIST_SIZE, PLAYER_AT, STACK, TITLE,
                            TRACKS, YEAR, PlaylistScenarioTest, audio_sha, controls, extra_frames, grab, id3v1, q,
                            sha, wait_for, window_rect, xdo)

READ_ONLY_TEXT = "This file's ID3 tag cannot be updated.  This is because Quorbel cannot write to this file."


def combo_items(out):
    return [line.split(" ", 3)[3] for line in out.splitlines() if line.startswith("item %d " % COMBO_ID)]


def list_items():
    """The open drop-down's client rectangle and {text: (l, t, r, b)} of its entries."""
    rc, out = q.probe("items", "ComboLBox", 5000)
    out = out.replace("\r\n", "\n")
    if rc != 0:
        return None, {}
    client, entries = None, {}
    for line in out.splitlines():
        if line.startswith("client:"):
            client = [int(v) for v in line.split(":", 1)[1].split()]
        elif line.startswith("item "):
            parts = line.split(" ", 6)
            entries[parts[6]] = [int(v) for v in parts[2:6]]
    return client, entries


class TagEditingTest(PlaylistScenarioTest):
    FIXTURE_NAME = "tag-editing"

    def fixture(self, name):
        return os.path.join(self.fixtures, name)

    def crop(self, row, column, shot):
        """A cell's pixels, less the margin an editor over a neighbouring cell may cover."""
        l, t, r, b = self.layout.cell(row, column)
        return grab(l + 3, t + 3, r - l - 6, b - t - 6, shot)

    def top_strip(self, shot):
        """The playlist window above its list: the verb buttons and the status indicator."""
        x0, y0 = self.layout.list_origin()
        return grab(LIST_AT[0], LIST_AT[1], LIST_SIZE[0], y0 - LIST_AT[1], shot)

    def open_editor(self, row, column, ident=EDIT_ID):
        self.click(self.layout.point(row, column), button=3)
        self.assertTrue(wait_for(lambda: controls()[0].get(ident, (0, False))[1], timeout=15), controls()[1])
        return controls()[0][ident]

    def replace_text(self, text):
        """Everything in the edit box selected with the keys, then text typed over it."""
        xdo("key", "End")
        xdo("key", "shift+Home")
        xdo("type", "--delay", 80, text)

    def assertRewritten(self, rig, name, v2=None, v1=None):
        """The file's changed frames hold these texts; every other frame and the audio are
        the fixture's, byte for byte."""
        path = rig.path(name)
        tags = ID3(path, translate=False)
        for frame, text in (v2 or {}).items():
            self.assertEqual(str(tags[frame]), text, (name, frame))
        self.assertEqual(extra_frames(path), extra_frames(self.fixture(name)), name)
        self.assertEqual(audio_sha(path), audio_sha(self.fixture(name)), name)
        if v1:
            got = id3v1(path)
            self.assertEqual({k: got[k] for k in v1}, v1, name)

    def test_artist_on_four_rows_changes_all_at_each_key_and_writes_on_a_click(self):
        rig = self.rig("edit-artist")
        self.start(rig)
        bare = self.top_strip("edit-artist-bare")  # no status has been shown yet
        self.select_rows(0, 3)
        self.open_editor(0, ARTIST)
        before = [self.crop(row, ARTIST, "edit-artist-before") for row in (1, 2, 3)]
        self.assertEqual(len(set(before)), 3)  # three different artists
        xdo("key", "End")
        xdo("key", "shift+Home")
        last = before
        for i, key in enumerate(("Q", "u")):
            xdo("type", key)

            def alike_and_changed():
                now = [self.crop(row, ARTIST, "edit-artist-key%d" % i) for row in (1, 2, 3)]
                if len(set(now)) == 1 and all(n != p for n, p in zip(now, last)):
                    shown.append(now)
                    return True
                return False

            shown = []
            self.assertTrue(wait_for(alike_and_changed, timeout=15), "key %d" % i)
            last = shown[0]
        xdo("type", "--delay", 80, "iet Band")
        self.unchanged(rig, rig.names)  # nothing written while typing
        self.click(self.layout.point(4, STACK, 3))  # another row: the editor ends
        edited = rig.names[:4]
        self.assertTrue(wait_for(lambda: all(sha(rig.path(n)) != rig.hashes[n] for n in edited)),
                        [n for n in edited if sha(rig.path(n)) == rig.hashes[n]])
        self.assertNotIn(EDIT_ID, controls()[0])
        for n in edited:
            self.assertRewritten(rig, n, {"TPE1": "Quiet Band"}, {"artist": "Quiet Band"})
        # The status ("Tagging ...") is empty again: the verbs and status strip look as bare.
        self.assertTrue(wait_for(lambda: self.top_strip("edit-artist-after") == bare, timeout=10))
        self.unchanged(rig, rig.names[4:])
        self.close(rig)
        self.unchanged(rig, rig.names[4:])

    def test_title_with_three_rows_edits_only_the_clicked_row(self):
        rig = self.rig("edit-title")
        self.start(rig)
        self.select_rows(0, 2)
        bands = lambda shot: [self.crop(row, YEAR, shot) for row in range(5)]  # noqa: E731
        selected = bands("edit-title-selected")
        self.assertEqual(selected[0], selected[1])
        self.assertNotEqual(selected[0], selected[3])
        self.open_editor(1, TITLE)
        # Only the clicked row keeps the selection's band.
        self.assertTrue(wait_for(lambda: (lambda b: b[0] == b[2] == b[3] != b[1])(bands("edit-title-one")),
                                 timeout=15))
        self.replace_text("Sunrise")
        xdo("key", "Return")  # Enter ends the editor too
        self.assertTrue(wait_for(lambda: sha(rig.path("b.mp3")) != rig.hashes["b.mp3"]))
        self.assertRewritten(rig, "b.mp3", {"TIT2": "Sunrise", "TPE1": "Second Band"},
                             {"title": "Sunrise", "artist": "Second Band"})
        self.unchanged(rig, ["a.mp3", "c.mp3", "d.mp3", "e.mp3"])
        self.close(rig)
        self.unchanged(rig, ["a.mp3", "c.mp3", "d.mp3", "e.mp3"])

    def test_closing_the_player_with_the_editor_open_keeps_the_typed_text(self):
        rig = self.rig("edit-shutdown")
        self.start(rig)
        self.select_rows(2, 2)
        self.open_editor(2, YEAR)
        xdo("type", "--delay", 80, "19x99")  # digits only: the x is refused
        self.assertTrue(wait_for(lambda: controls()[0][EDIT_ID][3] == "1999"), controls()[1])
        self.unchanged(rig, rig.names)
        self.close(rig)  # WM_CLOSE to the window of class "Quorbel"
        self.assertRewritten(rig, "c.mp3", {"TYER": "1999", "TIT2": "Evening"}, {"year": "1999", "title": "Evening"})
        self.unchanged(rig, ["a.mp3", "b.mp3", "d.mp3", "e.mp3"])

    def test_a_read_only_file_refuses_and_drops_out_of_a_multi_row_edit(self):
        rig = self.rig("edit-read-only")
        rc, out = q.run(q.exe("tagtool.exe"), ["readonly", rig.winpath("d.mp3")], log_name="tagtool-readonly.log")
        self.assertEqual(rc, 0, out)
        self.start(rig)
        for column in (ARTIST, LENGTH):
            with self.subTest(column=column):
                self.select_rows(3, 3)
                self.click(self.layout.point(3, column), button=3)
                rc, out = q.probe("dialog", "Cannot update tag", 15000, "press", 1)
                self.assertEqual(rc, 0, out)
                self.assertIn("text: " + READ_ONLY_TEXT + "\n", out.replace("\r\n", "\n"))
                self.assertTrue(wait_for(lambda: q.probe("dialog", "Cannot update tag", 0)[0] != 0))
                self.assertNotIn(EDIT_ID, controls()[0])
        # c and d selected, the edit opened on c: d drops out and keeps its bytes.
        self.select_rows(2, 3)
        self.open_editor(2, ARTIST)
        self.replace_text("Only Mine")
        self.click(self.layout.point(0, STACK, 3))
        self.assertTrue(wait_for(lambda: sha(rig.path("c.mp3")) != rig.hashes["c.mp3"]))
        self.assertRewritten(rig, "c.mp3", {"TPE1": "Only Mine"}, {"artist": "Only Mine"})
        self.close(rig)
        self.unchanged(rig, ["a.mp3", "b.mp3", "d.mp3", "e.mp3"])

    def test_genre_drop_down_and_clicks_that_end_the_editor(self):
        rig = self.rig("edit-genre")
        self.start(rig)
        self.select_rows(0, 2)
        _, visible, rect, _ = self.open_editor(0, GENRE, COMBO_ID)
        names = combo_items(controls()[1])
        self.assertEqual(len(names), 149)
        # Sorted as the system sorts words: case, hyphens and apostrophes aside.
        self.assertEqual(names, sorted(names, key=lambda n: n.lower().replace("-", "").replace("'", "")))
        # The drop-down opened with a click on the box, scrolled with the wheel until
        # "Pop" shows, and "Pop" clicked: the editor stays open.
        self.click(((rect[0] + rect[2]) // 2, rect[1] + self.row_height // 2))
        client, entries = None, {}
        for _ in range(60):
            client, entries = list_items()
            self.assertIsNotNone(client, "no drop-down")
            pop = entries.get("Pop")
            self.assertIsNotNone(pop, sorted(entries))
            if pop[1] >= client[1] and pop[3] <= client[3]:
                break
            xdo("mousemove", (client[0] + client[2]) // 2, (client[1] + client[3]) // 2)
            xdo("click", 4 if pop[1] < client[1] else 5)
        q.screenshot("edit-genre-drop-down.png")
        self.click(((pop[0] + pop[2]) // 2, (pop[1] + pop[3]) // 2))
        self.assertTrue(wait_for(lambda: controls()[0][COMBO_ID][3] == "Pop"), controls()[1])
        self.assertTrue(controls()[0][COMBO_ID][1])
        self.unchanged(rig, rig.names)
        # A click on the player window ends it: the three files get "Pop" (13).
        player = window_rect("Quorbel")
        at = (PLAYER_AT[0] + 40, PLAYER_AT[1] + 40)
        self.assertTrue(player[0] <= at[0] < player[2] and player[1] <= at[1] < player[3], player)
        self.click(at)
        edited = ["a.mp3", "b.mp3", "c.mp3"]
        self.assertTrue(wait_for(lambda: all(sha(rig.path(n)) != rig.hashes[n] for n in edited)))
        self.assertNotIn(COMBO_ID, controls()[0])
        for n in edited:
            self.assertEqual(ID3(rig.path(n))["TCON"].genres, ["Pop"], n)
            self.assertRewritten(rig, n, {"TPE1": dict((t[0], t[2]) for t in TRACKS)[n]}, {"genre": 13})
        self.unchanged(rig, ["d.mp3", "e.mp3"])
        # A click on a heading ends an Artist edit on e.
        self.select_rows(4, 4)
        self.open_editor(4, ARTIST)
        self.replace_text("Heading Band")
        self.click(self.layout.point(-1, YEAR))
        self.assertTrue(wait_for(lambda: sha(rig.path("e.mp3")) != rig.hashes["e.mp3"]))
        self.assertRewritten(rig, "e.mp3", {"TPE1": "Heading Band"}, {"artist": "Heading Band", "genre": 17})
        self.close(rig)
        self.unchanged(rig, ["d.mp3"])


if __name__ == "__main__":
    q.main()
