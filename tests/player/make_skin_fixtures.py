#!/usr/bin/python3
"""Writes the player-skin fixtures into ./skins: a complete skin with geometry of its own
(24-, 8- and 16-bit bitmaps made by ImageMagick from raw pixels written here), damaged
skins, and bitmap files in the formats other tools write. Raw .ppm files beside them hold
the pixels every decoded bitmap must have."""
import os
import shutil
import subprocess

ROOT = "skins"


def level(q, bits):
    """A channel value that survives 8 -> bits -> 8 bits exactly (ImageMagick truncates
    on the way down, the reader rounds on the way up)."""
    top = (1 << bits) - 1
    return (q * 255 + top // 2) // top


def exact_levels(bits):
    top = (1 << bits) - 1
    return [level(q, bits) for q in range(top + 1) if level(q, bits) * top // 255 == q]


R5, G6 = exact_levels(5), exact_levels(6)
PALETTE = [(R5[(7 * i) % len(R5)], G6[(13 * i + 5) % len(G6)], R5[(3 * i + 11) % len(R5)]) for i in range(40)]


def write_ppm(path, w, h, colour):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(b"".join(bytes(colour(x, y)) for y in range(h) for x in range(w)))


def convert(src, dst, *options):
    subprocess.run(["convert", src, *options, dst], check=True)


# Element lines of the complete skin: thumb-style sliders, a horizontal volume slider, a
# vertical position slider, an 8 x 16 text font showing 15 characters, tooltips.
NAMES = ["PlaySwitch", "StopSwitch", "PauseSwitch", "EjectButton", "RepeatSwitch", "ShuffleSwitch", "EqSwitch",
         "NextButton", "PrevButton", "PlaylistButton", "MinimizeButton", "NextSkinButton", "ExitButton", "MoveArea",
         "VolumeSlider", "PositionSlider"] + ["Eq%d" % b for b in range(1, 9)] + [
         "SongtitleText", "TrackText", "TimeText", "BitrateText", "FreqText"]
SPECIAL = {
    "VolumeSlider": [20, 120, 60, 6, 0, 0, 130, 5, 9],    # horizontal, thumb image at (0,130)
    "PositionSlider": [185, 20, 6, 100, 1, 10, 130, 8, 5],  # vertical, thumb image
    "SongtitleText": [12, 8, 8, 16, 15, 0, 0, 0, 0],
    "TrackText": [12, 30, 7, 10, 0, 0, 0, 0, 0],
    "TimeText": [60, 30, 9, 12, 0, 0, 0, 0, 0],
}


def element_values(i, name):
    if name in SPECIAL:
        return SPECIAL[name]
    if name.startswith("Eq") and name[2:].isdigit():
        band = int(name[2:])
        return [60 + 12 * band, 60, 5, 50, 1, 1, 131, 5, 3]  # thumb-style bands
    return [3 + 7 * i, 2 + 5 * i, 11 + i, 9 + i % 5, 0, 100 + i, 80 + i, 11 + i, 9 + i % 5]


def complete_ini(bitmaps=True, extra=""):
    lines = ["[Quorbel Skin]", "; a complete skin of its own shape"]
    if bitmaps:
        lines += ["BmpQuorbelUp=up.bmp", "BmpQuorbelDown=down.bmp", "BmpQuorbelSwitch=switch.bmp",
                  "BmpTimeFont=time.bmp", "BmpTrackFont=track.bmp", "BmpTextFont=text.bmp"]
    lines.append("transparentcolor=ff00ff")
    for i, name in enumerate(NAMES):
        v = element_values(i, name)
        tip = ",Tip%s" % name if i <= 12 else ""
        lines.append("%s=%s%s" % (name, ",".join(str(n) for n in v), tip))
    return "\r\n".join(lines) + "\r\n" + extra


BITMAPS = {  # role file: (width, height)
    "up": (200, 140), "down": (200, 140), "switch": (200, 140),
    "time": (12 * 9, 12), "track": (10 * 7, 10), "text": (224 * 8, 16),
}


def role_colour(k):
    return lambda x, y: PALETTE[(x // (k + 2) + y * (k + 1) + 5 * k) % len(PALETTE)]


def make_complete(base):
    for depth, options in (("", ["-type", "truecolor", "BMP3"]),
                           ("8", ["-type", "palette", "-compress", "none", "BMP3"]),
                           ("16", ["-define", "bmp:subtype=RGB565", "BMP"])):
        folder = os.path.join(base, "complete" + depth)
        os.makedirs(folder, exist_ok=True)
        for k, (role, (w, h)) in enumerate(BITMAPS.items()):
            ppm = os.path.join(folder, role + ".ppm")
            write_ppm(ppm, w, h, role_colour(k))
            convert(ppm, options[-1] + ":" + os.path.join(folder, role + ".bmp"), *options[:-1])
        with open(os.path.join(folder, "skin.ini"), "w", newline="") as f:
            f.write(complete_ini())
    with open(os.path.join(base, "expected-elements.txt"), "w") as f:
        for i, name in enumerate(NAMES):
            tip = "Tip" + name if i <= 12 else "-"
            f.write("%s %s\n" % (" ".join(str(n) for n in element_values(i, name)), tip))


def damaged(base, name, ini, bitmaps=True, change=None):
    folder = os.path.join(base, "damaged", name)
    os.makedirs(folder, exist_ok=True)
    if bitmaps:
        for role in BITMAPS:
            shutil.copy(os.path.join(base, "complete", role + ".bmp"), os.path.join(folder, role + ".bmp"))
    if change:
        change(folder)
    with open(os.path.join(folder, "skin.ini"), "w", newline="") as f:
        f.write(ini)


def rewrite(role, edit):
    def change(folder):
        path = os.path.join(folder, role + ".bmp")
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(edit(data))
    return change


def make_damaged(base):
    full = complete_ini()
    damaged(base, "no-section", "[Other]\r\nBmpQuorbelUp=up.bmp\r\n")
    damaged(base, "empty-section", "[Quorbel Skin]\r\n[Other]\r\nK=1\r\n")
    damaged(base, "missing-file", full.replace("BmpQuorbelUp=up.bmp", "BmpQuorbelUp=missing.bmp"))
    damaged(base, "no-switch-key", full.replace("BmpQuorbelSwitch=switch.bmp\r\n", ""))
    damaged(base, "truncated", full, change=rewrite("down", lambda d: d[: len(d) // 2]))
    damaged(base, "header-only", full, change=rewrite("time", lambda d: d[:54]))
    damaged(base, "zero-length", full, change=rewrite("track", lambda d: b""))
    damaged(base, "odd-depth", full, change=rewrite("up", lambda d: d[:28] + b"\x07\x00" + d[30:]))
    damaged(base, "offset-past-end", full, change=rewrite("up", lambda d: d[:10] + (len(d) + 1000).to_bytes(4, "little") + d[14:]))
    damaged(base, "png-named-bmp", full, change=lambda folder: convert(
        os.path.join(base, "complete", "switch.ppm"), "PNG:" + os.path.join(folder, "switch.bmp")))
    damaged(base, "outside-rectangles", full + "PlaySwitch=5000,5000,24,16,0,-3000,9000,1,1,Far\r\n"
            "Eq1=10,10,-5,-9,1\r\n")
    damaged(base, "overlong-texts", full + "K" * 300 + "=1,2,3\r\n" + "ExitButton=1,2,3,4,5,6,7,8,9," + "t" * 300 +
            "\r\nWhatever=" + "x" * 5000 + "\r\n")
    damaged(base, "overlong-name", full.replace("BmpTextFont=text.bmp", "BmpTextFont=" + "n" * 300 + ".bmp"))
    padding = "".join("Padding%05d=%s\r\n" % (i, "p" * 40) for i in range(800))
    damaged(base, "section-too-long", "[Quorbel Skin]\r\n" + padding + full.split("\r\n", 1)[1])
    damaged(base, "dot-dot-name", full.replace("BmpQuorbelDown=down.bmp", "BmpQuorbelDown=..\\missing-file\\down.bmp"))
    damaged(base, "subfolder-name", full.replace("BmpQuorbelDown=down.bmp", "BmpQuorbelDown=sub\\down.bmp"),
            change=lambda folder: (os.makedirs(os.path.join(folder, "sub"), exist_ok=True),
                                   shutil.copy(os.path.join(folder, "down.bmp"), os.path.join(folder, "sub", "down.bmp"))))
    # Skins that point elsewhere: NextSkin=default, a longer position slider, a bare EqSwitch line.
    damaged(base, "next-default", full + "NextSkin=default\r\n")
    damaged(base, "long-position", full.replace("PositionSlider=185,20,6,100,1", "PositionSlider=185,20,6,200,1"))
    damaged(base, "eq-switch-short", full + "EqSwitch=97,93,17,28\r\n")
    damaged(base, "next-skin-other", full + "NextSkin=Z:\\nowhere\\other.ini\r\n")


def make_formats(base):
    folder = os.path.join(base, "formats")
    os.makedirs(folder, exist_ok=True)
    rich = os.path.join(folder, "reference.ppm")
    write_ppm(rich, 37, 11, lambda x, y: PALETTE[(x + 3 * y) % len(PALETTE)])
    few = os.path.join(folder, "reference16.ppm")
    write_ppm(few, 37, 11, lambda x, y: PALETTE[(x // 2 + y) % 16])
    for ref, name, options in (
        (rich, "BMP3:bmp3-24.bmp", ["-type", "truecolor"]),
        (rich, "BMP3:bmp3-8.bmp", ["-type", "palette", "-compress", "none"]),
        (rich, "BMP3:bmp3-rle8.bmp", ["-type", "palette"]),
        (rich, "BMP:bmp-32.bmp", ["-alpha", "on"]),
        (rich, "BMP:bmp-16-565.bmp", ["-define", "bmp:subtype=RGB565"]),
        (rich, "BMP2:bmp2-24.bmp", []),
        (few, "BMP3:bmp3-4.bmp", ["-type", "palette", "-compress", "none"]),
    ):
        kind, file = name.split(":")
        convert(ref, kind + ":" + os.path.join(folder, file), *options)


def main():
    shutil.rmtree(ROOT, ignore_errors=True)
    os.makedirs(ROOT)
    make_complete(ROOT)
    make_damaged(ROOT)
    make_formats(ROOT)


if __name__ == "__main__":
    main()
