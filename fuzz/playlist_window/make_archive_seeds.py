#!/usr/bin/python3
"""Writes the starting corpus of the playlist skin fuzzers: the built-in archive and small
archives of stored and deflated entries, or (for the definition) Skin.def texts."""
import io
import os
import subprocess
import sys
import zipfile

target, top, out = sys.argv[1:4]
os.makedirs(out, exist_ok=True)
skin_def = os.path.join(top, "src", "resources", "Skin.def")
text = open(skin_def, "rb").read()


def archive(entries, method):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, data)
    return buf.getvalue()


if target == "skin_definition_fuzz":
    seeds = {"builtin.def": text, "short.def": b"define Playlist_MinSize=\"1, 2\"\r\ntileddraw Playlist_Focus, \"f\", 1, 2, 3, 4"}
else:
    builtin = os.path.join(out, "builtin.zip")
    subprocess.run([sys.executable, os.path.join(top, "tools", "make_playlist_skin.py"), skin_def, builtin], check=True)
    bmp = b"BM" + bytes(52)
    seeds = {
        "stored.zip": archive([("Skin.def", text[:300]), ("a.bmp", bmp)], zipfile.ZIP_STORED),
        "deflated.zip": archive([("Skin.def", text[:300]), ("b.bmp", bmp * 3)], zipfile.ZIP_DEFLATED),
    }
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
