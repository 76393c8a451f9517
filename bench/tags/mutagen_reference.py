"""mutagen on the tag benchmark's files, for comparison: whole files (the 1000 copies that
bench_tags_read made in build/bench/tags-1000) and the parse alone from memory.
Run after ./quorbel.sh bench:  /usr/bin/python3 bench/tags/mutagen_reference.py"""
import glob
import io
import os
import timeit

from mutagen.id3 import ID3

build = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
files = sorted(glob.glob(os.path.join(build, "bench", "tags-1000", "*.mp3")))
FIELDS = ("TIT2", "TPE1", "TALB", "TYER", "TENC", "TCON", "TRCK", "TLEN")


def read_all():
    for f in files:
        t = ID3(f)
        [t.get(k) for k in FIELDS]


best = min(timeit.repeat(read_all, number=1, repeat=3))
print("mutagen, whole files: %.0f files/s (%d files)" % (len(files) / best, len(files)))
source = os.path.join(build, "fixtures", "tags", "mutagen-v23.mp3")
with open(source, "rb") as f:
    tag = f.read()[:ID3(source).size]
best = min(timeit.repeat(lambda: ID3(fileobj=io.BytesIO(tag)), number=2000, repeat=3))
print("mutagen, parse from memory: %.0f tags/s" % (2000 / best))
